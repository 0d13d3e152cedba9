// Cursors, icons, the system colours and the bell.
#include "icons.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QStyle>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app.h"
#include "core/colours.h"
#include "core/cursors.h"
#include "records.h"

namespace platform::user {
namespace {

// Maps the Windows calls for cursors, icons, system colours and the beep onto Qt, with state held
// in function-level statics and the layer's colour table. An icon handle is the address of a
// record owned by the icon table, and is looked up there before use. Colours are read through
// TheSysColors, which fills the table from the palette on the first call after a Qt application
// exists and then watches for palette changes. Cursor and colour calls also work before that
// application exists, on the stored state alone.
struct CursorState {
    HCURSOR current = reinterpret_cast<HCURSOR>(CURSOR_ARROW);
    bool overridden = false;
};

CursorState& TheCursors() {
    static CursorState state;
    return state;
}

// Handles other than the three listed, a program's own cursors included, show as the arrow, which
// SetCursor treats as no override at all.
Qt::CursorShape ShapeOf(HCURSOR cursor) {
    switch (reinterpret_cast<uintptr_t>(cursor)) {
        case CURSOR_IBEAM:
            return Qt::IBeamCursor;
        case CURSOR_WAIT:
            return Qt::WaitCursor;
        case CURSOR_CROSS:
            return Qt::CrossCursor;
        default:
            return Qt::ArrowCursor;
    }
}

struct IconRecord {
    QImage image;
    int standard = 0;  // IDI_ number of a standard icon, 0 for one of ours
};

struct IconState {
    // Keyed by the record's own address, so a handle can be checked without being dereferenced.
    // The map owns the records; the two tables below hold plain handles.
    std::unordered_map<IconRecord*, std::unique_ptr<IconRecord>> icons;
    std::unordered_map<std::string, HICON> named;
    std::unordered_map<int, HICON> standard;
};

IconState& TheIcons() {
    static IconState state;
    return state;
}

IconRecord* FindIcon(HICON icon) {
    auto* record = reinterpret_cast<IconRecord*>(icon);
    return TheIcons().icons.count(record) != 0 ? record : nullptr;
}

// The address is taken before the move, since the pointer is empty afterwards; the record itself
// stays where it is, so the handle remains valid.
HICON AddIcon(std::unique_ptr<IconRecord> record) {
    IconRecord* key = record.get();
    TheIcons().icons.emplace(key, std::move(record));
    return reinterpret_cast<HICON>(key);
}

std::string Lower(const char* text) {
    std::string name(text);
    for (char& c : name) {
        // The cast to unsigned char matters because tolower is undefined for negative values,
        // which bytes above 127 can be.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return name;
}

bool IsResourceNumber(LPCSTR name) {
    // A name whose address fits in 16 bits is a number packed in a pointer and must not be read as
    // text.
    return reinterpret_cast<uintptr_t>(name) <= 0xFFFF;
}

COLORREF FromQColor(const QColor& color) {
    // Red goes in the low byte: red 255, green 128, blue 0 gives 255 + 128 * 256 = 33023, or
    // 0x0080FF.
    return static_cast<COLORREF>(color.red() | (color.green() << 8) | (color.blue() << 16));
}

// Each system colour as the desktop's palette has it.
void TakeDesktopColours(SysColourTable& table) {
    const QPalette palette = QApplication::palette();
    auto role = [&palette](QPalette::ColorRole which) {
        return FromQColor(palette.color(QPalette::Active, which));
    };
    const COLORREF disabledText = FromQColor(palette.color(QPalette::Disabled, QPalette::Text));
    // The position in this array is the COLOR_ index that GetSysColor takes, so the order must not
    // change.
    const COLORREF colours[21] = {
        role(QPalette::Button),           // COLOR_SCROLLBAR
        role(QPalette::Dark),             // COLOR_BACKGROUND
        role(QPalette::Highlight),        // COLOR_ACTIVECAPTION
        role(QPalette::Mid),              // COLOR_INACTIVECAPTION
        role(QPalette::Window),           // COLOR_MENU
        role(QPalette::Base),             // COLOR_WINDOW
        role(QPalette::WindowText),       // COLOR_WINDOWFRAME
        role(QPalette::WindowText),       // COLOR_MENUTEXT
        role(QPalette::Text),             // COLOR_WINDOWTEXT
        role(QPalette::HighlightedText),  // COLOR_CAPTIONTEXT
        role(QPalette::Window),           // COLOR_ACTIVEBORDER
        role(QPalette::Window),           // COLOR_INACTIVEBORDER
        role(QPalette::Mid),              // COLOR_APPWORKSPACE
        role(QPalette::Highlight),        // COLOR_HIGHLIGHT
        role(QPalette::HighlightedText),  // COLOR_HIGHLIGHTTEXT
        role(QPalette::Button),           // COLOR_BTNFACE
        role(QPalette::Dark),             // COLOR_BTNSHADOW
        disabledText,                     // COLOR_GRAYTEXT
        role(QPalette::ButtonText),       // COLOR_BTNTEXT
        disabledText,                     // COLOR_INACTIVECAPTIONTEXT
        role(QPalette::Light),            // COLOR_BTNHIGHLIGHT
    };
    std::copy(std::begin(colours), std::end(colours), std::begin(table.colors));
}

void AnnounceColours() {
    // The handles are copied first because a window may create or destroy others while it handles
    // the message, which would upset a loop over the live list.
    std::vector<HWND> tops;
    for (WindowRecord* window : TheLayer().topLevels) {
        tops.push_back(window->handle);
    }
    for (HWND window : tops) {
        SendMessage(window, WM_SYSCOLORCHANGE, 0, 0);
    }
}

// Follows the desktop's palette: a new one gives new system colours, which
// every top-level window is told of.
class PaletteWatcher : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* object, QEvent* event) override;
};

// The layer's table, which the desktop's palette fills once Qt is there.
SysColourTable& TheSysColors() {
    SysColourTable& table = TheSysColourTable();
    if (!table.fromDesktop && ExistingApplication() != nullptr) {
        // Set before the filter is installed, so the fill and the installation happen once; later
        // calls, also those from the watcher, just return the table.
        table.fromDesktop = true;
        TakeDesktopColours(table);
        qApp->installEventFilter(new PaletteWatcher(qApp));
    }
    return table;
}

bool PaletteWatcher::eventFilter(QObject* object, QEvent* event) {
    // A filter on the application object sees the events of other objects too, hence the check on
    // the receiver.
    if (object == qApp && event->type() == QEvent::ApplicationPaletteChange) {
        // Overwrites the 21 palette-derived entries, including those that SetSysColors had
        // changed.
        TakeDesktopColours(TheSysColors());
        AnnounceColours();
    }
    return false;
}

}  // namespace

