// The Qt side of the layer: the widgets behind windows and the Qt menus, and
// every translation from a Qt event or signal into a message, the session
// manager's question included. Input that starts work (menu choices, keys,
// drops, the close box) is posted; control notifications are sent, as the
// original controls send them.
#include "backend.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTextOption>
#include <QUrl>
#include <QValidator>
#include <QWidget>

#include <algorithm>

#include "app.h"
#include "controls.h"
#include "dialog_class.h"
#include "gdi.h"
#include "icons.h"
#include "menus.h"
#include "queue.h"
#include "records.h"
#include "shell.h"
#include "widgets.h"

namespace platform::user {
namespace {

// BuildWidgets swaps in both defaults together for a top-level window, so a width given next to a
// defaulted height is dropped as well.
constexpr int DEFAULT_WIDTH = 640;
constexpr int DEFAULT_HEIGHT = 400;

// The VK_ code of a Qt key; 0 for a key the layer does not pass on.
UINT VirtualKeyFromQt(int key) {
    // Letters, digits and F1 to F12 are contiguous runs in both numberings, so an offset is
    // enough: Key_C is Key_A + 2 and gives 'A' + 2, which is 'C'.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        return static_cast<UINT>('A' + (key - Qt::Key_A));
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        return static_cast<UINT>('0' + (key - Qt::Key_0));
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
        return VK_F1 + static_cast<UINT>(key - Qt::Key_F1);
    }
    switch (key) {
        case Qt::Key_Backspace:
            return VK_BACK;
        case Qt::Key_Tab:
        // Qt reports Shift+Tab as its own key, Backtab. Both give VK_TAB, and the direction stays
        // readable from KEY_SHIFT_DOWN in the lParam.
        case Qt::Key_Backtab:
            return VK_TAB;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return VK_RETURN;
        case Qt::Key_Shift:
            return VK_SHIFT;
        case Qt::Key_Control:
            return VK_CONTROL;
        case Qt::Key_Alt:
            return VK_MENU;
        case Qt::Key_Escape:
            return VK_ESCAPE;
        case Qt::Key_Space:
            return VK_SPACE;
        case Qt::Key_PageUp:
            return VK_PRIOR;
        case Qt::Key_PageDown:
            return VK_NEXT;
        case Qt::Key_End:
            return VK_END;
        case Qt::Key_Home:
            return VK_HOME;
        case Qt::Key_Left:
            return VK_LEFT;
        case Qt::Key_Up:
            return VK_UP;
        case Qt::Key_Right:
            return VK_RIGHT;
        case Qt::Key_Down:
            return VK_DOWN;
        case Qt::Key_Insert:
            return VK_INSERT;
        case Qt::Key_Delete:
            return VK_DELETE;
        default:
            return 0;
    }
}

// Keyboard state carried in a key message's lParam (see user.h).
LPARAM KeyParam(const QKeyEvent* event, bool release) {
    // The count stays 1 for keys that Qt repeats too, since every repeat event is posted as a
    // message of its own.
    LPARAM param = 1;  // repeat count
    Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers & Qt::AltModifier) {
        param |= KEY_ALT_DOWN;
    }
    if (modifiers & Qt::ShiftModifier) {
        param |= KEY_SHIFT_DOWN;
    }
    if (modifiers & Qt::ControlModifier) {
        param |= KEY_CONTROL_DOWN;
    }
    if (release) {
        param |= LPARAM(1) << 31;
    }
    QString text = event->text();
    // The character goes only with a press, and not while Control is held. toUcs4 joins a
    // surrogate pair into one code point, and value(0) gives 0 rather than failing on an empty
    // list. The range test drops control characters: Return's 0x0D is left out, while Shift+A puts
    // 0x41 above KEY_CHAR_SHIFT.
    if (!release && !text.isEmpty() && !(modifiers & Qt::ControlModifier)) {
        char32_t character = text.toUcs4().value(0);
        if (character >= 0x20 && character != 0x7F) {
            param |= static_cast<LPARAM>(character) << KEY_CHAR_SHIFT;
        }
    }
    return param;
}

// Posts the key to the window the layer would give it: WM_SYSKEYDOWN for Alt
// combinations and F10, WM_KEYDOWN otherwise.
bool PostKey(HWND handle, QKeyEvent* event, bool release) {
    UINT vk = VirtualKeyFromQt(event->key());
    // Modifier keys pressed alone and unknown keys are not posted. The false result makes the
    // calling widget hand the event to QWidget, which ignores it so that Qt offers it to the
    // parent. The modifiers still reach the program as bits in the next key's lParam.
    if (vk == 0 || vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) {
        return false;
    }
    bool system = (event->modifiers() & Qt::AltModifier) || vk == VK_F10;
    UINT message =
        release ? (system ? WM_SYSKEYUP : WM_KEYUP) : (system ? WM_SYSKEYDOWN : WM_KEYDOWN);
    PostFromQt(handle, message, vk, KeyParam(event, release));
    return true;
}

