// Dialogs from templates: building them, the modal loop, the console's
// answers, and the calls on a dialog's items.
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>
#include <QWidget>

#include <cctype>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "app.h"
#include "dialog_class.h"
#include "handlers.h"
#include "queue.h"
#include "records.h"
#include "widgets.h"

namespace platform::user {
namespace {

// How long the console waits for a test's handler to end a dialog.
constexpr int UNATTENDED_MS = 10'000;

int MulDiv(int value, int numerator, int denominator) {
    long long product = static_cast<long long>(value) * numerator;
    long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : (product - half) / denominator);
}

// The original fonts have no files here, and a desktop has a font of its
// own for every window: each dialog shows in the desktop's font, whatever
// face and size its template names, so that all dialogs look alike. Their
// dialog units follow that font.
QFont DialogFont() {
    return QApplication::font();
}

// The width a one-line text control needs for its text, 0 for a control
// that is no such control (push buttons, lists, edit fields, text areas).
int WidthForText(const WindowRecord& control) {
    QWidget* widget = control.widget;
    if (widget == nullptr) {
        return 0;
    }
    const int lineHeight = QFontMetrics(widget->font()).height();
    if (widget->height() >= 2 * lineHeight) {
        return 0;
    }
    if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        return box->sizeHint().width();
    }
    if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
        return radio->sizeHint().width();
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        const QString text = label->text();
        if (text.isEmpty() || text.contains(QLatin1Char('\n')) ||
            (label->alignment() & Qt::AlignHCenter) != 0) {
            return 0;
        }
        return label->fontMetrics().horizontalAdvance(text) + 2 * label->margin() + 2;
    }
    return 0;
}

// The desktop's font is wider or narrower than the one the template was
// drawn for: a check box, radio button or one-line label whose text does
// not fit gets wider, into the free room to its right, up to the next
// control on its line or the edge of the box it stands in.
void FitTexts(WindowRecord& dialog) {
    constexpr int GAP = 2;
    for (WindowRecord* child : dialog.children) {
        const int wanted = WidthForText(*child);
        QWidget* widget = child->widget;
        if (wanted == 0 || wanted <= widget->width()) {
            continue;
        }
        const QRect place = widget->geometry();
        int limit = dialog.widget->width() - GAP;
        for (WindowRecord* other : dialog.children) {
            if (other == child || other->widget == nullptr) {
                continue;
            }
            const QRect there = other->widget->geometry();
            if (qobject_cast<QGroupBox*>(other->widget.data()) != nullptr &&
                there.contains(place.topLeft())) {
                limit = std::min(limit, there.right() - 2 * GAP);
                continue;
            }
            const bool sameLine = there.top() <= place.bottom() && there.bottom() >= place.top();
            if (sameLine && there.left() > place.left()) {
                limit = std::min(limit, there.left() - GAP);
            }
        }
        const int width = std::min(wanted, limit - place.left());
        if (width > place.width()) {
            widget->resize(width, place.height());
        }
    }
}

HWND FirstTabStop(WindowRecord& dialog) {
    for (WindowRecord* child : dialog.children) {
        if ((child->style & WS_TABSTOP) != 0 && (child->style & WS_DISABLED) == 0 &&
            (child->style & WS_VISIBLE) != 0) {
            return child->handle;
        }
    }
    return nullptr;
}

