// What the layer does to the Qt widgets behind a window once they are made:
// their place and size, the text they show, and letting them go.
#pragma once

#include <QFont>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include "platform/user.h"
#include "records.h"

namespace platform::user {

// The average character width of a font as the dialog units take it.
double AverageCharWidth(const QFont& font);

// Places a top-level frame's menu bar and client area.
void LayOutFrame(HWND window);
// Gives a top-level frame a new size (a frame of fixed size keeps it fixed)
// and lays it out.
void ResizeTopLevel(WindowRecord& window, int width, int height);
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

// The window a window without an owner stands over: the program's active
// top-level window, else its first shown top-level window of a registered
// class; NULL when none is shown.
HWND DefaultOwner();
// The top-level widget of a window (a child's window, a dialog's frame).
QWidget* TopLevelWidget(HWND window);
// The part of the screen that `near` is on (the primary screen without it)
// that windows may take: without the desktop's panels.
QRect AvailableArea(const QWidget* near);
// The desktop's decoration around a top-level widget: what it really has
// once it is framed, else what another framed window of the program has.
QMargins DecorationOf(const QWidget* window);
// Where a top-level widget of client size `size` with `decoration` goes to
// stand centred over `over` (the screen without it), its frame wholly within
// the available area: the frame's top left, as QWidget::move takes it.
QPoint PlaceCentred(const QWidget* over, QSize size, QMargins decoration);
// Moves a shown top-level widget whose frame runs off the available area
// back onto it.
void KeepOnScreen(QWidget* window);

}  // namespace platform::user