// Packs a position in widget coordinates, x in the low word and y in the high word, after rounding
// to whole pixels: (10.6, 20.2) becomes (11, 20), that is 20 * 65536 + 11 = 1310731. Each
// coordinate keeps only 16 bits.
LPARAM PointParam(const QPointF& position) {
    QPoint at = position.toPoint();
    return MAKELPARAM(at.x(), at.y());
}

// True only if there is at least one URL and every one is a local file; a mixed set is refused
// whole. Pass null for names to test without collecting. After a false result names may already
// hold the files that came before the refused URL, so the caller must not use it.
bool LocalFiles(const QMimeData* data, std::vector<std::string>* names) {
    if (data == nullptr || !data->hasUrls() || data->urls().isEmpty()) {
        return false;
    }
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) {
            return false;
        }
        if (names != nullptr) {
            names->push_back(FromQt(url.toLocalFile()));
        }
    }
    return true;
}

// The client area of a window of a registered class: it shows the surface
// that WM_PAINT draws on.
class SurfaceWidget : public QWidget {
  public:
    // Both attributes keep Qt from filling the background before paintEvent. The widget therefore
    // has to put down its own pixels, which is why paintEvent fills with black while there is no
    // surface to show.
    SurfaceWidget(HWND handle, QWidget* parent) : QWidget(parent), handle_(handle) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        WindowRecord* window = FindWindowRecord(handle_);
        QPainter painter(this);
        if (window == nullptr || window->paint == nullptr) {
            painter.fillRect(rect(), Qt::black);
            return;
        }
        // The painter is closed here and opened again after PaintPending, so that none is active
        // on this widget while the window's own painting runs.
        painter.end();
        window->paint->blitting = true;
        PaintPending(*window);
        // The record is looked up again because the window can be destroyed while its painting
        // runs, which would leave the earlier pointer dangling. The flag is cleared only on a
        // record that still exists, and nothing is drawn if the window or its paint data is gone.
        window = FindWindowRecord(handle_);
        if (window != nullptr && window->paint != nullptr) {
            window->paint->blitting = false;
        }
        painter.begin(this);
        if (window == nullptr || window->paint == nullptr) {
            return;
        }
        painter.drawImage(0, 0, window->paint->surface);
    }

    void resizeEvent(QResizeEvent*) override {
        if (WindowRecord* window = FindWindowRecord(handle_)) {
            ReportSize(*window);
        }
    }

    void keyPressEvent(QKeyEvent* event) override {
        if (!PostKey(handle_, event, false)) {
            QWidget::keyPressEvent(event);
        }
    }

    void keyReleaseEvent(QKeyEvent* event) override {
        if (!PostKey(handle_, event, true)) {
            QWidget::keyReleaseEvent(event);
        }
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            PostFromQt(handle_, WM_LBUTTONDOWN, 0, PointParam(event->position()));
        }
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            PostFromQt(handle_, WM_LBUTTONUP, 0, PointParam(event->position()));
        }
    }

    // Qt delivers a double-click event in place of the second press. A class with CS_DBLCLKS thus
    // sees down, up, double-click, up; any other class gets a second WM_LBUTTONDOWN and sees two
    // ordinary clicks.
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        WindowRecord* window = FindWindowRecord(handle_);
        if (event->button() == Qt::LeftButton && window != nullptr) {
            bool doubles = (window->cls->wc.style & CS_DBLCLKS) != 0;
            PostFromQt(handle_, doubles ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, 0,
                       PointParam(event->position()));
        }
    }

    void dragEnterEvent(QDragEnterEvent* event) override {
        if (LocalFiles(event->mimeData(), nullptr)) {
            event->acceptProposedAction();
        }
    }

    void dragMoveEvent(QDragMoveEvent* event) override {
        if (LocalFiles(event->mimeData(), nullptr)) {
            event->acceptProposedAction();
        }
    }

    void dropEvent(QDropEvent* event) override {
        std::vector<std::string> names;
        WindowRecord* window = FindWindowRecord(handle_);
        // LocalFiles stands last because it fills names, so nothing is collected for a window that
        // is gone or does not take files.
        if (window == nullptr || !window->acceptFiles || !LocalFiles(event->mimeData(), &names)) {
            return;
        }
        QPoint at = event->position().toPoint();
        // The drop point is in the coordinates of this client area. The drop handle travels in
        // wParam, so it has to outlive this event and last until the posted message is handled.
        HDROP drop = MakeDrop(names, POINT{at.x(), at.y()});
        event->acceptProposedAction();
        PostFromQt(handle_, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    }

  private:
    HWND handle_;
};

