// The posting styles by the names the command line knows them by: a short
// name for each row of the file format table, or the row's own name, letter
// case, blanks and punctuation aside.
#pragma once

#include <cstdint>
#include <string>

namespace console {

struct FormatNameRow {
    int16_t id;        // a FileFormat row
    const char* name;  // its command-line name
};

// Rows 3 to 20, in id order.
inline constexpr FormatNameRow FORMAT_NAMES[] = {
    {3, "single"},         {4, "comp.binaries"},  {5, "simtel"},         {6, "alt.binaries-1"},
    {7, "alt.binaries-2"}, {8, "alt.binaries-3"}, {9, "alt.binaries-4"}, {10, "shar"},
    {11, "x-file"},        {12, "tovrix"},        {13, "tressil"},       {14, "post"},
    {15, "post-2"},        {16, "xmitbin"},       {17, "bitftp"},        {18, "aol"},
    {19, "squirrel"},      {20, "qxz"},
};

// The row `text` names, or -1.
int FormatByName(const std::string& text);

// The command-line name of row `id`, or "".
const char* FormatCommandName(int id);

}  // namespace console
