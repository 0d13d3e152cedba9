// The progress bar's window procedure: its fields in the window's extra
// bytes, its messages, and its painting.
#include "progressbar/barcontrol.h"

#include <cstdio>
#include <cstring>

#include "platform/gdi.h"
#include "platform/memory.h"
#include "progressbar/voltan.h"

namespace progressbar {
namespace {

// With this range the position reads directly as the percentage: position 40 gives 40 * 100 / 100
// = 40.
constexpr WORD DEFAULT_RANGE = 100;

// A snapshot of the window's four fields, so that one painting works from a single set of values.
struct BarState {
    WORD range;
    WORD position;
    COLORREF filled;
    COLORREF empty;
};

// The offsets come from the variant, which lets one painting routine serve both field layouts. The
// colours are stored as signed longs and are cast back here.
BarState Read(const BarVariant& variant, HWND window) {
    return BarState{GetWindowWord(window, variant.rangeOffset),
                    GetWindowWord(window, variant.positionOffset),
                    static_cast<COLORREF>(GetWindowLong(window, variant.filledColorOffset)),
                    static_cast<COLORREF>(GetWindowLong(window, variant.emptyColorOffset))};
}

// The new value is on the screen before the sender goes on.
void RepaintNow(HWND window) {
    // FALSE leaves the background unerased. Paint covers the frame and both parts itself, so an
    // erase would only add flicker.
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
}

// Clamps to the stored range before storing: with range 100, position 130 becomes 100. The stored
// range has to be current by then, as it is the only upper limit applied.
void SetPosition(const BarVariant& variant, HWND window, unsigned position) {
    WORD range = GetWindowWord(window, variant.rangeOffset);
    SetWindowWord(window, variant.positionOffset,
                  static_cast<WORD>(position < range ? position : range));
    RepaintNow(window);
}

void Paint(const BarVariant& variant, HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (dc == nullptr) {
        return;
    }
    RECT client;
    GetClientRect(window, &client);
    // The frame goes first because the filled part may cover its right edge. At width 201 and full
    // range the split is 201, so the filled rectangle takes in column 200.
    FrameRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    auto width = static_cast<unsigned>(client.right);
    auto height = static_cast<unsigned>(client.bottom);

    BarState state = Read(variant, window);
    // A range of 0 in the extra bytes (set there by someone else) would
    // divide by zero; it counts as the default, as the range message has it.
    unsigned range = state.range == 0 ? DEFAULT_RANGE : state.range;
    char text[16];
    // The division drops the fraction: 1 of 3 shows 33%. The product stays within 32 bits, since
    // 65535 * 100 is 6553500.
    unsigned percent = static_cast<unsigned>(state.position) * 100u / range;
    std::snprintf(text, sizeof text, "%3d%%", static_cast<int>(percent));
    int length = static_cast<int>(std::strlen(text));
    DWORD extent = GetTextExtent(dc, text, length);
    BarGeometry geometry =
        ComputeBarGeometry(width, height, range, state.position, LOWORD(extent), HIWORD(extent));

    auto split = static_cast<int>(geometry.split);
    int x = static_cast<int>(geometry.textX);
    int y = static_cast<int>(geometry.textY);
    // Right edges are exclusive, so the filled part ends just where the empty part starts. At
    // position 0 the split is 1 and this rectangle is empty.
    RECT filledPart{1, 1, split, client.bottom - 1};
    SetBkColor(dc, state.filled);
    SetTextColor(dc, state.empty);
    // ETO_OPAQUE fills the rectangle with the background colour, so no separate fill is needed.
    // The same text is drawn twice at the same origin, each time clipped to one part with the
    // colours swapped, so a digit lying across the split changes colour there.
    ExtTextOut(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &filledPart, text, static_cast<UINT>(length),
               nullptr);
    RECT emptyPart{split, 1, client.right - 1, client.bottom - 1};
    SetBkColor(dc, state.empty);
    SetTextColor(dc, state.filled);
    ExtTextOut(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &emptyPart, text, static_cast<UINT>(length),
               nullptr);
    EndPaint(window, &paint);
}

}  // namespace

// Pure arithmetic with no window involved, so it can be checked with plain numbers. A range of 0
// counts as the default here too.
BarGeometry ComputeBarGeometry(unsigned width, unsigned height, unsigned range, unsigned position,
                               unsigned textWidth, unsigned textHeight) {
    BarGeometry geometry{};
    uint32_t full = range == 0 ? DEFAULT_RANGE : range;
    // Position 0 gives 1, the left inner edge, and the full range gives the whole width. Halfway
    // at width 201 is 50 * 200 / 100 + 1 = 101. Unsigned 32 bits hold even 65535 * 65534.
    geometry.split = static_cast<uint32_t>(position) * static_cast<uint32_t>(width - 1) / full + 1;
    geometry.percent = static_cast<uint32_t>(position) * 100u / full;
    // Centred on the far edges of the inner rectangle, in 16 bits: a bar
    // narrower than its text puts the text far to the right, out of sight.
    geometry.textX = static_cast<uint16_t>(static_cast<uint16_t>(width - 1) - textWidth) / 2u;
    // The difference is cut to 16 bits before it is halved, and the half is rounded down: height
    // 24 with text height 14 gives (23 - 14) / 2 = 4.
    geometry.textY = static_cast<uint16_t>(static_cast<uint16_t>(height - 1) - textHeight) / 2u;
    return geometry;
}

// Handles the messages shared by both bars in the switch, then those that depend on the variant.
// Whatever is left goes to the default procedure.
LRESULT BarWindowProc(const BarVariant& variant, HWND window, UINT message, WPARAM wParam,
                      LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            SetWindowWord(window, variant.rangeOffset, DEFAULT_RANGE);
            SetWindowWord(window, variant.positionOffset, 0);
            SetWindowLong(window, variant.filledColorOffset,
                          static_cast<LONG>(variant.filledStart));
            SetWindowLong(window, variant.emptyColorOffset, static_cast<LONG>(variant.emptyStart));
            return variant.createCallsDefault ? DefWindowProc(window, message, wParam, lParam) : 0;
        case WM_PAINT:
            Paint(variant, window);
            return 0;
        case BAR_SETRANGE: {
            // The cut to 16 bits comes before the zero test, so 65536 also ends up as the default
            // range.
            auto range = static_cast<WORD>(wParam);
            if (range == 0) {
                range = DEFAULT_RANGE;
            }
            SetWindowWord(window, variant.rangeOffset, range);
            // The position never stands above the range, not even after the
            // range shrinks below it.
            if (GetWindowWord(window, variant.positionOffset) > range) {
                // With position 80, a new range of 50 pulls the position down to 50, and the bar
                // then shows 100%. This has to happen before the repaint below.
                SetWindowWord(window, variant.positionOffset, range);
            }
            RepaintNow(window);
            return 0;
        }
        case BAR_SETPOS:
            SetPosition(variant, window, static_cast<WORD>(wParam));
            return 0;
        default:
            break;
    }
    // The advance message's number is a field of the variant, not a constant, so it cannot be a
    // case label above.
    if (message == variant.advanceMessage) {
        // The sum wraps at 16 bits before SetPosition clamps it. From 90, advancing by 20 gives
        // 110, stored as 100 under the default range. From 100, a wParam of 65535 gives 99.
        auto sum = static_cast<WORD>(GetWindowWord(window, variant.positionOffset) +
                                     static_cast<WORD>(wParam));
        SetPosition(variant, window, sum);
        return 0;
    }
    // The colour is only stored and shows at the next painting. A variant without colour messages
    // lets this number fall through to the default procedure.
    if (variant.colorMessages && message == BAR_SETEMPTYCOLOR) {
        SetWindowLong(window, variant.emptyColorOffset, static_cast<LONG>(lParam));
        return 0;
    }
    if (variant.colorMessages && message == BAR_SETFILLEDCOLOR) {
        SetWindowLong(window, variant.filledColorOffset, static_cast<LONG>(lParam));
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

// --- "bluebar" ------------------------------------------------------------

namespace {

// The fields lie at 0, 2, 6 and 10, so the last colour ends at byte 14. A COLORREF keeps blue in
// its third byte, which makes 0xFF0000 pure blue.
constexpr BarVariant kBlueBar{
    0, 2, 6, 10, 0xFF0000, 0xFFFFFF, BLUEBAR_ADVANCE, false, false,
};

}  // namespace

// A window procedure's signature has no room for a variant, so this wrapper supplies it.
LRESULT BlueBarWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return BarWindowProc(kBlueBar, window, message, wParam, lParam);
}

BOOL RegisterBlueBar(HINSTANCE instance) {
    WNDCLASS wc{};
    // The split and the text origin depend on the size, so both redraw styles are needed to
    // repaint the whole bar when it is resized.
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = BlueBarWindowProc;
    wc.cbWndExtra = BLUEBAR_EXTRA_BYTES;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // A system colour is given as its index plus one, so that index 0 is not mistaken for no
    // brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
    wc.lpszClassName = BLUEBAR_CLASS;
    return RegisterClass(&wc) != 0 ? TRUE : FALSE;
}

// Fails while a window of the class still exists, so the bars have to be destroyed first.
BOOL UnregisterBlueBar(HINSTANCE instance) {
    return UnregisterClass(BLUEBAR_CLASS, instance);
}

}  // namespace progressbar
