// The drop-down lists of file formats in the configuration dialogs (and the
// decoder's Retry Decoding dialog), and small helpers for dialog controls.
#pragma once

#include <cstdint>

#include "platform/types.h"

// Which rows a format list offers.
constexpr int FORMAT_LIST_ENCODE = 1;  // rows that can be encoded
constexpr int FORMAT_LIST_DECODE = 2;  // rows that can be decoded

// Empties the combo box `list` and fills it with the names of the rows 3 to 20
// that `kind` offers, in row order; selects the entry of row `current`, or the
// next offered row when `current` is not offered itself, or the first entry
// when `current` lies outside the rows 3 to 20. Returns the position selected.
int FillFormatList(HWND list, int kind, int current);

// The FileFormat row of the selected entry, compared exactly with the row
// names; 3 ("Single File") when nothing is selected or no name is equal.
int FormatFromList(HWND list);

// Selects the first entry whose text is the name of row `index` and returns
// its position; -1 when none is.
int SelectFormatInList(HWND list, int index);

// The id of the first checked button among the controls first to last of
// `dialog`, tested in that order; 0 when none is checked.
int FirstCheckedButton(HWND dialog, int first, int last);

// The largest size of an encoded output file typed as `text`: read as a
// decimal number, and replaced by 60000 when it lies outside 4500 to 1048576
// (then, with warn, "Output Size Must be between 4500 and 1048576." is shown
// with an exclamation icon). With control > 0 the final value is written
// into that control of `dialog`. Returns the value.
std::int32_t CheckOutputSize(HWND dialog, int control, const char* text, bool warn);
