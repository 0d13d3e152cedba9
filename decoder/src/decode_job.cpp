// The decode job: attempts of the twelve-state machine over the input's
// lines, and what each attempt amounts to when its loop stops.
#include "decoder/decoder.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "codec/checksums.h"
#include "codec/file_formats.h"
#include "binhex.h"
#include "data_end.h"
#include "headers.h"
#include "input_lines.h"
#include "join.h"
#include "line_decoding.h"
#include "names.h"
#include "progress.h"
#include "sound_lines.h"
#include "sum_runs.h"
#include "text_scan.h"
#include "jobcore/jobstate.h"
#include "jobcore/questions.h"
#include "jobcore/services.h"
#include "jobcore/settings.h"
#include "kavril3.h"
#include "platform/files.h"

namespace decoder {
namespace {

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
// Decoded bytes gathered before they are written (fast paths).
constexpr int OUTPUT_BLOCK = 32768;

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
    int32_t fileSizeExpected = 0;
    int32_t fileSizeActual = 0;
};

bool IsSingleFile() {
    return TheJob().fileFormat == codec::FORMAT_SINGLE_FILE;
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
    void PrepareTrailer();
    void LookForPartChecksum();
    void LookForTotalChecksum();
    void CleanFinish();
    void BadFinish();
    void CriticalError();

    // The fast step of a sound data line; false when the line needs the
    // step of its state.
    bool DecodeSoundDataLine();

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
    void CloseInput();
    void CleanUp(bool closeInput);
    void ReadChecksumLine(const char* text, uint16_t& sum, int32_t& size, const char*& rest);
    void RecomputeFileSum();

    HWND owner_;
    int16_t input_;
    bool interactive_;
    DecodeContext& c_;
    JobState& job_ = TheJob();
    BinHexReader& binhex_ = TheBinHexReader();
    CodeMethod jobMethod_ = CodeMethod::Auto;  // as the shell set it

    LineBuffer line_ = "";
    // The characters of line_ before its line end, as the last read told.
    int lineLength_ = 0;
    NameBuffer name_ = "";
    uint8_t out_[SOUND_LINE_OUT_SIZE] = {};
    // The fast paths, as they were when the job started.
    const bool fast_ = DecodeFastPathsOn();
    // Decoded bytes of the open output not yet written (fast paths only).
    uint8_t pending_[OUTPUT_BLOCK + SOUND_LINE_OUT_SIZE] = {};
    int pendingCount_ = 0;
    // A Single File output's file sum is not stepped line by line but only
    // when a whole-file checksum line asks for it (fast paths): fileSumActual
    // then covers the first summedTo_ of the outputBytes_ given to the output.
    bool deferSum_ = false;
    int32_t outputBytes_ = 0;
    int32_t summedTo_ = 0;
    // The bytesRead values that give the percentage last reported.
    PercentSpan percentSpan_;
    int64_t spanPercent_ = -2;
    int32_t spanSize_ = 0;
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
    uint32_t dataLines_ = 0;
    int stepsInPlace_ = 0;
};

JobResult DecodeRun::Run() {
    jobMethod_ = TheJob().codeMethod;
    c_.owner = owner_;
    const Settings& settings = TheSettings();
    c_.forcedFormat = settings.decodeautodetect != 0 ? 0 : settings.decodetype;
    c_.tryAll = false;
    for (;;) {
        StartAttempt();
        const LoopEnd end = RunLoop();
        if (end == LoopEnd::RETURN) {
            break;
        }
        if (end == LoopEnd::RESTART) {
            continue;
        }
        if (DecideOutcome()) {
            break;
        }
    }
    CloseInput();
    return c_.result;
}

void DecodeRun::StartAttempt() {
    c_.redetected = false;
    c_.errorText[0] = '\0';
    c_.methodKnown = c_.dataSeen = c_.beginSeen = c_.endSeen = false;
    c_.binarySeen = false;
    TheJob().fileFormat = codec::FORMAT_TO_BE_DETERMINED;
    c_.previousState = LOOKFORHEADERTYPE;
    SetDecodeState(c_, LOOKFORHEADERTYPE);
    ClearPartTable();
    c_.bytesRead = 0;
    c_.inputSize = FileSizeOfHandle(input_);
    if (c_.inputSize <= 0) {
        c_.inputSize = 1;
    }
    c_.lastPercent = -1;
    c_.headerPart = c_.headerTotal = 0;
    c_.nameFromHeader = false;
    c_.fileSumExpected = 0;
    c_.fileSizeExpected = 0;
    c_.fileSumActual = 0;
    c_.fileSizeActual = 0;
    SetText(TheJob().outputPath, UNKNOWN_NAME);
    c_.readNext = true;
    c_.lineNumber = 0;
    c_.output = NO_HANDLE;
    c_.running = true;
    c_.result = JobResult::Failed;
    c_.announce = true;
    c_.lineChoice = LINE_CHOICE_NONE;
    restart_ = false;
    returning_ = false;
    trailerInBuffer_ = false;
    freshFile_ = false;
    lastPartOpened_ = 0;
    partsOutOfOrder_ = false;
    binhex_.input = -1;
    pendingCount_ = 0;
    deferSum_ = false;
    spanPercent_ = -2;
}

LoopEnd DecodeRun::RunLoop() {
    while (c_.running) {
        if (job_.cancelRequested) {
            EndBinHexStream(binhex_);
            CleanUp(true);
            c_.result = JobResult::Cancelled;
            return LoopEnd::RETURN;
        }
        if (c_.readNext) {
            ReadLine();
        }
        c_.readNext = true;
        const int32_t before = c_.bytesRead;
        // A sound data line needs nothing of DECODELINES but its decoding.
        if (!(fast_ && c_.state == DECODELINES && DecodeSoundDataLine())) {
            Step();
        }
        // Steps that keep their line hand it to a step that reads on; should
        // an input make two of them hand one line back and forth, the line
        // is taken as handled after a while, so that every job ends.
        stepsInPlace_ = c_.bytesRead == before && !c_.readNext ? stepsInPlace_ + 1 : 0;
        if (stepsInPlace_ > STEPS_IN_PLACE_MAX) {
            c_.readNext = true;
            stepsInPlace_ = 0;
        }
        if (restart_) {
            return LoopEnd::RESTART;
        }
        if (returning_) {
            return LoopEnd::RETURN;
        }
        ReportPercent();
    }
    return LoopEnd::STOPPED;
}

void DecodeRun::ReadLine() {
    const int16_t count = KVGETS(input_, line_, LINE_BUFFER_SIZE);
    ++c_.lineNumber;
    if (count < 0) {
        ShowMessage(owner_, ERROR_BOX, "Line %ld: Read Failure of %s!",
                    static_cast<long>(c_.lineNumber), TheJob().inputPath);
        SetDecodeState(c_, CRITICALERROR);
    } else if (count == 0) {
        line_[0] = '\0';
        lineLength_ = 0;
        c_.running = false;
    } else {
        c_.running = true;
        c_.bytesRead += count;
        const char last = line_[count - 1];
        lineLength_ = count - (last == '\r' || last == '\n' ? 1 : 0);
    }
}

void DecodeRun::ReportPercent() {
    // While bytesRead stays in the span of the percentage last reported,
    // that percentage is what the division would give.
    const int32_t bytes = c_.bytesRead;
    if (bytes >= percentSpan_.from && bytes < percentSpan_.to && c_.lastPercent == spanPercent_ &&
        c_.inputSize == spanSize_) {
        return;
    }
    const int64_t percent = ProgressPercent(bytes, c_.inputSize);
    if (percent != c_.lastPercent) {
        c_.lastPercent = static_cast<int32_t>(percent);
        ReportProgress(static_cast<int>(percent));
    }
    if (fast_ && bytes >= 0) {
        percentSpan_ = SpanOfPercent(percent, c_.inputSize);
        spanPercent_ = percent;
        spanSize_ = c_.inputSize;
    }
}

void DecodeRun::Status(const char* format, ...) {
    char text[STATUS_TEXT_LIMIT + 1];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    SetStatusText(Operation::Decode, TheJob().codeMethod, text, nullptr, 0, 0);
}

void DecodeRun::PartStatus() {
    SetStatusText(Operation::Decode, TheJob().codeMethod, TheJob().inputPath, TheJob().outputPath,
                  c_.headerPart, c_.headerTotal);
}

// The method is found from the data lines: the decodemethod setting says so,
// or nothing else has given one.
bool DecodeRun::MethodFromData() const {
    return TheSettings().decodemethod == METHOD_BY_DATA || TheJob().codeMethod == CodeMethod::Auto;
}

void DecodeRun::Step() {
    switch (c_.state) {
        case LOOKFORHEADERTYPE:
            return LookForHeaderType();
        case PARSEBEGINLINE:
            return ParseBeginLineStep();
        case PREPAREHEADER:
            return PrepareHeader();
        case DECODELINES:
            return DecodeLines();
        case PREPARETRAILER:
            return PrepareTrailer();
        case CLEANFINISH:
            return CleanFinish();
        case BADFINISH:
            return BadFinish();
        case FINDSEPARATOR:
            return FindSeparator();
        case FINDSTARTOFDATA:
            return FindStartOfData();
        case LOOKFORPARTCHECKSUM:
            return LookForPartChecksum();
        case LOOKFORTOTALCHECKSUM:
            return LookForTotalChecksum();
        case CRITICALERROR:
            return CriticalError();
    }
}

void DecodeRun::LookForHeaderType() {
    JobState& job = TheJob();
    // After a file of a Single File input, the next file's method comes from
    // its own header or data, not from the file before.
    // Its checks start afresh too, so that the report speaks of the last
    // file alone; kept while no header is found.
    const CodeMethod methodBefore = job.codeMethod;
    PartRecord recordBefore;
    Totals totalsBefore;
    if (freshFile_) {
        recordBefore = PartAt(1);
        totalsBefore = {c_.fileSumExpected, c_.fileSumActual, c_.fileSizeExpected,
                        c_.fileSizeActual};
        job.codeMethod = jobMethod_;
        PartRecord& record = PartAt(1);
        record.expectedSum = record.actualSum = 0;
        record.expectedSize = record.actualSize = 0;
        c_.fileSumExpected = c_.fileSumActual = 0;
        c_.fileSizeExpected = c_.fileSizeActual = 0;
    }
    int16_t part = 0;
    int16_t total = 0;
    int f = DetectHeader(c_, line_, input_, part, total, name_);

    bool accepted = false;
    if (c_.forcedFormat != 0) {
        if (f == c_.forcedFormat) {
            accepted = true;
            job.fileFormat = static_cast<int16_t>(f);
        } else {
            f = 0;
        }
    } else if (job.fileFormat == 0) {
        if (f != 0) {
            accepted = true;
            job.fileFormat = static_cast<int16_t>(f);
        }
    } else if (f != 0) {
        if (c_.redetected || f == job.fileFormat) {
            accepted = true;
        } else {
            SetErrorText(c_,
                         "Line %ld: Inconsistent File Formats.\r\nExpected Type %s, Got Type %s.",
                         static_cast<long>(c_.lineNumber), codec::FormatName(job.fileFormat),
                         codec::FormatName(f));
            c_.readNext = false;
            SetDecodeState(c_, BADFINISH);
            return;
        }
    }
    if (accepted && !IsPartNumber(part)) {
        accepted = false;
    }

    if (!accepted) {
        if (freshFile_) {
            job.codeMethod = methodBefore;
            PartAt(1) = recordBefore;
            c_.fileSumExpected = totalsBefore.fileSumExpected;
            c_.fileSumActual = totalsBefore.fileSumActual;
            c_.fileSizeExpected = totalsBefore.fileSizeExpected;
            c_.fileSizeActual = totalsBefore.fileSizeActual;
        }
        if (c_.announce) {
            Status("Looking for %s Header in %s ...", codec::FormatName(c_.forcedFormat),
                   BaseName(job.inputPath));
            c_.announce = false;
        }
        ProcessPendingMessages(4);
        return;
    }
    AcceptHeader(f, part, total);
    ProcessPendingMessages(4);
}

void DecodeRun::AcceptHeader(int f, int16_t part, int16_t total) {
    JobState& job = TheJob();

    freshFile_ = false;
    c_.headerPart = part;
    c_.headerTotal = total;
    SetCurrentPart(part);
    PartRecord& current = CurrentPart();
    if (!c_.redetected && c_.dataSeen && current.part != 0 &&
        job.fileFormat != codec::FORMAT_SINGLE_FILE) {
        SetErrorText(c_, "Line %ld: Duplicate Part %d.", static_cast<long>(c_.lineNumber), part);
        SetDecodeState(c_, BADFINISH);
        return;
    }
    current.part = part;
    c_.announce = true;

    switch (f) {
        case codec::FORMAT_SINGLE_FILE:
            c_.beginSeen = true;
            if (job.codeMethod == CodeMethod::MIME) {
                c_.methodKnown = true;
                SetDecodeState(c_, FINDSTARTOFDATA);
            } else if (job.codeMethod == CodeMethod::BinHex) {
                c_.methodKnown = true;
                c_.readNext = false;
                SetDecodeState(c_, PREPAREHEADER);
            } else {
                SetDecodeState(c_, PREPAREHEADER);
            }
            break;
        case codec::FORMAT_SIMTEL:
        case codec::FORMAT_SHAR:
        case codec::FORMAT_TRESSIL:
        case codec::FORMAT_XMITBIN:
        case codec::FORMAT_SQUIRREL:
        case codec::FORMAT_QXZ:
            SetDecodeState(c_, FINDSTARTOFDATA);
            break;
        case codec::FORMAT_ALT_BINARIES_1:
        case codec::FORMAT_ALT_BINARIES_2:
        case codec::FORMAT_ALT_BINARIES_3:
        case codec::FORMAT_ALT_BINARIES_4:
            if (part == 1 && total == 1 && !c_.tryAll) {
                // Part 1 of 1: a single file in a posting's clothes.
                CloseAndClean(-1, c_.output);
                c_.output = NO_HANDLE;
                pendingCount_ = 0;
                deferSum_ = false;
                KVSEEK(input_, 0, FILE_BEGIN);
                c_.forcedFormat = codec::FORMAT_SINGLE_FILE;
                restart_ = true;
                return;
            }
            SetDecodeState(c_, FINDSEPARATOR);
            break;
        default:
            SetDecodeState(c_, FINDSEPARATOR);
            break;
    }
}

void DecodeRun::FindSeparator() {
    JobState& job = TheJob();
    if (c_.announce) {
        Status("Looking for %s Separator in %s ...", codec::FormatName(job.fileFormat),
               BaseName(job.inputPath));
        c_.announce = false;
    }
    if (IsSeparator(c_, line_, input_)) {
        SetDecodeState(c_, FINDSTARTOFDATA);
        c_.announce = true;
    } else if (!c_.tryAll && job.fileFormat >= codec::FORMAT_ALT_BINARIES_1 &&
               job.fileFormat <= codec::FORMAT_ALT_BINARIES_4) {
        int16_t part = 0;
        int16_t total = 0;
        NameBuffer name;
        const int f = DetectHeader(c_, line_, input_, part, total, name);
        if (f != 0) {
            // The line starts another posting.
            c_.readNext = false;
            SetDecodeState(c_, LOOKFORHEADERTYPE);
            c_.announce = true;
            c_.redetected = true;
            job.fileFormat = codec::FORMAT_TO_BE_DETERMINED;
            c_.forcedFormat = static_cast<int16_t>(f);
        }
    }
    ProcessPendingMessages(4);
}

void DecodeRun::FindStartOfData() {
    JobState& job = TheJob();
    if (c_.announce) {
        Status("Looking for %s Start of Data in %s ...", codec::FormatName(job.fileFormat),
               BaseName(job.inputPath));
        c_.announce = false;
    }
    if (!IsBlankLine(line_)) {
        c_.readNext = false;
        c_.announce = true;
        const CodeMethod method = job.codeMethod;
        SetDecodeState(c_, method == CodeMethod::MIME || method == CodeMethod::BinHex
                               ? PREPAREHEADER
                               : PARSEBEGINLINE);
    }
    ProcessPendingMessages(4);
}

void DecodeRun::ParseBeginLineStep() {
    c_.readNext = false;
    if (c_.headerPart == 1) {
        c_.readNext = true;
        if (ParseBeginLine(c_, line_, name_)) {
            c_.beginSeen = true;
            SetDecodeState(c_, PREPAREHEADER);
        } else {
            SetDecodeState(c_, LOOKFORHEADERTYPE);
        }
        return;
    }
    SetDecodeState(c_, PREPAREHEADER);
}

// Reads the BinHex header; false after a failure (the state is set).
bool DecodeRun::PrepareBinHexHeader() {
    StartBinHexStream(binhex_, input_);
    int condition = 0;
    const BinHexStart start =
        ReadBinHexHeader(binhex_, c_, owner_, interactive_, CurrentPart(), condition);
    switch (start) {
        case BinHexStart::NO_COLON:
            EndBinHexStream(binhex_);
            SetErrorText(c_, "Missing Starting Colon ':' in %s.", BaseName(TheJob().inputPath));
            SetDecodeState(c_, BADFINISH);
            return false;
        case BinHexStart::CUT_SHORT:
            // The header never ended: the data fork ended before its first byte.
            EndBinHexStream(binhex_);
            SetPrematureEndText(c_, true, condition, binhex_.header.dataLength, 0);
            SetDecodeState(c_, BADFINISH);
            return false;
        case BinHexStart::INVALID:
            EndBinHexStream(binhex_);
            SetDecodeState(c_, BADFINISH);
            return false;
        case BinHexStart::READ:
            break;
    }
    SetName(name_, binhex_.header.name);
    c_.nameFromHeader = true;
    return true;
}

void DecodeRun::PrepareHeader() {
    JobState& job = TheJob();
    c_.announce = true;
    c_.readNext = false;
    if (job.partCount == 0) {
        job.partCount = c_.headerTotal;
    } else if (job.partCount != c_.headerTotal) {
        SetErrorText(
            c_, "Line %ld: Inconsistent # of Total Parts\r\nfor Part %d: Expected %d, Got %d.",
            static_cast<long>(c_.lineNumber), c_.headerPart, job.partCount, c_.headerTotal);
        SetDecodeState(c_, BADFINISH);
        return;
    }
    if (job.codeMethod == CodeMethod::BinHex && !PrepareBinHexHeader()) {
        return;
    }
    if (c_.nameFromHeader) {
        c_.nameFromHeader = false;
        if (job.outputOverride[0] != '\0') {
            SetName(name_, job.outputOverride);
        }
        SanitizeFileName(name_);
        SetText(job.outputPath, name_);
    }
    PartRecord& current = CurrentPart();
    const bool single = IsSingleFile();
    if (single) {
        // MakeOutFile never replaces a file that is open here: a name that
        // is the input's own gets a numbered name beside it.
        SetText(current.path, name_);
    } else {
        // A part met again after a new posting was found in its place: the
        // file of its first copy is not needed any more.
        if (current.path[0] != '\0') {
            RemoveFile(current.path);
            current.path[0] = '\0';
        }
    }
    if (!single && MakeTempPath(current.path) < 0) {
        ShowMessage(owner_, ERROR_BOX, "Can't Create Temporary File for Part %d.", c_.headerPart);
        SetDecodeState(c_, CRITICALERROR);
        return;
    }
    const bool ask = single && interactive_ && job.outputOverride[0] == '\0';
    const int handle = MakeOutFile(owner_, current.path, Operation::Decode, ask);
    if (handle == OUTFILE_CANCELLED) {
        EndBinHexStream(binhex_);
        if (single) {
            // Nothing of ours carries that name.
            current.path[0] = '\0';
            CloseInput();
        } else {
            CloseAndClean(input_, -1);
            input_ = -1;
        }
        c_.result = JobResult::Declined;
        returning_ = true;
        return;
    }
    if (handle < 0) {
        if (single) {
            current.path[0] = '\0';
        }
        EndBinHexStream(binhex_);
        SetDecodeState(c_, CRITICALERROR);
        return;
    }
    c_.output = static_cast<int16_t>(handle);
    outputBytes_ = summedTo_ = 0;
    deferSum_ = fast_ && single && job.codeMethod != CodeMethod::BinHex;
    if (single) {
        SetText(job.outputPath, current.path);
    } else {
        if (c_.headerPart <= lastPartOpened_) {
            partsOutOfOrder_ = true;
        }
        lastPartOpened_ = c_.headerPart;
    }
    c_.lineChoice = LINE_CHOICE_NONE;
    PartStatus();
    SetDecodeState(c_, DECODELINES);
}

int DecodeRun::DecodeChunk(bool force, DecodeState& next) {
    if (TheJob().codeMethod == CodeMethod::BinHex) {
        return DecodeBinHexChunk(binhex_, c_, out_, force, next);
    }
    return DecodeTextLine(c_, line_, out_, CurrentPart(), force);
}

// DECODELINES for a line that CheckDataEnd takes as data, whose method is
// known and which DecodeSoundLine decodes: what DecodeLines and
// DecodeDataLine would do with it, without the tests that cannot succeed.
// A Single File posting never compares section sums, so it keeps none; its
// file sum waits for a whole-file checksum line to compare it with.
bool DecodeRun::DecodeSoundDataLine() {
    const CodeMethod method = job_.codeMethod;
    if (MayEndData(line_[0]) || method == CodeMethod::BinHex ||
        (!c_.methodKnown && MethodFromData())) {
        return false;
    }
    uint8_t* to = pending_ + pendingCount_;
    const int n = DecodeSoundLine(c_, line_, lineLength_, method, to, CurrentPart(),
                                  {job_.fileFormat != codec::FORMAT_SINGLE_FILE, !deferSum_});
    if (n < 0) {
        return false;
    }
    c_.errorText[0] = '\0';
    c_.lastEnd = DATA_LINE;
    c_.dataSeen = true;
    pendingCount_ += n;
    outputBytes_ += n;
    if (!deferSum_) {
        summedTo_ = outputBytes_;
    }
    if (pendingCount_ >= OUTPUT_BLOCK) {
        FlushOutput();
    }
    if (++dataLines_ % PUMP_LINES == 0) {
        ProcessPendingMessages(4);
    }
    return true;
}

void DecodeRun::DecodeLines() {
    c_.errorText[0] = '\0';
    EndKind r = DATA_LINE;
    const bool binhex = TheJob().codeMethod == CodeMethod::BinHex;
    if (!binhex) {
        // While BinHex runs the buffer holds its notice line, a data line.
        r = CheckDataEnd(c_, line_, c_.headerPart, c_.trailerPart, c_.trailerTotal, input_);
    }
    c_.lastEnd = r;
    switch (r) {
        case DATA_LINE:
            return DecodeDataLine();
        case TRAILER_LINE:
            if (PeekEndOfInput(input_)) {
                c_.readNext = false;
                trailerInBuffer_ = true;
            }
            SetDecodeState(c_, PREPARETRAILER);
            return;
        case END_OF_DATA:
            c_.endSeen = true;
            if (PeekEndOfInput(input_)) {
                c_.readNext = false;
                // Tressil v2.3 has read the line behind the end line, its
                // trailer, which ends the input.
                trailerInBuffer_ = TheJob().fileFormat == codec::FORMAT_TRESSIL;
                SetDecodeState(c_, PREPARETRAILER);
            } else if (IsSingleFile()) {
                SetDecodeState(c_, LOOKFORTOTALCHECKSUM);
            } else if (TheJob().fileFormat == codec::FORMAT_TRESSIL) {
                // After an end line the buffer holds the line behind it; a
                // blank line that ends MIME data is itself consumed.
                c_.readNext = TheJob().codeMethod == CodeMethod::MIME;
                SetDecodeState(c_, LOOKFORTOTALCHECKSUM);
            } else {
                SetDecodeState(c_, LOOKFORPARTCHECKSUM);
            }
            return;
        case SUM_LINE:
            c_.readNext = false;
            SetDecodeState(c_, IsSingleFile() || TheJob().fileFormat == codec::FORMAT_TRESSIL
                                   ? LOOKFORTOTALCHECKSUM
                                   : LOOKFORPARTCHECKSUM);
            return;
        case BLANK_LINE:
            if (PeekEndOfInput(input_)) {
                c_.readNext = false;
                SetDecodeState(c_, PREPARETRAILER);
            } else if (!IsSingleFile()) {
                SetDecodeState(c_, LOOKFORPARTCHECKSUM);
            }
            return;
    }
}

void DecodeRun::DecodeDataLine() {
    JobState& job = TheJob();
    const bool binhex = job.codeMethod == CodeMethod::BinHex;
    if (!c_.methodKnown && !binhex && MethodFromData()) {
        if (IsBlankLine(line_)) {
            // No method yet: a blank line (one left between the begin line
            // and the data, say) is passed over, unless it ends the input.
            if (PeekEndOfInput(input_)) {
                c_.lastEnd = BLANK_LINE;
                c_.readNext = false;
                SetDecodeState(c_, PREPARETRAILER);
            }
            return;
        }
        c_.methodKnown = DetectLineMethod(line_);
        if (!c_.methodKnown) {
            // Every character belongs to both alphabets (or to neither):
            // the method whose length character fits the line decides.
            if (IsSoundDataLine(line_, CodeMethod::UU)) {
                SetJobMethod(CodeMethod::UU);
                c_.methodKnown = true;
            } else if (IsSoundDataLine(line_, CodeMethod::XX)) {
                SetJobMethod(CodeMethod::XX);
                c_.methodKnown = true;
            }
        }
        PartStatus();
    }
    c_.dataSeen = true;
    DecodeState next = DECODELINES;
    // A sound line decodes the same with force or without.
    int n = -1;
    bool stepped = true;  // the bytes are in fileSumActual
    if (fast_ && !binhex) {
        n = DecodeSoundLine(c_, line_, lineLength_, job.codeMethod, out_, CurrentPart(),
                            {!IsSingleFile(), !deferSum_});
        stepped = !deferSum_;
    }
    if (n < 0) {
        // The character rules step the file sum as they go.
        stepped = true;
        if (deferSum_ && !CatchUpFileSum()) {
            return;
        }
        n = DecodeChunk(c_.lineChoice == CHOICE_DECODE_ALL, next);
    }
    if (n < 0 && !c_.tryAll) {
        if (c_.lineChoice != CHOICE_SKIP_ALL) {
            if (interactive_) {
                char problem[1024];
                int length =
                    std::snprintf(problem, sizeof problem,
                                  "Input File: %s\r\nLine %ld: Invalid %s Encoded Data!\r\n%s",
                                  BaseName(job.inputPath), static_cast<long>(c_.lineNumber),
                                  codec::MethodName(job.codeMethod), c_.errorText);
                if (!binhex && length > 0 && length < static_cast<int>(sizeof problem)) {
                    std::snprintf(problem + length, sizeof problem - static_cast<size_t>(length),
                                  "\r\nOffending Line Follows:\r\n\r\n%s", line_);
                }
                c_.lineChoice = static_cast<int16_t>(AskAboutLine(owner_, problem));
            } else {
                c_.lineChoice = CHOICE_DECODE_ALL;
            }
        }
        switch (c_.lineChoice) {
            case CHOICE_ABORT:
                job.cancelRequested = true;
                c_.readNext = false;
                n = 0;
                break;
            case CHOICE_SKIP:
            case CHOICE_SKIP_ALL:
                job.apparently = true;
                SetText(job.resultNote, "\r\n\r\nPossibly not all data included in decoding.");
                n = 0;
                break;
            case CHOICE_DECODE:
            case CHOICE_DECODE_ALL:
                job.apparently = true;
                SetText(job.resultNote, "\r\n\r\nDecode attempted in spite of integrity errors.");
                n = DecodeChunk(true, next);
                break;
            default:
                // A dialog that could not be shown: the line is skipped.
                job.apparently = true;
                SetText(job.resultNote, "\r\n\r\nPossibly not all data included in decoding.");
                n = 0;
                break;
        }
    }
    if (binhex) {
        SetDecodeState(c_, next);
        if (next == PREPARETRAILER) {
            c_.trailerPart = c_.trailerTotal = 1;
        }
        if (next != DECODELINES) {
            EndBinHexStream(binhex_);
        }
        c_.readNext = false;
    }
    if (n < 0) {
        c_.readNext = false;
        EndBinHexStream(binhex_);
        SetDecodeState(c_, CRITICALERROR);
    } else if (n > 0) {
        WriteDecoded(out_, n, stepped);
    }
    // The pump costs more than a line's decoding: it runs after every
    // PUMP_LINES data lines (and after every line of the searching states),
    // which keeps the window and the Cancel button live all the same.
    if (++dataLines_ % PUMP_LINES == 0) {
        ProcessPendingMessages(4);
    }
}

void DecodeRun::PrepareTrailer() {
    JobState& job = TheJob();
    c_.readNext = false;
    const bool trailerTaken = trailerInBuffer_;
    trailerInBuffer_ = false;
    if (c_.trailerPart != c_.headerPart || c_.trailerTotal != job.partCount) {
        SetErrorText(c_,
                     "Line %ld: Inconsistent Trailer!\r\nExpected Part %d of %d, Got Part %d of %d",
                     static_cast<long>(c_.lineNumber), c_.headerPart, job.partCount, c_.trailerPart,
                     c_.trailerTotal);
        SetDecodeState(c_, BADFINISH);
        return;
    }
    if (IsSingleFile()) {
        SetDecodeState(c_, CLEANFINISH);
        return;
    }
    if (!CloseOutput()) {
        return;
    }
    SetDecodeState(c_, LOOKFORHEADERTYPE);
    // A trailer that was the input's last line is consumed, not read again
    // as the header of another part.
    c_.readNext = trailerTaken;
}

void DecodeRun::ReadChecksumLine(const char* text, uint16_t& sum, int32_t& size,
                                 const char*& rest) {
    bool found = false;
    const char* p = ReadNumber(SkipBlanks(text), sum, found);
    if (*p != '\0') {
        ++p;  // the "/"
    }
    p = ReadNumber(p, size, found);
    rest = SkipBlanks(p);
}

void DecodeRun::LookForPartChecksum() {
    if (StartsWithNoCase(line_, "sum -r/size")) {
        PartRecord& current = CurrentPart();
        const char* rest = nullptr;
        ReadChecksumLine(line_ + 11, current.expectedSum, current.expectedSize, rest);
        if (!StartsWith(rest, "section")) {
            current.expectedSum = 0;
            current.expectedSize = 0;
        }
        switch (c_.lastEnd) {
            case END_OF_DATA:
                SetDecodeState(c_, LOOKFORTOTALCHECKSUM);
                break;
            case TRAILER_LINE:
                c_.readNext = false;
                SetDecodeState(c_, PREPARETRAILER);
                break;
            default:
                SetDecodeState(c_, DECODELINES);
                break;
        }
        return;
    }
    c_.readNext = false;
    SetDecodeState(
        c_, c_.lastEnd == END_OF_DATA || c_.lastEnd == BLANK_LINE ? PREPARETRAILER : DECODELINES);
}

void DecodeRun::LookForTotalChecksum() {
    const bool tressil = TheJob().fileFormat == codec::FORMAT_TRESSIL;
    const bool found = StartsWith(line_, "sum -r/size");
    if (found) {
        uint16_t sum = 0;
        int32_t size = 0;
        const char* rest = nullptr;
        ReadChecksumLine(line_ + 11, sum, size, rest);
        if (StartsWith(rest, "entire input file")) {
            c_.fileSumExpected = sum;
            c_.fileSizeExpected = size;
        } else if (tressil) {
            // A section line belongs to its part, not to the whole file.
            if (StartsWith(rest, "section")) {
                CurrentPart().expectedSum = sum;
                CurrentPart().expectedSize = size;
            }
        } else {
            c_.fileSumExpected = 0;
            c_.fileSizeExpected = 0;
        }
    }
    if (IsSingleFile()) {
        c_.readNext = false;
        SetDecodeState(c_, CLEANFINISH);
    } else if (found) {
        SetDecodeState(c_, tressil ? DECODELINES : PREPARETRAILER);
    } else {
        c_.readNext = false;
        SetDecodeState(c_, DECODELINES);
    }
}

void DecodeRun::CleanFinish() {
    if (!CloseOutput()) {
        return;
    }
    c_.readNext = false;
    if (IsSingleFile()) {
        // This file is complete: nothing that fails later removes it.
        CurrentPart().path[0] = '\0';
        c_.state = LOOKFORHEADERTYPE;
        c_.forcedFormat = codec::FORMAT_SINGLE_FILE;
        if (TheJob().codeMethod == CodeMethod::BinHex) {
            c_.readNext = true;
        }
        freshFile_ = true;
        c_.methodKnown = false;
        return;
    }
    // The input stays open until the job returns, so that the join's output
    // can never take the input's name (MakeOutFile numbers such a name).
    c_.running = false;
}

void DecodeRun::BadFinish() {
    CloseAndClean(-1, c_.output);
    c_.output = NO_HANDLE;
    pendingCount_ = 0;
    deferSum_ = false;
    c_.running = false;
    c_.readNext = false;
}

void DecodeRun::CriticalError() {
    CleanUp(true);
    c_.running = false;
    c_.readNext = false;
}

// Writes decoded bytes to the output: at once, or with the fast paths into
// the block of bytes gathered for it. `stepped`: the bytes are in the file
// sum already. False after a short write (the message is shown and the job
// stops).
bool DecodeRun::WriteDecoded(const uint8_t* bytes, int n, bool stepped) {
    if (fast_) {
        std::memcpy(pending_ + pendingCount_, bytes, static_cast<size_t>(n));
        pendingCount_ += n;
        outputBytes_ += n;
        if (stepped) {
            summedTo_ = outputBytes_;
        }
        return pendingCount_ < OUTPUT_BLOCK || FlushOutput();
    }
    const int16_t written = KVPUTB(c_.output, bytes, static_cast<int16_t>(n));
    if (written != n) {
        ShowMessage(owner_, ERROR_BOX, "Tried to write %d bytes; actually wrote %d bytes!", n,
                    written);
        c_.readNext = false;
        EndBinHexStream(binhex_);
        SetDecodeState(c_, CRITICALERROR);
        return false;
    }
    return true;
}

// Writes the gathered bytes to the output; a short write stops the job as
// a short write of a line does.
bool DecodeRun::FlushOutput() {
    const int n = pendingCount_;
    pendingCount_ = 0;
    if (n == 0) {
        return true;
    }
    const int32_t written = KVPUTBL(c_.output, pending_, n);
    if (written != n) {
        ShowMessage(owner_, ERROR_BOX, "Tried to write %d bytes; actually wrote %d bytes!", n,
                    static_cast<int>(written));
        c_.readNext = false;
        EndBinHexStream(binhex_);
        SetDecodeState(c_, CRITICALERROR);
        return false;
    }
    return true;
}

// Steps the file sum with the output's bytes from summedTo_ on, which were
// written without it: those in the file are read back, those gathered are at
// hand. The sum is then kept line by line for the rest of the output. False
// (the message shown, the job stopped) when the file cannot be written or
// read.
bool DecodeRun::CatchUpFileSum() {
    deferSum_ = false;
    const int32_t written = outputBytes_ - pendingCount_;
    if (summedTo_ < written) {
        const char* path = CurrentPart().path;
        if (KVFLUSH(c_.output) < 0) {
            ShowMessage(owner_, ERROR_BOX, "Can't Write to %s.", path);
            c_.readNext = false;
            SetDecodeState(c_, CRITICALERROR);
            return false;
        }
        const int16_t in = KVLOPEN(path, OF_READ, 0);
        bool read = in >= 0 && KVSEEK(in, summedTo_, FILE_BEGIN) == summedTo_;
        uint8_t block[8192];
        while (read && summedTo_ < written) {
            const int32_t count =
                KVGETBL(in, block, std::min<int32_t>(sizeof block, written - summedTo_));
            read = count > 0;
            if (read) {
                c_.fileSumActual = SumRun(block, count, c_.fileSumActual);
                summedTo_ += count;
            }
        }
        if (in >= 0) {
            KVCLOSE(in);
        }
        if (!read) {
            ShowMessage(owner_, ERROR_BOX, "Line %ld: Read Failure of %s!",
                        static_cast<long>(c_.lineNumber), path);
            c_.readNext = false;
            SetDecodeState(c_, CRITICALERROR);
            return false;
        }
    }
    const int gathered = outputBytes_ - summedTo_;
    c_.fileSumActual = SumRun(pending_ + pendingCount_ - gathered, gathered, c_.fileSumActual);
    summedTo_ = outputBytes_;
    return true;
}

// Closes the open output; a write that fails at the close is a write error.
bool DecodeRun::CloseOutput() {
    if (c_.output == NO_HANDLE) {
        return true;
    }
    if (!FlushOutput()) {
        return false;
    }
    if (deferSum_ && c_.fileSumExpected != 0 && !CatchUpFileSum()) {
        return false;
    }
    deferSum_ = false;
    const int32_t flushed = KVFLUSH(c_.output);
    KVCLOSE(c_.output);
    c_.output = NO_HANDLE;
    if (flushed < 0) {
        ShowMessage(owner_, ERROR_BOX, "Can't Write to %s.", CurrentPart().path);
        c_.readNext = false;
        SetDecodeState(c_, CRITICALERROR);
        return false;
    }
    return true;
}

void DecodeRun::CloseInput() {
    if (input_ >= 0) {
        KVCLOSE(input_);
        input_ = -1;
    }
}

// Closes the output (and the input) and removes every part file.
void DecodeRun::CleanUp(bool closeInput) {
    CloseAndClean(closeInput ? input_ : -1, c_.output);
    if (closeInput) {
        input_ = -1;
    }
    c_.output = NO_HANDLE;
    pendingCount_ = 0;
    deferSum_ = false;
}

// The whole-file sum over the joined output, in file order.
void DecodeRun::RecomputeFileSum() {
    const int16_t handle = KVLOPEN(TheJob().outputPath, OF_READ, 0);
    if (handle < 0) {
        return;
    }
    uint8_t block[4096];
    uint16_t sum = 0;
    int16_t count = 0;
    while ((count = KVGETB(handle, block, sizeof block)) > 0) {
        sum = codec::SumRSteps(block, static_cast<size_t>(count), sum);
    }
    KVCLOSE(handle);
    if (count == 0) {
        c_.fileSumActual = sum;
    }
}

// The reason for a failed attempt, by the state the loop stopped in.
const char* MissingItem(DecodeState state) {
    switch (state) {
        case LOOKFORHEADERTYPE:
            return "Any Encoding Header Information";
        case DECODELINES:
            return "End of Encoded Data";
        case PREPARETRAILER:
            return "Trailer to Match Header";
        case FINDSEPARATOR:
            return "Separator Indicating Start of Data";
        case FINDSTARTOFDATA:
            return "Start of Encoded Data";
        default:
            return "";
    }
}

bool DecodeRun::DecideOutcome() {
    JobState& job = TheJob();
    const Settings& settings = TheSettings();
    const char* base = BaseName(job.inputPath);
    EndBinHexStream(binhex_);
    // The file the input ended in: its last bytes reach the disk only now, and
    // a write that fails here stops the job like any other (CRITICALERROR).
    if (c_.output != NO_HANDLE && !CloseOutput()) {
        deferSum_ = false;
    }
    if (c_.state == LOOKFORHEADERTYPE && job.fileFormat != 0) {
        ReportProgress(100);
        SetDecodeState(c_, CLEANFINISH);
    }
    const bool mayEncode =
        job.listMode && settings.decodemethod == METHOD_BY_DATA && c_.forcedFormat == 0;
    if (c_.binarySeen && c_.state == LOOKFORHEADERTYPE) {
        if (mayEncode) {
            SetDecodeState(c_, FINDSTARTOFDATA);
        } else {
            ShowMessage(owner_, ERROR_BOX,
                        "File %s contains binary data and therefore cannot be decoded. Please "
                        "double-check to ensure %s has been encoded and was saved as simple text.",
                        base, base);
            SetDecodeState(c_, CRITICALERROR);
        }
    } else if (c_.state != CRITICALERROR && c_.errorText[0] == '\0' &&
               (job.codeMethod == CodeMethod::UU || job.codeMethod == CodeMethod::XX)) {
        if (c_.endSeen && !c_.beginSeen) {
            SetErrorText(c_, "Missing 'begin' Statement in %s.", base);
            SetDecodeState(c_, BADFINISH);
        } else if (c_.beginSeen && !c_.endSeen) {
            SetText(job.resultNote, "\r\n\r\nMissing 'end' statement.");
            job.apparently = true;
            SetDecodeState(c_, CLEANFINISH);
        } else if (!c_.beginSeen && !c_.endSeen) {
            SetErrorText(c_, "Missing 'begin' and 'end' Statements in %s.", base);
            SetDecodeState(c_, BADFINISH);
        }
    }
    if (c_.state == CLEANFINISH) {
        Status("At End Of Processing for %s", base);
    }

    char reason[ERROR_TEXT_SIZE + PATH_TEXT_SIZE + 128];
    switch (c_.state) {
        case CLEANFINISH:
            c_.result = JoinParts(owner_, job.partCount, interactive_, JOIN_DECODED_PARTS);
            if (c_.result != JobResult::Done) {
                RemovePartFiles();
            } else {
                if (!IsSingleFile()) {
                    // Parts numbered beyond the total were never joined.
                    RemovePartFiles();
                }
                c_.fileSizeActual = FileSizeOfName(job.outputPath);
                if (partsOutOfOrder_) {
                    RecomputeFileSum();
                }
            }
            return true;
        case CRITICALERROR:
            CleanUp(true);
            c_.result = JobResult::FailedShown;
            return true;
        case PARSEBEGINLINE:
        case PREPAREHEADER:
        case LOOKFORPARTCHECKSUM:
        case LOOKFORTOTALCHECKSUM:
            CleanUp(true);
            ShowMessage(owner_, ERROR_BOX, "Unexpected EOF (%s).", DecodeStateName(c_.state));
            c_.result = JobResult::Failed;
            return true;
        case BADFINISH:
            SetText(reason, c_.errorText);
            break;
        default:
            std::snprintf(reason, sizeof reason,
                          "Unable to Determine File Format for %s.\r\nCannot Find %s.",
                          job.inputPath, MissingItem(c_.state));
            break;
    }

    if (interactive_) {
        if (!c_.tryAll) {
            if (mayEncode) {
                const int answer = AskEncodeOrDecode(owner_);
                if (answer == WHICHCODE_ENCODE) {
                    CleanUp(true);
                    c_.result = JobResult::EncodeInstead;
                    return true;
                }
                if (answer != WHICHCODE_DECODE) {
                    CleanUp(true);
                    c_.result = JobResult::Cancelled;
                    return true;
                }
            }
            const int answer = AskRetryFormat(owner_, reason);
            if (answer > 0) {
                CleanUp(false);
                KVSEEK(input_, 0, FILE_BEGIN);
                if (answer == RETRY_TRY_ALL) {
                    c_.forcedFormat = codec::FORMAT_SINGLE_FILE;
                    c_.tryAll = true;
                } else {
                    c_.forcedFormat = static_cast<int16_t>(answer);
                }
                return false;
            }
        } else if (c_.forcedFormat >= codec::FORMAT_QXZ) {
            ShowMessage(owner_, ERROR_BOX,
                        "Unable to Determine File Format for %s.\r\nYou must manually piece "
                        "together the files in\r\nsequential order and strip out any email "
                        "or\r\nusenet header data before you can retry decoding.",
                        job.inputPath);
        } else {
            CleanUp(false);
            KVSEEK(input_, 0, FILE_BEGIN);
            ++c_.forcedFormat;
            return false;
        }
    }
    c_.result = JobResult::FailedShown;
    CleanUp(true);
    return true;
}

}  // namespace

JobResult DecodeJob(HWND owner, int16_t input, bool interactive) {
    DecodeRun run(owner, input, interactive);
    return run.Run();
}

}  // namespace decoder
