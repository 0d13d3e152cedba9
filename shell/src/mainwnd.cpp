// The main window: class, creation, layout and the window procedure.
#include "shell/mainwnd.h"

#include "encoder/encoder.h"
#include "jobcore/jobstate.h"
#include "jobcore/program.h"
#include "jobcore/services.h"
#include "platform/gdi.h"
#include "platform/help.h"
#include "progressbar/voltan.h"
#include "shell/busy.h"
#include "shell/dispatch.h"
#include "shell/ids.h"
#include "shell/resources.h"
#include "shell/results.h"
#include "shellui/window_seam.h"

namespace {

MainWindowState theState;

void PlaceChild(HWND child, const Placement& place) {
    if (child != nullptr) {
        MoveWindow(child, place.x, place.y, place.width, place.height, TRUE);
    }
}

void ApplyLayout(HWND main) {
    RECT client;
    GetClientRect(main, &client);
    ChildPlacements places = LayoutChildren(client);
    PlaceChild(GetDlgItem(main, IDC_STATUSLINE), places.statusLine);
    PlaceChild(GetDlgItem(main, IDC_PROGRESSBAR), places.progressBar);
    PlaceChild(GetDlgItem(main, IDC_CANCELBUTTON), places.cancelButton);
}

HWND MakeChild(HWND main, const char* className, const char* text, DWORD style, int id,
               const Placement& place, HINSTANCE instance) {
    return CreateWindow(className, text, WS_CHILD | style, place.x, place.y, place.width,
                        place.height, main, reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)),
                        instance, nullptr);
}

// --- messages ----------------------------------------------------------------

LRESULT OnCreate(HWND main, WPARAM wParam, LPARAM lParam) {
    theState.main = main;
    shellui::TheWindowState().mainWindow = main;
    if (HMENU system = GetSystemMenu(main, FALSE)) {
        AppendMenu(system, MF_SEPARATOR, 0, nullptr);
        AppendMenu(system, MF_STRING, SC_ENCODEFILE, "&Encode...");
        AppendMenu(system, MF_STRING, SC_DECODEFILE, "&Decode...");
        DrawMenuBar(main);
    }
    SetBusy(main, false);
    JobState& job = TheJob();
    job.listMode = false;
    job.resultNote[0] = '\0';
    job.apparently = false;
    return DefWindowProc(main, WM_CREATE, wParam, lParam);
}

LRESULT OnSize(HWND main, WPARAM wParam, LPARAM lParam) {
    if (wParam == SIZE_MINIMIZED) {
        return DefWindowProc(main, WM_SIZE, wParam, lParam);
    }
    ApplyLayout(main);
    return 0;
}

LRESULT OnSysColorChange(HWND main, WPARAM wParam, LPARAM lParam) {
    ReadWindowColours();
    HBRUSH previous = theState.backgroundBrush;
    theState.backgroundBrush = CreateSolidBrush(theState.windowColour);
    // The class's own brush lives as long as the class.
    if (previous != nullptr && previous != theState.classBrush) {
        DeleteObject(previous);
    }
    if (HWND bar = GetDlgItem(main, IDC_PROGRESSBAR)) {
        SendMessage(bar, BAR_SETEMPTYCOLOR, wParam, static_cast<LPARAM>(theState.windowColour));
        SendMessage(bar, BAR_SETFILLEDCOLOR, wParam, static_cast<LPARAM>(theState.captionColour));
    }
    InvalidateRect(main, nullptr, TRUE);
    UpdateWindow(main);
    return DefWindowProc(main, WM_SYSCOLORCHANGE, wParam, lParam);
}

// The background in the colour last read, which the class brush no longer
// is after a change of the system colours.
LRESULT OnEraseBackground(HWND main, WPARAM wParam) {
    RECT client;
    GetClientRect(main, &client);
    HBRUSH brush =
        theState.backgroundBrush != nullptr ? theState.backgroundBrush : theState.classBrush;
    FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
    return 1;
}

