// What an attempt of the decode job amounts to when its loop stops: the
// join, a failure, or the questions that lead to another attempt.
#include <algorithm>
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
#include "join.h"
#include "kavril3.h"
#include "line_decoding.h"
#include "names.h"
#include "platform/files.h"
#include "sound_lines.h"
#include "sum_runs.h"
#include "text_scan.h"

namespace decoder {

namespace {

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

// The parts among 1 to the total that the input never gave, as a line of
// their own ("\r\nMissing Part 1 of 3."); "" when the posting has one part or
// none is missing.
void DescribeMissingParts(char* text, size_t size) {
    text[0] = '\0';
    const int total = std::min<int>(TheJob().partCount, MAX_PARTS);
    if (total <= 1) {
        return;
    }
    char numbers[96] = "";
    int missing = 0;
    for (int k = 1; k <= total; ++k) {
        if (PartAt(k).part != 0) {
            continue;
        }
        const size_t used = std::strlen(numbers);
        std::snprintf(numbers + used, sizeof numbers - used, missing == 0 ? "%d" : ", %d", k);
        ++missing;
    }
    if (missing > 0) {
        std::snprintf(text, size, "\r\nMissing Part%s %s of %d.", missing == 1 ? "" : "s", numbers,
                      total);
    }
}

}  // namespace

// Joins the pieces of a message/partial set, in number order, into a
// temporary file beside the input and makes it the job's input. False when
// it cannot (the join has told why; c_.result holds the job's result).
bool DecodeRun::JoinPartialMessage() {
    JobState& job = TheJob();
    if (MakeTempPath(job.outputPath) < 0) {
        ShowMessage(owner_, ERROR_BOX, "Can't Create Temporary File for Part %d.", 1);
        RemovePartFiles();
        c_.result = JobResult::FailedShown;
        CleanUp(true);
        return false;
    }
    SetText(joinedMessage_, job.outputPath);
    c_.result = JoinParts(owner_, job.partCount, false, JOIN_DECODED_PARTS);
    if (c_.result != JobResult::Done) {
        RemovePartFiles();
        CleanUp(true);
        return false;
    }
    // As the shell opens an input: CR, LF and CR LF each end a line.
    const int16_t joined = KVLOPEN(joinedMessage_, OF_READ, KV_FTYPE_TEXT | KV_CR_ENDS_LINE);
    if (joined < 0) {
        ShowMessage(owner_, ERROR_BOX, "Can't Read Temporary File %s for Append Operation.",
                    joinedMessage_);
        c_.result = JobResult::FailedShown;
        CleanUp(true);
        return false;
    }
    CloseInput();
    input_ = joined;
    c_.forcedFormat = 0;
    c_.tryAll = false;
    job.codeMethod = jobMethod_;
    return true;
}

bool DecodeRun::DecideOutcome() {
    JobState& job = TheJob();
    const Settings& settings = TheSettings();
    const char* base = BaseName(InputName());
    EndBinHexStream(binhex_);
    if (c_.state != CRITICALERROR && InputChanged()) {
        SetDecodeState(c_, CRITICALERROR);
    }
    // The file the input ended in: its last bytes reach the disk only now, and
    // a write that fails here stops the job like any other (CRITICALERROR).
    if (c_.state != CRITICALERROR && c_.output != NO_HANDLE && !CloseOutput()) {
        deferSum_ = false;
    }
    // The body of a message/partial part runs to the end of its message:
    // the input's end closes the last one read.
    if (job.fileFormat == codec::FORMAT_MIME_PARTIAL && c_.state == DECODELINES) {
        SetDecodeState(c_, LOOKFORHEADERTYPE);
    }
    // A MIME body that runs to the end of the input is whole when its
    // message has no boundary; else it lost its end.
    if (c_.state == DECODELINES && IsSingleFile() && job.codeMethod == CodeMethod::MIME &&
        c_.dataSeen) {
        if (c_.mimeBoundary[0] != '\0') {
            MissingMimeEnd();
        }
        SetDecodeState(c_, CLEANFINISH);
    }
    if (c_.state == LOOKFORHEADERTYPE && job.fileFormat != 0) {
        ReportProgress(100);
        SetDecodeState(c_, CLEANFINISH);
    }
    // A joined set's temporary input is no file of the person's to encode.
    const bool mayEncode = job.listMode && settings.decodemethod == METHOD_BY_DATA &&
                           c_.forcedFormat == 0 && job.setName[0] == '\0';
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
               job.codeMethod == CodeMethod::YEnc && c_.beginSeen && !c_.endSeen) {
        // The data ran to the end of the input without their "=yend" line.
        SetText(job.resultNote, "\r\n\r\nMissing '=yend' line.");
        job.apparently = true;
        SetDecodeState(c_, CLEANFINISH);
    } else if (c_.state != CRITICALERROR && c_.errorText[0] == '\0' &&
               (job.codeMethod == CodeMethod::UU || job.codeMethod == CodeMethod::XX)) {
        if (c_.endSeen && !c_.beginSeen) {
            // Without its first part a posting has no begin line: say which
            // parts are gone.
            char missing[128];
            DescribeMissingParts(missing, sizeof missing);
            SetErrorText(c_, "Missing 'begin' Statement in %s.%s", base, missing);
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
            if (job.fileFormat == codec::FORMAT_MIME_PARTIAL && joinedMessage_[0] == '\0') {
                // The pieces joined give the message, which the next attempt
                // decodes in place of the input.
                return !JoinPartialMessage();
            }
            if (job.codeMethod == CodeMethod::YEnc && !IsSingleFile() && job.partCount == 0) {
                // yEnc parts that do not say how many they are (yEnc 1.2),
                // whose last part never came: the file's size and the size of
                // the parts tell how many there are.
                job.partCount = YEncPartsForSize(c_.fileSizeExpected);
            }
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
                if (job.codeMethod == CodeMethod::YEnc) {
                    CheckYEncFile();
                }
                if (!IsSingleFile() && c_.fileMode >= 0) {
                    const int16_t joined = KVLOPEN(job.outputPath, OF_READ, 0);
                    GiveFileMode(joined, c_.fileMode);
                    if (joined >= 0) {
                        KVCLOSE(joined);
                    }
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
                          "Unable to Determine File Format for %s.\r\nCannot Find %s.", InputName(),
                          MissingItem(c_.state));
            break;
    }

    NoteDecodeFailure(reason, c_.state == LOOKFORHEADERTYPE);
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
        } else if (c_.forcedFormat >= codec::FORMAT_COUNT - 1) {
            // Every row has been tried.
            ShowMessage(owner_, ERROR_BOX,
                        "Unable to Determine File Format for %s.\r\nYou must manually piece "
                        "together the files in\r\nsequential order and strip out any email "
                        "or\r\nusenet header data before you can retry decoding.",
                        InputName());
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

}  // namespace decoder
