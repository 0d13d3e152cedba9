// The About box and the program's own version resource.
#pragma once

#include "platform/user.h"

// A version value is cut to 31 characters.
constexpr int VERSION_VALUE_SIZE = 32;

// Reads the text value `name` ("ProductVersion", "ReleaseDate", ...) of the
// program's own version resource (the module path) under its first
// translation into `out`. Nonzero when found; 0 with `out` unchanged when the
// resource or its translation is missing, 0 with `out` empty when only the
// value is.
int GetVersionValue(const char* name, char (&out)[VERSION_VALUE_SIZE]);

// Moves a window, keeping its size, to the middle of the screen's width with
// its top at a third of the free height.
void CenterDialog(HWND window);

const DialogTemplate& AboutTemplate();
extern "C" INT_PTR ABOUTDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The notice line of the box.
inline constexpr char ABOUT_NOTICE[] = "Copyright (C) 1996 the Tressil project";
