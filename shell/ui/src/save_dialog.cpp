// The save dialog of MakeOutFile.
#include "shellui/save_dialog.h"

#include <cstdio>
#include <string_view>

#include "jobcore/services.h"
#include "platform/commdlg.h"

namespace shellui {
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

// The dialog's buffers: the file name of at most 129 bytes, one to spare.
constexpr int FILE_BUFFER_SIZE = 130;
constexpr int DIALOG_FILE_SIZE = 129;
constexpr int FILE_TITLE_SIZE = 129;

constexpr char RETRY_PATTERN[] = "*.*";

}  // namespace

NameChoice AskOutputName(HWND owner, char (&name)[PATH_TEXT_SIZE], codec::Operation operation) {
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
            return NameChoice::Chosen;
        }
        DWORD error = CommDlgExtendedError();
        if (error == 0) {
            return NameChoice::Cancelled;
        }
        if (error != FNERR_INVALIDFILENAME) {
            ShowMessage(owner, MB_ICONHAND, "MakeOutFile(): Common Dialog Error %ld!",
                        static_cast<long>(error));
            return NameChoice::Cancelled;
        }
        file[sizeof file - 1] = '\0';
        bool untouched = std::string_view(file) == RETRY_PATTERN;
        ShowMessage(owner, MB_ICONEXCLAMATION, "Invalid file name: %s", file);
        // Refused again with nothing typed over the pattern: no one is there
        // to type a name (a script), so asking once more would never end.
        if (untouched) {
            return NameChoice::Cancelled;
        }
        SetText(file, RETRY_PATTERN);
    }
}

}  // namespace shellui
