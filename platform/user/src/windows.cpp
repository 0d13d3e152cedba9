// Windows and their fields, and the default window procedure (the window
// classes are kept by the Qt-free part of the layer, core/classes.h).
#include <QApplication>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>

#include "app.h"
#include "backend.h"
#include "gdi.h"
#include "menus.h"
#include "platform/gdi.h"
#include "progman.h"
#include "queue.h"
#include "records.h"
#include "tasks.h"
#include "widgets.h"

namespace platform::user {
namespace {

// Implements the window calls and default message handling over WindowRecords, which pair a
// handle, style, text and menu with Qt widgets. Calls take a handle and look its record up, so a
// stale handle gives a failure value, not a dead pointer. CreateWindow registers the record,
// builds its widgets and then sends WM_CREATE; DestroyWindow undoes this, children and owned
// windows included. Text calls go through messages that DefWindowProc answers. Because a window
// procedure may destroy its own window, a record must be looked up again after a message is sent
// before it is used further.
std::string Lower(const char* text) {
    std::string name(text == nullptr ? "" : text);
    for (char& c : name) {
        // std::tolower is undefined for negative values other than EOF, and a plain char above 127
        // may be negative, so it goes through unsigned char first.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return name;
}

QWidget* ClientWidget(HWND window) {
    WindowRecord* record = FindWindowRecord(window);
    return record == nullptr ? nullptr : record->widget.data();
}

// Copies text into a caller's buffer of `size` bytes; returns the count.
int CopyOut(const std::string& text, char* buffer, int size) {
    // There must be room for at least the terminator, so a null or empty buffer is left untouched.
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    // One byte is held back for the terminator, and the count returned leaves it out. "Window"
    // copied into 5 bytes gives "Wind" and 4.
    int count = std::min(static_cast<int>(text.size()), size - 1);
    std::memcpy(buffer, text.data(), static_cast<size_t>(count));
    buffer[count] = '\0';
    return count;
}

// Takes the window out of both lists that hold plain pointers to it. This has to happen before the
// record is erased from the layer's map, which owns it, or the lists would keep dangling pointers.
// Erasing from a list the window isn't in does nothing.
void Unlink(WindowRecord& window) {
    Layer& layer = TheLayer();
    if (window.parent != nullptr) {
        auto& siblings = window.parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), &window), siblings.end());
    }
    auto& tops = layer.topLevels;
    tops.erase(std::remove(tops.begin(), tops.end(), &window), tops.end());
}

// Tells whether `width` bytes at `index` lie wholly within the window's extra bytes. With 4 extra
// bytes, index 2 and width 2 fit (4 <= 4), while index 3 doesn't (5 > 4). Negative indexes are
// turned away before the cast, which would make them huge.
bool ExtraRange(const WindowRecord& window, int index, int width) {
    return index >= 0 && static_cast<size_t>(index) + width <= window.extra.size();
}

}  // namespace
}  // namespace platform::user

using namespace platform::user;

HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU hMenu, HINSTANCE instance, LPVOID param) {
    ClassRecord* cls = FindClassRecord(className);
    if (cls == nullptr) {
        return nullptr;
    }
    WindowRecord* parentRecord = FindWindowRecord(parent);
    bool child = (style & WS_CHILD) != 0;
    // A child can't exist without a known parent. For other windows an unknown parent only means
    // that they have no owner.
    if (child && parentRecord == nullptr) {
        return nullptr;
    }
    EnsureApplication();
    Layer& layer = TheLayer();
    // The record lives on the heap, so the reference taken here stays good when `owned` moves into
    // the layer's map further down.
    auto owned = std::make_unique<WindowRecord>();
    WindowRecord& window = *owned;
    // Handles are handed out in rising order, and the one value that means every window has to be
    // stepped over.
    if (reinterpret_cast<HWND>(layer.nextWindow) == HWND_BROADCAST) {
        ++layer.nextWindow;
    }
    window.handle = reinterpret_cast<HWND>(layer.nextWindow++);
    window.cls = cls;
    window.proc = cls->wc.lpfnWndProc;
    window.style = style;
    window.instance = instance;
    window.text = windowName == nullptr ? "" : windowName;
    // The extra bytes start as zeros, so GetWindowLong and GetWindowWord read 0 until something is
    // stored.
    window.extra.assign(static_cast<size_t>(cls->wc.cbWndExtra), 0);
    if (child) {
        window.parent = parentRecord;
        // For a child the menu argument carries the control's id, of which the low 16 bits are
        // kept: 0x10064 becomes 0x64, or 100.
        window.id = static_cast<int>(reinterpret_cast<uintptr_t>(hMenu) & 0xFFFF);
    } else {
        window.owner = parentRecord;
        MenuRecord* menu = FindMenuRecord(hMenu);
        // The class's menu is used only when the caller passed no menu at all. A handle that is
        // given but unknown leaves the window without one.
        if (menu == nullptr && hMenu == nullptr && cls->wc.menu != nullptr) {
            menu = FindMenuRecord(LoadMenuIndirect(*cls->wc.menu));
        }
        if (menu != nullptr) {
            window.menu = menu;
            menu->owner = window.handle;
        }
    }
    if (cls->kind == Kind::Custom) {
        window.paint = std::make_unique<PaintState>();
    }
    // The record is registered and linked before its widgets are built and before WM_CREATE, so
    // that calls made with the handle from within either of them find it.
    layer.windows.emplace(reinterpret_cast<uintptr_t>(window.handle), std::move(owned));
    if (child) {
        parentRecord->children.push_back(&window);
    } else {
        layer.topLevels.push_back(&window);
    }
    // DestroyWindow takes this count back, so each failure from here on must go through it and not
    // just return.
    ++cls->windowCount;
    HWND handle = window.handle;
    // `created` is still false at this point, so on failure DestroyWindow clears up without
    // sending WM_DESTROY or WM_NCDESTROY to a procedure that has never seen WM_CREATE.
    if (!BuildWidgets(window, x, y, width, height)) {
        DestroyWindow(handle);
        return nullptr;
    }
    // The structure holds the size and position in reverse order: height, width, y, x.
    CREATESTRUCT create{param,
                        instance,
                        hMenu,
                        parent,
                        height,
                        width,
                        y,
                        x,
                        style,
                        window.text.c_str(),
                        cls->name.c_str()};
    // Set before the message goes out, so that a procedure refusing with -1 still gets WM_DESTROY
    // and can free what it had already made.
    window.created = true;
    if (SendTo(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    // The procedure may have destroyed the window during WM_CREATE, which leaves `window`
    // dangling. From here on only the handle and a fresh lookup are used.
    WindowRecord* still = FindWindowRecord(handle);
    if (still == nullptr) {
        return nullptr;
    }
    if (!child && cls->kind == Kind::Custom) {
        // The limits start as zeros, so only those the procedure fills in count. Of them only the
        // smallest tracking size is passed on to Qt.
        MINMAXINFO limits{};
        SendTo(*still, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
        still = FindWindowRecord(handle);
        if (still == nullptr) {
            return nullptr;
        }
        if (still->frame != nullptr &&
            (limits.ptMinTrackSize.x > 0 || limits.ptMinTrackSize.y > 0)) {
            // A limit on one axis leaves the other free: 300 and 0 give a minimum of 300 by 0.
            still->frame->setMinimumSize(std::max(static_cast<int>(limits.ptMinTrackSize.x), 0),
                                         std::max(static_cast<int>(limits.ptMinTrackSize.y), 0));
        }
    }
    // The size is reported before the window is shown, so the procedure can arrange its contents
    // first.
    ReportSize(*still);
    if ((style & WS_VISIBLE) != 0 && FindWindowRecord(handle) != nullptr) {
        ShowWindow(handle, SW_SHOW);
    }
    // The size report and the showing can run the procedure too, so the handle is returned only if
    // the window outlived them.
    return FindWindowRecord(handle) == nullptr ? nullptr : handle;
}

BOOL IsWindow(HWND window) {
    return FindWindowRecord(window) != nullptr ? TRUE : FALSE;
}

BOOL DestroyWindow(HWND handle) {
    WindowRecord* window = FindWindowRecord(handle);
    // A second call for the same window, say from its own WM_DESTROY handler, ends here. This also
    // keeps the record alive through the messages below, as a nested call can't erase it.
    if (window == nullptr || window->destroying) {
        return FALSE;
    }
    window->destroying = true;
    if (window->dialog != nullptr && !window->dialog->ended) {
        window->dialog->ended = true;
    }
    if (window->created) {
        SendTo(*window, WM_DESTROY, 0, 0);
    }
    // Children go before the window itself, then the windows it owns.
    std::vector<HWND> doomed;
    // Handles are gathered first because each nested DestroyWindow unlinks its window from the
    // very lists walked here. A handle is also harmless if its window has gone by its turn: the
    // call just returns FALSE.
    for (WindowRecord* child : window->children) {
        doomed.push_back(child->handle);
    }
    for (WindowRecord* top : TheLayer().topLevels) {
        if (top->owner == window) {
            doomed.push_back(top->handle);
        }
    }
    for (HWND other : doomed) {
        DestroyWindow(other);
    }
    if (window->created) {
        // Sent once children and owned windows are gone but while the handle still resolves, so
        // the procedure can read its extra bytes here and free what they refer to.
        SendTo(*window, WM_NCDESTROY, 0, 0);
    }
    // From here the record is taken apart. No more messages are sent from this function, and
    // posted ones are dropped so that they don't outlast the handle.
    Unlink(*window);
    ForgetPosted(handle);
    if (window->menu != nullptr) {
        DestroyMenuRecord(window->menu);
        window->menu = nullptr;
    }
    if (window->systemMenu != nullptr) {
        DestroyMenuRecord(window->systemMenu);
        window->systemMenu = nullptr;
    }
    ReleaseWidgets(*window);
    // The class is reached through the record, so the count must go down before the erase below
    // frees the record.
    --window->cls->windowCount;
    TheLayer().windows.erase(reinterpret_cast<uintptr_t>(handle));
    return TRUE;
}

// Does what a window procedure leaves to the system. Messages without a case give 0, and so does
// an unknown handle.
LRESULT DefWindowProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord* window = FindWindowRecord(handle);
    if (window == nullptr) {
        return 0;
    }
    switch (message) {
        case WM_SETTEXT:
            // A null text clears the title. The TRUE returned below is what SetWindowText turns
            // into its own success.
            window->text = lParam == 0 ? "" : reinterpret_cast<const char*>(lParam);
            ShowTextInWidget(*window);
            return TRUE;
        case WM_GETTEXT:
            // wParam is the buffer's size with the terminator included, while the result leaves
            // the terminator out.
            return CopyOut(window->text, reinterpret_cast<char*>(lParam), static_cast<int>(wParam));
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(window->text.size());
        case WM_CLOSE:
            // `window` is dangling after this call, so nothing may touch it before the return.
            DestroyWindow(handle);
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits of a system command are reserved for the system's own use and must
            // be masked off before comparing: 0xF063 still means SC_CLOSE, 0xF060.
            switch (wParam & 0xFFF0) {
                case SC_CLOSE:
                    // Closing goes through WM_CLOSE and not straight to DestroyWindow, so the
                    // procedure can ask the user or refuse.
                    SendTo(*window, WM_CLOSE, 0, 0);
                    return 0;
                case SC_MINIMIZE:
                    ShowWindow(handle, SW_MINIMIZE);
                    return 0;
                case SC_MAXIMIZE:
                    ShowWindow(handle, SW_MAXIMIZE);
                    return 0;
                case SC_RESTORE:
                    ShowWindow(handle, SW_RESTORE);
                    return 0;
                default:
                    return 0;
            }
        case WM_SYSKEYDOWN:
            if ((lParam & KEY_ALT_DOWN) != 0 && wParam == VK_F4) {
                // Posted and not sent, so the window isn't destroyed while its key message is
                // still being handled.
                PostMessage(handle, WM_SYSCOMMAND, SC_CLOSE, 0);
            } else if ((lParam & KEY_ALT_DOWN) != 0 && wParam == VK_SPACE) {
                ShowSystemMenu(*window);
            }
            return 0;
        case WM_ERASEBKGND: {
            bool isNull = false;
            HBRUSH brush = window->cls->wc.hbrBackground;
            BrushColor(brush, &isNull);
            // Returning 0 tells the sender that the background was not erased. This is the answer
            // for a class without a brush and for one with the null brush.
            if (brush == nullptr || isNull) {
                return 0;
            }
            RECT client;
            GetClientRect(handle, &client);
            FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
            return 1;
        }
        case WM_PAINT: {
            PAINTSTRUCT paint;
            // EndPaint is called only when BeginPaint succeeded, as the two must pair up.
            if (BeginPaint(handle, &paint) != nullptr) {
                EndPaint(handle, &paint);
            }
            return 0;
        }
        case WM_QUERYENDSESSION:
            return TRUE;
        case WM_SETFONT: {
            QFont font;
            HFONT given = reinterpret_cast<HFONT>(wParam);
            if (window->widget == nullptr) {
                return 0;
            }
            // A null handle or one that yields no font takes the other branch, so WM_GETFONT then
            // reports null.
            if (given != nullptr && FontOf(given, &font)) {
                window->font = given;
                window->widget->setFont(font);
            } else {
                // Back to the font it has from its dialog.
                window->font = nullptr;
                window->widget->setFont(QFont());
            }
            // lParam tells whether the sender wants the window redrawn at once.
            if (lParam != 0) {
                window->widget->update();
            }
            return 0;
        }
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(window->font);
        case WM_HELP:
            // Help is asked of the window that has some to give.
            if (window->parent != nullptr) {
                // Each window on the way gets the message through its own procedure and may answer
                // it. Help asked of a button goes to its dialog, then to the dialog's owner, and
                // ends with 0 at a window that has neither parent nor owner.
                return SendTo(*window->parent, WM_HELP, wParam, lParam);
            }
            if (window->owner != nullptr) {
                return SendTo(*window->owner, WM_HELP, wParam, lParam);
            }
            return 0;
        default:
            return 0;
    }
}

WORD GetWindowWord(HWND handle, int index) {
    WindowRecord* window = FindWindowRecord(handle);
    if (window == nullptr) {
        return 0;
    }
    // The id has a negative index, so it must be picked out before the range check, which turns
    // negative indexes away.
    if (index == GWW_ID) {
        return static_cast<WORD>(window->id);
    }
    if (!ExtraRange(*window, index, 2)) {
        return 0;
    }
    WORD value;
    // Copied bytewise because `index` may be odd, where reading a WORD directly would be a
    // misaligned access.
    std::memcpy(&value, window->extra.data() + index, 2);
    return value;
}

// Returns the former value, or 0 on failure, so a result of 0 alone doesn't tell a failure from a
// stored zero.
WORD SetWindowWord(HWND handle, int index, WORD value) {
    WindowRecord* window = FindWindowRecord(handle);
    if (window == nullptr) {
        return 0;
    }
    if (index == GWW_ID) {
        WORD previous = static_cast<WORD>(window->id);
        window->id = value;
        return previous;
    }
    if (!ExtraRange(*window, index, 2)) {
        return 0;
    }
    WORD previous;
    std::memcpy(&previous, window->extra.data() + index, 2);
    std::memcpy(window->extra.data() + index, &value, 2);
    return previous;
}

LONG GetWindowLong(HWND handle, int index) {
    WindowRecord* window = FindWindowRecord(handle);
    if (window == nullptr) {
        return 0;
    }
    switch (index) {
        case GWL_STYLE:
            return static_cast<LONG>(window->style);
        case GWL_EXSTYLE:
            // No extended style is kept, so it reads as none set.
            return 0;
        case GWL_ID:
            return window->id;
        default:
            break;
    }
    if (!ExtraRange(*window, index, 4)) {
        return 0;
    }
    LONG value;
    std::memcpy(&value, window->extra.data() + index, 4);
    return value;
}

LONG SetWindowLong(HWND handle, int index, LONG value) {
    WindowRecord* window = FindWindowRecord(handle);
    if (window == nullptr) {
        return 0;
    }
    if (index == GWL_ID) {
        LONG previous = window->id;
        window->id = value;
        return previous;
    }
    if (index == GWL_STYLE) {
        // Only the bits that need nothing rebuilt are kept here; visibility
        // and enabling go through ShowWindow and EnableWindow.
        LONG previous = static_cast<LONG>(window->style);
        // Only the stored bits change: clearing WS_VISIBLE here makes IsWindowVisible say FALSE
        // but hides no widget.
        window->style = static_cast<DWORD>(value);
        return previous;
    }
    if (!ExtraRange(*window, index, 4)) {
        return 0;
    }
    LONG previous;
    std::memcpy(&previous, window->extra.data() + index, 4);
    std::memcpy(window->extra.data() + index, &value, 4);
    return previous;
}

BOOL SetWindowText(HWND window, LPCSTR text) {
    if (FindWindowRecord(window) == nullptr) {
        return FALSE;
    }
    // The text goes through the window's procedure, which may treat it in its own way, and the
    // procedure's answer decides the result. A null text is sent as an empty one.
    return SendMessage(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text == nullptr ? "" : text))
               ? TRUE
               : FALSE;
}

int GetWindowText(HWND window, LPSTR buffer, int size) {
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    // Terminated up front, so the caller can read an empty string even when the window is unknown
    // or its procedure ignores WM_GETTEXT.
    buffer[0] = '\0';
    if (FindWindowRecord(window) == nullptr) {
        return 0;
    }
    return static_cast<int>(SendMessage(window, WM_GETTEXT, static_cast<WPARAM>(size),
                                        reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND window) {
    return static_cast<int>(SendMessage(window, WM_GETTEXTLENGTH, 0, 0));
}

// Returns whether the window was visible before, not whether the call worked: showing a hidden
// window for the first time gives FALSE.
BOOL ShowWindow(HWND handle, int command) {
    WindowRecord* window = FindWindowRecord(handle);
    if (window == nullptr || window->frame == nullptr) {
        return FALSE;
    }
    if (OfOtherTask(handle)) {
        // The desktop itself: only its state changes.
        const bool wasVisible = (window->style & WS_VISIBLE) != 0;
        window->style =
            command == SW_HIDE ? window->style & ~WS_VISIBLE : window->style | WS_VISIBLE;
        return wasVisible ? TRUE : FALSE;
    }
    QWidget* frame = window->frame;
    bool wasVisible = (window->style & WS_VISIBLE) != 0;
    // Only a widget that is a window of its own can be minimized, maximized or restored. For a
    // child these commands come down to a plain show.
    bool topLevel = frame->isWindow();
    // The menu may have changed while the window was hidden, so the bar is built anew each time a
    // top-level window goes from hidden to shown.
    if (topLevel && command != SW_HIDE && window->menu != nullptr && !wasVisible) {
        RebuildMenuBar(*window);
    }
    switch (command) {
        case SW_HIDE:
            frame->hide();
            break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
            if (topLevel) {
                frame->showMinimized();
            } else {
                frame->show();
            }
            break;
        case SW_SHOWMAXIMIZED:
            if (topLevel) {
                frame->showMaximized();
            } else {
                frame->show();
            }
            break;
        case SW_SHOWNORMAL:
        case SW_RESTORE:
        case SW_SHOWDEFAULT:
            if (topLevel) {
                frame->showNormal();
            } else {
                frame->show();
            }
            break;
        // SW_SHOW comes here, as do the commands without a case of their own.
        default:
            frame->show();
            break;
    }
    if (topLevel && (command == SW_SHOWNORMAL || command == SW_SHOW || command == SW_RESTORE ||
                     command == SW_SHOWMAXIMIZED || command == SW_SHOWDEFAULT)) {
        // Showing a window makes it the active one, so that its keyboard
        // shortcuts (the mnemonics) work.
        frame->activateWindow();
    }
    // The style bit is this layer's own record of visibility. IsWindowVisible and the result of
    // the next ShowWindow read it and don't ask the widget.
    if (command == SW_HIDE) {
        window->style &= ~WS_VISIBLE;
    } else {
        window->style |= WS_VISIBLE;
    }
    if (FindWindowRecord(handle) != nullptr) {
        ReportSize(*window);
    }
    return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND handle) {
    WindowRecord* window = FindWindowRecord(handle);
    if (window == nullptr) {
        return FALSE;
    }
    // A window counts as visible only if it and all its ancestors have the bit: a shown button in
    // a hidden dialog gives FALSE. Owners don't count.
    for (WindowRecord* w = window; w != nullptr; w = w->parent) {
        if ((w->style & WS_VISIBLE) == 0) {
            return FALSE;
        }
    }
    return TRUE;
}

BOOL IsIconic(HWND handle) {
    WindowRecord* window = FindWindowRecord(handle);
    return window != nullptr && window->frame != nullptr && window->frame->isWindow() &&
                   window->frame->isMinimized()
               ? TRUE
               : FALSE;
}

// Returns whether the window was disabled before the call.
BOOL EnableWindow(HWND handle, BOOL enable) {
    WindowRecord* window = FindWindowRecord(handle);
    if (window == nullptr) {
        return FALSE;
    }
    bool wasDisabled = (window->style & WS_DISABLED) != 0;
    if (enable) {
        window->style &= ~WS_DISABLED;
    } else {
        window->style |= WS_DISABLED;
    }
    if (window->frame != nullptr) {
        window->frame->setEnabled(enable != FALSE);
    }
    // True only when the state changes: disabled before and now enabled, or enabled before and now
    // disabled. Enabling an enabled window compares false with true and sends nothing. The style
    // is already updated, so a handler that asks IsWindowEnabled gets the new state.
    if (wasDisabled == (enable != FALSE)) {
        SendTo(*window, WM_ENABLE, enable ? TRUE : FALSE, 0);
    }
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND handle) {
    WindowRecord* window = FindWindowRecord(handle);
    return window != nullptr && (window->style & WS_DISABLED) == 0 ? TRUE : FALSE;
}

BOOL MoveWindow(HWND handle, int x, int y, int width, int height, BOOL repaint) {
    WindowRecord* window = FindWindowRecord(handle);
    if (window == nullptr) {
        return FALSE;
    }
    // Negative sizes are raised to zero, so a width of -5 becomes 0.
    SetClientGeometry(*window, x, y, std::max(width, 0), std::max(height, 0));
    // The window may be gone once it has been laid out. The move itself was done, so the answer is
    // still TRUE.
    if (FindWindowRecord(handle) == nullptr) {
        return TRUE;
    }
    ReportSize(*window);
    if (repaint) {
        InvalidateRect(handle, nullptr, TRUE);
    }
    return TRUE;
}

BOOL SetWindowPos(HWND handle, HWND, int x, int y, int width, int height, UINT flags) {
    WindowRecord* window = FindWindowRecord(handle);
    if (window == nullptr || window->frame == nullptr) {
        return FALSE;
    }
    QWidget* frame = window->frame;
    if (frame->isWindow()) {
        // A top-level window's position is that of its frame; its size that
        // of the frame without the desktop's decoration.
        if ((flags & SWP_NOMOVE) == 0) {
            frame->move(x, y);
        }
        if ((flags & SWP_NOSIZE) == 0) {
            ResizeTopLevel(*window, std::max(width, 0), std::max(height, 0));
        }
    } else {
        // SetClientGeometry takes all four values, so the half a flag excludes is filled in from
        // the current geometry. Moving an 80 by 25 control to 10, 20 with SWP_NOSIZE passes 10,
        // 20, 80, 25.
        QRect geometry = frame->geometry();
        int newX = (flags & SWP_NOMOVE) != 0 ? geometry.x() : x;
        int newY = (flags & SWP_NOMOVE) != 0 ? geometry.y() : y;
        int newWidth = (flags & SWP_NOSIZE) != 0 ? geometry.width() : std::max(width, 0);
        int newHeight = (flags & SWP_NOSIZE) != 0 ? geometry.height() : std::max(height, 0);
        SetClientGeometry(*window, newX, newY, newWidth, newHeight);
    }
    if (FindWindowRecord(handle) != nullptr) {
        ReportSize(*window);
    }
    // Showing comes last so that the window appears in its new place. If both flags are given,
    // showing wins. ShowWindow looks the handle up itself and copes with a window that is gone.
    if ((flags & SWP_SHOWWINDOW) != 0) {
        ShowWindow(handle, SW_SHOW);
    } else if ((flags & SWP_HIDEWINDOW) != 0) {
        ShowWindow(handle, SW_HIDE);
    }
    return TRUE;
}

// The rectangle is in the window's own coordinates, so it starts at 0, 0 and its right and bottom
// are the client width and height.
BOOL GetClientRect(HWND handle, RECT* rect) {
    WindowRecord* window = FindWindowRecord(handle);
    if (window == nullptr || rect == nullptr || window->widget == nullptr) {
        return FALSE;
    }
    *rect = RECT{0, 0, window->widget->width(), window->widget->height()};
    return TRUE;
}

BOOL GetWindowRect(HWND handle, RECT* rect) {
    WindowRecord* window = FindWindowRecord(handle);
    if (window == nullptr || rect == nullptr || window->frame == nullptr) {
        return FALSE;
    }
    QWidget* frame = window->frame;
    // Screen coordinates: a top-level window counts with its decoration, a child is mapped from
    // its own origin. Right and bottom are worked out from the size because QRect::right() is one
    // less than a RECT needs: left 10 and width 100 give 109 there, but 110 here.
    QRect area;
    if (frame->isWindow()) {
        area = frame->frameGeometry();
    } else {
        area = QRect(frame->mapToGlobal(QPoint(0, 0)), frame->size());
    }
    *rect = RECT{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
    return TRUE;
}

BOOL ScreenToClient(HWND handle, POINT* point) {
    QWidget* widget = ClientWidget(handle);
    if (widget == nullptr || point == nullptr) {
        return FALSE;
    }
    // The point is converted in place. With the client area's corner at 100, 50 on the screen,
    // 130, 70 becomes 30, 20.
    QPoint local = widget->mapFromGlobal(QPoint(point->x, point->y));
    *point = POINT{local.x(), local.y()};
    return TRUE;
}

HWND GetParent(HWND handle) {
    WindowRecord* window = FindWindowRecord(handle);
    if (window == nullptr) {
        return nullptr;
    }
    // CreateWindow sets a parent for a child and an owner for other windows, so a dialog's owner
    // is returned here as its parent.
    if (window->parent != nullptr) {
        return window->parent->handle;
    }
    return window->owner != nullptr ? window->owner->handle : nullptr;
}

HWND GetDlgItem(HWND dialog, int id) {
    WindowRecord* window = FindWindowRecord(dialog);
    if (window == nullptr) {
        return nullptr;
    }
    // Looks at direct children only, in the order they were created, so the first of several with
    // the same id wins. The id is masked as CreateWindow masks it: a static created with -1 holds
    // 65535 and is found by -1.
    for (WindowRecord* child : window->children) {
        if (child->id == (id & 0xFFFF)) {
            return child->handle;
        }
    }
    return nullptr;
}

int GetDlgCtrlID(HWND handle) {
    WindowRecord* window = FindWindowRecord(handle);
    return window == nullptr ? 0 : window->id;
}

HWND GetFocus() {
    // Asking for the focus doesn't start Qt: without an application no widget can have it.
    if (ExistingApplication() == nullptr) {
        return nullptr;
    }
    WindowRecord* window = FindWindowRecord(QApplication::focusWidget());
    return window == nullptr ? nullptr : window->handle;
}

HWND SetFocus(HWND handle) {
    // Must be read before the focus moves. It is returned even when `handle` is unknown and
    // nothing changes.
    HWND previous = GetFocus();
    WindowRecord* window = FindWindowRecord(handle);
    if (window != nullptr && window->widget != nullptr) {
        window->widget->setFocus(Qt::OtherFocusReason);
    }
    return previous;
}

HWND FindWindow(LPCSTR className, LPCSTR windowName) {
    std::string wanted = Lower(className);
    // The desktop shell is started on demand, before the search, so that the loop below can find
    // its window.
    if (className != nullptr && wanted == Lower(DESKTOP_SHELL_CLASS)) {
        StartDesktopShell();
    }
    for (WindowRecord* window : TheLayer().topLevels) {
        // A window stays in the list until DestroyWindow unlinks it, so one that is halfway
        // through must be skipped or the caller would get a dying handle.
        if (window->destroying) {
            continue;
        }
        // Class names are compared without regard to case, titles exactly. A null argument matches
        // anything.
        if (className != nullptr && Lower(window->cls->name.c_str()) != wanted) {
            continue;
        }
        if (windowName != nullptr && window->text != windowName) {
            continue;
        }
        return window->handle;
    }
    return nullptr;
}

BOOL DrawMenuBar(HWND window) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr) {
        return FALSE;
    }
    // Greying reaches the shown menu at once; only a changed structure needs
    // the bar built anew.
    if (record->menuBuilt != TheLayer().menuVersion) {
        RebuildMenuBar(*record);
        record->menuBuilt = TheLayer().menuVersion;
    }
    return TRUE;
}

int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN:
        case SM_CYSCREEN: {
            EnsureApplication();
            QScreen* screen = QGuiApplication::primaryScreen();
            // Without a screen a size of 800 by 600 is assumed, so callers that divide by it or
            // centre within it never get zero.
            QRect area = screen == nullptr ? QRect(0, 0, 800, 600) : screen->geometry();
            return index == SM_CXSCREEN ? area.width() : area.height();
        }
        case SM_CXVSCROLL:
        case SM_CYHSCROLL:
            return 16;
        case SM_CYCAPTION:
            return 20;
        case SM_CYMENU: {
            // A menu bar of one line in the desktop's style and font.
            EnsureApplication();
            // Measured on the first request and kept from then on. The application must exist
            // before this, since Qt can't make a widget without one.
            static const int height = [] {
                QMenuBar bar;
                // A native menu bar is drawn outside the window by the desktop, so it is turned
                // off to get the height of a bar within the window.
                bar.setNativeMenuBar(false);
                bar.addMenu(QStringLiteral("&File"));
                return bar.sizeHint().height();
            }();
            return height;
        }
        case SM_CXBORDER:
        case SM_CYBORDER:
            return 1;
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME:
            return 3;
        case SM_CXICON:
        case SM_CYICON:
            return 32;
        // An index that isn't handled gives 0, the same as a metric that is really zero.
        default:
            return 0;
    }
}
