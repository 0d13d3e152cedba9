// The surface that a window of a registered class paints on, and the colours
// of brushes.
#pragma once

#include <QColor>
#include <QFont>

#include "platform/gdi.h"
#include "platform/user.h"
#include "records.h"

namespace platform::user {

void ResizeSurface(WindowRecord& window, int width, int height);
// Sends WM_PAINT when the update region is not empty.
void PaintPending(WindowRecord& window);
// The colour of a brush; *isNull for the null brush and unknown handles.
QColor BrushColor(HBRUSH brush, bool* isNull);
// The Qt font of a font handle; false for an unknown handle.
bool FontOf(HFONT font, QFont* out);

}  // namespace platform::user