// The frame of a top-level window of a registered class: its menu bar above
// the client area.
class FrameWidget : public QWidget {
  public:
    explicit FrameWidget(HWND handle, QWidget* parent, Qt::WindowFlags flags)
        : QWidget(parent, flags), handle_(handle) {}

  protected:
    void resizeEvent(QResizeEvent*) override { LayOutFrame(handle_); }

    // The event is refused in every case, so Qt does not hide the frame by itself. Whether the
    // window goes is settled when the posted SC_CLOSE is handled.
    void closeEvent(QCloseEvent* event) override {
        // The desktop's close box goes the way of the system menu's Close.
        event->ignore();
        if (FindWindowRecord(handle_) != nullptr) {
            PostFromQt(handle_, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
    }

    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        // Minimizing or restoring need not change the widget's size, so resizeEvent alone cannot
        // be relied on to report a new window state.
        if (event->type() == QEvent::WindowStateChange) {
            if (WindowRecord* window = FindWindowRecord(handle_)) {
                ReportSize(*window);
            }
        }
    }

  private:
    HWND handle_;
};

// A dialog: the dialog manager's keys, and its close box as Escape.
class DialogWidget : public QWidget {
  public:
    DialogWidget(HWND handle, QWidget* parent, Qt::WindowFlags flags)
        : QWidget(parent, flags), handle_(handle) {}

  protected:
    // Keys arrive here when the focused control has left them unhandled and Qt passes them up to
    // the parent. Each dialog call is followed by an immediate return, so neither the record nor
    // the widget is touched after it. Keep it so, because the dialog may have ended by then.
    void keyPressEvent(QKeyEvent* event) override {
        WindowRecord* window = FindWindowRecord(handle_);
        if (window == nullptr) {
            return;
        }
        switch (event->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                event->accept();
                DialogEnter(*window);
                return;
            case Qt::Key_Escape:
                event->accept();
                DialogEscape(*window);
                return;
            case Qt::Key_F1:
                // Only F1 without modifiers asks for help; Shift+F1 and the like take the default
                // path.
                if (event->modifiers() == Qt::NoModifier) {
                    event->accept();
                    DialogHelp(*window);
                    return;
                }
                QWidget::keyPressEvent(event);
                return;
            default:
                QWidget::keyPressEvent(event);
        }
    }

    // WM_CLOSE is sent, not posted, so it has been handled by the time this returns. Refusing the
    // event first keeps Qt from hiding the dialog when the program decides to stay open.
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        if (WindowRecord* window = FindWindowRecord(handle_)) {
            SendTo(*window, WM_CLOSE, 0, 0);
        }
    }

    void resizeEvent(QResizeEvent*) override {
        if (WindowRecord* window = FindWindowRecord(handle_)) {
            ReportSize(*window);
        }
    }

  private:
    HWND handle_;
};

// Check boxes and radio buttons decide themselves what a click does to their
// state, as the original buttons of each type do.
class CheckButton : public QCheckBox {
  public:
    CheckButton(bool automatic, QWidget* parent) : QCheckBox(parent), automatic_(automatic) {}

  protected:
    // Qt calls this on a click before it emits clicked. An automatic box has therefore changed by
    // the time ConnectButton's handler sends BN_CLICKED, while for a manual one the click only
    // notifies and the mark stays as it was.
    void nextCheckState() override {
        if (automatic_) {
            QCheckBox::nextCheckState();
        }
    }

  private:
    bool automatic_;
};

class RadioButton : public QRadioButton {
  public:
    RadioButton(HWND handle, bool automatic, QWidget* parent)
        : QRadioButton(parent), handle_(handle), automatic_(automatic) {
        // Qt would otherwise treat all radio buttons under one parent as a single group. Here
        // CheckRadioInGroup decides the group, so several groups can share a dialog.
        setAutoExclusive(false);
    }

  protected:
    // Setting the state outright, rather than calling the base class, keeps a second click from
    // unchecking the button, which Qt would do once auto-exclusion is off. A manual button changes
    // nothing and leaves the mark to the program.
    void nextCheckState() override {
        if (!automatic_) {
            return;
        }
        setChecked(true);
        if (WindowRecord* window = FindWindowRecord(handle_)) {
            CheckRadioInGroup(*window);
        }
    }

  private:
    HWND handle_;
    bool automatic_;
};

// Serves to convert, not to reject: it rewrites the input in place and accepts whatever comes, so
// typed and pasted text both end up in the wanted case.
class CaseValidator : public QValidator {
  public:
    CaseValidator(bool upper, QObject* parent) : QValidator(parent), upper_(upper) {}
    State validate(QString& input, int&) const override {
        input = upper_ ? input.toUpper() : input.toLower();
        return Acceptable;
    }

