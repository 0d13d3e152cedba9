// The window styles that the program's dialog templates are made of, in one
// place, so that every dialog is built from the same pieces.
#pragma once

#include "platform/user.h"

namespace shellui {

// Controls.
inline constexpr DWORD CHILD = WS_CHILD | WS_VISIBLE;
inline constexpr DWORD BUTTON = CHILD | WS_TABSTOP | BS_PUSHBUTTON;
inline constexpr DWORD DEFAULT_BUTTON = CHILD | WS_TABSTOP | BS_DEFPUSHBUTTON;
inline constexpr DWORD CHECK_BOX = CHILD | WS_TABSTOP | BS_AUTOCHECKBOX;
inline constexpr DWORD RADIO = CHILD | BS_AUTORADIOBUTTON;
inline constexpr DWORD FIRST_RADIO = RADIO | WS_GROUP | WS_TABSTOP;
inline constexpr DWORD GROUP_BOX = CHILD | BS_GROUPBOX;
inline constexpr DWORD TEXT = CHILD | SS_LEFT;
inline constexpr DWORD PLAIN_TEXT = CHILD | SS_LEFT | SS_NOPREFIX;
inline constexpr DWORD CENTRED_TEXT = CHILD | SS_CENTER | SS_NOPREFIX;
inline constexpr DWORD FORMAT_LIST = CHILD | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
inline constexpr DWORD EDIT = CHILD | WS_TABSTOP | WS_BORDER | ES_LEFT | ES_AUTOHSCROLL;

// Dialogs: the configuration dialogs have no system menu; the decoder's
// questions, the checksum details and the About box have one.
inline constexpr DWORD DIALOG = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION;
inline constexpr DWORD DIALOG_WITH_SYSMENU = DIALOG | WS_SYSMENU;

// A control without an id (a label).
inline constexpr int NO_ID = -1;

}  // namespace shellui