QPixmap IconPixmap(HICON icon) {
    IconRecord* record = FindIcon(icon);
    if (record == nullptr || EnsureApplication() == nullptr) {
        return QPixmap();
    }
    if (record->standard != 0) {
        // Stays in force for 32516, the one standard number without a case below.
        QStyle::StandardPixmap which = QStyle::SP_MessageBoxInformation;
        switch (record->standard) {
            case 32513:
                which = QStyle::SP_MessageBoxCritical;
                break;
            case 32514:
                which = QStyle::SP_MessageBoxQuestion;
                break;
            case 32515:
                which = QStyle::SP_MessageBoxWarning;
                break;
            case 32512:
                which = QStyle::SP_DesktopIcon;
                break;
            default:
                break;
        }
        // Standard icons hold no image; they are drawn from the current style at each request, so
        // they follow a change of style.
        return QApplication::style()->standardIcon(which).pixmap(32, 32);
    }
    return QPixmap::fromImage(record->image);
}

}  // namespace platform::user

using namespace platform::user;

HCURSOR SetCursor(HCURSOR cursor) {
    CursorState& state = TheCursors();
    HCURSOR previous = state.current;
    if (cursor == nullptr) {
        cursor = reinterpret_cast<HCURSOR>(CURSOR_ARROW);
    }
    state.current = cursor;
    // Without an application the choice is only remembered, and still returned as the previous
    // cursor by the next call.
    if (ExistingApplication() == nullptr) {
        return previous;
    }
    Qt::CursorShape shape = ShapeOf(cursor);
    // At most one override is kept on Qt's cursor stack. From the arrow, the wait cursor pushes
    // one, the I-beam then changes it in place, and the arrow pops it, so one restore is always
    // enough.
    if (shape == Qt::ArrowCursor) {
        if (state.overridden) {
            QGuiApplication::restoreOverrideCursor();
            state.overridden = false;
        }
    } else if (state.overridden) {
        QGuiApplication::changeOverrideCursor(QCursor(shape));
    } else {
        QGuiApplication::setOverrideCursor(QCursor(shape));
        state.overridden = true;
    }
    return previous;
}

