// The Checksum Error Details dialog (resource 303): the differences that the
// last decode job found, one line each.
#pragma once

#include "platform/user.h"

namespace shellui {

inline constexpr int IDD_CHECKSUMDLG = 303;
inline constexpr int IDC_CHECKSUM_INPUT = 221;  // static: the input file name
inline constexpr int IDC_CHECKSUM_LIST = 220;   // list box: one line per difference

// The template of dialog 303.
const DialogTemplate& ChecksumDialogTemplate();

// Shows the dialog modally over `owner`.
void ShowChecksumDetails(HWND owner);

}  // namespace shellui

// The procedure of dialog 303; the dialog ends with 1.
extern "C" INT_PTR CHECKSUMDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
