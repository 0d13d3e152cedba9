// The automation interface's input: what a person does (clicks, keys, typing,
// drops, menu choices, the close box), given as real Qt events, and what the
// screen shows. The handlers that answer for a person are in handlers.cpp.
#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QRadioButton>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <unistd.h>

#include <algorithm>

#include "app.h"
#include "backend.h"
#include "menus.h"
#include "platform/automation.h"
#include "queue.h"
#include "records.h"

// Qt's own test library feeds key presses through this entry point, so that
// they pass the shortcut map (mnemonics) exactly as a keyboard's do.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* window, QEvent::Type type, int key,
                                    Qt::KeyboardModifiers modifiers, const QString& text,
                                    bool autorepeat, ushort count);

namespace platform::automation {
namespace {

using platform::user::FindWindowRecord;
using platform::user::WindowRecord;

// Each flag is tested by itself, so FSHIFT | FCONTROL gives both Qt modifiers; bits other than
// these three are dropped, and 0 gives the empty set.
Qt::KeyboardModifiers QtModifiers(UINT modifiers) {
    Qt::KeyboardModifiers result;
    if ((modifiers & FSHIFT) != 0) {
        result |= Qt::ShiftModifier;
    }
    if ((modifiers & FCONTROL) != 0) {
        result |= Qt::ControlModifier;
    }
    if ((modifiers & FALT) != 0) {
        result |= Qt::AltModifier;
    }
    return result;
}

// Gives the text that goes with a key event. With Ctrl or Alt held there is none, so a shortcut
// key carries no character to insert. Shift matters for letters only: 'A' gives "a", or "A" with
// FSHIFT, while '1' gives "1" either way. A key without a case here still goes out, with empty
// text.
QString KeyText(UINT vk, UINT modifiers) {
    if ((modifiers & (FCONTROL | FALT)) != 0) {
        return QString();
    }
    if (vk >= 'A' && vk <= 'Z') {
        QChar letter(static_cast<char16_t>(vk));
        return (modifiers & FSHIFT) != 0 ? QString(letter) : QString(letter.toLower());
    }
    if ((vk >= '0' && vk <= '9') || vk == VK_SPACE) {
        return QString(QChar(static_cast<char16_t>(vk)));
    }
    if (vk == VK_RETURN) {
        return QStringLiteral("\r");
    }
    if (vk == VK_ESCAPE) {
        return QStringLiteral("\x1b");
    }
    return QString();
}

QWindow* TopWindowOf(WindowRecord& record) {
    if (record.frame == nullptr) {
        return nullptr;
    }
    QWidget* top = record.frame->window();
    // A widget may have no native window yet; asking for winId() makes Qt create it, after which
    // windowHandle() has something to return.
    if (top->windowHandle() == nullptr) {
        top->winId();
    }
    return top->windowHandle();
}

void SendKey(QWindow* window, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    qt_handleKeyEvent(window, QEvent::KeyPress, key, modifiers, text, false, 1);
    qt_handleKeyEvent(window, QEvent::KeyRelease, key, modifiers, text, false, 1);
}

// Direct children are all compared before any of them is searched deeper, so a direct child wins
// over a deeper window with the same id. Below that the search finishes one child's whole subtree
// before it turns to the next child.
HWND FindChildIn(WindowRecord& parent, int id) {
    for (WindowRecord* child : parent.children) {
        if (child->id == id) {
            return child->handle;
        }
    }
    for (WindowRecord* child : parent.children) {
        if (HWND found = FindChildIn(*child, id)) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace

HWND FindChild(HWND parent, int id) {
    WindowRecord* record = FindWindowRecord(parent);
    return record == nullptr ? nullptr : FindChildIn(*record, id);
}

// TRUE means the request was made, not that the window took exactly this size: negative sizes are
// raised to 0 and Qt applies its limits.
BOOL ResizeFromDesktop(HWND window, int width, int height) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || record->frame == nullptr) {
        return FALSE;
    }
    // Qt holds the window to the limits it gave the desktop, as the
    // desktop's frame does.
    record->frame->window()->resize(std::max(width, 0), std::max(height, 0));
    // Lets events the resize has queued run before the caller looks at the result.
    QCoreApplication::processEvents();
    return TRUE;
}

// Presses and releases the left button on the control found at any depth below the parent. A
// hidden or disabled control is refused, as a person could not click it; isVisible() is also false
// when an ancestor is hidden.
BOOL ClickButton(HWND parent, int id) {
    WindowRecord* control = FindWindowRecord(FindChild(parent, id));
    if (control == nullptr || control->widget == nullptr) {
        return FALSE;
    }
    QWidget* widget = control->widget;
    if (!widget->isVisible() || !widget->isEnabled()) {
        return FALSE;
    }
    // A check box or radio button takes clicks on its box and label only, so
    // a person aims at the box at its left; anything else at its middle.
    QPointF center = QRectF(widget->rect()).center();
    if (qobject_cast<QCheckBox*>(widget) != nullptr ||
        qobject_cast<QRadioButton*>(widget) != nullptr) {
        // The smaller value keeps the point inside a narrow control: 100 wide has its middle at 50
        // and is clicked at 6, 8 wide is clicked at 4.
        center.setX(std::min(6.0, center.x()));
    }
    QPointF global = widget->mapToGlobal(center);
    // The press runs handlers at once, and they may destroy the control. QPointer turns null then,
    // so the release is skipped and the click still counts as done.
    QPointer<QWidget> target = widget;
    QMouseEvent press(QEvent::MouseButtonPress, center, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    if (target == nullptr) {
        return TRUE;
    }
    // The button state is NoButton here because Qt reports the buttons still held after the
    // release.
    QMouseEvent release(QEvent::MouseButtonRelease, center, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &release);
    return TRUE;
}

// A virtual key for which QtKeyFromVirtual gives 0 is refused before any window is touched.
BOOL PressKey(HWND window, UINT vk, UINT modifiers) {
    WindowRecord* record = FindWindowRecord(window);
    int key = platform::user::QtKeyFromVirtual(vk);
    if (record == nullptr || key == 0) {
        return FALSE;
    }
    QWindow* top = TopWindowOf(*record);
    if (top == nullptr) {
        return FALSE;
    }
    // A person types into the window in front: bring it there first, or the
    // keys would meet the shortcuts of another window of ours.
    QWidget* widget = record->frame->window();
    if (!widget->isActiveWindow()) {
        widget->activateWindow();
        // Activation reaches Qt through events, so they are handled before the key is sent.
        QCoreApplication::processEvents();
    }
    SendKey(top, key, QtModifiers(modifiers), KeyText(vk, modifiers));
    return TRUE;
}

// Sends one press and release for each UTF-16 unit of the text. Unlike PressKey it does not bring
// the window to the front. Empty text sends nothing and still returns TRUE.
BOOL TypeText(HWND window, const std::string& text) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr) {
        return FALSE;
    }
    QWindow* top = TopWindowOf(*record);
    if (top == nullptr) {
        return FALSE;
    }
    for (QChar character : platform::user::ToQt(text.c_str())) {
        int key = Qt::Key_unknown;
        // Qt's codes for letters, digits and space equal their upper-case characters, so 'a' goes
        // out as key 'A' with text "a". Anything else keeps Key_unknown, and its text alone
        // carries the character.
        char16_t code = character.toUpper().unicode();
        if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9') || code == ' ') {
            key = code;
        }
        SendKey(top, key, Qt::NoModifier, QString(character));
    }
    return TRUE;
}