HICON CreateIconFromPixels(int width, int height, const COLORREF* pixels) {
    if (width <= 0 || height <= 0 || width > 256 || height > 256 || pixels == nullptr) {
        return nullptr;
    }
    auto record = std::make_unique<IconRecord>();
    record->image = QImage(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Pixels are read row by row from the top without padding: with width 32, x 5 and y 2
            // is element 69.
            COLORREF color = pixels[static_cast<size_t>(y) * width + x];
            record->image.setPixel(x, y,
                                   qRgb(GetRValue(color), GetGValue(color), GetBValue(color)));
        }
    }
    return AddIcon(std::move(record));
}

BOOL SetIconResource(LPCSTR name, HICON icon) {
    // Numbers are refused as names, and the handle must be one that AddIcon gave out.
    if (name == nullptr || IsResourceNumber(name) || FindIcon(icon) == nullptr) {
        return FALSE;
    }
    // Names are stored in lower case, as LoadIcon looks them up, so case does not matter; a
    // repeated name takes the latest icon.
    TheIcons().named[Lower(name)] = icon;
    return TRUE;
}

HICON LoadIcon(HINSTANCE instance, LPCSTR name) {
    if (name == nullptr) {
        return nullptr;
    }
    IconState& icons = TheIcons();
    if (IsResourceNumber(name)) {
        auto number = static_cast<int>(reinterpret_cast<uintptr_t>(name));
        if (instance != nullptr || number < 32512 || number > 32516) {
            return nullptr;
        }
        // Each standard icon is made on first use and kept, so loading the same number again gives
        // the same handle.
        auto found = icons.standard.find(number);
        if (found != icons.standard.end()) {
            return found->second;
        }
        auto record = std::make_unique<IconRecord>();
        record->standard = number;
        HICON icon = AddIcon(std::move(record));
        icons.standard.emplace(number, icon);
        return icon;
    }
    auto found = icons.named.find(Lower(name));
    return found == icons.named.end() ? nullptr : found->second;
}

COLORREF GetSysColor(int index) {
    const auto& colors = TheSysColors().colors;
    if (index < 0 || index >= static_cast<int>(std::size(colors))) {
        return 0;
    }
    return colors[index];
}

BOOL SetSysColors(int count, const int* indexes, const COLORREF* colors) {
    // Null arrays are accepted only with a count of zero, which changes nothing but still
    // announces the colours.
    if (count < 0 || (count > 0 && (indexes == nullptr || colors == nullptr))) {
        return FALSE;
    }
    auto& table = TheSysColors().colors;
    for (int i = 0; i < count; ++i) {
        if (indexes[i] >= 0 && indexes[i] < static_cast<int>(std::size(table))) {
            // Keeps the three colour bytes and drops the top one: 0x02FF8000 is stored as
            // 0x00FF8000. Indexes outside the table are skipped without failing the call.
            table[indexes[i]] = colors[i] & 0x00FFFFFF;
        }
    }
    // Sent once after the whole batch, so windows that repaint see all the new colours together.
    AnnounceColours();
    return TRUE;
}

BOOL MessageBeep(UINT) {
    if (ExistingApplication() != nullptr && !IsConsoleMode()) {
        QApplication::beep();
    }
    return TRUE;
}
