// The standard controls: their window procedures, the notifications they send
// their parent, and what kind of button a button is.
#pragma once

#include "platform/user.h"
#include "records.h"

namespace platform::user {

LRESULT StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ComboBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ListBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Sends WM_COMMAND with a notification to the control's parent.
void Notify(WindowRecord& control, UINT code);
// The automatic radio button was clicked: uncheck the others of its group.
void CheckRadioInGroup(WindowRecord& button);
bool IsPushButton(const WindowRecord& window);
UINT ButtonType(const WindowRecord& window);

}  // namespace platform::user
