// The decode job: attempts of the twelve-state machine over the input's
// lines, the loop of one attempt, the line read and the progress told, and
// the fast step of a sound data line. The loop's hot callees live here and
// are inline, so that the compiler folds them into the loop.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "binhex.h"
#include "codec/checksums.h"
#include "codec/file_formats.h"
#include "data_end.h"
#include "decode_run.h"
#include "decoder/decoder.h"
#include "headers.h"
#include "input_lines.h"
#include "jobcore/signals.h"
#include "join.h"
#include "kavril3.h"
#include "line_decoding.h"
#include "names.h"
#include "platform/files.h"
#include "sound_lines.h"
#include "sound_lines_inline.h"
#include "sum_runs.h"
#include "text_scan.h"
#include "yenc_reader.h"

namespace decoder {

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
    if (joinedMessage_[0] != '\0') {
        RemoveFile(joinedMessage_);
        joinedMessage_[0] = '\0';
    }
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
    sizeAtStart_ = FileSizeOfHandle(input_);
    c_.inputSize = sizeAtStart_;
    if (c_.inputSize <= 0) {
        c_.inputSize = 1;
    }
    c_.lastPercent = -1;
    c_.headerPart = c_.headerTotal = 0;
    c_.nameFromHeader = false;
    c_.fileMode = -1;
    subjectName_[0] = '\0';
    c_.mimeBoundary[0] = '\0';
    c_.quotedPrintable = false;
    c_.qpBreakPending = false;
    c_.partialId[0] = '\0';
    c_.earlyEncoding[0] = '\0';
    c_.earlyDisposition[0] = '\0';
    c_.earlyField = 0;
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
    written_.clear();
    ClearYEncTable();
    yenc_.active = false;
    partsOutOfOrder_ = false;
    binhex_.input = -1;
    pendingCount_ = 0;
    deferSum_ = false;
    spanPercent_ = -2;
    // The window takes lines as a text handle without CR LF translation
    // delivers them (the job's input is read in mode 12).
    runsApply_ = fast_ && KVGETFTYPE(input_) == KV_FTYPE_TEXT && KVGETCRLF(input_) == 0;
}