  private:
    bool upper_;
};

// Items of a list box with tab stops: the text is drawn with the stops in
// dialog units of the list's font.
class TabStopDelegate : public QStyledItemDelegate {
  public:
    TabStopDelegate(HWND handle, QObject* parent) : QStyledItemDelegate(parent), handle_(handle) {}

    // Draws an item in two passes. The style first draws it with the text emptied, which gives the
    // background, selection and focus marks; the saved text is then drawn on top with the tab
    // stops applied. Leaving the text in for the first pass would draw it twice.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        QString text = item.text;
        item.text.clear();
        const QWidget* widget = item.widget;
        QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
        QTextOption textOption;
        textOption.setWrapMode(QTextOption::NoWrap);
        // A horizontal dialog unit is a quarter of the average character width. With an average of
        // 8 pixels the unit is 2, so a stop at 32 lies 64 pixels in, or eight average characters.
        double unit = AverageCharWidth(item.font) / 4.0;
        std::vector<int> stops;
        // The stops are read from the record at each paint, so a changed set takes effect at the
        // next repaint without touching the delegate.
        if (WindowRecord* window = FindWindowRecord(handle_)) {
            stops = window->tabStops;
        }
        // With no stops the distance is 32 units; a single stop is a distance too, repeated across
        // the line. Two or more are exact positions: 40 and 100 with a unit of 2 give tabs at 80
        // and 200 pixels.
        if (stops.size() <= 1) {
            textOption.setTabStopDistance((stops.empty() ? 32 : stops[0]) * unit);
        } else {
            QList<QTextOption::Tab> tabs;
            for (int stop : stops) {
                tabs.append(QTextOption::Tab(stop * unit, QTextOption::LeftTab));
            }
            textOption.setTabs(tabs);
        }
        // The view uses the same painter for its other items, so the pen and font set here must
        // not leak out.
        painter->save();
        bool selected = (item.state & QStyle::State_Selected) != 0;
        painter->setPen(item.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(item.font);
        QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
        painter->drawText(QRectF(area), text, textOption);
        painter->restore();
    }

  private:
    HWND handle_;
};

// Turns window styles into Qt window hints. CustomizeWindowHint switches off Qt's default
// decorations, so that the title bar shows only the buttons the style asks for. Dialogs get no
// minimize or maximize button whatever their style says.
Qt::WindowFlags TopLevelFlags(DWORD style, bool dialog) {
    Qt::WindowFlags flags = dialog ? Qt::Dialog : Qt::Window;
    // WS_CAPTION is made of two bits, one of them WS_BORDER, so it has to be compared whole. A
    // plain non-zero test would give a window with only a border a title bar.
    if ((style & WS_CAPTION) == WS_CAPTION) {
        flags |= Qt::WindowTitleHint | Qt::CustomizeWindowHint;
        if ((style & WS_SYSMENU) != 0) {
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        }
        if (!dialog && (style & WS_MINIMIZEBOX) != 0) {
            flags |= Qt::WindowMinimizeButtonHint;
        }
        if (!dialog && (style & WS_MAXIMIZEBOX) != 0) {
            flags |= Qt::WindowMaximizeButtonHint;
        }
    } else {
        flags |= Qt::FramelessWindowHint;
    }
    return flags;
}

// The owner's frame becomes the Qt parent of an owned top-level window, which keeps it above its
// owner. Null leaves the window without a Qt parent.
QWidget* OwnerFrame(WindowRecord& window) {
    return window.owner != nullptr ? window.owner->frame.data() : nullptr;
}

// The handler keeps the handle, not the record, and looks it up on each click, so a signal that
// arrives after the record is gone does nothing. The other builders follow the same pattern. Qt
// emits clicked for clicks but not for setChecked, so a state set by code sends no BN_CLICKED.
void ConnectButton(QAbstractButton* button, HWND handle) {
    QObject::connect(button, &QAbstractButton::clicked, button, [handle]() {
        if (WindowRecord* window = FindWindowRecord(handle)) {
            Notify(*window, BN_CLICKED);
        }
    });
}

