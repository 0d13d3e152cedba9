// What the layer does to the Qt widgets behind a window once they are made:
// their place and size, the text they show, and letting them go.
#pragma once

#include <QFont>

#include "platform/user.h"
#include "records.h"

namespace platform::user {

// The average character width of a font as the dialog units take it.
double AverageCharWidth(const QFont& font);

// Places a top-level frame's menu bar and client area.
void LayOutFrame(HWND window);
// Lays a window's frame out: client size and position in pixels.
void SetClientGeometry(WindowRecord& window, int x, int y, int width, int height);
// Sends WM_SIZE when the client size or state changed.
void ReportSize(WindowRecord& window);

// Shows the window's text as its kind of widget shows it.
void ShowTextInWidget(WindowRecord& window);
// Gives each static with a mnemonic the next control that takes the focus.
void AssignBuddies(WindowRecord& dialog);

// Hides the widgets and has Qt delete them once it is out of their events.
void ReleaseWidgets(WindowRecord& window);

}  // namespace platform::user