LRESULT OnClose(HWND main) {
    JobState& job = TheJob();
    if (job.busy) {
        // The window cannot go while a job runs inside one of its handlers:
        // stop the job; the close follows when it has ended.
        job.quitRequested = true;
        job.cancelRequested = true;
        return 0;
    }
    WinHelp(main, TheProgram().helpPath, HELP_QUIT, 0);
    DestroyWindow(main);
    return 0;
}

LRESULT OnDestroy(HWND main) {
    // A Single File batch cut short keeps its output open: finish it.
    encoder::EndEncodeBatch();
    if (shellui::TheWindowState().mainWindow == main) {
        shellui::TheWindowState().mainWindow = nullptr;
    }
    if (theState.main == main) {
        theState.main = nullptr;
        theState.statusLine = theState.progressBar = theState.cancelButton = nullptr;
    }
    PostQuitMessage(SetExitStatus());
    return 0;
}

// The smallest window whose status line holds its two lines and whose
// Cancel button, a quarter of each side, holds its caption: in the units of
// the desktop's font, so that it holds at every size of it.
LRESULT OnGetMinMaxInfo(LPARAM lParam) {
    auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
    const LONG units = GetDialogBaseUnits();
    const int charWidth = LOWORD(units);
    const int charHeight = HIWORD(units);
    const ChildPlacements smallest = MinimumChildPlacements(charWidth, charHeight);
    limits->ptMinTrackSize.x = smallest.statusLine.width;
    limits->ptMinTrackSize.y =
        smallest.progressBar.y + smallest.progressBar.height + GetSystemMetrics(SM_CYMENU);
    return 0;
}

// Escape stops a running job as the Cancel button does; Enter does when the
// button has the focus (Space presses it by itself).
LRESULT OnKeyDown(HWND main, WPARAM wParam, LPARAM lParam) {
    JobState& job = TheJob();
    if (job.busy) {
        const HWND cancel = GetDlgItem(main, IDC_CANCELBUTTON);
        if (wParam == VK_ESCAPE ||
            (wParam == VK_RETURN && cancel != nullptr && GetFocus() == cancel)) {
            job.cancelRequested = true;
            return 0;
        }
    }
    return DefWindowProc(main, WM_KEYDOWN, wParam, lParam);
}

LRESULT OnQueryEndSession() {
    JobState& job = TheJob();
    job.quitRequested = true;
    job.cancelRequested = true;
    return job.busy ? FALSE : TRUE;
}

}  // namespace

MainWindowState& TheMainWindow() {
    return theState;
}

void ReadWindowColours() {
    theState.windowColour = GetSysColor(COLOR_WINDOW);
    theState.captionColour = GetSysColor(COLOR_ACTIVECAPTION);
}

bool RegisterMainClass(HINSTANCE instance) {
    theState.classBrush = CreateSolidBrush(theState.windowColour);
    theState.backgroundBrush = theState.classBrush;
    WNDCLASS wc{};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = MAINWNDPROC;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = instance;
    wc.hIcon = ProgramIcon();
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = theState.classBrush;
    wc.menu = &MainMenuTemplate();
    wc.lpszClassName = MAIN_CLASS;
    if (RegisterClass(&wc) == 0) {
        DeleteObject(theState.classBrush);
        theState.classBrush = theState.backgroundBrush = nullptr;
        return false;
    }
    theState.classRegistered = true;
    return true;
}

void UnregisterMainClass(HINSTANCE instance) {
    if (!theState.classRegistered) {
        return;
    }
    UnregisterClass(MAIN_CLASS, instance);
    theState.classRegistered = false;
    if (theState.backgroundBrush != nullptr && theState.backgroundBrush != theState.classBrush) {
        DeleteObject(theState.backgroundBrush);
    }
    if (theState.classBrush != nullptr) {
        DeleteObject(theState.classBrush);
    }
    theState.classBrush = theState.backgroundBrush = nullptr;
}

