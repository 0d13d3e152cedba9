/*
 * Checks a bar's pixels against a separate drawing of the same text. ReadBar grabs the bar, has
 * ReferenceMask draw the expected percentage in a temporary probe window of equal size, and
 * compares the two pixel by pixel. The text reaches the probe's window procedure through a
 * file-wide string, which must be set before the probe is created. The expected text and split are
 * worked out here from the caller's BarPicture, without calling the bar's own geometry function.
 */
#include "bar_pixels.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/gdi.h"

namespace bartest {
namespace {

using platform::automation::GrabWindow;
using platform::automation::WindowPixels;

constexpr COLORREF INK = RGB(0, 0, 0);
constexpr COLORREF PAPER = RGB(255, 255, 255);

std::string gProbeText;

// Draws the text in black on white at the origin a bar centres it at; the
// reference for the bar's text pixels.
LRESULT ProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT) {
        return DefWindowProc(window, message, wParam, lParam);
    }
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    // The probe class has no background brush, so the white ground has to be painted here. Without
    // it, black left over from before could be taken for text.
    FillRect(dc, &client, white);
    SetBkColor(dc, PAPER);
    SetTextColor(dc, INK);
    int length = static_cast<int>(gProbeText.size());
    DWORD extent = GetTextExtent(dc, gProbeText.c_str(), length);
    auto width = static_cast<unsigned>(client.right);
    auto height = static_cast<unsigned>(client.bottom);
    // Centred on the inner rectangle's far edges, in 16-bit unsigned
    // arithmetic.
    int x = static_cast<uint16_t>(static_cast<uint16_t>(width - 1) - LOWORD(extent)) / 2;
    // With height 20 and text height 14 this is (19 - 14) / 2 = 2. The rounding must match the
    // bar's, or the whole mask shifts by a pixel.
    int y = static_cast<uint16_t>(static_cast<uint16_t>(height - 1) - HIWORD(extent)) / 2;
    TextOut(dc, x, y, gProbeText.c_str(), length);
    EndPaint(window, &paint);
    return 0;
}

const char* ProbeClass() {
    static bool registered = false;
    // The flag takes the result of RegisterClass, so a failed registration is tried again at the
    // next call.
    if (!registered) {
        WNDCLASS wc{};
        wc.lpfnWndProc = ProbeProc;
        wc.lpszClassName = "BarTextProbe";
        registered = RegisterClass(&wc) != 0;
    }
    return "BarTextProbe";
}

// Returns the mask row by row, with pixel (x, y) at y * width + x and true where the text has ink.
std::vector<bool> ReferenceMask(HWND parent, int width, int height, const std::string& text) {
    gProbeText = text;
    HWND probe = CreateWindow(ProbeClass(), "", WS_CHILD | WS_VISIBLE, 0, 0, width, height, parent,
                              reinterpret_cast<HMENU>(999), nullptr, nullptr);
    // Makes the probe paint now; the grab below would otherwise come before its first WM_PAINT.
    UpdateWindow(probe);
    WindowPixels shown = GrabWindow(probe);
    DestroyWindow(probe);
    std::vector<bool> mask(static_cast<size_t>(width) * height, false);
    // Bounded by both sizes, so a grab that differs in size stays inside the mask. Pixels it does
    // not cover remain false.
    for (int y = 0; y < shown.height && y < height; ++y) {
        for (int x = 0; x < shown.width && x < width; ++x) {
            mask[static_cast<size_t>(y) * width + x] = shown.At(x, y) == INK;
        }
    }
    return mask;
}

LRESULT HolderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

// The range must not be 0. The number is padded to three places, so 7 of 100 gives two spaces and
// "7%".
std::string PercentText(const BarPicture& picture) {
    char text[16];
    std::snprintf(text, sizeof text, "%3d%%",
                  static_cast<int>(picture.position * 100 / picture.range));
    return text;
}

// The first column after the filled part, counted from the window's left edge. Width 161 at 40 of
// 100 gives 40 * 160 / 100 + 1 = 65. The range must not be 0.
unsigned Split(int width, const BarPicture& picture) {
    return picture.position * static_cast<unsigned>(width - 1) / picture.range + 1;
}

BarReading ReadBar(HWND parent, HWND bar, const BarPicture& picture) {
    BarReading reading;
    reading.text = PercentText(picture);
    // The bar is grabbed before the probe exists, because the probe is put at the origin of the
    // same parent and could lie over the bar.
    WindowPixels shown = GrabWindow(bar);
    int width = shown.width;
    int height = shown.height;
    std::vector<bool> reference = ReferenceMask(parent, width, height, reading.text);
    auto split = static_cast<int>(Split(width, picture));
    bool full = picture.position >= picture.range;
    for (int x = 0; x < width; ++x) {
        // With &= one wrong pixel keeps the result false for good. These rows include the corners,
        // which stay black even at the full range.
        reading.frameBlack &= shown.At(x, 0) == INK && shown.At(x, height - 1) == INK;
    }
    for (int y = 1; y < height - 1; ++y) {
        reading.frameBlack &= shown.At(0, y) == INK;
        // At the full range the filled part reaches one pixel past the inner
        // rectangle, over the frame's right edge.
        reading.frameBlack &= shown.At(width - 1, y) == (full ? picture.filled : INK);
    }
    for (int y = 1; y < height - 1; ++y) {
        for (int x = 1; x < width - 1; ++x) {
            bool overFilled = x < split;
            COLORREF background = overFilled ? picture.filled : picture.empty;
            COLORREF ink = overFilled ? picture.empty : picture.filled;
            COLORREF pixel = shown.At(x, y);
            // The second test matters when both colours are equal: no pixel then counts as text.
            bool text = pixel == ink && pixel != background;
            if (pixel != background && pixel != ink) {
                ++reading.wrongPixels;
            }
            // Catches missing, extra and shifted text alike. A pixel of a foreign colour counts as
            // no text, so it also shows up here where the reference has ink.
            if (text != reference[static_cast<size_t>(y) * width + x]) {
                ++reading.maskMismatches;
            }
            if (text) {
                ++(overFilled ? reading.textOverFilled : reading.textOverEmpty);
            }
        }
    }
    return reading;
}

// The class is registered at the first call only. The caller destroys the returned window, and the
// bars in it go with it.
HWND MakeHolder() {
    static bool registered = false;
    if (!registered) {
        WNDCLASS wc{};
        wc.lpfnWndProc = HolderProc;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = "BarHolder";
        registered = RegisterClass(&wc) != 0;
    }
    HWND holder = CreateWindow("BarHolder", "Bars", WS_OVERLAPPEDWINDOW, 0, 0, 400, 200, nullptr,
                               nullptr, GetProgramInstance(), nullptr);
    ShowWindow(holder, SW_SHOWNORMAL);
    return holder;
}

}  // namespace bartest
