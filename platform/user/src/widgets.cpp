// The Qt widgets behind a window once they are made: geometry, the text they
// show, the sizes reported to the window, and their release.
#include "widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <algorithm>

#include "app.h"
#include "gdi.h"
#include "icons.h"
#include "queue.h"
#include "records.h"

namespace platform::user {
namespace {

// The text of a static without a buddy: mnemonic marks shown as the original
// shows them, without the underline.
QString WithoutMnemonics(const QString& text) {
    QString plain;
    for (int i = 0; i < text.size(); ++i) {
        // The mark is dropped and the character after it is kept unseen, so "&Open" gives "Open"
        // and "A && B" gives "A & B". A mark at the very end stays.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;
        }
        plain += text[i];
    }
    return plain;
}

}  // namespace

double AverageCharWidth(const QFont& font) {
    QFontMetrics metrics(font);
    int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Dividing by 26 gives twice the average of the 52 letters, and adding 1 before halving rounds
    // it: a width of 390 gives 15, then 16 / 2 = 8. The arithmetic is in integers, so the result
    // is a whole number.
    return (width / 26 + 1) / 2;
}

// Stacks the menu bar and the client area by hand inside the frame, so it has to run again
// whenever the frame's size or the menu changes. A window whose frame is its own client area has
// nothing to stack.
void LayOutFrame(HWND handle) {
    WindowRecord* window = FindWindowRecord(handle);
    if (window == nullptr || window->frame == nullptr || window->widget == nullptr ||
        window->frame == window->widget) {
        return;
    }
    QWidget* frame = window->frame;
    int top = 0;
    if (window->menuBar != nullptr && window->menu != nullptr) {
        // A narrow frame can wrap the bar onto more lines, so the height is asked for at this
        // width. Zero or less means no such answer, and the size hint serves instead.
        int height = window->menuBar->heightForWidth(frame->width());
        if (height <= 0) {
            height = window->menuBar->sizeHint().height();
        }
        window->menuBar->setGeometry(0, 0, frame->width(), height);
        window->menuBar->show();
        top = height;
    } else if (window->menuBar != nullptr) {
        window->menuBar->hide();
    }
    window->widget->setGeometry(0, top, frame->width(), std::max(frame->height() - top, 0));
}

void ResizeTopLevel(WindowRecord& window, int width, int height) {
    QWidget* frame = window.frame;
    if (frame == nullptr) {
        return;
    }
    // Qt clamps resize() between the two limits, so with both equal it would change nothing;
    // setFixedSize moves the limits along.
    if (frame->minimumSize() == frame->maximumSize()) {
        // A window of fixed size keeps the size it is given, not the user.
        frame->setFixedSize(width, height);
    } else {
        frame->resize(width, height);
    }
    LayOutFrame(window.handle);
}

void SetClientGeometry(WindowRecord& window, int x, int y, int width, int height) {
    QWidget* frame = window.frame;
    if (frame == nullptr) {
        return;
    }
    if (window.cls->kind == Kind::ComboBox) {
        // The template's height is that of the dropped list; the box itself
        // is as high as its font wants.
        auto* combo = static_cast<QComboBox*>(window.widget.data());
        int boxHeight = combo->sizeHint().height();
        int itemHeight = std::max(QFontMetrics(combo->font()).height(), 1);
        // The room below the box sets how many rows drop down: a height of 100 with a box of 24
        // and rows of 16 gives 76 / 16 = 4. At least one row is kept, even when the height is less
        // than the box.
        combo->setMaxVisibleItems(std::max((height - boxHeight) / itemHeight, 1));
        frame->setGeometry(x, y, width, boxHeight);
        return;
    }
    if (frame->isWindow()) {
        frame->move(x, y);
        ResizeTopLevel(window, width, height);
    } else {
        frame->setGeometry(x, y, width, height);
    }
}

