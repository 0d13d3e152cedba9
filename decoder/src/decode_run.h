// One run of the decode job, shared by the files that hold its parts: the
// attempts and the loop (decode_job.cpp), the steps of the states
// (decode_steps.cpp), the output and its sums (decode_output.cpp), and what an
// attempt amounts to when its loop stops (decode_outcome.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "binhex.h"
#include "codec/file_formats.h"
#include "decode_context.h"
#include "decoder/decoder.h"
#include "input_lines.h"
#include "jobcore/job_notes.h"
#include "jobcore/jobstate.h"
#include "jobcore/questions.h"
#include "jobcore/services.h"
#include "jobcore/settings.h"
#include "names.h"
#include "progress.h"
#include "sound_lines.h"
#include "sound_runs.h"
#include "yenc_reader.h"

namespace decoder {

using codec::CodeMethod;
using codec::Operation;

constexpr UINT ERROR_BOX = MB_ICONHAND;
constexpr int16_t CHOICE_ABORT = IDC_ABORTDECODE;
constexpr int16_t CHOICE_SKIP = IDC_SKIPLINE;
constexpr int16_t CHOICE_DECODE = IDC_DECODELINE;
constexpr int16_t CHOICE_DECODE_ALL = IDC_DECODEALLLINES;
constexpr int16_t CHOICE_SKIP_ALL = IDC_SKIPALLLINES;
// Steps in a row on one line, without reading, that any input needs at most.
constexpr int STEPS_IN_PLACE_MAX = 64;
// Data lines between two runs of the message pump.
constexpr uint32_t PUMP_LINES = 32;
// Decoded bytes gathered before they are written (fast paths): a block that
// goes straight from here to the file.
constexpr int OUTPUT_BLOCK = 524288;

// How an attempt's loop ended.
enum class LoopEnd {
    STOPPED,  // the loop ran out: decide the outcome
    RESTART,  // a new attempt from the input's start (Alt.binaries part 1 of 1)
    RETURN,   // the job returns at once with `result`
};

// The whole-file values that the checksum report reads.
struct Totals {
    uint16_t fileSumExpected = 0;
    uint16_t fileSumActual = 0;
    int64_t fileSizeExpected = 0;
    int64_t fileSizeActual = 0;
};

inline bool IsSingleFile() {
    return TheJob().fileFormat == codec::FORMAT_SINGLE_FILE;
}

// The job's style reads the checksum lines behind a part's data together,
// and its trailer after them.
inline bool SumsThenTrailer() {
    return codec::FormatRow(TheJob().fileFormat).reading.dataEnd == codec::DataEnd::SumsThenTrailer;
}

class DecodeRun {
  public:
    DecodeRun(HWND owner, int16_t input, bool interactive)
        : owner_(owner), input_(input), interactive_(interactive), c_(TheDecodeContext()) {}

    JobResult Run();

  private:
    // Attempts.
    void StartAttempt();
    LoopEnd RunLoop();
    // Answers true when the job returns (with c_.result), false for a new
    // attempt.
    bool DecideOutcome();

    // The steps of the states.
    void Step();
    void LookForHeaderType();
    void AcceptHeader(int f, int16_t part, int16_t total);
    void FindSeparator();
    void FindStartOfData();
    void ParseBeginLineStep();
    void PrepareHeader();
    void DecodeLines();
    void DecodeDataLine();
    void FinishDataLine(int n, DecodeState next, bool stepped);
    void PrepareTrailer();
    void LookForPartChecksum();
    void LookForTotalChecksum();
    void CleanFinish();
    void BadFinish();
    void CriticalError();

    // The fast step of a sound data line; false when the line needs the
    // step of its state.
    bool DecodeSoundDataLine();
    // The sound data lines behind it, straight from the input's blocks.
    void DecodeSoundRun();
    template <CodeMethod METHOD>
    void DecodeSoundRunOf(bool crBefore);
    bool SoundRunGoesOn(CodeMethod method) const;
    bool MimeDataLine(const unsigned char* text, int length);
    // BinHex chunks one after another, without going round the loop.
    bool BinHexChunksApply() const;
    void DecodeBinHexChunks();
    void TakeBinHexChunks(int chunks, int n);
    bool InPercentSpan() const;

