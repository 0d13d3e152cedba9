// The painting and message logic of the progress bar, written once for both
// classes that use it: "voltan" (libvoltan.so) and the setup program's
// "bluebar". A variant says where a bar keeps its fields among the window's
// extra bytes, what its start colours are and which messages it answers.
#pragma once

#include "platform/types.h"
#include "platform/user.h"

namespace progressbar {

struct BarVariant {
    // Byte offsets of the fields in the window's extra bytes: range and
    // position are 16-bit, the colours 32-bit.
    int rangeOffset;
    int positionOffset;
    int filledColorOffset;
    int emptyColorOffset;
    COLORREF filledStart;
    COLORREF emptyStart;
    // The message that advances the bar by wParam.
    UINT advanceMessage;
    // Whether the bar answers the two colour messages (1028 empty colour, 1032
    // filled colour). A variant whose advance message is 1028 takes none.
    bool colorMessages;
    // Whether WM_CREATE goes on to DefWindowProc after the start values (its
    // answer) or answers 0 itself.
    bool createCallsDefault;
};

// The window procedure of a bar of the given variant.
LRESULT BarWindowProc(const BarVariant& variant, HWND window, UINT message, WPARAM wParam,
                      LPARAM lParam);

// The bar's picture for a client area of width x height, as the numbers that
// painting uses: the end of the filled part (split), the percentage and the
// text's origin. Unsigned arithmetic, as painting does it.
struct BarGeometry {
    unsigned split;
    unsigned percent;
    unsigned textX;
    unsigned textY;
};
BarGeometry ComputeBarGeometry(unsigned width, unsigned height, unsigned range, unsigned position,
                               unsigned textWidth, unsigned textHeight);

// --- The setup program's variant ---------------------------------------------

inline constexpr const char* BLUEBAR_CLASS = "bluebar";
inline constexpr int BLUEBAR_EXTRA_BYTES = 14;
inline constexpr UINT BLUEBAR_ADVANCE = 1028;

// Registers "bluebar" (14 extra bytes: range 0, position 2, filled colour 6,
// empty colour 10; blue 0xFF0000 on white; message 1028 advances; the colour
// messages are not answered; WM_CREATE answers 0; background COLOR_WINDOW + 1).
// FALSE when the class cannot be registered.
BOOL RegisterBlueBar(HINSTANCE instance);
BOOL UnregisterBlueBar(HINSTANCE instance);

// The window procedure of "bluebar".
LRESULT BlueBarWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace progressbar
