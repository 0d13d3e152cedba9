// A program that asks the user things, for the console test: run without a
// display it must answer for itself and go on.
#include <cstdio>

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

}  // namespace

int main(int argc, char** argv) {
    InitProgram(argc, argv);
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