HWND MakeDialog(const DialogTemplate& tmpl, HWND owner, DLGPROC proc, LPARAM param, bool modal) {
    EnsureApplication();
    auto state = std::make_shared<DialogState>();
    state->proc = proc;
    state->param = param;
    state->modal = modal;
    state->font = DialogFont();
    state->baseX = std::max(static_cast<int>(AverageCharWidth(state->font)), 1);
    state->baseY = std::max(QFontMetrics(state->font).height(), 1);
    auto pxX = [&state](int units) { return MulDiv(units, state->baseX, 4); };
    auto pxY = [&state](int units) { return MulDiv(units, state->baseY, 8); };

    int width = pxX(tmpl.cx);
    int height = pxY(tmpl.cy);
    // A dialog stands over its owner (centred on the screen without one, or
    // with DS_CENTER), its frame wholly on the screen; only DS_ABSALIGN takes
    // the template's place, in screen coordinates.
    QPoint at(pxX(tmpl.x), pxY(tmpl.y));
    if ((tmpl.style & DS_ABSALIGN) == 0) {
        QWidget* over = (tmpl.style & DS_CENTER) != 0 ? nullptr : TopLevelWidget(owner);
        at = PlaceCentred(over, QSize(width, height), DecorationOf(over));
    }
    DWORD style = tmpl.style & ~(WS_VISIBLE | WS_CHILD);
    HWND handle = CreateWindow("#32770", tmpl.caption == nullptr ? "" : tmpl.caption, style, at.x(),
                               at.y(), width, height, owner, nullptr, nullptr, nullptr);
    WindowRecord* dialog = FindWindowRecord(handle);
    if (dialog == nullptr) {
        return nullptr;
    }
    dialog->style |= tmpl.style & WS_VISIBLE;
    dialog->dialog = state;
    dialog->widget->setFont(state->font);
    if ((tmpl.style & WS_THICKFRAME) == 0) {
        // Its controls stand where the template puts them: a larger or
        // smaller frame would cut them off or leave them in empty space.
        dialog->frame->setFixedSize(width, height);
    }
    for (const DialogControl& control : tmpl.controls) {
        DWORD controlStyle = control.style | WS_CHILD;
        HWND child = CreateWindow(
            control.className, control.text == nullptr ? "" : control.text, controlStyle,
            pxX(control.x), pxY(control.y), pxX(control.cx), pxY(control.cy), handle,
            reinterpret_cast<HMENU>(static_cast<uintptr_t>(control.id & 0xFFFF)), nullptr, nullptr);
        if (child == nullptr) {
            std::fprintf(stderr, "dialog \"%s\": no control of class \"%s\"\n",
                         tmpl.caption == nullptr ? "" : tmpl.caption,
                         control.className == nullptr ? "" : control.className);
            DestroyWindow(handle);
            return nullptr;
        }
        if (state->defaultId == 0 && control.className != nullptr &&
            FindWindowRecord(child)->cls->kind == Kind::Button &&
            (control.style & 0x0F) == BS_DEFPUSHBUTTON) {
            state->defaultId = control.id & 0xFFFF;
        }
    }
    AssignBuddies(*dialog);
    FitTexts(*dialog);
    ShowDefaultLook(*dialog);
    HWND focus = FirstTabStop(*dialog);
    LRESULT wantsFocus = SendTo(*dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), param);
    dialog = FindWindowRecord(handle);
    if (dialog == nullptr) {
        return nullptr;
    }
    if (wantsFocus != 0) {
        focus = FirstTabStop(*dialog);
        if (focus != nullptr) {
            SetFocus(focus);
        }
    }
    return handle;
}

// What the console does in place of a person: the default button as Enter
// would press it, then Escape, and if neither ends the dialog it is ended.
void AnswerUnattended(HWND handle) {
    WindowRecord* dialog = FindWindowRecord(handle);
    if (dialog == nullptr || dialog->dialog == nullptr || dialog->dialog->ended) {
        return;
    }
    DialogEnter(*dialog);
    dialog = FindWindowRecord(handle);
    if (dialog == nullptr || dialog->dialog->ended) {
        return;
    }
    DialogEscape(*dialog);
    dialog = FindWindowRecord(handle);
    if (dialog == nullptr || dialog->dialog->ended) {
        return;
    }
    std::fprintf(stderr, "%s: the dialog has no answer without a display; it is closed\n",
                 dialog->text.c_str());
    EndDialog(handle, -1);
}

}  // namespace

}  // namespace platform::user

using namespace platform::user;

HWND CreateDialog(const DialogTemplate& dialog, HWND owner, DLGPROC proc) {
    return CreateDialogParam(dialog, owner, proc, 0);
}

HWND CreateDialogParam(const DialogTemplate& dialog, HWND owner, DLGPROC proc, LPARAM param) {
    HWND handle = MakeDialog(dialog, owner, proc, param, false);
    WindowRecord* window = FindWindowRecord(handle);
    if (window != nullptr && (dialog.style & WS_VISIBLE) != 0) {
        window->style &= ~WS_VISIBLE;
        ShowWindow(handle, SW_SHOW);
    }
    return handle;
}

INT_PTR DialogBox(const DialogTemplate& dialog, HWND owner, DLGPROC proc) {
    return DialogBoxParam(dialog, owner, proc, 0);
}

