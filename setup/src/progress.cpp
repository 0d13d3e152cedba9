// The progress dialog.
#include "setup/progress.h"

#include <cstdio>
#include <string>

#include "progressbar/barcontrol.h"
#include "progressbar/voltan.h"
#include "setup/ids.h"
#include "setup/run.h"
#include "setup/script.h"
#include "setup/strings.h"

namespace setup {
namespace {

using progressbar::BLUEBAR_CLASS;

// Shows how far the installation has come and takes the user's wish to cancel. The dialog's handle
// is kept in the run-wide values, so status lines, bars and visibility can be changed without
// passing it around. Cancelling only raises a flag there after a confirmation; PumpMessages lets
// that click be noticed during long work. The dialog must exist before it is shown or written to.
// Status texts can also be echoed to the console.
constexpr DWORD TEXT_STYLE = WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX;

// The id -1 marks labels that no code addresses later. Positions are in dialog units: Cancel is 50
// wide in a 240 wide dialog, so (240 - 50) / 2 = 95 centres it.
constexpr DialogControl PROGRESS_CONTROLS[] = {
    {"static", "", IDC_STATUS1, TEXT_STYLE, 10, 8, 220, 10},
    {"static", "", IDC_STATUS2, TEXT_STYLE, 10, 20, 220, 10},
    {"static", "", IDC_STATUS3, TEXT_STYLE, 10, 32, 220, 10},
    {"static", "Current File Progress:", -1, WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 48, 220, 10},
    {BLUEBAR_CLASS, "", IDC_FILEBAR, WS_CHILD | WS_VISIBLE, 10, 59, 220, 12},
    {"static", "Total Installation Progress:", -1, WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 78, 220,
     10},
    {BLUEBAR_CLASS, "", IDC_TOTALBAR, WS_CHILD | WS_VISIBLE, 10, 89, 220, 12},
    {"button", "Cancel", IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 95, 110,
     50, 14},
};

// Without WS_VISIBLE the dialog is created hidden, and ShowProgressDialog brings it up.
constexpr DialogTemplate PROGRESS_TEMPLATE = {
    "", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 240, 132, "System", 10, PROGRESS_CONTROLS,
};

bool gEcho = false;
// What the console has printed of each line, so that it says only changes.
std::string gEchoed[3];

// The text is remembered even when nothing is printed, so "A", "", "A" prints "A" twice, while
// "A", "A" prints it once. A null text leaves the memory alone. The line must be 0 to 2.
void Echo(int line, const char* text) {
    if (!gEcho || text == nullptr || text[0] == '\0' || gEchoed[line] == text) {
        if (text != nullptr) {
            gEchoed[line] = text;
        }
        return;
    }
    gEchoed[line] = text;
    std::printf("%s%s\n", line == 0 ? "" : "  ", text);
    // Flushed so that progress appears at once when the output is a pipe or a file.
    std::fflush(stdout);
}

void AskToCancel(HWND dialog) {
    char name[SCRIPT_TEXT_SIZE];
    ScriptRequest(REQ_APP_NAME, 0, name);
    if (ShowSetupMessage(dialog, IDS_CANCEL_QUESTION, MB_YESNO | MB_ICONQUESTION, {name}) ==
        IDYES) {
        // Only the request is recorded; the dialog stays open and the work goes on until other
        // code reads the flag.
        Run().cancelRequested = true;
    }
}

}  // namespace

extern "C" INT_PTR PROGRESSDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            SetWindowText(dialog, Run().caption.c_str());
            // This message arrives while CreateDialog is still running, before the handle is
            // stored in Run(), so SetBars cannot be used here.
            SendDlgItemMessage(dialog, IDC_FILEBAR, BAR_SETPOS, 0, 0);
            SendDlgItemMessage(dialog, IDC_TOTALBAR, BAR_SETPOS, 0, 0);
            Run().cancelRequested = false;
            PlaceDialog(dialog);
            return TRUE;
        case WM_PLACEDIALOG:
            PlaceDialog(dialog);
            return TRUE;
        case WM_COMMAND:
            // Cancel, or Enter, which presses it.
            if (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK) {
                AskToCancel(dialog);
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

HWND CreateProgressDialog() {
    HWND dialog = CreateDialog(PROGRESS_TEMPLATE, nullptr, PROGRESSDLG);
    Run().progressDialog = dialog;
    return dialog;
}

void DestroyProgressDialog() {
    // Clearing the handle makes a second call, or one before creation, do nothing.
    if (Run().progressDialog != nullptr) {
        DestroyWindow(Run().progressDialog);
        Run().progressDialog = nullptr;
    }
}

void ShowProgressDialog() {
    HWND dialog = Run().progressDialog;
    EnableWindow(GetDlgItem(dialog, IDCANCEL), TRUE);
    SetStatusLines("", "", "");
    ShowWindow(dialog, SW_SHOW);
    // Posted, so the placing happens once messages are handled; UpdateWindow then paints without
    // waiting for that.
    PostMessage(dialog, WM_PLACEDIALOG, 0, 0);
    UpdateWindow(dialog);
}

void HideProgressDialog() {
    ShowWindow(Run().progressDialog, SW_HIDE);
}

// A null text keeps the line as it is, while an empty one clears it.
void SetStatusLines(const char* first, const char* second, const char* third, bool echo) {
    const char* texts[3] = {first, second, third};
    constexpr int IDS[3] = {IDC_STATUS1, IDC_STATUS2, IDC_STATUS3};
    for (int line = 0; line < 3; ++line) {
        if (texts[line] != nullptr) {
            SetDlgItemText(Run().progressDialog, IDS[line], texts[line]);
            if (echo) {
                Echo(line, texts[line]);
            }
        }
    }
}

// A negative value leaves that bar untouched, so one can move without the other.
void SetBars(int file, int total) {
    if (file >= 0) {
        SendDlgItemMessage(Run().progressDialog, IDC_FILEBAR, BAR_SETPOS, static_cast<WPARAM>(file),
                           0);
    }
    if (total >= 0) {
        SendDlgItemMessage(Run().progressDialog, IDC_TOTALBAR, BAR_SETPOS,
                           static_cast<WPARAM>(total), 0);
    }
}

void CountStep() {
    SetupRun& run = Run();
    ++run.stepCounter;
    // An empty total counts as 1 to avoid dividing by zero. Step 5 of 20 gives 500 / 20 = 25
    // percent.
    const WORD total = run.stepTotal == 0 ? 1 : run.stepTotal;
    SetBars(-1, static_cast<WORD>(static_cast<WORD>(run.stepCounter * 100) / total));
}

void PumpMessages(int n) {
    for (int i = 0; i < n; ++i) {
        MSG msg;
        // PeekMessage does not wait, so an empty queue costs no delay.
        if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
}

void SetConsoleEcho(bool echo) {
    gEcho = echo;
    for (std::string& line : gEchoed) {
        // Forgetting the old texts lets the next one print even if it repeats an earlier one.
        line.clear();
    }
}

const DialogTemplate& ProgressTemplate() {
    return PROGRESS_TEMPLATE;
}

}  // namespace setup
