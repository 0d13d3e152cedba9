// The drawing calls that windows of registered classes use in WM_PAINT.
//
// A device context (HDC) draws on the window's surface through a QPainter.
// Coordinates are client pixels with (0, 0) at the top left. Text is drawn in
// the device context's font, the system font of the layer (a sans-serif face
// without anti-aliasing, so that text pixels are exactly the text colour);
// its origin is the top left of the text's cell.
#pragma once

#include "platform/types.h"
#include "platform/user.h"

typedef void* HGDIOBJ;
struct HFONT__;
typedef HFONT__* HFONT;

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;   // TRUE when the background still needs erasing
    RECT rcPaint;  // the update region's bounding rectangle
};

// Starts painting: sends WM_ERASEBKGND when the background is to be erased
// (DefWindowProc fills it with the class brush), validates the update region
// and clips drawing to it. Every BeginPaint needs its EndPaint.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);

inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
// Fonts for controls (WM_SETFONT): the desktop's fixed-pitch font and its
// general font, at the desktop's size.
inline constexpr int ANSI_FIXED_FONT = 11;
inline constexpr int ANSI_VAR_FONT = 12;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int SYSTEM_FIXED_FONT = 16;
inline constexpr int DEFAULT_GUI_FONT = 17;
// A stock object (a brush above, or a font); DeleteObject leaves it alone.
HGDIOBJ GetStockObject(int object);

inline constexpr int FW_DONTCARE = 0;
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;
inline constexpr DWORD DEFAULT_PITCH = 0;
inline constexpr DWORD FIXED_PITCH = 1;
inline constexpr DWORD VARIABLE_PITCH = 2;
// A font for controls. Read are: height (0 the desktop's size, negative a
// character height in pixels, positive a cell height in pixels), weight
// (FW_DONTCARE the desktop's), italic, underline, the pitch in the low bits
// of pitchAndFamily and face (NULL or "": the desktop's general face, or its
// fixed-pitch face for FIXED_PITCH). The rest are taken and not used. Fonts
// are released with DeleteObject; a control keeps a copy of its font.
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                 DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR face);
HBRUSH CreateSolidBrush(COLORREF color);
BOOL DeleteObject(HGDIOBJ object);

// Brushes may also be a system colour index + 1 cast to HBRUSH.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
// A frame one pixel wide along the inside of the rectangle.
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);

inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
// Each returns the previous value. The background colour fills a text's cell
// and the rectangle of ETO_OPAQUE.
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF SetTextColor(HDC dc, COLORREF color);

// The width and height of the first `count` characters in the device
// context's font: MAKELONG(width, height).
DWORD GetTextExtent(HDC dc, LPCSTR text, int count);

inline constexpr UINT ETO_OPAQUE = 0x0002;
inline constexpr UINT ETO_CLIPPED = 0x0004;
// Draws `count` characters with their cell's top left at (x, y). With
// ETO_OPAQUE the rectangle is filled with the background colour first; with
// ETO_CLIPPED the text is clipped to it. dx (spacing) must be NULL.
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                const int* dx);
BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count);