LoopEnd DecodeRun::RunLoop() {
    while (c_.running) {
        if (job_.cancelRequested) {
            EndBinHexStream(binhex_);
            yenc_.active = false;
            CleanUp(true);
            c_.result = JobResult::Cancelled;
            return LoopEnd::RETURN;
        }
        if (c_.readNext) {
            ReadLine();
        }
        c_.readNext = true;
        if (fast_ && BinHexChunksApply()) {
            DecodeBinHexChunks();
            if (restart_) {
                return LoopEnd::RESTART;
            }
            if (returning_) {
                return LoopEnd::RETURN;
            }
            continue;
        }
        const int64_t before = c_.bytesRead;
        // A sound data line needs nothing of DECODELINES but its decoding,
        // and neither do the sound lines behind it.
        if (fast_ && c_.state == DECODELINES && DecodeSoundDataLine()) {
            DecodeSoundRun();
        } else {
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

// DECODELINES for a line that CheckDataEnd takes as data, whose method is
// known and which DecodeSoundLine decodes: what DecodeLines and
// DecodeDataLine would do with it, without the tests that cannot succeed.
// A Single File posting never compares section sums, so it keeps none; its
// file sum waits for a whole-file checksum line to compare it with.
inline bool DecodeRun::DecodeSoundDataLine() {
    const CodeMethod method = job_.codeMethod;
    if (MayEndData(line_[0]) || method == CodeMethod::BinHex || method == CodeMethod::YEnc ||
        c_.quotedPrintable || job_.fileFormat == codec::FORMAT_MIME_PARTIAL ||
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

// DECODELINES for BinHex data: the stream's chunks are the state's lines.
inline bool DecodeRun::BinHexChunksApply() const {
    return c_.state == DECODELINES && job_.codeMethod == CodeMethod::BinHex && !yenc_.active &&
           job_.fileFormat != codec::FORMAT_MIME_PARTIAL;
}

// BinHex chunk after chunk, each what Step, DecodeLines and DecodeDataLine
// make of it, with what the loop does after it (the steps in place, the
// percentage) and before the next (the look at Cancel), until a chunk takes
// the job elsewhere; the loop then goes on from there.
void DecodeRun::DecodeBinHexChunks() {
    for (;;) {
        const int64_t before = c_.bytesRead;
        c_.errorText[0] = '\0';
        c_.lastEnd = DATA_LINE;
        c_.dataSeen = true;
        if (deferSum_ && !CatchUpFileSum()) {
            return;
        }
        const bool force = c_.lineChoice == CHOICE_DECODE_ALL;
        // The chunks are decoded straight behind the bytes gathered for the
        // output. A run of whole chunks of data goes up to the next pump, the
        // write of the gathered bytes or the end of the percentage last
        // reported: the chunks before its last one need nothing of the loop
        // but their count.
        uint8_t* const to = pending_ + pendingCount_;
        bool stayed = false;
        const int chunks =
            InPercentSpan() ? DecodeBinHexChunkRun(
                                  binhex_, c_, to, force,
                                  std::min(static_cast<int>(PUMP_LINES - dataLines_ % PUMP_LINES),
                                           (OUTPUT_BLOCK - pendingCount_ + BINHEX_CHUNK_MAX - 1) /
                                               BINHEX_CHUNK_MAX),
                                  percentSpan_.to, stayed)
                            : 0;
        if (chunks > 0) {
            TakeBinHexChunks(chunks, chunks * BINHEX_CHUNK_MAX);
            stepsInPlace_ = !stayed ? 0 : chunks == 1 ? stepsInPlace_ + 1 : 1;
        } else {
            // A chunk of data that leaves the state as it is needs nothing
            // more of FinishDataLine than the bytes' count and the pump; any
            // other takes the common way, its bytes in out_.
            DecodeState next = DECODELINES;
            const int n = DecodeBinHexChunk(binhex_, c_, to, force, next);
            if (n >= 0 && next == DECODELINES) {
                TakeBinHexChunks(1, n);
            } else {
                // A chunk refused keeps its bytes so far for the forced
                // decoding.
                const int kept = n < 0 ? binhex_.pending : n;
                std::memcpy(out_, to, static_cast<size_t>(kept));
                FinishDataLine(n, next, true);
            }
            stepsInPlace_ = c_.bytesRead == before && !c_.readNext ? stepsInPlace_ + 1 : 0;
        }
        if (stepsInPlace_ > STEPS_IN_PLACE_MAX) {
            c_.readNext = true;
            stepsInPlace_ = 0;
        }
        if (restart_ || returning_) {
            return;
        }
        ReportPercent();
        if (!c_.running || job_.cancelRequested || c_.readNext || !BinHexChunksApply()) {
            return;
        }
        c_.readNext = true;
    }
}

// FinishDataLine for `chunks` BinHex chunks of n data bytes in all (n >= 0)
// that keep the state at DECODELINES, the bytes already behind those
// gathered: with the fast paths WriteDecoded only counts them. No pump falls
// before the last chunk.
inline void DecodeRun::TakeBinHexChunks(int chunks, int n) {
    SetDecodeState(c_, DECODELINES);
    c_.readNext = false;
    if (n > 0) {
        pendingCount_ += n;
        outputBytes_ += n;
        summedTo_ = outputBytes_;
        if (pendingCount_ >= OUTPUT_BLOCK) {
            FlushOutput();
        }
    }
    dataLines_ += static_cast<uint32_t>(chunks);
    if (dataLines_ % PUMP_LINES == 0) {
        ProcessPendingMessages(4);
    }
}

// Whether ReportPercent, asked now, would find bytesRead in the span of the
// percentage last reported and report nothing.
inline bool DecodeRun::InPercentSpan() const {
    return c_.bytesRead >= percentSpan_.from && c_.bytesRead < percentSpan_.to &&
           c_.lastPercent == spanPercent_ && c_.inputSize == spanSize_;
}

// Whether a run of sound lines may go on after the message pump: the tests
// of DecodeSoundDataLine that hold for every line of the run, asked again.
inline bool DecodeRun::SoundRunGoesOn(CodeMethod method) const {
    return c_.readNext && c_.state == DECODELINES && !job_.cancelRequested &&
           job_.codeMethod == method && !c_.quotedPrintable &&
           job_.fileFormat != codec::FORMAT_MIME_PARTIAL && (c_.methodKnown || !MethodFromData());
}

// A base64 line whose first character may begin a line that ends the data
// is data when CheckDataEnd says so. Only a line of whole groups without
// blanks or NULs is asked: on such a line no rule of CheckDataEnd reads on or
// steps a sum (those are the rules of end lines and blank lines), so asking
// changes nothing.
bool DecodeRun::MimeDataLine(const unsigned char* text, int length) {
    if (length == 0 || length % 4 != 0) {
        return false;
    }
    const auto size = static_cast<size_t>(length);
    if (std::memchr(text, ' ', size) != nullptr || std::memchr(text, '\t', size) != nullptr ||
        std::memchr(text, '\0', size) != nullptr) {
        return false;
    }
    LineBuffer copy;
    std::memcpy(copy, text, size + 1);
    copy[length + 1] = '\0';
    int16_t part = 0;
    int16_t total = 0;
    return CheckDataEnd(c_, copy, c_.headerPart, part, total, input_) == DATA_LINE;
}

// The sound data lines behind the one DecodeSoundDataLine has just decoded,
// taken straight from the input's blocks. Each gets what DecodeSoundDataLine
// and the loop around it would give it when the line reader had read it: its
// line number and the bytes read, its bytes and sums, the writes, the
// message pump, the percentage, the look at Cancel. The run stops before the
// first line that is not one of them (a line that may end the data, that
// DecodeSoundLine refuses, that is long, or that the input's end cuts off),
// after a write that failed and after a cancel; the bytes not taken go back
// to the input, and the line reader reads on from there.
inline void DecodeRun::DecodeSoundRun() {
    if (!runsApply_ || !c_.readNext || c_.state != DECODELINES || job_.cancelRequested ||
        lineDelivered_ == 0) {
        return;
    }
    const char lineEnd = line_[lineDelivered_ - 1];
    if (lineEnd != '\r' && lineEnd != '\n') {
        return;
    }
    // The loop tells the percentage of the line just decoded before it reads
    // the next one.
    ReportPercent();
    if (job_.cancelRequested) {
        return;
    }
    switch (job_.codeMethod) {
        case CodeMethod::UU:
            return DecodeSoundRunOf<CodeMethod::UU>(lineEnd == '\r');
        case CodeMethod::XX:
            return DecodeSoundRunOf<CodeMethod::XX>(lineEnd == '\r');
        case CodeMethod::MIME:
            return DecodeSoundRunOf<CodeMethod::MIME>(lineEnd == '\r');
        default:
            return;
    }
}

template <CodeMethod METHOD>
void DecodeRun::DecodeSoundRunOf(bool crBefore) {
    constexpr bool mime = METHOD == CodeMethod::MIME;
    PartRecord& record = CurrentPart();
    const LineSums sums{job_.fileFormat != codec::FORMAT_SINGLE_FILE, !deferSum_};
    const GroupRunDecoder decodeGroups = GroupRunDecoderFor(sound_lines::AlphabetOf<METHOD>());
    InputWindow& w = window_;
    StartRun(w, input_, crBefore);
    // The counts of the lines taken are kept here and stored before anything
    // else may look at them: a write, the pump, the percentage, the run's end.
    int64_t lineNumber = c_.lineNumber;
    int64_t bytesRead = c_.bytesRead;
    int gathered = pendingCount_;
    int64_t decoded = 0;
    uint32_t dataLines = dataLines_;
    const auto store = [&] {
        c_.lineNumber = lineNumber;
        c_.bytesRead = bytesRead;
        pendingCount_ = gathered;
        outputBytes_ += decoded;
        decoded = 0;
        if (!deferSum_) {
            summedTo_ = outputBytes_;
        }
        dataLines_ = dataLines;
    };
    // Below this bytesRead, ReportPercent has nothing to do.
    const auto quietUpTo = [&] {
        const bool inSpan = c_.lastPercent == spanPercent_ && c_.inputSize == spanSize_ &&
                            c_.bytesRead >= percentSpan_.from;
        return inSpan ? percentSpan_.to : c_.bytesRead;
    };
    int64_t quietBelow = quietUpTo();
    // Lines of one posting mostly have one length: the line end is looked
    // for where the last line had it, and searched for only when it is not
    // there or the line is refused at that length.
    int guess = lineLength_;
    bool cr = crBefore;
    // The window's bytes: the next line starts at p; w.at and w.end are
    // stored only where the window needs them.
    const unsigned char* base = w.bytes.get();
    const unsigned char* p = base + w.at;
    const unsigned char* end = base + w.end;
    for (;;) {
        // The LFs behind a CR that the line reader drops, and the line.
        const unsigned char* text = p;
        if (cr) {
            while (text < end && *text == '\n') {
                ++text;
            }
        }
        const unsigned char* limit = std::min(end, p + RUN_LINE_MAX + 1);
        // A plain line is data should DecodeLineOf take it. A base64 line
        // that it takes is one of whole groups, so the first character is
        // mostly enough there too; the window's zeros behind the data end
        // what MayEndGroupLine reads.
        const auto* line = reinterpret_cast<const char*>(text);
        const bool plain = text < limit && (!MayEndData(*line) || (mime && !MayEndGroupLine(line)));
        uint8_t* to = pending_ + gathered;
        int n = -1;
        const unsigned char* e = text + guess;
        // DecodeSoundLine takes no line with a CR or LF before `length`: a
        // line it takes at the length guessed ends there.
        if (plain && e < limit && (*e == '\n' || *e == '\r')) {
            n = sound_lines::DecodeLineOf<METHOD>(c_, line, guess, to, record, sums, decodeGroups);
        }
        if (n < 0) {
            e = text < limit ? FindLineEnd(text, limit) : limit;
            if (e == limit) {
                if (limit < end || w.ended) {
                    break;  // a long line, or the input's end
                }
                w.at = static_cast<int>(p - base);
                const bool more = ReadMore(w, input_);
                base = w.bytes.get();
                p = base + w.at;
                end = base + w.end;
                if (!more) {
                    break;
                }
                continue;
            }
            const int length = static_cast<int>(e - text);
            if (!plain && !(mime && MimeDataLine(text, length))) {
                break;
            }
            if (plain && length == guess) {
                break;  // refused at this length already
            }
            n = sound_lines::DecodeLineOf<METHOD>(c_, line, length, to, record, sums, decodeGroups);
            if (n < 0) {
                break;
            }
            guess = length;
        }
        const int length = static_cast<int>(e - text);
        p = e + 1;
        cr = *e == '\r';
        ++lineNumber;
        bytesRead += length + 1;
        gathered += n;
        decoded += n;
        // A failed write stops the job after the pump, as it does a line's
        // step.
        bool written = true;
        if (gathered >= OUTPUT_BLOCK) {
            store();
            written = FlushOutput();
            gathered = pendingCount_;
        }
        if (++dataLines % PUMP_LINES == 0) {
            store();
            ProcessPendingMessages(4);
            if (!SoundRunGoesOn(METHOD)) {
                break;
            }
            quietBelow = quietUpTo();
        }
        if (!written) {
            break;
        }
        if (bytesRead >= quietBelow) {
            store();
            ReportPercent();
            quietBelow = quietUpTo();
            if (job_.cancelRequested) {
                break;
            }
        }
    }
    store();
    // ReadMore keeps read - end + at, the bytes of the run up to p.
    w.at = static_cast<int>(p - base);
    w.taken = w.read - w.end + w.at;
    w.crTaken = cr;
    EndRun(w, input_);
}

inline void DecodeRun::ReadLine() {
    const int16_t count = KVGETS(input_, line_, LINE_BUFFER_SIZE);
    ++c_.lineNumber;
    if (count < 0) {
        ShowMessage(owner_, ERROR_BOX, "Line %ld: Read Failure of %s!",
                    static_cast<long>(c_.lineNumber), InputName());
        SetDecodeState(c_, CRITICALERROR);
    } else if (count == 0) {
        line_[0] = '\0';
        lineLength_ = 0;
        lineDelivered_ = 0;
        c_.running = false;
    } else {
        c_.running = true;
        c_.bytesRead += count;
        lineDelivered_ = count;
        const char last = line_[count - 1];
        lineLength_ = count - (last == '\r' || last == '\n' ? 1 : 0);
    }
}

inline void DecodeRun::ReportPercent() {
    // While bytesRead stays in the span of the percentage last reported,
    // that percentage is what the division would give.
    const int64_t bytes = c_.bytesRead;
    if (bytes >= percentSpan_.from && bytes < percentSpan_.to && c_.lastPercent == spanPercent_ &&
        c_.inputSize == spanSize_) {
        return;
    }
    const int64_t percent = ProgressPercent(bytes, c_.inputSize);
    if (percent != c_.lastPercent) {
        c_.lastPercent = percent;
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
    SetStatusText(Operation::Decode, TheJob().codeMethod, InputName(), TheJob().outputPath,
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

JobResult DecodeJob(HWND owner, int16_t input, bool interactive) {
    // A signal while the job runs stops it as Cancel does.
    const JobSignalScope signals;
    DecodeRun run(owner, input, interactive);
    return run.Run();
}

}  // namespace decoder
