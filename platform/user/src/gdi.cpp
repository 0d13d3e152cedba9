// Painting: the surface of a window of a registered class, its update
// region, and the device context that draws on it through a QPainter.
#include "gdi.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "app.h"
#include "platform/gdi.h"
#include "queue.h"
#include "records.h"

namespace platform::user {
namespace {

// Lets window procedures paint with GDI calls on an off-screen image that is shown through the
// window's widget. InvalidateRect gathers an update region, and PaintPending sends WM_PAINT for
// it. BeginPaint takes the region and opens a device context clipped to it, the drawing calls use
// that context's painter, and EndPaint closes it and has the widget redrawn. Handles are addresses
// of records kept in one GdiState and are looked up there before use. The openDCs count of a
// window keeps its image from being replaced while a painter is open on it.
struct HdcRecord {
    HWND window = nullptr;
    QPainter painter;
    COLORREF textColor = 0x000000;
    COLORREF backColor = 0xFFFFFF;
    QFont font;
};

// When null is set the brush paints nothing and its colour does not count.
struct BrushRecord {
    COLORREF color;
    bool null;
};

struct FontRecord {
    QFont font;
};

// The stock fonts, by index from ANSI_FIXED_FONT on; made on first use.
constexpr int FIRST_STOCK_FONT = ANSI_FIXED_FONT;
constexpr int LAST_STOCK_FONT = DEFAULT_GUI_FONT;

struct GdiState {
    // Holds the open contexts by plain pointer: OpenDc allocates them and CloseDc deletes them.
    std::unordered_set<HdcRecord*> dcs;
    // Each record is filed under its own address, which is also the handle given out, so erasing
    // the key frees the record.
    std::unordered_map<BrushRecord*, std::unique_ptr<BrushRecord>> brushes;
    std::unordered_map<FontRecord*, std::unique_ptr<FontRecord>> fonts;
    std::unique_ptr<FontRecord> stockFonts[LAST_STOCK_FONT - FIRST_STOCK_FONT + 1];
    // The position is the index that GetStockObject takes. The last entry is the null brush.
    BrushRecord stock[6] = {{0xFFFFFF, false}, {0xC0C0C0, false}, {0x808080, false},
                            {0x404040, false}, {0x000000, false}, {0, true}};
};

GdiState& TheGdi() {
    static GdiState state;
    return state;
}

// The address is only compared with the set, never read, so a handle that is not an open context
// gives null instead of a bad access.
HdcRecord* FindDc(HDC dc) {
    auto* record = reinterpret_cast<HdcRecord*>(dc);
    return TheGdi().dcs.count(record) != 0 ? record : nullptr;
}

// System colour brushes are the colour index + 1 cast to a handle.
constexpr uintptr_t SYSTEM_BRUSH_LIMIT = 32;

// A rectangle whose right or bottom edge lies before its left or top edge
// is empty, as it is for the original drawing calls.
QRect ToQRect(const RECT& rect) {
    if (rect.right <= rect.left || rect.bottom <= rect.top) {
        return QRect();
    }
    // The right and bottom edges of a RECT lie outside it: left 10 and right 30 make a width of
    // 20.
    return QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

QColor ToQColor(COLORREF color) {
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

// The font of device contexts: a sans-serif face without anti-aliasing, so
// that text pixels are exactly the text colour.
QFont SystemFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(12);
    font.setBold(true);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

HDC OpenDc(WindowRecord& window, const QRegion& clip) {
    PaintState& paint = *window.paint;
    if (paint.surface.isNull()) {
        // A painter cannot begin on a null image, so the first use makes a surface of at least 1
        // by 1 pixel.
        ResizeSurface(window, std::max(window.widget->width(), 1),
                      std::max(window.widget->height(), 1));
    }
    auto* dc = new HdcRecord;
    dc->window = window.handle;
    dc->font = SystemFont();
    dc->painter.begin(&paint.surface);
    dc->painter.setRenderHint(QPainter::TextAntialiasing, false);
    dc->painter.setRenderHint(QPainter::Antialiasing, false);
    dc->painter.setClipRegion(clip);
    // Paired with the decrement in CloseDc. While the count is above 0, ResizeSurface keeps the
    // old image and PaintPending sends nothing.
    ++paint.openDCs;
    TheGdi().dcs.insert(dc);
    return reinterpret_cast<HDC>(dc);
}

void CloseDc(HdcRecord* dc) {
    dc->painter.end();
    TheGdi().dcs.erase(dc);
    // The window may have been destroyed since the context was opened, so it is found again by
    // handle and the count is skipped if it is gone.
    if (WindowRecord* window = FindWindowRecord(dc->window)) {
        if (window->paint != nullptr) {
            --window->paint->openDCs;
        }
    }
    delete dc;
}

void ShowSurface(WindowRecord& window) {
    if (window.widget != nullptr && !window.paint->blitting) {
        window.widget->update();
    }
}

}  // namespace

namespace {

bool IsFixedStockFont(int object) {
    return object == ANSI_FIXED_FONT || object == SYSTEM_FIXED_FONT;
}

FontRecord* StockFont(int object) {
    // 14 and 15 lie inside the range but get no font, so their slots stay empty.
    if (object < FIRST_STOCK_FONT || object > LAST_STOCK_FONT || object == 14 || object == 15) {
        return nullptr;
    }
    auto& slot = TheGdi().stockFonts[object - FIRST_STOCK_FONT];
    // A slot is filled once and then kept, so asking again for the same stock font gives the same
    // handle. The application must exist before its font is asked for.
    if (slot == nullptr) {
        EnsureApplication();
        slot = std::make_unique<FontRecord>();
        slot->font = IsFixedStockFont(object) ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                                              : QApplication::font();
    }
    return slot.get();
}

FontRecord* FindFont(HFONT font) {
    auto* record = reinterpret_cast<FontRecord*>(font);
    GdiState& gdi = TheGdi();
    if (gdi.fonts.count(record) != 0) {
        return record;
    }
    for (const auto& stock : gdi.stockFonts) {
        // Slots not yet made hold null, so without the second test a null handle would pass as a
        // stock font.
        if (stock.get() == record && record != nullptr) {
            return record;
        }
    }
    return nullptr;
}

}  // namespace

bool FontOf(HFONT font, QFont* out) {
    FontRecord* record = FindFont(font);
    if (record == nullptr) {
        return false;
    }
    *out = record->font;
    return true;
}

// Gives the colour of a handle of any kind: system colour, stock brush or created brush. Null and
// unknown handles set isNull, and callers then paint nothing.
QColor BrushColor(HBRUSH brush, bool* isNull) {
    *isNull = false;
    auto value = reinterpret_cast<uintptr_t>(brush);
    if (brush == nullptr) {
        *isNull = true;
        return QColor();
    }
    // Must come before the record lookup, since such a handle is a small number and not an
    // address: handle 6 is system colour 5.
    if (value <= SYSTEM_BRUSH_LIMIT) {
        return ToQColor(GetSysColor(static_cast<int>(value) - 1));
    }
    auto* record = reinterpret_cast<BrushRecord*>(brush);
    GdiState& gdi = TheGdi();
    // Stock brushes live in the array and not in the map, so they are recognised by their address
    // range.
    bool stock = record >= gdi.stock && record < gdi.stock + std::size(gdi.stock);
    if (!stock && gdi.brushes.count(record) == 0) {
        *isNull = true;
        return QColor();
    }
    *isNull = record->null;
    return ToQColor(record->color);
}

// Keeps the old picture at the top left on a white ground, yet marks the whole new surface for
// painting and erasing. Growing from 100 to 200 pixels wide thus repaints all 200, not just the
// new half.
void ResizeSurface(WindowRecord& window, int width, int height) {
    PaintState& paint = *window.paint;
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (paint.surface.width() == width && paint.surface.height() == height) {
        return;
    }
    if (paint.openDCs > 0) {
        // Never pull the surface from under an open painter; the next
        // resize or paint catches up.
        return;
    }
    QImage surface(width, height, QImage::Format_RGB32);
    surface.fill(Qt::white);
    if (!paint.surface.isNull()) {
        // The inner block ends this painter before the image is handed to the window.
        QPainter copy(&surface);
        copy.drawImage(0, 0, paint.surface);
    }
    paint.surface = surface;
    paint.update = QRegion(0, 0, width, height);
    paint.erase = true;
}

void PaintPending(WindowRecord& window) {
    // An open context means painting is already under way, so WM_PAINT is not sent into the middle
    // of it.
    if (window.paint == nullptr || window.paint->update.isEmpty() || window.paint->openDCs > 0) {
        return;
    }
    // The procedure may destroy the window while handling WM_PAINT, so from there on only the
    // handle is used.
    HWND handle = window.handle;
    SendTo(window, WM_PAINT, 0, 0);
    if (WindowRecord* still = FindWindowRecord(handle)) {
        // A procedure that never called BeginPaint must not be asked again
        // and again.
        if (still->paint != nullptr && still->paint->openDCs == 0) {
            still->paint->update = QRegion();
            still->paint->erase = false;
        }
    }
}

}  // namespace platform::user

using namespace platform::user;

BOOL InvalidateRect(HWND handle, const RECT* rect, BOOL erase) {
    WindowRecord* window = FindWindowRecord(handle);
    if (window == nullptr || window->widget == nullptr) {
        return FALSE;
    }
    QRect client(0, 0, window->widget->width(), window->widget->height());
    // Only the part inside the window counts: in a client area of 100 by 50, the rectangle 80, 40,
    // 200, 90 leaves 20 by 10 pixels at 80, 40.
    QRect area = rect == nullptr ? client : ToQRect(*rect).intersected(client);
    if (window->paint != nullptr) {
        window->paint->update += area;
        // Without erase, an earlier request to erase stays in force.
        if (erase) {
            window->paint->erase = true;
        }
    }
    window->widget->update(area);
    return TRUE;
}

BOOL UpdateWindow(HWND handle) {
    WindowRecord* window = FindWindowRecord(handle);
    if (window == nullptr || window->widget == nullptr) {
        return FALSE;
    }
    // The procedure draws into the surface first, then the widget is repainted at once to show it.
    // The record is looked up again because the procedure may have destroyed the window.
    PaintPending(*window);
    window = FindWindowRecord(handle);
    if (window != nullptr && window->widget != nullptr && window->widget->isVisible()) {
        window->widget->repaint();
    }
    return TRUE;
}

HDC BeginPaint(HWND handle, PAINTSTRUCT* paint) {
    if (paint != nullptr) {
        *paint = PAINTSTRUCT{};
    }
    WindowRecord* window = FindWindowRecord(handle);
    if (window == nullptr || window->paint == nullptr || paint == nullptr ||
        window->widget == nullptr) {
        return nullptr;
    }
    PaintState& state = *window->paint;
    // Comes before the region is taken, because a resize marks the whole surface for painting.
    if (state.surface.isNull() || state.surface.size() != window->widget->size()) {
        ResizeSurface(*window, window->widget->width(), window->widget->height());
    }
    QRegion region = state.update;
    bool erase = state.erase;
    // The region and the erase mark are used up here, before WM_ERASEBKGND goes out, so what is
    // invalidated from now on is gathered afresh.
    state.update = QRegion();
    state.erase = false;
    HDC dc = OpenDc(*window, region);
    paint->hdc = dc;
    QRect bounds = region.boundingRect();
    // QRect::right() is the last pixel inside, so the edges are computed from the width: left 10
    // and width 20 give right 30, where right() would say 29.
    paint->rcPaint = RECT{bounds.left(), bounds.top(), bounds.left() + bounds.width(),
                          bounds.top() + bounds.height()};
    paint->fErase = FALSE;
    if (erase) {
        // The context is already open, as the message carries it. An answer of 0 means nobody
        // erased, and fErase then leaves that to the caller.
        paint->fErase =
            SendTo(*window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    }
    return dc;
}

BOOL EndPaint(HWND handle, const PAINTSTRUCT* paint) {
    if (paint == nullptr) {
        return FALSE;
    }
    HdcRecord* dc = FindDc(paint->hdc);
    if (dc == nullptr) {
        return FALSE;
    }
    // The context comes from the PAINTSTRUCT; the window handle serves only to show the result.
    // Closing works even if the window is gone.
    CloseDc(dc);
    if (WindowRecord* window = FindWindowRecord(handle)) {
        if (window->paint != nullptr) {
            ShowSurface(*window);
        }
    }
    return TRUE;
}

HGDIOBJ GetStockObject(int object) {
    GdiState& gdi = TheGdi();
    // Fonts are tried first. An index that has none falls through to the brushes, whose range is 0
    // to 5.
    if (FontRecord* font = StockFont(object)) {
        return font;
    }
    if (object < 0 || object >= static_cast<int>(std::size(gdi.stock))) {
        return nullptr;
    }
    return &gdi.stock[object];
}

HFONT CreateFont(int height, int, int, int, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD, DWORD, DWORD, DWORD, DWORD pitchAndFamily, LPCSTR face) {
    EnsureApplication();
    const bool fixed = (pitchAndFamily & 0x03) == FIXED_PITCH;
    // Starts from a font the desktop provides, so a missing or empty face name still leaves a
    // usable family.
    QFont font = fixed ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QApplication::font();
    if (face != nullptr && face[0] != '\0') {
        font.setFamily(ToQt(face));
        font.setStyleHint(fixed ? QFont::TypeWriter : QFont::AnyStyle);
    }
    if (height != 0) {
        // The sign is dropped: -12 and 12 both give 12 pixels. A height of 0 keeps the size of the
        // starting font.
        font.setPixelSize(std::max(height < 0 ? -height : height, 1));
    }
    if (weight != FW_DONTCARE) {
        // Weights outside 1 to 1000 are pulled into that range; FW_DONTCARE keeps the starting
        // font's weight.
        font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
    }
    font.setItalic(italic != 0);
    font.setUnderline(underline != 0);
    font.setStrikeOut(strikeOut != 0);
    auto record = std::make_unique<FontRecord>(FontRecord{font});
    // The address is taken before the move, since record is empty afterwards.
    FontRecord* key = record.get();
    TheGdi().fonts.emplace(key, std::move(record));
    return reinterpret_cast<HFONT>(key);
}

HBRUSH CreateSolidBrush(COLORREF color) {
    // Only the three colour bytes are kept; the top byte is cleared.
    auto record = std::make_unique<BrushRecord>(BrushRecord{color & 0x00FFFFFF, false});
    BrushRecord* key = record.get();
    TheGdi().brushes.emplace(key, std::move(record));
    return reinterpret_cast<HBRUSH>(key);
}

// The handle does not tell its kind, so it is tried as a created font, a stock font, a stock brush
// and a created brush in turn, comparing addresses only. Null and system colour handles match none
// of them and give FALSE.
BOOL DeleteObject(HGDIOBJ object) {
    GdiState& gdi = TheGdi();
    if (gdi.fonts.erase(static_cast<FontRecord*>(object)) != 0) {
        return TRUE;
    }
    if (FindFont(static_cast<HFONT>(object)) != nullptr) {
        // A stock font.
        return TRUE;
    }
    auto* record = static_cast<BrushRecord*>(object);
    // Stock objects report success but stay, as they belong to GdiState.
    if (record >= gdi.stock && record < gdi.stock + std::size(gdi.stock)) {
        return TRUE;
    }
    return gdi.brushes.erase(record) != 0 ? TRUE : FALSE;
}

int FillRect(HDC dcHandle, const RECT* rect, HBRUSH brush) {
    HdcRecord* dc = FindDc(dcHandle);
    bool isNull = false;
    QColor color = BrushColor(brush, &isNull);
    if (dc == nullptr || rect == nullptr || isNull) {
        return 0;
    }
    // An empty rectangle paints nothing but still counts as success.
    dc->painter.fillRect(ToQRect(*rect), color);
    return 1;
}

int FrameRect(HDC dcHandle, const RECT* rect, HBRUSH brush) {
    HdcRecord* dc = FindDc(dcHandle);
    bool isNull = false;
    QColor color = BrushColor(brush, &isNull);
    if (dc == nullptr || rect == nullptr || isNull) {
        return 0;
    }
    int left = rect->left;
    int top = rect->top;
    int width = rect->right - rect->left;
    int height = rect->bottom - rect->top;
    if (width <= 0 || height <= 0) {
        return 1;
    }
    QPainter& painter = dc->painter;
    // Four strips, one pixel thick, all inside the rectangle: for 0, 0, 10, 5 the bottom strip is
    // at y 4 and the right one at x 9.
    painter.fillRect(QRect(left, top, width, 1), color);
    painter.fillRect(QRect(left, top + height - 1, width, 1), color);
    painter.fillRect(QRect(left, top, 1, height), color);
    painter.fillRect(QRect(left + width - 1, top, 1, height), color);
    return 1;
}

COLORREF SetBkColor(HDC dcHandle, COLORREF color) {
    HdcRecord* dc = FindDc(dcHandle);
    if (dc == nullptr) {
        return CLR_INVALID;
    }
    COLORREF previous = dc->backColor;
    // Used by later text output on this context only; what is already drawn stays. The old colour
    // is returned so that the caller can restore it.
    dc->backColor = color & 0x00FFFFFF;
    return previous;
}

COLORREF SetTextColor(HDC dcHandle, COLORREF color) {
    HdcRecord* dc = FindDc(dcHandle);
    if (dc == nullptr) {
        return CLR_INVALID;
    }
    COLORREF previous = dc->textColor;
    dc->textColor = color & 0x00FFFFFF;
    return previous;
}

DWORD GetTextExtent(HDC dcHandle, LPCSTR text, int count) {
    HdcRecord* dc = FindDc(dcHandle);
    if (dc == nullptr || text == nullptr || count < 0) {
        return 0;
    }
    QFontMetrics metrics(dc->font);
    // The count is in bytes of UTF-8, not characters.
    QString shown = QString::fromUtf8(text, count);
    // The width is in the low word and the height in the high word: 40 by 15 gives 0x000F0028.
    return static_cast<DWORD>(MAKELONG(metrics.horizontalAdvance(shown), metrics.height()));
}

BOOL ExtTextOut(HDC dcHandle, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                const int* dx) {
    HdcRecord* dc = FindDc(dcHandle);
    // Caller-given character spacing is not supported, so any dx makes the call fail before
    // anything is drawn.
    if (dc == nullptr || dx != nullptr || (text == nullptr && count > 0)) {
        return FALSE;
    }
    QPainter& painter = dc->painter;
    // The clip, font and pen set below hold for this call only; restore brings back the clip to
    // the update region.
    painter.save();
    if (rect != nullptr && (options & ETO_CLIPPED) != 0) {
        // Intersecting keeps the text inside the region being painted as well. Set before the
        // fill, it limits that too.
        painter.setClipRect(ToQRect(*rect),
                            painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    }
    if (rect != nullptr && (options & ETO_OPAQUE) != 0) {
        painter.fillRect(ToQRect(*rect), ToQColor(dc->backColor));
    }
    if (count > 0) {
        QString shown = QString::fromUtf8(text, static_cast<int>(count));
        QFontMetrics metrics(dc->font);
        // The cell behind the text is filled with the background colour even without ETO_OPAQUE.
        painter.fillRect(QRect(x, y, metrics.horizontalAdvance(shown), metrics.height()),
                         ToQColor(dc->backColor));
        painter.setFont(dc->font);
        painter.setPen(ToQColor(dc->textColor));
        // y is the top of the text but drawText wants the baseline: y 10 with an ascent of 12
        // draws at 22.
        painter.drawText(QPoint(x, y + metrics.ascent()), shown);
    }
    painter.restore();
    return TRUE;
}

BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count) {
    // A negative count must stop here, as the cast would turn -1 into 4294967295.
    if (count < 0) {
        return FALSE;
    }
    return ExtTextOut(dc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}
