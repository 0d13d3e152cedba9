// Menu records: finding them and their items, the system menu, and their end.
#pragma once

#include "platform/user.h"
#include "records.h"

namespace platform::user {

MenuRecord* FindMenuRecord(HMENU menu);
// Destroys the menu and its popups.
void DestroyMenuRecord(MenuRecord* menu);
// By position or command (popups searched too, MF_BYCOMMAND); NULL when none.
MenuItemRecord* FindMenuItem(MenuRecord* menu, UINT item, UINT flags);
// The window's system menu, made with the default entries on first need.
MenuRecord* EnsureSystemMenu(WindowRecord& window);

}  // namespace platform::user
