// The disk prompt: the disk that a missing file lies on, and the directory
// to take it from.
#include <string>

#include "setup/copy_engine.h"
#include "setup/ids.h"
#include "setup/run.h"
#include "setup/script.h"

namespace setup {
namespace {

// Runs a modal prompt whose parameter is the index of a file, which initialization turns into a
// disk label from the script. The edit starts with the source directory held in Run(). OK writes
// the edited directory back to Run() before the dialog ends, so the caller needs only the answer;
// Cancel leaves that directory as it was.
constexpr DialogControl DISK_CONTROLS[] = {
    {"static", "Setup needs the following disk:", -1, WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 8, 200,
     10},
    {"static", "", IDC_DISKLABEL, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 20, 20, 190, 10},
    {"edit", "", IDC_SOURCEDIR, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 10,
     36, 200, 12},
    {"button", "OK", DISK_ANSWER_OK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 45, 58,
     50, 14},
    {"button", "Cancel", DISK_ANSWER_CANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
     125, 58, 50, 14},
};

constexpr DialogTemplate DISK_TEMPLATE = {
    "", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 220, 80, "System", 10, DISK_CONTROLS,
};

// Called at initialization and again on each EN_CHANGE, so that OK follows the text and is
// disabled while the edit is empty.
void EnableOk(HWND dialog) {
    EnableWindow(GetDlgItem(dialog, DISK_ANSWER_OK),
                 GetWindowTextLength(GetDlgItem(dialog, IDC_SOURCEDIR)) > 0);
}

INT_PTR OnInit(HWND dialog, LPARAM param) {
    SetWindowText(dialog, Run().caption.c_str());
    char label[SCRIPT_TEXT_SIZE] = "";
    ScriptRequest(REQ_FILE_DISK, static_cast<WORD>(param), label);
    SetDlgItemText(dialog, IDC_DISKLABEL, label);
    // The limit matches the buffer of OnOk, which has one byte more for the terminating null.
    SendDlgItemMessage(dialog, IDC_SOURCEDIR, EM_LIMITTEXT, PATH_TEXT_MAX, 0);
    SetDlgItemText(dialog, IDC_SOURCEDIR, Run().sourceDirectory.c_str());
    EnableOk(dialog);
    PlaceDialog(dialog);
    // The posted message is handled only after initialization has returned, so the dialog is
    // placed a second time then.
    PostMessage(dialog, WM_PLACEDIALOG, 0, 0);
    MessageBeep(0);
    return TRUE;
}

void OnOk(HWND dialog) {
    char text[PATH_TEXT_MAX + 1] = "";
    GetDlgItemText(dialog, IDC_SOURCEDIR, text, sizeof text);
    std::string directory = text;
    // An empty directory leaves the dialog open and the stored one untouched.
    if (directory.empty()) {
        return;
    }
    // A source path is the directory and a name: the separator is added
    // when the typed directory lacks it.
    if (directory.back() != '/') {
        // "/mnt/disk2" becomes "/mnt/disk2/", while "/mnt/disk2/" stays as it is.
        directory += '/';
    }
    // Stored before the dialog ends; the next prompt also opens with this directory.
    Run().sourceDirectory = directory;
    EndDialog(dialog, DISK_ANSWER_OK);
}

}  // namespace

extern "C" INT_PTR DISKDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return OnInit(dialog, lParam);
        case WM_PLACEDIALOG:
            PlaceDialog(dialog);
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDC_SOURCEDIR:
                    if (HIWORD(wParam) == EN_CHANGE) {
                        EnableOk(dialog);
                    }
                    return TRUE;
                case DISK_ANSWER_OK:
                    OnOk(dialog);
                    return TRUE;
                case DISK_ANSWER_CANCEL:
                    EndDialog(dialog, DISK_ANSWER_CANCEL);
                    return TRUE;
                default:
                    return FALSE;
            }
        default:
            return FALSE;
    }
}

INT_PTR RunDiskPrompt(HWND progress, int index) {
    return DialogBoxParam(DISK_TEMPLATE, progress, DISKDLG, static_cast<LPARAM>(index));
}

const DialogTemplate& DiskPromptTemplate() {
    return DISK_TEMPLATE;
}

}  // namespace setup
