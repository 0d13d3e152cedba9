// What the Qt side of the layer offers the rest of it.
#pragma once

#include <QFont>
#include <QPixmap>

#include <string>
#include <vector>

#include "layer.h"

class QMenu;

namespace platform::user {

// The average character width of a font as the dialog units take it.
double AverageCharWidth(const QFont& font);

// Places a top-level frame's menu bar and client area.
void LayOutFrame(HWND window);

// Gives each static with a mnemonic the next control that takes the focus.
void AssignBuddies(WindowRecord& dialog);

// A Qt menu with the window's system menu (the caller owns it).
QMenu* BuildSystemMenu(WindowRecord& window);

UINT VirtualKeyFromQt(int key);
int QtKeyFromVirtual(UINT vk);

// icons.cpp
QPixmap IconPixmap(HICON icon);

// shell.cpp: a new drop of the named files.
HDROP MakeDrop(const std::vector<std::string>& names, POINT point);

}  // namespace platform::user
