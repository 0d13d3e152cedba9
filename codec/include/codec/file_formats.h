// The file formats: the header and separator styles of posting programs and
// archives by which output is split and wrapped, and which the decoder
// recognises. Settings, messages and the decoder refer to a row by its id.
#pragma once

#include <cstdint>
#include <string_view>

namespace codec {

inline constexpr int FORMAT_NAME_SIZE = 32;  // with the NUL

struct FileFormat {
    int16_t id;
    int16_t forDecode;  // 1: offered in the decode format lists
    int16_t forEncode;  // 1: offered in the encode format list
    char name[FORMAT_NAME_SIZE];
};

enum FormatId : int16_t {
    FORMAT_TO_BE_DETERMINED = 0,  // the decoder has not found the format yet
    FORMAT_TRY_ALL_TYPES = 1,     // a decode mode, not a style
    FORMAT_DECODE_MULTIPLE = 2,   // a decode mode, not a style
    FORMAT_SINGLE_FILE = 3,       // the default encode format
    FORMAT_COMP_BINARIES = 4,
    FORMAT_SIMTEL = 5,
    FORMAT_ALT_BINARIES_1 = 6,
    FORMAT_ALT_BINARIES_2 = 7,
    FORMAT_ALT_BINARIES_3 = 8,
    FORMAT_ALT_BINARIES_4 = 9,
    FORMAT_SHAR = 10,
    FORMAT_X_FILE = 11,
    FORMAT_TOVRIX = 12,
    FORMAT_TRESSIL = 13,
    FORMAT_POST_120 = 14,
    FORMAT_POST_201 = 15,
    FORMAT_XMITBIN = 16,
    FORMAT_BITFTP = 17,
    FORMAT_AOL = 18,
    FORMAT_SQUIRREL = 19,
    FORMAT_QXZ = 20,
};

inline constexpr int FORMAT_COUNT = 21;
// Rows from here on are offered in the format lists.
inline constexpr int FORMAT_FIRST_LISTED = FORMAT_SINGLE_FILE;

// The rows, in id order, then an end row (id -1, empty name) that is no format.
inline constexpr FileFormat FILE_FORMATS[FORMAT_COUNT + 1] = {
    {FORMAT_TO_BE_DETERMINED, 0, 0, "To Be Determined"},
    {FORMAT_TRY_ALL_TYPES, 1, 0, "Try All Types"},
    {FORMAT_DECODE_MULTIPLE, 1, 0, "Decode Multiple Inputs"},
    {FORMAT_SINGLE_FILE, 1, 1, "Single File"},
    {FORMAT_COMP_BINARIES, 1, 1, "Comp.binaries"},
    {FORMAT_SIMTEL, 1, 1, "SimTel"},
    {FORMAT_ALT_BINARIES_1, 1, 1, "Alt.binaries 1"},
    {FORMAT_ALT_BINARIES_2, 1, 1, "Alt.binaries 2"},
    {FORMAT_ALT_BINARIES_3, 1, 1, "Alt.binaries 3"},
    {FORMAT_ALT_BINARIES_4, 1, 1, "Alt.binaries 4"},
    {FORMAT_SHAR, 1, 1, "UNIX shell (shar)"},
    {FORMAT_X_FILE, 1, 1, "X-File"},
    {FORMAT_TOVRIX, 1, 1, "TOVRIX v2.0"},
    {FORMAT_TRESSIL, 1, 1, "Tressil v2.3"},
    {FORMAT_POST_120, 1, 1, "POST V1.2.0"},
    {FORMAT_POST_201, 1, 0, "POST V2.0.1"},
    {FORMAT_XMITBIN, 1, 1, "xmitBin"},
    {FORMAT_BITFTP, 1, 1, "bitftp"},
    {FORMAT_AOL, 1, 0, "AOL"},
    {FORMAT_SQUIRREL, 1, 0, "Squirrel v3.0"},
    {FORMAT_QXZ, 1, 1, "Q.X.Z."},
    {-1, 0, 0, ""},
};

// The display name of row `id`, or "" for an id outside 0 to 20.
constexpr const char* FormatName(int id) {
    return id >= 0 && id < FORMAT_COUNT ? FILE_FORMATS[id].name : "";
}

// Whether the encode format list shows row `id`: rows 3 to 20 with forEncode.
constexpr bool InEncodeList(int id) {
    return id >= FORMAT_FIRST_LISTED && id < FORMAT_COUNT && FILE_FORMATS[id].forEncode == 1;
}

// The row the encoder writes for a stored `id` that may not be encodable (a
// hand-edited settings file): the row itself, else the next encodable row
// after it, else "Single File", as the Encode dialog would select.
constexpr int EncodableFormat(int id) {
    if (id >= FORMAT_FIRST_LISTED) {
        for (int row = id; row < FORMAT_COUNT; ++row) {
            if (InEncodeList(row)) {
                return row;
            }
        }
    }
    return FORMAT_SINGLE_FILE;
}

// Whether the decode format lists show row `id`: rows 3 to 20 with forDecode.
constexpr bool InDecodeList(int id) {
    return id >= FORMAT_FIRST_LISTED && id < FORMAT_COUNT && FILE_FORMATS[id].forDecode == 1;
}

// The rows of one list, in the order the list shows them.
struct FormatList {
    int count = 0;
    int16_t ids[FORMAT_COUNT] = {};
};

constexpr FormatList EncodeFormatList() {
    FormatList list;
    for (int id = FORMAT_FIRST_LISTED; id < FORMAT_COUNT; ++id) {
        if (InEncodeList(id)) {
            list.ids[list.count++] = static_cast<int16_t>(id);
        }
    }
    return list;
}

constexpr FormatList DecodeFormatList() {
    FormatList list;
    for (int id = FORMAT_FIRST_LISTED; id < FORMAT_COUNT; ++id) {
        if (InDecodeList(id)) {
            list.ids[list.count++] = static_cast<int16_t>(id);
        }
    }
    return list;
}

// Reads a list entry back: the id of the first row whose name equals `name`
// exactly (letter case counts), FORMAT_SINGLE_FILE when none does. The end row
// is not a format, so an empty name also gives FORMAT_SINGLE_FILE.
int FormatIdForName(std::string_view name);

}  // namespace codec
