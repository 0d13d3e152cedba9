// The job seam over the window layer.
#include "shellui/window_seam.h"

#include "shellui/decode_dialogs.h"
#include "shellui/main_window_ids.h"
#include "shellui/save_dialog.h"

namespace shellui {
namespace {

constexpr char CAPTION[] = "Tressil";

int Message(HWND owner, UINT style, const char* text) {
    return MessageBox(owner, text, CAPTION, style);
}

void Status(const char* text) {
    if (HWND main = TheWindowState().mainWindow) {
        if (HWND status = GetDlgItem(main, IDC_STATUSLINE)) {
            SetWindowText(status, text);
        }
    }
}

// Without a main window there is no one to ask and the answer is 0; otherwise the window's own
// answer to WM_PROGRESS goes back to the job.
LRESULT Progress(int percent) {
    HWND main = TheWindowState().mainWindow;
    if (main == nullptr) {
        return 0;
    }
    return SendMessage(main, WM_PROGRESS, static_cast<WPARAM>(percent), 0);
}

// Handles at most n waiting messages and never blocks. Their handlers run inside the job's call,
// so a click can take effect while the job is still working.
void Pump(int n) {
    for (int i = 0; i < n; ++i) {
        MSG msg;
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            continue;
        }
        if (msg.message == WM_QUIT) {
            // The program's own loop must see it: put it back and stop.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

HCURSOR WaitCursor() {
    return SetCursor(LoadCursor(nullptr, IDC_WAIT));
}

void RestoreCursor(HCURSOR cursor) {
    SetCursor(cursor);
}

void CancelButton() {
    HWND main = TheWindowState().mainWindow;
    if (main == nullptr) {
        return;
    }
    if (HWND cancel = GetDlgItem(main, IDC_CANCELBUTTON)) {
        ShowWindow(cancel, SW_SHOW);
        EnableWindow(cancel, TRUE);
    }
}

// The functions are matched by position, so their order has to follow the members of JobSeam.
constexpr JobSeam WINDOW_SEAM = {
    Message,
    Status,
    Progress,
    Pump,
    WaitCursor,
    RestoreCursor,
    CancelButton,
    AskOutputName,
    ShowDecodeErrorDialog,
    ShowRetryDecodingDialog,
    ShowEncodeOrDecodeDialog,
};

// Shared by the functions above, which fetch the main window anew on each call and so cope with
// its absence.
WindowState theWindows;

}  // namespace

WindowState& TheWindowState() {
    return theWindows;
}

void InstallWindowSeam() {
    InstallJobSeam(WINDOW_SEAM);
}

}  // namespace shellui