QWidget* BuildButton(WindowRecord& window, QWidget* parent) {
    HWND handle = window.handle;
    QAbstractButton* button = nullptr;
    switch (ButtonType(window)) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
            button = new CheckButton(ButtonType(window) == BS_AUTOCHECKBOX, parent);
            break;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            button = new RadioButton(handle, ButtonType(window) == BS_AUTORADIOBUTTON, parent);
            break;
        // A group box returns early: it is no QAbstractButton, so it has no click to connect, and
        // it must not take the focus.
        case BS_GROUPBOX: {
            auto* box = new QGroupBox(parent);
            box->setFocusPolicy(Qt::NoFocus);
            return box;
        }
        default: {
            auto* push = new QPushButton(parent);
            // Qt's automatic choice of a default button is switched off, as Return goes through
            // DialogWidget to DialogEnter. Only BS_DEFPUSHBUTTON gets the default look.
            push->setAutoDefault(false);
            push->setDefault(ButtonType(window) == BS_DEFPUSHBUTTON);
            button = push;
            break;
        }
    }
    ConnectButton(button, handle);
    return button;
}

QWidget* BuildEdit(WindowRecord& window, QWidget* parent) {
    HWND handle = window.handle;
    auto* edit = new QLineEdit(parent);
    DWORD style = window.style;
    if ((style & ES_UPPERCASE) != 0 || (style & ES_LOWERCASE) != 0) {
        // The edit owns its validator and deletes it with itself. If both case styles are set,
        // upper case wins.
        edit->setValidator(new CaseValidator((style & ES_UPPERCASE) != 0, edit));
    }
    if ((style & ES_PASSWORD) != 0) {
        edit->setEchoMode(QLineEdit::Password);
    }
    edit->setReadOnly((style & ES_READONLY) != 0);
    Qt::Alignment align = Qt::AlignLeft;
    // The alignment is a number in the two lowest bits, not a set of flags, so it is masked and
    // compared. A value that is neither centre nor right falls back to left.
    if ((style & 3) == ES_CENTER) {
        align = Qt::AlignHCenter;
    } else if ((style & 3) == ES_RIGHT) {
        align = Qt::AlignRight;
    }
    edit->setAlignment(align | Qt::AlignVCenter);
    // An edit goes without a frame only if it lacks WS_BORDER and its parent is not a dialog.
    edit->setFrame((style & WS_BORDER) != 0 || window.parent == nullptr ||
                   window.parent->cls->kind == Kind::Dialog);
    // textChanged also fires when code sets the text, which is why BuildWidgets raises quiet
    // around its first ShowTextInWidget.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [handle]() {
        if (WindowRecord* window = FindWindowRecord(handle)) {
            Notify(*window, EN_CHANGE);
        }
    });
    return edit;
}

QWidget* BuildComboBox(WindowRecord& window, QWidget* parent) {
    HWND handle = window.handle;
    auto* combo = new QComboBox(parent);
    combo->setEditable(false);
    // activated fires only when the user picks an item, even the one already chosen; setting the
    // index from code does not raise it.
    QObject::connect(combo, qOverload<int>(&QComboBox::activated), combo, [handle](int) {
        if (WindowRecord* window = FindWindowRecord(handle)) {
            Notify(*window, CBN_SELCHANGE);
        }
    });
    return combo;
}

QWidget* BuildListBox(WindowRecord& window, QWidget* parent) {
    HWND handle = window.handle;
    auto* list = new QListWidget(parent);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Qt may measure one item and use its size for the rest, which keeps long lists quick but
    // requires that every item has the same height.
    list->setUniformItemSizes(true);
    if ((window.style & LBS_USETABSTOPS) != 0) {
        list->setItemDelegate(new TabStopDelegate(handle, list));
    }
    list->setFrameShape((window.style & WS_BORDER) != 0 ? QFrame::StyledPanel : QFrame::NoFrame);
    list->setVerticalScrollBarPolicy((window.style & WS_VSCROLL) != 0 ? Qt::ScrollBarAsNeeded
                                                                      : Qt::ScrollBarAlwaysOff);
    // Unlike the combo box's activated, this signal also fires when code moves the current row.
    // LBS_NOTIFY is tested as the signal arrives, and a list without it stays silent.
    QObject::connect(list, &QListWidget::currentRowChanged, list, [handle](int) {
        WindowRecord* window = FindWindowRecord(handle);
        if (window != nullptr && (window->style & LBS_NOTIFY) != 0) {
            Notify(*window, LBN_SELCHANGE);
        }
    });
    QObject::connect(list, &QListWidget::itemDoubleClicked, list, [handle](QListWidgetItem*) {
        WindowRecord* window = FindWindowRecord(handle);
        if (window != nullptr && (window->style & LBS_NOTIFY) != 0) {
            Notify(*window, LBN_DBLCLK);
        }
    });
    return list;
}

