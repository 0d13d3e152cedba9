// The window procedures of the standard controls: messages turned into calls
// on their Qt widgets.
#include "controls.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

#include <algorithm>
#include <cstring>

#include "app.h"
#include "queue.h"
#include "records.h"

namespace platform::user {
namespace {

// A zero lParam gives an empty text, so adding an item without a string adds an empty one.
QString ItemText(LPARAM lParam) {
    return lParam == 0 ? QString() : ToQt(reinterpret_cast<const char*>(lParam));
}

// The size counts the NUL: "hello" with size 4 writes "hel" and returns 3. Size 0 writes nothing,
// and a negative size means no limit, so the caller's buffer must then be large enough. The result
// leaves out the NUL.
LRESULT CopyText(const QString& text, LPARAM buffer, int size) {
    if (buffer == 0) {
        return 0;
    }
    std::string bytes = FromQt(text);
    if (size >= 0) {
        bytes.resize(std::min(bytes.size(), static_cast<size_t>(std::max(size - 1, 0))));
        if (size == 0) {
            return 0;
        }
    }
    char* out = reinterpret_cast<char*>(buffer);
    std::memcpy(out, bytes.data(), bytes.size());
    out[bytes.size()] = '\0';
    return static_cast<LRESULT>(bytes.size());
}

// Where a new item goes in a sorted list: after the last item that does not
// sort above it, comparing without regard to case.
template <typename TextAt>
int SortedPosition(int count, const QString& text, TextAt textAt) {
    // The scan stops at the first item that sorts above the text, so it relies on the list being
    // in order. "banana" goes to 1 between "Apple" and "cherry", and equal texts keep their order
    // of arrival.
    int position = 0;
    while (position < count && textAt(position).compare(text, Qt::CaseInsensitive) <= 0) {
        ++position;
    }
    return position;
}

bool IsRadio(const WindowRecord& window) {
    // The class is checked first because the low style bits name a button type only for buttons;
    // another class may use the same bits for something else.
    if (window.cls->kind != Kind::Button) {
        return false;
    }
    UINT type = ButtonType(window);
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

}  // namespace

// The low four bits hold one number, not separate flags, so callers compare the result for
// equality instead of testing bits.
UINT ButtonType(const WindowRecord& window) {
    return window.style & 0x0F;
}

bool IsPushButton(const WindowRecord& window) {
    if (window.cls->kind != Kind::Button) {
        return false;
    }
    UINT type = ButtonType(window);
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

// Tells the parent of an event with the control's id in the low word, the code in the high word
// and the handle in lParam: id 5 with code 1 arrives as 0x00010005. Nothing is sent while the
// control is quiet, being destroyed or without a parent.
void Notify(WindowRecord& control, UINT code) {
    if (control.quiet || control.parent == nullptr || control.destroying) {
        return;
    }
    SendTo(*control.parent, WM_COMMAND, MAKEWPARAM(control.id, code),
           reinterpret_cast<LPARAM>(control.handle));
}

// Unchecks the other radio buttons in the group of this one and leaves its own state alone. A
// group is a run of neighbouring radio buttons among the parent's children, so their order
// matters; WS_GROUP marks the first of a run.
void CheckRadioInGroup(WindowRecord& button) {
    if (button.parent == nullptr) {
        return;
    }
    auto& siblings = button.parent->children;
    auto at = std::find(siblings.begin(), siblings.end(), &button);
    if (at == siblings.end()) {
        return;
    }
    size_t index = static_cast<size_t>(at - siblings.begin());
    size_t first = index;
    // Going back, the style of the current button is tested, so the walk includes the one with
    // WS_GROUP and stops there. Going forward, the next button is tested, so the start of the next
    // group stays out. With radios 0 to 4 and WS_GROUP on 0 and 3, button 1 gives the range 0 to
    // 2.
    while (first > 0 && IsRadio(*siblings[first - 1]) && (siblings[first]->style & WS_GROUP) == 0) {
        --first;
    }
    size_t last = index;
    while (last + 1 < siblings.size() && IsRadio(*siblings[last + 1]) &&
           (siblings[last + 1]->style & WS_GROUP) == 0) {
        ++last;
    }
    for (size_t i = first; i <= last; ++i) {
        if (i != index) {
            SendTo(*siblings[i], BM_SETCHECK, BST_UNCHECKED, 0);
        }
    }
}

LRESULT StaticProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(handle, message, wParam, lParam);
}

LRESULT ButtonProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord* window = FindWindowRecord(handle);
    if (window == nullptr) {
        return 0;
    }
    // The cast gives null both for a missing widget and for one that is not a button, so each case
    // below tests for it.
    auto* button = qobject_cast<QAbstractButton*>(window->widget.data());
    switch (message) {
        case BM_GETCHECK:
            return button != nullptr && button->isCheckable() && button->isChecked()
                       ? BST_CHECKED
                       : BST_UNCHECKED;
        case BM_SETCHECK:
            // Push buttons and the like are not checkable: setting has no effect on them, and
            // BM_GETCHECK reports them unchecked.
            if (button != nullptr && button->isCheckable()) {
                button->setChecked(wParam == BST_CHECKED);
            }
            return 0;
        case BM_CLICK:
            if (button != nullptr && button->isEnabled()) {
                // click() makes Qt emit the same signals as a click by the user, so whatever is
                // connected to them runs as well.
                button->click();
            }
            return 0;
        default:
            return DefWindowProc(handle, message, wParam, lParam);
    }
}

LRESULT EditProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord* window = FindWindowRecord(handle);
    if (window == nullptr) {
        return 0;
    }
    auto* edit = qobject_cast<QLineEdit*>(window->widget.data());
    if (edit == nullptr) {
        return DefWindowProc(handle, message, wParam, lParam);
    }
    switch (message) {
        case WM_GETTEXT:
            return CopyText(edit->text(), lParam, static_cast<int>(wParam));
        case WM_GETTEXTLENGTH:
            // Counts the bytes that WM_GETTEXT would copy, not Qt's characters, so a buffer of
            // this length plus one holds the whole text.
            return static_cast<LRESULT>(FromQt(edit->text()).size());
        case EM_LIMITTEXT:
            // Zero asks for the largest limit, and greater values are cut to it. Qt counts this
            // limit in its own characters and shortens a text that is already longer.
            edit->setMaxLength(wParam == 0 ? 32767
                                           : static_cast<int>(std::min<WPARAM>(wParam, 32767)));
            return 0;
        case EM_GETSEL: {
            // Without a selection both ends are the cursor position, so equal halves in the result
            // mean that nothing is selected. A selection from 3 to 7 returns 0x00070003.
            int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
            int end = edit->hasSelectedText() ? edit->selectionEnd() : edit->cursorPosition();
            return MAKELONG(start, end);
        }
        case EM_SETSEL: {
            // The cast through a signed type turns a wParam of -1 back into -1, which the check
            // for a negative start depends on.
            int start = static_cast<int>(static_cast<intptr_t>(wParam));
            int end = static_cast<int>(lParam);
            int length = static_cast<int>(edit->text().size());
            if (start < 0) {
                edit->deselect();
                return 0;
            }
            // A negative end stands for the end of the text, so 0 and -1 select everything.
            if (end < 0 || end > length) {
                end = length;
            }
            start = std::min(start, length);
            // Qt wants a start and a length. Ends given in reverse work too: 7 and 3 select four
            // characters from 3.
            edit->setSelection(std::min(start, end), std::abs(end - start));
            return 0;
        }
        case EM_SETREADONLY:
            edit->setReadOnly(wParam != 0);
            return TRUE;
        case WM_SETTEXT: {
            // The record and the widget are looked up afresh after this call instead of being
            // reused, so a window that is gone by then is skipped.
            LRESULT result = DefWindowProc(handle, message, wParam, lParam);
            // Upper- or lower-case conversion keeps the stored text in step.
            if (WindowRecord* still = FindWindowRecord(handle)) {
                if (auto* shown = qobject_cast<QLineEdit*>(still->widget.data())) {
                    still->text = FromQt(shown->text());
                }
            }
            return result;
        }
        default:
            return DefWindowProc(handle, message, wParam, lParam);
    }
}

