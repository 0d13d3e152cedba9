// The main window's children and its progress message, which the window seam
// acts on.
#pragma once

#include "platform/user.h"

namespace shellui {

inline constexpr int IDC_CANCELBUTTON = 200;
inline constexpr int IDC_STATUSLINE = 201;
inline constexpr int IDC_PROGRESSBAR = 202;

// Sent to the main window with wParam = percentage (WM_USER + 2).
inline constexpr UINT WM_PROGRESS = WM_USER + 2;

}  // namespace shellui
