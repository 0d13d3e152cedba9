// The Qt side of the layer, as the calls above it see it: the widgets behind
// a window and the Qt menus of its menu bar and system menu, whose events and
// signals the backend turns into messages.
#pragma once

#include "platform/user.h"
#include "records.h"

class QMenu;

namespace platform::user {

// Makes the Qt widgets of a window record.
bool BuildWidgets(WindowRecord& window, int x, int y, int width, int height);

// Builds the window's Qt menu bar from its menu record.
void RebuildMenuBar(WindowRecord& window);
// A Qt menu with the window's system menu (the caller owns it).
QMenu* BuildSystemMenu(WindowRecord& window);
// Pops the system menu up at the window's top left corner.
void ShowSystemMenu(WindowRecord& window);

// The Qt key of a VK_ code; 0 for a key without one.
int QtKeyFromVirtual(UINT vk);

// The session manager's question: WM_QUERYENDSESSION to each top-level window
// until one refuses, then WM_ENDSESSION to those asked. True when all agreed.
bool AskEndSession();

}  // namespace platform::user