    // Helpers.
    void ReadLine();
    void ReportPercent();
    void Status(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void PartStatus();
    bool MethodFromData() const;
    int DecodeChunk(bool force, DecodeState& next);
    bool PrepareBinHexHeader();
    bool WriteDecoded(const uint8_t* bytes, int n, bool stepped);
    bool CatchUpFileSum();
    bool FlushOutput();
    bool CloseOutput();
    bool InputChanged();
    void CloseInput();
    void CleanUp(bool closeInput);
    void ReadChecksumLine(const char* text, uint16_t& sum, int64_t& size, const char*& rest);
    void RecomputeFileSum();
    void KeepApartFromEarlierOutputs(char (&path)[PATH_TEXT_SIZE]);
    void MaskNulsOfBeginLine();
    // MIME.
    bool MimeBoundaryFollows();
    void MissingMimeEnd();
    // message/partial.
    void CopyPartialLine();
    bool JoinPartialMessage();
    // yEnc.
    bool TakeYEncBeginLine();
    void TakeYEncPartLine();
    void DecodeYEncData();
    bool WriteBlock(const uint8_t* bytes, int n);
    void CheckYEncFile();

    HWND owner_;
    int16_t input_;
    bool interactive_;
    DecodeContext& c_;
    JobState& job_ = TheJob();
    BinHexReader& binhex_ = TheBinHexReader();
    YEncReader& yenc_ = TheYEncReader();
    CodeMethod jobMethod_ = CodeMethod::Auto;  // as the shell set it

    LineBuffer line_ = "";
    // The characters of line_ before its line end, as the last read told.
    int lineLength_ = 0;
    // Blank lines of a message/partial body not yet written.
    int partialBlanks_ = 0;
    // The data of the open yEnc part have been read up to their end.
    bool yencDataRead_ = false;
    // The characters the last read of a line delivered.
    int lineDelivered_ = 0;
    NameBuffer name_ = "";
    // The file a Subject line named, for a begin line that names none.
    NameBuffer subjectName_ = "";
    uint8_t out_[SOUND_LINE_OUT_SIZE] = {};
    // The fast paths, as they were when the job started.
    const bool fast_ = DecodeFastPathsOn();
    // Decoded bytes of the open output not yet written (fast paths only).
    // Only the bytes stored are ever read, so the block is not zeroed: a
    // small output touches a few of its pages, not all 128 of them.
    std::unique_ptr<uint8_t[]> pendingBlock_ =
        std::make_unique_for_overwrite<uint8_t[]>(OUTPUT_BLOCK + SOUND_LINE_OUT_SIZE);
    uint8_t* const pending_ = pendingBlock_.get();
    int pendingCount_ = 0;
    // A Single File output's file sum is not stepped line by line but only
    // when a whole-file checksum line asks for it (fast paths): fileSumActual
    // then covers the first summedTo_ of the outputBytes_ given to the output.
    bool deferSum_ = false;
    int64_t outputBytes_ = 0;
    int64_t summedTo_ = 0;
    // The bytesRead values that give the percentage last reported.
    PercentSpan percentSpan_;
    int64_t spanPercent_ = -2;
    int64_t spanSize_ = 0;
    // The input's size when the attempt started, which it must keep.
    int64_t sizeAtStart_ = 0;
    bool restart_ = false;
    // The job returns at once with c_.result (the output file was declined).
    bool returning_ = false;
    // The line in the buffer was taken as the trailer of the part just
    // closed: it is not looked at again as a header.
    bool trailerInBuffer_ = false;
    // A Single File input: the next file's method is found anew.
    bool freshFile_ = false;
    // Parts decoded in ascending order so far.
    int16_t lastPartOpened_ = 0;
    bool partsOutOfOrder_ = false;
    // The message that a message/partial set was joined into, decoded in
    // the job's place of its input and removed at its end; "" none.
    char joinedMessage_[PATH_TEXT_SIZE] = "";
    // The outputs this job has written (Single File): a later file of the
    // same name gets a numbered name beside the first.
    std::vector<std::string> written_;
    uint32_t dataLines_ = 0;
    // The buffer path: its window, and whether the input's handle reads
    // lines as the window takes them (checked when an attempt starts).
    InputWindow window_;
    bool runsApply_ = false;
    int stepsInPlace_ = 0;
};

}  // namespace decoder
