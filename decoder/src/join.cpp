// Putting parts together in part order: decoded part files into the output
// file, or a set of input files into one input.
#include "decoder/join.h"

#include <cstdio>
#include <cstring>

#include "codec/file_formats.h"
#include "kavril3.h"
#include "platform/files.h"
#include "platform/user.h"
#include "shellcore/jobstate.h"
#include "shellcore/program.h"
#include "shellcore/services.h"
#include "shellcore/settings.h"

namespace decoder {
namespace {

constexpr UINT ERROR_BOX = MB_ICONHAND;
constexpr int APPEND_BLOCK = 256;
// The text of the missing parts stays within this length.
constexpr int MISSING_TEXT_LIMIT = 510;
// The main window's Cancel button.
constexpr int MAIN_CANCEL_BUTTON = 200;

// Shows the Cancel button of the main window while the join runs.
void ShowCancelButton() {
    HWND main = Program().mainWindow;
    if (main == nullptr) {
        return;
    }
    if (HWND cancel = GetDlgItem(main, MAIN_CANCEL_BUTTON)) {
        ShowWindow(cancel, SW_SHOW);
        EnableWindow(cancel, TRUE);
    }
}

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

int16_t JoinParts(HWND owner, int total, bool interactive, int mode) {
    JobState& job = Job();
    job.cancelRequested = false;
    ShowCancelButton();
    if (total <= 0) {
        ShowMessage(owner, ERROR_BOX,
                    "Number of Parts Could Not be Determined;\r\nSomething is Missing.");
        return -2;
    }
    if (total > MAX_PARTS) {
        total = MAX_PARTS;
    }
    if (ReportMissingParts(owner, total)) {
        return -2;
    }
    if (mode == JOIN_DECODED_PARTS && job.fileFormat == codec::FORMAT_SINGLE_FILE) {
        return 0;
    }
    BeginWaitCursor();
    ReportProgress(0);
    int out = -1;
    auto fail = [&](int16_t result) {
        if (out >= 0) {
            KVCLOSE(static_cast<int16_t>(out));
            RemoveFile(job.outputPath);
        }
        EndWaitCursor();
        return result;
    };
    for (int k = 1; k <= total; ++k) {
        PartRecord* record = FindPart(k, total);
        if (record == nullptr) {
            ShowMessage(owner, ERROR_BOX, "Somehow Missing Part %d in Join Operation.", k);
            return fail(-2);
        }
        if (k == 1) {
            out = MakeOutFile(owner, job.outputPath, codec::Operation::Decode, interactive);
            if (out < 0) {
                const int16_t result = static_cast<int16_t>(out);
                out = -1;
                return fail(result);
            }
        }
        if (mode == JOIN_INPUT_FILES) {
            SetStatusText(codec::Operation::Decode, codec::CodeMethod::Auto, record->path,
                          job.outputPath, k, total);
        } else {
            char status[STATUS_TEXT_LIMIT + 1];
            std::snprintf(status, sizeof status, "Joining Part %d of %d for %s", k, total,
                          BaseName(job.outputPath));
            SetStatusText(codec::Operation::Decode, job.codeMethod, status, nullptr, 0, 0);
        }
        ReportProgress(k * 100 / total);
        if (AppendFile(owner, record->path, static_cast<int16_t>(out)) != 0) {
            if (!job.cancelRequested) {
                ShowMessage(owner, ERROR_BOX, "Join Error for Part %d.", k);
            }
            return fail(job.cancelRequested ? 1 : -2);
        }
        if (mode == JOIN_INPUT_FILES) {
            KVPUTS(static_cast<int16_t>(out), EndOfLine());
        } else {
            RemoveFile(record->path);
        }
        record->path[0] = '\0';
    }
    // A write that fails when the last block reaches the disk fails the join.
    const int32_t flushed = KVFLUSH(static_cast<int16_t>(out));
    KVCLOSE(static_cast<int16_t>(out));
    out = -1;
    if (flushed < 0) {
        ShowMessage(owner, ERROR_BOX, "Can't Write to %s.", job.outputPath);
        RemoveFile(job.outputPath);
        EndWaitCursor();
        return -2;
    }
    EndWaitCursor();
    return 0;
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
        if (Job().cancelRequested) {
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
