// The About box and the program's own version resource.
#pragma once

#include "console/version_value.h"
#include "platform/user.h"

// Moves a window, keeping its size, to the middle of the screen's width with
// its top at a third of the free height.
void CenterDialog(HWND window);

const DialogTemplate& AboutTemplate();
extern "C" INT_PTR ABOUTDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The notice line of the box.
inline constexpr char ABOUT_NOTICE[] = "Copyright (C) 1996 the Tressil project";