LRESULT ComboBoxProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord* window = FindWindowRecord(handle);
    if (window == nullptr) {
        return CB_ERR;
    }
    auto* combo = qobject_cast<QComboBox*>(window->widget.data());
    if (combo == nullptr) {
        return DefWindowProc(handle, message, wParam, lParam);
    }
    // Read before the message is handled: an append position comes from it, while a deletion must
    // ask the widget again for the number left.
    int count = combo->count();
    auto index = static_cast<int>(static_cast<intptr_t>(wParam));
    switch (message) {
        case CB_ADDSTRING: {
            QString text = ItemText(lParam);
            int position = count;
            if ((window->style & CBS_SORT) != 0) {
                position =
                    SortedPosition(count, text, [combo](int i) { return combo->itemText(i); });
            }
            combo->insertItem(position, text);
            return position;
        }
        case CB_INSERTSTRING: {
            // -1 appends, and so does an index equal to the count. CBS_SORT is not consulted here:
            // the caller's position stands, even in a sorted list.
            if (index < -1 || index > count) {
                return CB_ERR;
            }
            int position = index == -1 ? count : index;
            combo->insertItem(position, ItemText(lParam));
            return position;
        }
        case CB_DELETESTRING:
            if (index < 0 || index >= count) {
                return CB_ERR;
            }
            combo->removeItem(index);
            return combo->count();
        case CB_RESETCONTENT:
            combo->clear();
            return CB_OKAY;
        case CB_GETCOUNT:
            return count;
        case CB_GETCURSEL:
            return combo->currentIndex() < 0 ? CB_ERR : combo->currentIndex();
        case CB_SETCURSEL:
            // An index outside the list, -1 included, clears the selection and still returns
            // CB_ERR, so that result does not mean that nothing changed.
            if (index < 0 || index >= count) {
                combo->setCurrentIndex(-1);
                return CB_ERR;
            }
            combo->setCurrentIndex(index);
            return index;
        case CB_GETLBTEXT:
            // The buffer must hold CB_GETLBTEXTLEN characters and a NUL.
            if (index < 0 || index >= count || lParam == 0) {
                return CB_ERR;
            }
            return CopyText(combo->itemText(index), lParam, -1);
        case CB_GETLBTEXTLEN:
            if (index < 0 || index >= count) {
                return CB_ERR;
            }
            return static_cast<LRESULT>(FromQt(combo->itemText(index)).size());
        case CB_FINDSTRINGEXACT: {
            // The search starts after item wParam (-1: at the top) and wraps.
            QString text = ItemText(lParam);
            // An index outside the list searches from the top. With 3 items and start 1 the order
            // is 2, 0, 1: the start item itself comes last. An empty list never enters the loop,
            // so there is no division by zero.
            int start = (index < -1 || index >= count) ? -1 : index;
            for (int step = 1; step <= count; ++step) {
                int i = (start + step) % count;
                if (combo->itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
                    return i;
                }
            }
            return CB_ERR;
        }
        case WM_GETTEXT:
            return CopyText(combo->currentText(), lParam, static_cast<int>(wParam));
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(FromQt(combo->currentText()).size());
        default:
            return DefWindowProc(handle, message, wParam, lParam);
    }
}