QWidget* BuildStatic(WindowRecord& window, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Without this QLabel guesses the format, and text that looks like markup would be rendered
    // instead of shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setFocusPolicy(Qt::NoFocus);
    // The low five bits hold one type number, so the types are compared as values and cannot be
    // combined.
    DWORD type = window.style & 0x1F;
    Qt::Alignment align = Qt::AlignTop;
    switch (type) {
        case SS_CENTER:
            align |= Qt::AlignHCenter;
            break;
        case SS_RIGHT:
            align |= Qt::AlignRight;
            break;
        default:
            align |= Qt::AlignLeft;
            break;
    }
    label->setAlignment(align);
    // Only the three plain text types wrap; any other type keeps its text on one line.
    label->setWordWrap(type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT);
    if (type == SS_BLACKRECT) {
        // A label does not paint its own background by default, so the black set in the palette
        // would not show without this.
        label->setAutoFillBackground(true);
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, Qt::black);
        label->setPalette(palette);
    }
    return label;
}

// Runs after the builders and so has the last word on focus. Statics and group boxes never take
// it, and a dialog keeps what Qt gave it. For the other controls WS_TABSTOP decides whether Tab
// reaches them or only a click does.
void SetFocusPolicyFor(WindowRecord& window, QWidget* widget) {
    switch (window.cls->kind) {
        case Kind::Static:
            widget->setFocusPolicy(Qt::NoFocus);
            return;
        case Kind::Button:
            if (ButtonType(window) == BS_GROUPBOX) {
                widget->setFocusPolicy(Qt::NoFocus);
                return;
            }
            break;
        case Kind::Custom:
            // A top-level client area takes the keyboard itself. A child one does not, so clicking
            // it leaves the focus where it was.
            widget->setFocusPolicy(window.parent == nullptr ? Qt::StrongFocus : Qt::NoFocus);
            return;
        case Kind::Dialog:
            return;
        default:
            break;
    }
    widget->setFocusPolicy((window.style & WS_TABSTOP) != 0 ? Qt::StrongFocus : Qt::ClickFocus);
}

}  // namespace

// Creates the Qt widgets for a record and stores them in it: widget is the client area or control,
// frame the outermost part. They differ only for a top-level window of a registered class, which
// has a menu bar to hold. Both must be stored before the geometry and menu steps, which work
// through the record. Returns false if the parent has no widget or the kind builds none.
bool BuildWidgets(WindowRecord& window, int x, int y, int width, int height) {
    HWND handle = window.handle;
    QWidget* parentClient = window.parent != nullptr ? window.parent->widget.data() : nullptr;
    if (window.parent != nullptr && parentClient == nullptr) {
        return false;
    }
    QWidget* widget = nullptr;
    switch (window.cls->kind) {
        case Kind::Custom:
            if (window.parent != nullptr) {
                widget = new SurfaceWidget(handle, parentClient);
                window.frame = widget;
            } else {
                auto* frame =
                    new FrameWidget(handle, OwnerFrame(window), TopLevelFlags(window.style, false));
                widget = new SurfaceWidget(handle, frame);
                // Focus given to the frame passes on to the surface, whose key handlers post the
                // keys.
                frame->setFocusProxy(widget);
                auto* bar = new QMenuBar(frame);
                // Keeps the bar inside the window on desktops that would otherwise move it to a
                // shared menu bar.
                bar->setNativeMenuBar(false);
                bar->setContextMenuPolicy(Qt::CustomContextMenu);
                QObject::connect(bar, &QWidget::customContextMenuRequested, bar, [handle]() {
                    if (WindowRecord* owner = FindWindowRecord(handle)) {
                        ShowSystemMenu(*owner);
                    }
                });
                bar->hide();
                window.menuBar = bar;
                window.frame = frame;
                TagWidget(frame, handle);
                if (window.cls->wc.hIcon != nullptr) {
                    frame->setWindowIcon(IconPixmap(window.cls->wc.hIcon));
                    // Only the first class icon to arrive becomes the application's icon; later
                    // ones affect their own frames alone.
                    if (QApplication::windowIcon().isNull()) {
                        // The program's icon for its dialogs, message boxes
                        // and help window too.
                        QApplication::setWindowIcon(IconPixmap(window.cls->wc.hIcon));
                    }
                }
            }
            break;
        case Kind::Dialog:
            widget = new DialogWidget(
                handle, window.parent != nullptr ? parentClient : OwnerFrame(window),
                window.parent != nullptr ? Qt::Widget : TopLevelFlags(window.style, true));
            widget->setAutoFillBackground(true);
            window.frame = widget;
            break;
        case Kind::Static:
            widget = BuildStatic(window, parentClient);
            break;
        case Kind::Button:
            widget = BuildButton(window, parentClient);
            break;
        case Kind::Edit:
            widget = BuildEdit(window, parentClient);
            break;
        case Kind::ComboBox:
            widget = BuildComboBox(window, parentClient);
            break;
        case Kind::ListBox:
            widget = BuildListBox(window, parentClient);
            break;
    }
    if (widget == nullptr) {
        return false;
    }
    // Controls and other kinds that are a single widget serve as their own frame. This relies on
    // frame being null when the function is entered.
    if (window.frame == nullptr) {
        window.frame = widget;
    }
    window.widget = widget;
    TagWidget(widget, handle);
    SetFocusPolicyFor(window, widget);
    if (window.parent == nullptr) {
        window.frame->setWindowTitle(ToQt(window.text.c_str()));
    }
    // Showing the initial text can raise change signals in the control, and quiet marks the record
    // while that happens, because the change is not the user's.
    window.quiet = true;
    ShowTextInWidget(window);
    window.quiet = false;
    if ((window.style & WS_DISABLED) != 0) {
        window.frame->setEnabled(false);
    }
    if (window.parent != nullptr) {
        // A child shows with its parent unless it is hidden.
        window.frame->setVisible(false);
    }
    // A width of 300 with a defaulted height gives 640 by 400, not 300 by 400. Children skip this,
    // and their sizes are only kept from going below zero.
    if (window.parent == nullptr && (width == CW_USEDEFAULT || height == CW_USEDEFAULT)) {
        width = DEFAULT_WIDTH;
        height = DEFAULT_HEIGHT;
    }
    // A defaulted x decides the place alone, and y is then ignored. The size is set first because
    // the centring is worked out from it. LayOutFrame is called directly since Qt holds back
    // resize events for a widget not yet shown.
    if (window.parent == nullptr && x == CW_USEDEFAULT) {
        window.frame->resize(std::max(width, 0), std::max(height, 0));
        LayOutFrame(handle);
        // The default place is the middle of the screen, given now, so that
        // what stands over the window knows where it is before the desktop
        // has framed it.
        window.frame->move(PlaceCentred(nullptr, window.frame->size(), DecorationOf(window.frame)));
    } else {
        SetClientGeometry(window, x, y == CW_USEDEFAULT ? 0 : y, std::max(width, 0),
                          std::max(height, 0));
    }
    if (window.menu != nullptr) {
        RebuildMenuBar(window);
    }
    return true;
}

