// A program that asks the user things, for the console test: run without a
// display it must answer for itself and go on. With the argument
// "windowless" it only makes the calls that need no window.
#include <cstdio>
#include <string>

#include "platform/user.h"

namespace {

INT_PTR ProbeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        return TRUE;
    }
    if (message == WM_COMMAND) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

// What a program that makes no window asks of the layer: its instance, a
// class of its own, a standard cursor, the system colours, the console
// behaviour. None of it may bring up the window layer.
LRESULT ProbeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(window, message, wParam, lParam);
}

int Windowless() {
    WNDCLASS wc{};
    wc.lpfnWndProc = ProbeWindowProc;
    wc.hInstance = GetProgramInstance();
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = "ProbeClass";
    const bool registered = RegisterClass(&wc) != 0;
    WNDCLASS found{};
    const bool known = GetClassInfo(GetProgramInstance(), "probeclass", &found) != FALSE;
    std::printf("console=%d registered=%d known=%d window=%06lx\n", IsConsoleMode(), registered,
                known, static_cast<unsigned long>(GetSysColor(COLOR_WINDOW)));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    InitProgram(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "windowless") {
        return Windowless();
    }
    int failure =
        MessageBox(nullptr, "Can't Write to /nonexistent/out.uue.", "Tressil", MB_OK | MB_ICONHAND);
    int question = MessageBox(nullptr, "Overwrite Existing out.uue", "Tressil",
                              MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
    static const DialogControl controls[] = {
        {"button", "&Encode", 250, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 10, 60,
         50, 14},
        {"button", "&Decode", 251, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 70, 60, 50,
         14},
    };
    static const DialogTemplate which{"Encode or Decode?",
                                      WS_POPUP | WS_CAPTION | DS_MODALFRAME,
                                      0,
                                      0,
                                      268,
                                      92,
                                      "System",
                                      10,
                                      controls};
    INT_PTR choice = DialogBox(which, nullptr, ProbeDialogProc);
    std::printf("console=%d failure=%d question=%d dialog=%d\n", IsConsoleMode(), failure, question,
                static_cast<int>(choice));
    return 0;
}