// Tells the window its client size, but only when the width, height or state differs from the last
// report. A minimized window counts as 0 by 0.
void ReportSize(WindowRecord& window) {
    if (window.widget == nullptr || window.destroying) {
        return;
    }
    bool minimized =
        window.frame != nullptr && window.frame->isWindow() && window.frame->isMinimized();
    bool maximized =
        window.frame != nullptr && window.frame->isWindow() && window.frame->isMaximized();
    WPARAM type = minimized ? SIZE_MINIMIZED : (maximized ? SIZE_MAXIMIZED : SIZE_RESTORED);
    int width = minimized ? 0 : window.widget->width();
    int height = minimized ? 0 : window.widget->height();
    if (width == window.lastWidth && height == window.lastHeight && type == window.lastSizeType) {
        return;
    }
    // Noted before WM_SIZE goes out, so a procedure that causes another report of the same size
    // ends at the comparison above.
    window.lastWidth = width;
    window.lastHeight = height;
    window.lastSizeType = type;
    // The surface is resized before the procedure hears of the size, so what it draws in answer
    // meets the new one. Minimizing leaves the surface as it was.
    if (window.paint != nullptr && !minimized) {
        ResizeSurface(window, width, height);
    }
    if (window.created) {
        SendTo(window, WM_SIZE, type, MAKELPARAM(width, height));
    }
}

void ShowTextInWidget(WindowRecord& window) {
    QWidget* widget = window.widget;
    if (widget == nullptr) {
        return;
    }
    switch (window.cls->kind) {
        case Kind::Custom:
        case Kind::Dialog:
            if (window.frame != nullptr && window.frame->isWindow()) {
                window.frame->setWindowTitle(ToQt(window.text.c_str()));
            }
            break;
        case Kind::Static: {
            auto* label = static_cast<QLabel*>(widget);
            // The low five bits hold the kind of static. For an icon the text is a resource name,
            // tried without an instance first and then in the window's own.
            if ((window.style & 0x1F) == SS_ICON) {
                HICON icon = LoadIcon(nullptr, window.text.c_str());
                if (icon == nullptr) {
                    icon = LoadIcon(window.instance, window.text.c_str());
                }
                label->setPixmap(icon == nullptr ? QPixmap() : IconPixmap(icon));
                break;
            }
            QString text = DisplayText(window.text.c_str());
            // QLabel treats the mark as a mnemonic only when it has a buddy and would otherwise
            // show the "&" itself, so labels without one get the text stripped. With SS_NOPREFIX
            // the text is shown unchanged.
            bool mnemonic = (window.style & SS_NOPREFIX) == 0 && label->buddy() != nullptr;
            label->setText(
                mnemonic ? text
                         : ((window.style & SS_NOPREFIX) != 0 ? text : WithoutMnemonics(text)));
            break;
        }
        case Kind::Button:
            // A group box is a button by class here, but QGroupBox does not derive from
            // QAbstractButton, so it must be told apart before the static cast.
            if (auto* box = dynamic_cast<QGroupBox*>(widget)) {
                box->setTitle(ToQt(window.text.c_str()));
            } else {
                static_cast<QAbstractButton*>(widget)->setText(ToQt(window.text.c_str()));
            }
            break;
        case Kind::Edit: {
            auto* edit = static_cast<QLineEdit*>(widget);
            QString text = ToQt(window.text.c_str());
            // Setting equal text would still move the cursor to the end and drop the selection.
            if (edit->text() != text) {
                edit->setText(text);
            }
            break;
        }
        case Kind::ComboBox:
        case Kind::ListBox:
            break;
    }
}

// Pairs each text label that has a mnemonic with the next sibling, in creation order, that can
// take focus, so "&Name:" before an edit field leads to that field. It relies on the children's
// widgets existing already.
void AssignBuddies(WindowRecord& dialog) {
    auto& children = dialog.children;
    for (size_t i = 0; i < children.size(); ++i) {
        WindowRecord* label = children[i];
        if (label->cls->kind != Kind::Static || (label->style & SS_NOPREFIX) != 0 ||
            (label->style & 0x1F) > SS_RIGHT || label->text.find('&') == std::string::npos) {
            continue;
        }
        for (size_t j = i + 1; j < children.size(); ++j) {
            WindowRecord* next = children[j];
            if (next->widget != nullptr && next->widget->focusPolicy() != Qt::NoFocus) {
                static_cast<QLabel*>(label->widget.data())->setBuddy(next->widget);
                break;
            }
        }
        // The label may have been shown without its mark while it had no buddy, so its text is set
        // again now.
        ShowTextInWidget(*label);
    }
}

