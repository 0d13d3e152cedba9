// The checksum report after a decode job: how many expected sizes and sums
// disagree with what was decoded, and the Checksum Error Details dialog
// (resource 303) that lists them.
#pragma once

#include <cstdint>

#include "platform/user.h"

namespace decoder {

inline constexpr int IDD_CHECKSUMDLG = 303;
inline constexpr int IDC_CHECKSUM_INPUT = 221;  // static: the input file name
inline constexpr int IDC_CHECKSUM_LIST = 220;   // list box: one line per difference

// Counts the differences the last decode job left (whole-file size and sum,
// then each part's section size and sum); with a list box (or nullptr for
// none) adds one line per difference to it with LB_ADDSTRING.
int16_t ListChecksumErrors(HWND list);

// The template of dialog 303.
const DialogTemplate& ChecksumDialogTemplate();

}  // namespace decoder

// The procedure of dialog 303, shown modally with the main window as owner;
// the dialog ends with 1.
extern "C" INT_PTR CHECKSUMDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
