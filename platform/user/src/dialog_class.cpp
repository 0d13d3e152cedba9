// The dialog class (#32770): its window procedure, the default procedure of
// dialogs, the default button, and what Enter and Escape do in a dialog.
#include "dialog_class.h"

#include <QPushButton>
#include <QWidget>

#include <memory>

#include "controls.h"
#include "queue.h"
#include "records.h"

namespace platform::user {
namespace {

// Routes a dialog's messages and turns Enter, Escape and closing into WM_COMMAND. DialogWindowProc
// asks the dialog's own procedure first and goes on to DefDlgProc when that declines. WM_CLOSE
// ends there in DialogEscape, which sends IDCANCEL back to the dialog, so its procedure decides
// whether it closes. The shared defaultId is set by DM_SETDEFID and read by DialogEnter and
// ShowDefaultLook; 0 means no default button.
HWND ControlHandle(WindowRecord& dialog, int id) {
    return GetDlgItem(dialog.handle, id);
}

}  // namespace

void ShowDefaultLook(WindowRecord& dialog) {
    for (WindowRecord* child : dialog.children) {
        if (auto* push = qobject_cast<QPushButton*>(child->widget.data())) {
            // Sets every push button, so the former default loses its look. The test for 0 keeps a
            // button with id 0 from matching "no default".
            push->setDefault(dialog.dialog->defaultId != 0 &&
                             child->id == dialog.dialog->defaultId);
        }
    }
}

void DialogEnter(WindowRecord& dialog) {
    // A focused push button wins over defaultId, and IDOK is left when there is neither.
    int id = IDOK;
    QWidget* focused = dialog.widget != nullptr ? dialog.widget->focusWidget() : nullptr;
    WindowRecord* focus = FindWindowRecord(focused);
    if (focus != nullptr && focus->parent == &dialog && IsPushButton(*focus)) {
        id = focus->id;
    } else if (dialog.dialog != nullptr && dialog.dialog->defaultId != 0) {
        id = dialog.dialog->defaultId;
    }
    HWND control = ControlHandle(dialog, id);
    // Only a disabled control stops the command. If no control has the id, the command is still
    // sent, with a null lParam.
    if (control != nullptr && !IsWindowEnabled(control)) {
        MessageBeep(0);
        return;
    }
    SendTo(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

void DialogEscape(WindowRecord& dialog) {
    HWND control = ControlHandle(dialog, IDCANCEL);
    if (control != nullptr && !IsWindowEnabled(control)) {
        MessageBeep(0);
        return;
    }
    SendTo(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

void DialogHelp(WindowRecord& dialog) {
    QWidget* focused = dialog.widget != nullptr ? dialog.widget->focusWidget() : nullptr;
    WindowRecord* focus = FindWindowRecord(focused);
    // A focus that is not a direct child of the dialog is reported as null.
    HWND control = focus != nullptr && focus->parent == &dialog ? focus->handle : nullptr;
    SendTo(dialog, WM_HELP, 0, reinterpret_cast<LPARAM>(control));
}

LRESULT DialogWindowProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord* window = FindWindowRecord(handle);
    if (window == nullptr) {
        return 0;
    }
    // The copy keeps the state alive while its procedure runs, even if that destroys the window.
    std::shared_ptr<DialogState> state = window->dialog;
    if (state != nullptr && state->proc != nullptr) {
        INT_PTR answer = state->proc(handle, message, wParam, lParam);
        // For WM_INITDIALOG a 0 is an answer of its own (leave the focus alone), not a refusal. A
        // destroyed window must not reach the default procedure.
        if (message == WM_INITDIALOG || answer != 0 || FindWindowRecord(handle) == nullptr) {
            return answer;
        }
    }
    return DefDlgProc(handle, message, wParam, lParam);
}

}  // namespace platform::user

using namespace platform::user;

LRESULT DefDlgProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord* window = FindWindowRecord(handle);
    if (window == nullptr) {
        return 0;
    }
    switch (message) {
        case WM_CLOSE:
            DialogEscape(*window);
            return 0;
        case DM_GETDEFID:
            if (window->dialog == nullptr || window->dialog->defaultId == 0) {
                return 0;
            }
            // The id goes in the low word and the DC_HASDEFID mark in the high word.
            return MAKELONG(window->dialog->defaultId, DC_HASDEFID);
        case DM_SETDEFID:
            if (window->dialog != nullptr) {
                window->dialog->defaultId = static_cast<int>(wParam & 0xFFFF);
                ShowDefaultLook(*window);
            }
            return TRUE;
        case WM_ERASEBKGND:
            // Nonzero reports the background as erased, though nothing is drawn here.
            return 1;
        case WM_PAINT:
        case WM_COMMAND:
            return 0;
        default:
            return DefWindowProc(handle, message, wParam, lParam);
    }
}