INT_PTR DialogBoxParam(const DialogTemplate& tmpl, HWND owner, DLGPROC proc, LPARAM param) {
    if (owner == nullptr) {
        // Over the program's window, not somewhere on the screen.
        owner = DefaultOwner();
    }
    HWND handle = MakeDialog(tmpl, owner, proc, param, true);
    WindowRecord* dialog = FindWindowRecord(handle);
    if (dialog == nullptr) {
        return -1;
    }
    std::shared_ptr<DialogState> state = dialog->dialog;
    if (!state->ended) {
        // Modal to the windows it stands over only: a window of its own, as
        // the help window is, stays usable beside it.
        dialog->frame->setWindowModality(
            dialog->frame->parentWidget() != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
        dialog->style &= ~WS_VISIBLE;
        ShowWindow(handle, SW_SHOW);
        // Let the desktop make it the active window before anyone types.
        RunQtOnce(false);
        if (WindowRecord* shown = FindWindowRecord(handle)) {
            // Framed now: its decoration may take it past the screen's edge.
            KeepOnScreen(shown->frame);
        }
    }
    bool unattended = false;
    if (!state->ended && FindWindowRecord(handle) != nullptr) {
        if (RunDialogHandler(handle)) {
            unattended = IsConsoleMode() != FALSE;
        } else if (IsConsoleMode()) {
            AnswerUnattended(handle);
        }
    }
    auto started = std::chrono::steady_clock::now();
    QTimer watchdog;
    if (unattended && !state->ended) {
        watchdog.start(UNATTENDED_MS);
    }
    RunModalLoop([&]() {
        if (state->ended || FindWindowRecord(handle) == nullptr) {
            return true;
        }
        if (unattended && std::chrono::steady_clock::now() - started >=
                              std::chrono::milliseconds(UNATTENDED_MS)) {
            unattended = false;
            std::fprintf(stderr, "%s: the dialog was left open; answered for the user\n",
                         FindWindowRecord(handle)->text.c_str());
            AnswerUnattended(handle);
        }
        return state->ended || FindWindowRecord(handle) == nullptr;
    });
    if (!state->ended && FindWindowRecord(handle) != nullptr) {
        // The loop was left for the quit message.
        AnswerUnattended(handle);
    }
    INT_PTR result = state->ended ? state->result : -1;
    DestroyWindow(handle);
    return result;
}

BOOL EndDialog(HWND handle, INT_PTR result) {
    WindowRecord* window = FindWindowRecord(handle);
    if (window == nullptr || window->dialog == nullptr) {
        return FALSE;
    }
    window->dialog->ended = true;
    window->dialog->result = result;
    if (!window->dialog->modal) {
        ShowWindow(handle, SW_HIDE);
    }
    return TRUE;
}

BOOL MapDialogRect(HWND handle, RECT* rect) {
    WindowRecord* window = FindWindowRecord(handle);
    if (window == nullptr || window->dialog == nullptr || rect == nullptr) {
        return FALSE;
    }
    int baseX = window->dialog->baseX;
    int baseY = window->dialog->baseY;
    rect->left = MulDiv(rect->left, baseX, 4);
    rect->right = MulDiv(rect->right, baseX, 4);
    rect->top = MulDiv(rect->top, baseY, 8);
    rect->bottom = MulDiv(rect->bottom, baseY, 8);
    return TRUE;
}

LONG GetDialogBaseUnits() {
    EnsureApplication();
    const QFont font = DialogFont();
    const int x = std::max(static_cast<int>(AverageCharWidth(font)), 1);
    const int y = std::max(QFontMetrics(font).height(), 1);
    return static_cast<LONG>(MAKELONG(x, y));
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND control = GetDlgItem(dialog, id);
    if (control == nullptr) {
        return FALSE;
    }
    SendMessage(control, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    return control == nullptr ? 0 : static_cast<UINT>(SendMessage(control, BM_GETCHECK, 0, 0));
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
    WindowRecord* window = FindWindowRecord(dialog);
    if (window == nullptr) {
        return FALSE;
    }
    for (WindowRecord* child : std::vector<WindowRecord*>(window->children)) {
        if (child->id >= first && child->id <= last) {
            SendTo(*child, BM_SETCHECK, child->id == check ? BST_CHECKED : BST_UNCHECKED, 0);
        }
    }
    return TRUE;
}

BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text) {
    HWND control = GetDlgItem(dialog, id);
    return control == nullptr ? FALSE : SetWindowText(control, text);
}

UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size) {
    if (buffer != nullptr && size > 0) {
        buffer[0] = '\0';
    }
    HWND control = GetDlgItem(dialog, id);
    return control == nullptr ? 0 : static_cast<UINT>(GetWindowText(control, buffer, size));
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    if (translated != nullptr) {
        *translated = FALSE;
    }
    HWND control = GetDlgItem(dialog, id);
    int length = control == nullptr ? 0 : GetWindowTextLength(control);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    GetDlgItemText(dialog, id, text.data(), length + 1);
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    bool negative = false;
    if (isSigned && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    if (!std::isdigit(static_cast<unsigned char>(*p))) {
        return 0;
    }
    unsigned long long value = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        value = value * 10 + static_cast<unsigned>(*p - '0');
        if (value > UINT_MAX) {
            return 0;
        }
        ++p;
    }
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    if (*p != '\0') {
        return 0;
    }
    if (isSigned && value > (negative ? 2147483648ULL : 2147483647ULL)) {
        return 0;
    }
    if (translated != nullptr) {
        *translated = TRUE;
    }
    long long signedValue =
        negative ? -static_cast<long long>(value) : static_cast<long long>(value);
    return static_cast<UINT>(signedValue);
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND control = GetDlgItem(dialog, id);
    return control == nullptr ? 0 : SendMessage(control, message, wParam, lParam);
}
