// MakeOutFile: naming, confirming and creating every output file.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string_view>

#include "kavril3.h"
#include "platform/commdlg.h"
#include "platform/files.h"
#include "platform/syscalls.h"
#include "platform/user.h"
#include "shellcore/jobstate.h"
#include "shellcore/services.h"
#include "shellcore/settings.h"

namespace {

// The save dialog's filter lists: (description, pattern) pairs, each string
// ended by a NUL, the list by an empty string.
constexpr char ENCODE_FILTERS[] =
    "Encoded Files\0*.UUE;*.XXE\0"
    "UU Encoded Files\0*.UUE\0"
    "XX Encoded Files\0*.XXE\0"
    "MIME Encoded Files\0*.MME\0"
    "BINHEX Encoded Files\0*.HQX\0";
constexpr char DECODE_FILTERS[] = "All Files\0*.*\0";

// Written files are of text type without line-end translation.
constexpr int16_t OUTPUT_MODE = KV_FTYPE_TEXT;

// The dialog's buffers: the file name of at most 129 bytes, one to spare.
constexpr int FILE_BUFFER_SIZE = 130;
constexpr int DIALOG_FILE_SIZE = 129;
constexpr int FILE_TITLE_SIZE = 129;

constexpr char RETRY_PATTERN[] = "*.*";

enum class Choice { Chosen, Cancelled };

Choice AskForName(HWND owner, char (&name)[PATH_TEXT_SIZE], codec::Operation operation) {
    char file[FILE_BUFFER_SIZE];
    SetText(file, name);
    char title[64];
    std::snprintf(title, sizeof title, "%s Output To", codec::OperationName(operation));
    for (;;) {
        char fileTitle[FILE_TITLE_SIZE] = "";
        OPENFILENAME ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = owner;
        ofn.lpstrFilter = operation == codec::Operation::Encode ? ENCODE_FILTERS : DECODE_FILTERS;
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = file;
        ofn.nMaxFile = DIALOG_FILE_SIZE;
        ofn.lpstrFileTitle = fileTitle;
        ofn.nMaxFileTitle = FILE_TITLE_SIZE;
        ofn.lpstrInitialDir = nullptr;
        ofn.lpstrTitle = title;
        ofn.Flags = OFN_HIDEREADONLY;
        if (GetSaveFileName(&ofn)) {
            file[DIALOG_FILE_SIZE - 1] = '\0';
            SetText(name, file);
            return Choice::Chosen;
        }
        DWORD error = CommDlgExtendedError();
        if (error == 0) {
            return Choice::Cancelled;
        }
        if (error != FNERR_INVALIDFILENAME) {
            ShowMessage(owner, MB_ICONHAND, "MakeOutFile(): Common Dialog Error %ld!",
                        static_cast<long>(error));
            return Choice::Cancelled;
        }
        file[sizeof file - 1] = '\0';
        bool untouched = std::string_view(file) == RETRY_PATTERN;
        ShowMessage(owner, MB_ICONEXCLAMATION, "Invalid file name: %s", file);
        // Refused again with nothing typed over the pattern: no one is there
        // to type a name (a script), so asking once more would never end.
        if (untouched) {
            return Choice::Cancelled;
        }
        SetText(file, RETRY_PATTERN);
    }
}

// True when `name` is a file that a KAVRIL3 handle of this process has open:
// the input of the running job, or an output still being written. Replacing
// it would destroy the very data the job reads or has just written.
bool IsOpenFile(const char* name) {
    struct stat target {};
    if (platform::Sys().stat(name, &target) != 0) {
        return false;
    }
    for (int16_t handle = 0; handle < KV_MAX_HANDLES; ++handle) {
        const int fd = KVFDTONORMFD(handle);
        struct stat open {};
        if (fd >= 0 && platform::Sys().fstat(fd, &open) == 0 && open.st_dev == target.st_dev &&
            open.st_ino == target.st_ino) {
            return true;
        }
    }
    return false;
}

// Gives `name` a number, "-1", "-2", ..., before the extension of its file
// name (or at its end), the first that names no existing file. False when no
// such name fits.
bool NumberName(char (&name)[PATH_TEXT_SIZE]) {
    const char* slash = std::strrchr(name, '/');
    const char* file = slash != nullptr ? slash + 1 : name;
    const char* dot = std::strchr(file, '.');
    const std::string_view head(
        name, dot != nullptr ? static_cast<size_t>(dot - name) : std::strlen(name));
    const char* tail = dot != nullptr ? dot : "";
    for (int number = 1; number < 1000; ++number) {
        char candidate[2 * PATH_TEXT_SIZE];
        const int length = std::snprintf(candidate, sizeof candidate, "%.*s-%d%s",
                                         static_cast<int>(head.size()), head.data(), number, tail);
        if (length < 0 || length >= PATH_TEXT_SIZE) {
            return false;
        }
        if (!FileExists(candidate)) {
            SetText(name, candidate);
            return true;
        }
    }
    return false;
}

}  // namespace

int MakeOutFile(HWND owner, char (&name)[PATH_TEXT_SIZE], codec::Operation operation, bool ask) {
    const Settings& settings = TheSettings();
    if (ask && settings.usedefaultnames == 0 &&
        AskForName(owner, name, operation) == Choice::Cancelled) {
        return OUTFILE_CANCELLED;
    }
    // An output never replaces a file that is open here (encoding NAME.uue
    // proposes NAME.uue again; a posting may name the file it came in): it
    // takes a numbered name beside it instead.
    if (IsOpenFile(name) && !NumberName(name)) {
        ShowMessage(owner, MB_ICONHAND, "Can't Write to %s.", name);
        return OUTFILE_FAILED;
    }
    if (FileExists(name)) {
        if (ask && settings.overwriteexisting == 0 &&
            ShowMessage(owner, MB_YESNOCANCEL | MB_ICONQUESTION, "Overwrite Existing %s", name) !=
                IDYES) {
            return OUTFILE_CANCELLED;
        }
        RemoveFile(name);
    }
    int16_t handle = KVLOPEN(name, OF_CREATE, OUTPUT_MODE);
    if (handle < 0) {
        ShowMessage(owner, MB_ICONHAND, "Can't Write to %s.", name);
        return OUTFILE_FAILED;
    }
    return handle;
}
