// Putting parts together in part order: decoded part files into the output
// file, or a set of input files into one input.
#include "join.h"

#include "decoder/decoder.h"

#include <cstdio>
#include <cstring>

#include "codec/file_formats.h"
#include "jobcore/jobstate.h"
#include "jobcore/outputs.h"
#include "jobcore/services.h"
#include "jobcore/settings.h"
#include "jobcore/signals.h"
#include "kavril3.h"
#include "platform/files.h"
#include "yenc_reader.h"

namespace decoder {
namespace {

constexpr UINT ERROR_BOX = MB_ICONHAND;
constexpr int APPEND_BLOCK = 256;
// The text of the missing parts stays within this length.
constexpr int MISSING_TEXT_LIMIT = 510;
// Lists the parts among 1 to `total` that no record holds; true when there
// are any (the message is shown).
bool ReportMissingParts(HWND owner, int total) {
    char text[MISSING_TEXT_LIMIT + 1];
    int length =
        std::snprintf(text, sizeof text, "Total Parts Required: %d.\r\nMissing Parts: ", total);
    bool missing = false;
    for (int k = 1; k <= total; ++k) {
        if (PartAt(k).part != 0) {
            continue;
        }
        char piece[16];
        const int size = std::snprintf(piece, sizeof piece, missing ? ", %d" : "%d", k);
        missing = true;
        if (length + size > MISSING_TEXT_LIMIT) {
            break;
        }
        std::memcpy(text + length, piece, static_cast<size_t>(size) + 1);
        length += size;
    }
    if (missing) {
        ShowMessage(owner, ERROR_BOX, "%s", text);
    }
    return missing;
}

// The record among 1 to `total` that holds part k, or nullptr.
PartRecord* FindPart(int k, int total) {
    for (int i = 1; i <= total; ++i) {
        if (PartAt(i).part == k) {
            return &PartAt(i);
        }
    }
    return nullptr;
}

}  // namespace

JobResult JoinParts(HWND owner, int total, bool interactive, int mode) {
    // A signal while the join runs stops it as Cancel does.
    const JobSignalScope signals;
    JobState& job = TheJob();
    job.cancelRequested = false;
    ShowCancelButton();
    if (total <= 0) {
        ShowMessage(owner, ERROR_BOX,
                    "Number of Parts Could Not be Determined;\r\nSomething is Missing.");
        return JobResult::FailedShown;
    }
    if (total > MAX_PARTS) {
        total = MAX_PARTS;
    }
    if (ReportMissingParts(owner, total)) {
        return JobResult::FailedShown;
    }
    if (mode == JOIN_DECODED_PARTS && job.fileFormat == codec::FORMAT_SINGLE_FILE) {
        return JobResult::Done;
    }
    BeginWaitCursor();
    ReportProgress(0);
    int out = -1;
    auto fail = [&](JobResult result) {
        if (out >= 0) {
            DiscardOutFile(out);
        }
        EndWaitCursor();
        return result;
    };
    for (int k = 1; k <= total; ++k) {
        PartRecord* record = FindPart(k, total);
        if (record == nullptr) {
            ShowMessage(owner, ERROR_BOX, "Somehow Missing Part %d in Join Operation.", k);
            return fail(JobResult::FailedShown);
        }
        if (k == 1) {
            out = MakeOutFile(owner, job.outputPath, codec::Operation::Decode, interactive);
            if (out < 0) {
                const JobResult result =
                    out == OUTFILE_CANCELLED ? JobResult::Declined : JobResult::FailedShown;
                out = -1;
                return fail(result);
            }
        }
        if (mode == JOIN_INPUT_FILES) {
            // Into the set, by the name it is known by: the output here is a
            // temporary file of the program's own.
            SetStatusText(codec::Operation::Decode, codec::CodeMethod::Auto, record->path,
                          InputName(), k, total);
        } else {
            char status[STATUS_TEXT_LIMIT + 1];
            std::snprintf(status, sizeof status, "Joining Part %d of %d for %s", k, total,
                          BaseName(job.outputPath));
            SetStatusText(codec::Operation::Decode, job.codeMethod, status, nullptr, 0, 0);
        }
        ReportProgress(k * 100 / total);
        // yEnc parts go where their begin offsets put them.
        const YEncPart& place = YEncPartAt(k);
        if (mode == JOIN_DECODED_PARTS && job.codeMethod == codec::CodeMethod::YEnc &&
            place.placed && place.begin - 1 <= 0x7FFFFFFF) {
            KVSEEK(static_cast<int16_t>(out), static_cast<int32_t>(place.begin - 1), FILE_BEGIN);
        }
        if (AppendFile(owner, record->path, static_cast<int16_t>(out)) != 0) {
            if (!job.cancelRequested) {
                ShowMessage(owner, ERROR_BOX, "Join Error for Part %d.", k);
            }
            return fail(job.cancelRequested ? JobResult::Cancelled : JobResult::FailedShown);
        }
        if (mode == JOIN_INPUT_FILES) {
            KVPUTS(static_cast<int16_t>(out), EndOfLine());
        } else {
            RemoveFile(record->path);
        }
        record->path[0] = '\0';
    }
    // A write that fails when the last block reaches the disk fails the join.
    const int completed = CloseOutFile(out);
    out = -1;
    if (completed < 0) {
        ShowMessage(owner, ERROR_BOX, "Can't Write to %s.", job.outputPath);
        EndWaitCursor();
        return JobResult::FailedShown;
    }
    EndWaitCursor();
    return JobResult::Done;
}

JobResult JoinInputFiles(HWND owner, const std::vector<std::string>& names) {
    // A signal while the join runs stops it as Cancel does.
    const JobSignalScope signals;
    JobState& job = TheJob();
    job.cancelRequested = false;
    ShowCancelButton();
    if (names.empty()) {
        return JobResult::Done;
    }
    BeginWaitCursor();
    ReportProgress(0);
    const int out = MakeOutFile(owner, job.outputPath, codec::Operation::Decode, false);
    if (out < 0) {
        EndWaitCursor();
        return out == OUTFILE_CANCELLED ? JobResult::Declined : JobResult::FailedShown;
    }
    const auto handle = static_cast<int16_t>(out);
    const int total = static_cast<int>(names.size());
    for (int k = 1; k <= total; ++k) {
        const char* path = names[static_cast<size_t>(k - 1)].c_str();
        // Into the set, by the name it is known by: the output here is a
        // temporary file of the program's own.
        SetStatusText(codec::Operation::Decode, codec::CodeMethod::Auto, path, InputName(), k,
                      total);
        ReportProgress(static_cast<int>(static_cast<int64_t>(k) * 100 / total));
        if (AppendFile(owner, path, handle) != 0) {
            if (!job.cancelRequested) {
                ShowMessage(owner, ERROR_BOX, "Join Error for Part %d.", k);
            }
            DiscardOutFile(handle);
            EndWaitCursor();
            return job.cancelRequested ? JobResult::Cancelled : JobResult::FailedShown;
        }
        KVPUTS(handle, EndOfLine());
    }
    // The joined file takes its name only when it is whole.
    const int completed = CloseOutFile(handle);
    EndWaitCursor();
    if (completed < 0) {
        ShowMessage(owner, ERROR_BOX, "Can't Write to %s.", job.outputPath);
        return JobResult::FailedShown;
    }
    return JobResult::Done;
}

int AppendFile(HWND owner, const char* path, int16_t out) {
    const int16_t in = KVLOPEN(path, OF_READ, 0);
    if (in < 0) {
        ShowMessage(owner, ERROR_BOX, "Can't Read Temporary File %s for Append Operation.", path);
        return 1;
    }
    uint8_t block[APPEND_BLOCK];
    int16_t count = 0;
    while ((count = KVGETB(in, block, APPEND_BLOCK)) > 0) {
        const int16_t written = KVPUTB(out, block, count);
        if (written != count) {
            KVCLOSE(in);
            ShowMessage(owner, ERROR_BOX, "Write Error During Append:\r\nWanted %d, Got %d bytes.",
                        count, written);
            return 1;
        }
        ProcessPendingMessages(4);
        if (TheJob().cancelRequested) {
            KVCLOSE(in);
            return 1;
        }
    }
    KVCLOSE(in);
    if (count < 0) {
        ShowMessage(owner, ERROR_BOX, "Read Error During Append Operation.");
        return 1;
    }
    return 0;
}

}  // namespace decoder
