// The dialog class (#32770) underneath: its window procedure, the look of its
// default button, and the commands that Enter and Escape send.
#pragma once

#include "platform/user.h"
#include "records.h"

namespace platform::user {

LRESULT DialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Shows the dialog's default push button as the default one.
void ShowDefaultLook(WindowRecord& dialog);
// Enter (or Escape) in a dialog: sends the command the dialog manager sends.
void DialogEnter(WindowRecord& dialog);
void DialogEscape(WindowRecord& dialog);
// F1 in a dialog: WM_HELP with the control that has the focus.
void DialogHelp(WindowRecord& dialog);

}  // namespace platform::user