// The point is in the coordinates of the window's own widget. The events go out in the order of a
// real drag: enter, move, drop; a refused enter ends it with FALSE.
BOOL DropFiles(HWND window, const std::vector<std::string>& paths, POINT point) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || record->widget == nullptr) {
        return FALSE;
    }
    QWidget* client = record->widget;
    QPoint at(point.x, point.y);
    QWidget* target = client->childAt(at);
    // Events carry positions relative to their receiver: (50, 40) over a direct child placed at
    // (30, 30) becomes (20, 10).
    QPoint local = target == nullptr ? at : target->mapFrom(client, at);
    if (target == nullptr) {
        target = client;
    }
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& path : paths) {
        urls << QUrl::fromLocalFile(platform::user::ToQt(path.c_str()));
    }
    data.setUrls(urls);
    QDragEnterEvent enter(local, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) {
        return FALSE;
    }
    QDragMoveEvent move(local, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(local), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // A Qt drop event starts out ignored, so TRUE needs a handler that accepted it.
    return drop.isAccepted() ? TRUE : FALSE;
}

BOOL ChooseMenuItem(HWND window, UINT id, bool systemMenu) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr) {
        return FALSE;
    }
    if (systemMenu) {
        platform::user::MenuItemRecord* item = platform::user::FindMenuItem(
            platform::user::EnsureSystemMenu(*record), id, MF_BYCOMMAND);
        if (item == nullptr || (item->flags & (MF_GRAYED | MF_DISABLED)) != 0) {
            return FALSE;
        }
        // Owned here so that the menu lives until trigger() has returned; the item's action is
        // read only after the build.
        std::unique_ptr<QMenu> menu(platform::user::BuildSystemMenu(*record));
        if (item->action == nullptr || !item->action->isEnabled()) {
            return FALSE;
        }
        item->action->trigger();
        return TRUE;
    }
    if (record->menu == nullptr) {
        return FALSE;
    }
    // A menu bar built for an older menu version is rebuilt before the lookup, so that the action
    // triggered belongs to the present menu.
    if (record->menuBuilt != platform::user::TheLayer().menuVersion) {
        platform::user::RebuildMenuBar(*record);
    }
    platform::user::MenuItemRecord* item =
        platform::user::FindMenuItem(record->menu, id, MF_BYCOMMAND);
    if (item == nullptr || item->action == nullptr || !item->action->isEnabled()) {
        return FALSE;
    }
    item->action->trigger();
    return TRUE;
}