LRESULT ListBoxProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord* window = FindWindowRecord(handle);
    if (window == nullptr) {
        return LB_ERR;
    }
    auto* list = qobject_cast<QListWidget*>(window->widget.data());
    if (list == nullptr) {
        return DefWindowProc(handle, message, wParam, lParam);
    }
    int count = list->count();
    auto index = static_cast<int>(static_cast<intptr_t>(wParam));
    switch (message) {
        case LB_ADDSTRING: {
            QString text = ItemText(lParam);
            int position = count;
            // The position is found by the same rule as in a combo box and returned, since the
            // caller cannot know where a sorted item landed.
            if ((window->style & LBS_SORT) != 0) {
                position =
                    SortedPosition(count, text, [list](int i) { return list->item(i)->text(); });
            }
            list->insertItem(position, text);
            return position;
        }
        case LB_INSERTSTRING: {
            if (index < -1 || index > count) {
                return LB_ERR;
            }
            int position = index == -1 ? count : index;
            list->insertItem(position, ItemText(lParam));
            return position;
        }
        case LB_DELETESTRING:
            if (index < 0 || index >= count) {
                return LB_ERR;
            }
            // takeItem only detaches the item and passes its ownership to the caller, so it has to
            // be deleted here.
            delete list->takeItem(index);
            return list->count();
        case LB_RESETCONTENT:
            // Clearing can change the current row. While quiet is set, Notify sends nothing, so
            // the parent gets no WM_COMMAND for a change made by message.
            window->quiet = true;
            list->clear();
            window->quiet = false;
            return 0;
        case LB_GETCOUNT:
            return count;
        case LB_GETCURSEL:
            return list->currentRow() < 0 ? LB_ERR : list->currentRow();
        case LB_SETCURSEL:
            // Set before either branch and reset on both ways out. A return added in between must
            // reset it too, or the list would stop notifying its parent.
            window->quiet = true;
            if (index < 0 || index >= count) {
                list->setCurrentRow(-1);
                window->quiet = false;
                return LB_ERR;
            }
            list->setCurrentRow(index);
            window->quiet = false;
            return index;
        case LB_GETTEXT:
            // The buffer must hold LB_GETTEXTLEN characters and a NUL.
            if (index < 0 || index >= count || lParam == 0) {
                return LB_ERR;
            }
            return CopyText(list->item(index)->text(), lParam, -1);
        case LB_GETTEXTLEN:
            if (index < 0 || index >= count) {
                return LB_ERR;
            }
            return static_cast<LRESULT>(FromQt(list->item(index)->text()).size());
        case LB_SETTABSTOPS: {
            // The new stops replace the old ones, wParam being their number. A null array or a
            // count of 0 leaves none.
            window->tabStops.clear();
            const int* stops = reinterpret_cast<const int*>(lParam);
            for (WPARAM i = 0; stops != nullptr && i < wParam; ++i) {
                window->tabStops.push_back(stops[i]);
            }
            // The stops live in the record, where Qt does not see them change, so the repaint has
            // to be requested. It goes to the viewport because that is where a list draws its
            // items.
            list->viewport()->update();
            return TRUE;
        }
        default:
            return DefWindowProc(handle, message, wParam, lParam);
    }
}

}  // namespace platform::user