void ReleaseWidgets(WindowRecord& window) {
    QWidget* frame = window.frame;
    QWidget* widget = window.widget;
    // Untagged first, because the widget outlives this call and must not lead lookups back to this
    // window.
    for (QWidget* part : {frame, widget}) {
        if (part != nullptr) {
            TagWidget(part, nullptr);
        }
    }
    QWidget* doomed = frame != nullptr ? frame : widget;
    if (doomed != nullptr) {
        doomed->hide();
        // Later, because the widget may be in the middle of its own event.
        doomed->deleteLater();
    }
    // A QPointer clears itself only once the widget is really deleted, so both are cleared by hand
    // at once.
    window.frame = nullptr;
    window.widget = nullptr;
}

// Prefers the top-level window above the active widget, then the earliest created visible window
// of kind Custom, and answers null when neither exists.
HWND DefaultOwner() {
    if (ExistingApplication() == nullptr) {
        return nullptr;
    }
    WindowRecord* active = FindWindowRecord(QApplication::activeWindow());
    while (active != nullptr && active->parent != nullptr) {
        active = active->parent;
    }
    if (active != nullptr && !active->destroying && active->frame != nullptr &&
        active->frame->isVisible()) {
        return active->handle;
    }
    for (WindowRecord* window : TheLayer().topLevels) {
        if (window->cls->kind == Kind::Custom && !window->destroying && window->frame != nullptr &&
            window->frame->isVisible()) {
            return window->handle;
        }
    }
    return nullptr;
}

QWidget* TopLevelWidget(HWND handle) {
    WindowRecord* window = FindWindowRecord(handle);
    return window == nullptr || window->frame == nullptr ? nullptr : window->frame->window();
}

QRect AvailableArea(const QWidget* near) {
    // Falls back from the widget's screen to the primary one, then to a fixed 800 by 600 area when
    // there is no screen at all.
    QScreen* screen = near != nullptr ? near->screen() : nullptr;
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    return screen == nullptr ? QRect(0, 0, 800, 600) : screen->availableGeometry();
}

namespace {

QMargins FramedMargins(const QWidget* window) {
    if (window == nullptr || !window->isWindow() || !window->isVisible()) {
        return {};
    }
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    // With the frame at (100, 100) and the client at (104, 130), the left margin is 4 and the top
    // 30. Hidden windows answered with null margins above.
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
}

}  // namespace

QMargins DecorationOf(const QWidget* window) {
    QMargins own = FramedMargins(window);
    if (!own.isNull()) {
        return own;
    }
    // A window not yet shown has no measured frame, so the first shown top-level window with a
    // border lends its margins. Without one the margins stay zero.
    for (WindowRecord* other : TheLayer().topLevels) {
        if (other->destroying || other->frame == nullptr) {
            continue;
        }
        QMargins margins = FramedMargins(other->frame->window());
        if (!margins.isNull()) {
            return margins;
        }
    }
    return {};
}

QPoint PlaceCentred(const QWidget* over, QSize size, QMargins decoration) {
    const QRect area = AvailableArea(over);
    const QRect target =
        over != nullptr && over->isVisible() ? over->window()->frameGeometry() : area;
    // Centres the outer frame, not the client: 400 by 300 with margins 4, 30, 4, 4 is 408 by 334,
    // which in an area of 1920 by 1040 at the origin lands at (756, 353).
    const int width = size.width() + decoration.left() + decoration.right();
    const int height = size.height() + decoration.top() + decoration.bottom();
    int x = target.x() + (target.width() - width) / 2;
    int y = target.y() + (target.height() - height) / 2;
    // Within the area; a frame larger than the area keeps its top left
    // (with the caption) on the screen.
    x = std::max(std::min(x, area.x() + area.width() - width), area.x());
    y = std::max(std::min(y, area.y() + area.height() - height), area.y());
    return {x, y};
}

void KeepOnScreen(QWidget* window) {
    if (window == nullptr || !window->isWindow() || !window->isVisible()) {
        return;
    }
    const QRect frame = window->frameGeometry();
    const QRect area = AvailableArea(window);
    // The inner min pulls the far edge in and the outer max then wins for the near edge: a frame
    // 500 wide at x 1600 in an area 1920 wide moves to 1420.
    int x = std::max(std::min(frame.x(), area.x() + area.width() - frame.width()), area.x());
    int y = std::max(std::min(frame.y(), area.y() + area.height() - frame.height()), area.y());
    if (x != frame.x() || y != frame.y()) {
        window->move(x, y);
    }
}

}  // namespace platform::user