// TRUE means the close was asked for; a close handler may still refuse it and leave the window
// open.
BOOL CloseFromDesktop(HWND window) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || record->frame == nullptr) {
        return FALSE;
    }
    record->frame->window()->close();
    return TRUE;
}

// FALSE makes the session manager handler set up in EnsureApplication cancel the end of the
// session.
BOOL QueryEndSession() {
    return platform::user::AskEndSession() ? TRUE : FALSE;
}

// Runs posted messages and Qt events for at least ms milliseconds, then until a pass finds no
// posted message; FALSE as soon as a quit is pending. With ms 0 and one message waiting, the first
// pass dispatches it and the second, finding none, returns TRUE. Handlers that keep posting can
// hold it past ms.
BOOL ProcessPending(int ms) {
    platform::user::EnsureApplication();
    DWORD start = platform::user::NowMs();
    for (;;) {
        MSG msg;
        bool worked = false;
        while (platform::user::TakePosted(&msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
            worked = true;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (platform::user::QuitPending()) {
            return FALSE;
        }
        // The unsigned difference stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 is
        // 32 ms. A negative ms counts as 0.
        bool late = platform::user::NowMs() - start >= static_cast<DWORD>(ms < 0 ? 0 : ms);
        if (late && !worked) {
            MSG peek;
            // Qt events handled after the queue was drained may have posted something, so the
            // queue is asked once more before returning.
            if (!platform::user::TakePosted(&peek)) {
                return TRUE;
            }
            TranslateMessage(&peek);
            DispatchMessage(&peek);
        } else if (!late) {
            usleep(1000);
        }
    }
}

// Pixels are stored row by row from the top, so (x, y) is at y * width + x. A window without a
// widget gives the default result.
WindowPixels GrabWindow(HWND window) {
    WindowPixels pixels;
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || record->widget == nullptr) {
        return pixels;
    }
    QWidget* widget = record->widget;
    QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // On a scaled display the grab has more pixels than the widget has units: at ratio 2, a 100 x
    // 50 widget gives 200 x 100. Scaling back keeps one pixel for each widget coordinate.
    if (image.size() != widget->size()) {
        image = image.scaled(widget->size());
    }
    pixels.width = image.width();
    pixels.height = image.height();
    pixels.pixels.reserve(static_cast<size_t>(pixels.width) * pixels.height);
    for (int y = 0; y < pixels.height; ++y) {
        // This cast relies on the conversion to Format_RGB32 above, which stores each pixel as one
        // QRgb.
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < pixels.width; ++x) {
            pixels.pixels.push_back(RGB(qRed(line[x]), qGreen(line[x]), qBlue(line[x])));
        }
    }
    return pixels;
}

}  // namespace platform::automation
