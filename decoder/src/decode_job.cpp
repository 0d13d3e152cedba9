// The decode job: attempts of the twelve-state machine over the input's
// lines, the loop of one attempt, the line read and the progress told, and
// the fast step of a sound data line. The loop's hot callees live here and
// are inline, so that the compiler folds them into the loop.
#include <cstdarg>
#include <cstdio>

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
        const int64_t before = c_.bytesRead;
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