HWND CreateMainWindow(HINSTANCE instance, int show) {
    theState.accelerators = LoadMainAccelerators();
    int width = 2 * GetSystemMetrics(SM_CXSCREEN) / 3;
    int height = GetSystemMetrics(SM_CYSCREEN) / 3;
    HWND main = CreateWindow(MAIN_CLASS, MAIN_TITLE, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                             CW_USEDEFAULT, width, height, nullptr, nullptr, instance, nullptr);
    if (main == nullptr) {
        return nullptr;
    }
    RECT client;
    GetClientRect(main, &client);
    ChildPlacements places = LayoutChildren(client);
    // Creation of the children is not checked: the shell goes on without a
    // child it could not make.
    theState.progressBar = MakeChild(main, VOLTAN_CLASS, "", WS_VISIBLE, IDC_PROGRESSBAR,
                                     places.progressBar, instance);
    theState.statusLine = MakeChild(main, "static", "", WS_VISIBLE | SS_CENTER, IDC_STATUSLINE,
                                    places.statusLine, instance);
    // The button takes the focus while a job runs, and Alt+C presses it.
    theState.cancelButton =
        MakeChild(main, "button", CANCEL_TEXT, WS_DISABLED | WS_TABSTOP | BS_PUSHBUTTON,
                  IDC_CANCELBUTTON, places.cancelButton, instance);
    theState.hourglass = LoadCursor(nullptr, IDC_WAIT);
    theState.onDisplay = IsConsoleMode() == FALSE;
    // The colours read at start came before the desktop was asked; take its
    // own now, for the background and the bar.
    SendMessage(main, WM_SYSCOLORCHANGE, 0, 0);
    ShowWindow(main, show);
    UpdateWindow(main);
    return main;
}

ChildPlacements MinimumChildPlacements(int charWidth, int charHeight) {
    // A push button of 50 by 14 dialog units, the usual size, is a quarter of
    // the client area each way; the status line's third then holds more than
    // two lines.
    const int buttonWidth = 50 * charWidth / 4;
    const int buttonHeight = 14 * charHeight / 8;
    const RECT client{0, 0, 4 * buttonWidth + 8, 4 * buttonHeight + 8};
    return LayoutChildren(client);
}

ChildPlacements LayoutChildren(const RECT& client) {
    const int w = client.right - client.left;
    const int h = client.bottom - client.top;
    ChildPlacements places;
    places.statusLine = {client.left, client.top, w, h / 3};
    places.progressBar = {client.left, client.bottom - h / 4, w, h / 4};
    places.cancelButton = {client.left + 3 * (w / 8), client.top + 3 * (h / 8), 2 * (w / 8),
                           2 * (h / 8)};
    return places;
}

extern "C" LRESULT MAINWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            return OnCreate(window, wParam, lParam);
        case WM_SIZE:
            return OnSize(window, wParam, lParam);
        case WM_SYSCOLORCHANGE:
            return OnSysColorChange(window, wParam, lParam);
        case WM_ERASEBKGND:
            return OnEraseBackground(window, wParam);
        case WM_CLOSE:
            return OnClose(window);
        case WM_DESTROY:
            return OnDestroy(window);
        case WM_QUERYENDSESSION:
            return OnQueryEndSession();
        case WM_GETMINMAXINFO:
            return OnGetMinMaxInfo(lParam);
        case WM_KEYDOWN:
            return OnKeyDown(window, wParam, lParam);
        case WM_HELP:
            // F1 in a dialog without help of its own: the index.
            WinHelp(window, TheProgram().helpPath, HELP_INDEX, 0);
            return TRUE;
        case WM_COMMAND:
            return OnCommand(window, wParam, lParam);
        case WM_SYSCOMMAND:
            return OnSysCommand(window, wParam, lParam);
        case WM_DROPFILES:
            return OnDropFiles(window, wParam);
        case WM_PROGRESS:
            return ForwardProgress(window, wParam, lParam);
        case WM_NEXTFILE:
            OnNextFile(window);
            return 0;
        case WM_ENCODEFILE:
            OnQueuedFile(window, codec::Operation::Encode, reinterpret_cast<const char*>(lParam));
            return 0;
        case WM_DECODEFILE:
            OnQueuedFile(window, codec::Operation::Decode, reinterpret_cast<const char*>(lParam));
            return 0;
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}