namespace {

void FillMenu(QMenu* menu, MenuRecord* record, HWND owner, UINT command);

QAction* MakeAction(QObject* parent, MenuItemRecord& item, HWND owner, UINT command) {
    auto* action = new QAction(ToQt(item.text.c_str()), parent);
    action->setEnabled((item.flags & (MF_GRAYED | MF_DISABLED)) == 0);
    if ((item.flags & MF_CHECKED) != 0) {
        action->setCheckable(true);
        action->setChecked(true);
    }
    UINT id = item.id;
    // The id is copied into the handler, so a later change to the item list cannot upset it. For
    // WM_COMMAND it goes in the low word with a zero high word, which marks a menu choice;
    // WM_SYSCOMMAND carries it whole.
    QObject::connect(action, &QAction::triggered, action, [owner, command, id]() {
        if (FindWindowRecord(owner) != nullptr) {
            PostFromQt(owner, command, command == WM_COMMAND ? MAKEWPARAM(id, 0) : id, 0);
        }
    });
    item.action = action;
    return action;
}

// Submenus are filled by recursion with the same owner and command, so a choice at any depth posts
// the same kind of message. An item flagged MF_POPUP but lacking a popup record becomes an
// ordinary action.
void FillMenu(QMenu* menu, MenuRecord* record, HWND owner, UINT command) {
    for (MenuItemRecord& item : record->items) {
        if ((item.flags & MF_SEPARATOR) != 0) {
            menu->addSeparator();
        } else if ((item.flags & MF_POPUP) != 0 && item.popup != nullptr) {
            QMenu* sub = menu->addMenu(ToQt(item.text.c_str()));
            sub->setEnabled((item.flags & (MF_GRAYED | MF_DISABLED)) == 0);
            item.action = sub->menuAction();
            FillMenu(sub, item.popup, owner, command);
        } else {
            menu->addAction(MakeAction(menu, item, owner, command));
        }
    }
}

}  // namespace

