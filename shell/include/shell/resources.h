// The resources named TRESSIL: the main menu, the accelerator table and the
// program icon, kept as data.
#pragma once

#include "platform/user.h"

// The module name that names the resources and the main window class.
inline constexpr char MODULE_NAME[] = "TRESSIL";
// The product name shown in captions and messages.
inline constexpr char PRODUCT_NAME[] = "Tressil";

const MenuTemplate& MainMenuTemplate();

// The accelerator table, made once from its data and kept for the run; NULL
// when the platform cannot make it.
HACCEL LoadMainAccelerators();

// The program icon (32 x 32 pixels of the 16 classic colours), made and
// named MODULE_NAME on first use.
HICON ProgramIcon();
