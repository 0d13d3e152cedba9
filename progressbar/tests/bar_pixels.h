// Reading a progress bar off the screen: its frame, its split and the
// percentage drawn on it, against a reference drawing of the same text.
#pragma once

#include <string>

#include "platform/automation.h"
#include "platform/user.h"

namespace bartest {

struct BarPicture {
    unsigned range;
    unsigned position;
    COLORREF filled;
    COLORREF empty;
};

// What was found on the bar's pixels.
struct BarReading {
    int wrongPixels = 0;     // pixels that are neither the background nor the text colour
    int maskMismatches = 0;  // text pixels where the reference has none, or the other way
    int textOverFilled = 0;  // text pixels on the filled part (in the empty colour)
    int textOverEmpty = 0;   // text pixels on the empty part (in the filled colour)
    bool frameBlack = true;  // the frame, but for the right edge at the full range
    std::string text;        // the text the reading was checked against
};

// The text the bar should show ("%3d%%") and the end of its filled part.
std::string PercentText(const BarPicture& picture);
unsigned Split(int width, const BarPicture& picture);

// Reads the bar `bar` (of `parent`) as shown now, expecting `picture`.
BarReading ReadBar(HWND parent, HWND bar, const BarPicture& picture);

// A top-level window to hold bars.
HWND MakeHolder();

}  // namespace bartest