void RebuildMenuBar(WindowRecord& window) {
    // With no bar or no menu only the layout is redone, and menuBuilt keeps its old value.
    if (window.menuBar == nullptr || window.menu == nullptr) {
        LayOutFrame(window.handle);
        return;
    }
    QMenuBar* bar = window.menuBar;
    bar->clear();
    QMenuBar* right = window.rightMenuBar;
    if (right != nullptr) {
        right->clear();
    }
    for (MenuItemRecord& item : window.menu->items) {
        // A leading backspace character sends an item to the right end of the bar: a popup
        // "\bHelp" shows there as "Help". Each item is judged by its own text, not by the one
        // before it.
        bool atRight = !item.text.empty() && item.text[0] == '\b';
        QString text = ToQt(atRight ? item.text.c_str() + 1 : item.text.c_str());
        QMenuBar* target = bar;
        if (atRight) {
            // The right-hand bar is made when the first such item turns up and sits in the corner
            // of the main bar. It is kept in the record, so later rebuilds clear and refill it
            // instead of adding another.
            if (right == nullptr) {
                right = new QMenuBar(bar);
                right->setNativeMenuBar(false);
                bar->setCornerWidget(right, Qt::TopRightCorner);
                window.rightMenuBar = right;
            }
            target = right;
        }
        if ((item.flags & MF_POPUP) != 0 && item.popup != nullptr) {
            QMenu* menu = target->addMenu(text);
            menu->setEnabled((item.flags & (MF_GRAYED | MF_DISABLED)) == 0);
            item.action = menu->menuAction();
            FillMenu(menu, item.popup, window.handle, WM_COMMAND);
        } else if ((item.flags & MF_SEPARATOR) == 0) {
            target->addAction(MakeAction(target, item, window.handle, WM_COMMAND));
        }
    }
    // Records which menu version the bar now shows, so that a later change of menuVersion reveals
    // it as out of date.
    window.menuBuilt = TheLayer().menuVersion;
    LayOutFrame(window.handle);
}

// Builds a new menu on each call. The frame is its parent, so a caller that does not delete it
// leaves it alive until the frame goes.
QMenu* BuildSystemMenu(WindowRecord& window) {
    MenuRecord* record = EnsureSystemMenu(window);
    auto* menu = new QMenu(window.frame);
    FillMenu(menu, record, window.handle, WM_SYSCOMMAND);
    return menu;
}

void ShowSystemMenu(WindowRecord& window) {
    if (window.frame == nullptr || (window.style & WS_SYSMENU) == 0) {
        return;
    }
    QMenu* menu = BuildSystemMenu(window);
    // popup returns at once while the menu is still open, so the menu has to delete itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(window.frame->mapToGlobal(QPoint(0, 0)));
}

// The reverse of VirtualKeyFromQt, 0 if there is no match. The listed keys are run through that
// function, so the two directions cannot disagree, but a key added to its switch must be added
// here too. Where two Qt keys share a code the listed one is returned: VK_RETURN gives Key_Return,
// not Key_Enter.
int QtKeyFromVirtual(UINT vk) {
    if (vk >= 'A' && vk <= 'Z') {
        return Qt::Key_A + static_cast<int>(vk - 'A');
    }
    if (vk >= '0' && vk <= '9') {
        return Qt::Key_0 + static_cast<int>(vk - '0');
    }
    if (vk >= VK_F1 && vk <= VK_F12) {
        return Qt::Key_F1 + static_cast<int>(vk - VK_F1);
    }
    for (int key :
         {int(Qt::Key_Backspace), int(Qt::Key_Tab), int(Qt::Key_Return), int(Qt::Key_Shift),
          int(Qt::Key_Control), int(Qt::Key_Alt), int(Qt::Key_Escape), int(Qt::Key_Space),
          int(Qt::Key_PageUp), int(Qt::Key_PageDown), int(Qt::Key_End), int(Qt::Key_Home),
          int(Qt::Key_Left), int(Qt::Key_Up), int(Qt::Key_Right), int(Qt::Key_Down),
          int(Qt::Key_Insert), int(Qt::Key_Delete)}) {
        if (VirtualKeyFromQt(key) == vk) {
            return key;
        }
    }
    return 0;
}

// Asks each top-level window whether the session may end, then tells those asked the outcome.
// Handles are copied first because the messages run program code that can create or destroy
// windows and so change topLevels during the loop. With no windows to ask the answer is yes.
bool AskEndSession() {
    std::vector<HWND> tops;
    for (WindowRecord* window : TheLayer().topLevels) {
        if (!window->destroying && window->created) {
            tops.push_back(window->handle);
        }
    }
    std::vector<HWND> asked;
    bool agreed = true;
    for (HWND window : tops) {
        if (!IsWindow(window)) {
            continue;
        }
        // Noted before the question, so a window that refuses is also told the result. With
        // windows A, B and C, if B answers 0, then A and B get WM_ENDSESSION with FALSE, and C
        // hears nothing.
        asked.push_back(window);
        if (SendMessage(window, WM_QUERYENDSESSION, 0, 0) == 0) {
            agreed = false;
            break;
        }
    }
    for (HWND window : asked) {
        // A window may have gone since it was asked, through its own answer or another window's
        // handling.
        if (IsWindow(window)) {
            SendMessage(window, WM_ENDSESSION, agreed ? TRUE : FALSE, 0);
        }
    }
    return agreed;
}

}  // namespace platform::user
