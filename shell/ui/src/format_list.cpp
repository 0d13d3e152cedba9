// The file-format lists and small helpers for dialog controls.
#include "shellui/format_list.h"

#include <cstdio>
#include <cstring>

#include "codec/file_formats.h"
#include "jobcore/services.h"
#include "jobcore/settings.h"
#include "platform/user.h"

namespace {

// Room for any row name, with space to spare to tell a longer text apart.
constexpr int ITEM_TEXT_SIZE = 64;

// A kind that is neither of the two offers no row.
bool Offered(int kind, int row) {
    return (kind == FORMAT_LIST_ENCODE && codec::InEncodeList(row)) ||
           (kind == FORMAT_LIST_DECODE && codec::InDecodeList(row));
}

// The text of entry `index`, or false when there is none or it is longer than
// any row name (so it cannot be one).
bool ItemText(HWND list, int index, char (&text)[ITEM_TEXT_SIZE]) {
    LRESULT length = SendMessage(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    // The length does not count the NUL, so 63 characters still fit and 64 do not. A missing entry
    // gives CB_ERR, which is negative.
    if (length < 0 || length >= ITEM_TEXT_SIZE) {
        return false;
    }
    text[0] = '\0';
    if (SendMessage(list, CB_GETLBTEXT, static_cast<WPARAM>(index),
                    reinterpret_cast<LPARAM>(text)) < 0) {
        return false;
    }
    text[ITEM_TEXT_SIZE - 1] = '\0';
    return true;
}

}  // namespace

// Entries are added in table order and `added` is the index the next one gets, so this relies on a
// list that does not sort. For Encode, rows 15, 18 and 19 are not offered, so current 15 selects
// row 16, the entry at index 12.
int FillFormatList(HWND list, int kind, int current) {
    SendMessage(list, CB_RESETCONTENT, 0, 0);
    int added = 0;
    int selected = -1;
    for (int row = codec::FORMAT_FIRST_LISTED; row < codec::FORMAT_COUNT; ++row) {
        // Has to come before the row is added, while `added` is still the index this row will get.
        if (row >= current && selected < 0 && Offered(kind, row)) {
            selected = added;
        }
        if (Offered(kind, row)) {
            SendMessage(list, CB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(codec::FILE_FORMATS[row].name));
            ++added;
        }
    }
    // A row outside the listed ones (a hand-edited file) selects the first entry.
    if (current < codec::FORMAT_FIRST_LISTED || current >= codec::FORMAT_COUNT || selected < 0) {
        selected = 0;
    }
    SendMessage(list, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    return selected;
}

int FormatFromList(HWND list) {
    LRESULT selected = SendMessage(list, CB_GETCURSEL, 0, 0);
    char text[ITEM_TEXT_SIZE];
    // An empty list, no selection and a text too long to be a row name all fall back to the
    // single-file row.
    if (selected < 0 || !ItemText(list, static_cast<int>(selected), text)) {
        return codec::FORMAT_SINGLE_FILE;
    }
    return codec::FormatIdForName(text);
}

int SelectFormatInList(HWND list, int index) {
    const char* name = codec::FormatName(index);
    LRESULT count = SendMessage(list, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) {
        char text[ITEM_TEXT_SIZE];
        if (ItemText(list, i, text) && std::strcmp(text, name) == 0) {
            SendMessage(list, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return i;
        }
    }
    // Not found: the list's selection stays as it was.
    return -1;
}

// The ids from first to last have to be consecutive. 0 stands for none checked and also for an
// empty range, so no button may have the id 0.
int FirstCheckedButton(HWND dialog, int first, int last) {
    for (int id = first; id <= last; ++id) {
        if (IsDlgButtonChecked(dialog, id) == BST_CHECKED) {
            return id;
        }
    }
    return 0;
}

std::int32_t CheckOutputSize(HWND dialog, int control, const char* text, bool warn) {
    std::int32_t value = DecimalValue(text);
    if (value < MIN_OUTPUT_SIZE || value > MAX_OUTPUT_SIZE) {
        if (warn) {
            ShowMessage(dialog, MB_ICONEXCLAMATION | MB_OK,
                        "Output Size Must be between %ld and %ld.",
                        static_cast<long>(MIN_OUTPUT_SIZE), static_cast<long>(MAX_OUTPUT_SIZE));
        }
        value = DEFAULT_OUTPUT_SIZE;
    }
    // The value is in range by now, so 16 bytes are ample. Writing it back also tidies what was
    // typed: "  20000xyz" becomes 20000. A control of 0 means that there is no field to update.
    if (control > 0) {
        char number[16];
        std::snprintf(number, sizeof number, "%ld", static_cast<long>(value));
        SetDlgItemText(dialog, control, number);
    }
    return value;
}
