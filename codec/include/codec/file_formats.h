// The file formats, or posting styles: the header and separator styles of
// posting programs and archives by which output is split and wrapped, and
// which the decoder recognises. Settings, messages and the decoder refer to a
// row by its id.
//
// One row holds all that the engines know of a style: its list flags and
// name, the texts the encoder writes around each part (as templates, see
// codec/style_templates.h) with the fixed size estimates of its header and
// trailer, and the kinds by which the decoder reads it (what follows the
// header, which line separates header and data, which line is its trailer).
// Each kind is one recogniser in the decoder; a new style is one more row,
// and one more kind with its recogniser where no kind fits.
#pragma once

#include <cstdint>
#include <string_view>

#include "codec/methods.h"
#include "codec/style_templates.h"

namespace codec {

inline constexpr int FORMAT_NAME_SIZE = 32;  // with the NUL

// --- How the encoder writes a style -----------------------------------------

// A size estimate: `fixed` characters and `perLineEnd` line ends.
struct SizeEstimate {
    int16_t fixed = 0;
    int16_t perLineEnd = 0;
};

// The fixed estimates of a style's header and of its trailer before the
// share of the checksum lines; rows without them (`given` false) count 0 for
// both, the checksum share included.
struct SizeEstimates {
    bool given = false;
    SizeEstimate header = {};
    SizeEstimate trailer = {};
};

constexpr SizeEstimates Estimated(int headerFixed, int headerLineEnds, int trailerFixed,
                                  int trailerLineEnds) {
    return {true,
            {static_cast<int16_t>(headerFixed), static_cast<int16_t>(headerLineEnds)},
            {static_cast<int16_t>(trailerFixed), static_cast<int16_t>(trailerLineEnds)}};
}

// What the checksum lines add to every trailer estimate when they are written.
inline constexpr SizeEstimate SUM_LINES_ESTIMATE = {57, 1};

struct StyleWriting {
    // Written before the data of every part (the "begin" line of part 1 of UU
    // and XX follows it) and after it (after the close of the data and the
    // checksum lines).
    const char* header = "";
    const char* trailer = "";
    SizeEstimates estimates = {};
    bool sumLines = true;   // the checksum lines may be written
    bool alwaysLf = false;  // LF line ends whatever the setting (a script for /bin/sh)
    // The method the style always carries its data in; Auto: the one chosen.
    CodeMethod onlyMethod = CodeMethod::Auto;
    // MIME and BinHex output is written under this row, as one message.
    bool mimeMessage = false;
};

// --- How the decoder reads a style ------------------------------------------

// What the decoder looks for after the style's header.
enum class AfterHeader : uint8_t {
    Separator,    // the separator line, then the start of the data
    StartOfData,  // the data's first line (the header is its own separator)
    OpensData,    // nothing: the header opens the data (begin line, MIME part, BinHex notice)
};

// The line that separates a style's header from its data. Every kind but
// None also takes the general separator: "BEGIN", then "--" and "cut here".
enum class SeparatorKind : uint8_t {
    General,             // only the general separator
    None,                // any line: the style has no separator
    BeginCutHereOrPart,  // "BEGIN" holding "cut here" or "part"
    BlankLine,           // a blank line
    FollowingLine,       // "The following line ...", and the alphabet line behind it
    DashesCutHere,       // "-----" and "cut here" behind the dashes
};

// The line after a part's data that is the style's trailer. Every line that
// no kind takes is still a trailer when it is the general one: "END", then
// "--" and "cut here".
enum class TrailerKind : uint8_t {
    None,                   // only the general trailer
    MimeBoundary,           // in MIME data a boundary line ("--"), which ends the data
    EndCutHere,             // "END" holding "cut here"
    EndOfPart,              // "-------- End of part 2 of 5 --------"
    SignatureOrEndCutHere,  // "--" that is no data line (a signature), or EndCutHere
    ScriptPart,             // "END-------------- x.zip ------------ part 2/5 ---"
    SectionLine,            // "section 2/5 ..."
    DashesCutHere,          // "-----" and "cut here" behind the dashes
    DashesEndOf,            // "------ end of x.zip part 2/5"; other "------" lines are data
    Banner,                 // a line of uuenview's banner ("_=_ ...")
};

// How a part's data ends.
enum class DataEnd : uint8_t {
    // At its end line, a blank line, a checksum line or the trailer; a
    // section checksum line may follow, then the file's in the last part.
    PartSums,
    // Blank lines after the data are passed over, the checksum lines behind
    // them (section and whole file) are read together, the trailer follows.
    SumsThenTrailer,
};

struct StyleReading {
    AfterHeader afterHeader = AfterHeader::Separator;
    SeparatorKind separator = SeparatorKind::General;
    TrailerKind trailer = TrailerKind::None;
    DataEnd dataEnd = DataEnd::PartSums;
    // The header carries the number of parts; without it the part that holds
    // the end line is the last.
    bool headerHasTotal = true;
    // Part 1 of 1 is a single file in a posting's clothes: decoded as one.
    bool loneIsSingleFile = false;
    // A header met while looking for the separator starts another posting.
    bool headerBeforeSeparatorRestarts = false;
    // A newsreader's posting of the style may lack the separator: the data
    // follow its header, from the begin line of part 1, or the first data
    // line of a later part.
    bool dataWithoutSeparator = false;
};

// --- The table --------------------------------------------------------------

struct FileFormat {
    int16_t id;
    int16_t forDecode = 0;  // 1: offered in the decode format lists
    int16_t forEncode = 0;  // 1: offered in the encode format list
    char name[FORMAT_NAME_SIZE] = "";
    // Split into numbered parts (a begin line met under it is its part 1).
    bool multiPart = false;
    StyleWriting writing = {};
    StyleReading reading = {};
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
    FORMAT_UUENVIEW = 21,
    FORMAT_YENC = 22,
    FORMAT_MIME_PARTIAL = 23,
};

inline constexpr int FORMAT_COUNT = 24;
// Rows from here on are offered in the format lists.
inline constexpr int FORMAT_FIRST_LISTED = FORMAT_SINGLE_FILE;

// The rows, in id order, then an end row (id -1, empty name) that is no format.
inline constexpr FileFormat FILE_FORMATS[FORMAT_COUNT + 1] = {
    {.id = FORMAT_TO_BE_DETERMINED, .name = "To Be Determined"},
    {.id = FORMAT_TRY_ALL_TYPES, .forDecode = 1, .name = "Try All Types"},
    {.id = FORMAT_DECODE_MULTIPLE, .forDecode = 1, .name = "Decode Multiple Inputs"},
    {.id = FORMAT_SINGLE_FILE,
     .forDecode = 1,
     .forEncode = 1,
     .name = "Single File",
     .writing = {.header = "{mime}", .mimeMessage = true},
     .reading = {.afterHeader = AfterHeader::OpensData,
                 .separator = SeparatorKind::None,
                 .trailer = TrailerKind::MimeBoundary}},
    {.id = FORMAT_COMP_BINARIES,
     .forDecode = 1,
     .forEncode = 1,
     .name = "Comp.binaries",
     .multiPart = true,
     .writing = {.header = "Archive-name: {stem:.8}/part{part:02}{eol}"
                           "BEGIN--cut here--cut here--{eol}",
                 .trailer = "END--cut here--cut here{eol}",
                 .estimates = Estimated(27, 1, 25, 1)},
     .reading = {.separator = SeparatorKind::BeginCutHereOrPart,
                 .trailer = TrailerKind::EndCutHere,
                 .headerHasTotal = false}},
    {.id = FORMAT_SIMTEL,
     .forDecode = 1,
     .forEncode = 1,
     .name = "SimTel",
     .multiPart = true,
     .writing = {.header = "------------ Part {part} of {total} ------------{eol}",
                 .trailer = "-------- End of part {part} of {total} --------{eol}",
                 .estimates = Estimated(48, 1, 38, 1)},
     .reading = {.afterHeader = AfterHeader::StartOfData,
                 .separator = SeparatorKind::None,
                 .trailer = TrailerKind::EndOfPart}},
    {.id = FORMAT_ALT_BINARIES_1,
     .forDecode = 1,
     .forEncode = 1,
     .name = "Alt.binaries 1",
     .multiPart = true,
     .writing = {.header = "Subject: {name} ({part}/{total}){eol}{eol}"
                           "BEGIN --- CUT HERE --- Cut Here --- cut here --- {name}{eol}",
                 .trailer = "-- {eol}",
                 .estimates = Estimated(90, 2, 3, 1)},
     .reading = {.separator = SeparatorKind::BeginCutHereOrPart,
                 .trailer = TrailerKind::SignatureOrEndCutHere,
                 .loneIsSingleFile = true,
                 .headerBeforeSeparatorRestarts = true,
                 .dataWithoutSeparator = true}},
    {.id = FORMAT_ALT_BINARIES_2,
     .forDecode = 1,
     .forEncode = 1,
     .name = "Alt.binaries 2",
     .multiPart = true,
     .writing = {.header = "Subject: {name} [part {part}/{total}]{eol}{eol}"
                           "BEGIN------------------>  cut here  <------------------------{eol}",
                 .trailer = "END-------------------->  cut here  <------------------------{eol}",
                 .estimates = Estimated(95, 2, 61, 1)},
     .reading = {.separator = SeparatorKind::BeginCutHereOrPart,
                 .trailer = TrailerKind::EndCutHere,
                 .loneIsSingleFile = true,
                 .headerBeforeSeparatorRestarts = true,
                 .dataWithoutSeparator = true}},
    {.id = FORMAT_ALT_BINARIES_3,
     .forDecode = 1,
     .forEncode = 1,
     .name = "Alt.binaries 3",
     .multiPart = true,
     .writing = {.header = "Subject: {name} [{part}/{total}]{eol}{eol}",
                 .trailer = "-- {eol}",
                 .estimates = Estimated(29, 1, 3, 1)},
     .reading = {.separator = SeparatorKind::BlankLine,
                 .trailer = TrailerKind::SignatureOrEndCutHere,
                 .loneIsSingleFile = true,
                 .headerBeforeSeparatorRestarts = true,
                 .dataWithoutSeparator = true}},
    {.id = FORMAT_ALT_BINARIES_4,
     .forDecode = 1,
     .forEncode = 1,
     .name = "Alt.binaries 4",
     .multiPart = true,
     .writing = {.header = "Subject: {stem} [{part}/{total}]{eol}{eol}"
                           "BEGIN----------------------CUT HERE--------------------------{eol}",
                 .trailer = "END------------------------CUT HERE--------------------------{eol}",
                 .estimates = Estimated(96, 1, 61, 1)},
     .reading = {.separator = SeparatorKind::BeginCutHereOrPart,
                 .trailer = TrailerKind::EndCutHere,
                 .loneIsSingleFile = true,
                 .headerBeforeSeparatorRestarts = true,
                 .dataWithoutSeparator = true}},
    // Each part is a script that extracts its own piece and, once all pieces
    // are there, joins them by their numbers (so that piece 10 never comes
    // before piece 2) and feeds them to uudecode. The name is quoted, so that
    // the script never runs anything a file name says; only the separator
    // lines carry a space after their word and dashes, and no data line holds
    // a space, so none can be taken for a separator.
    {.id = FORMAT_SHAR,
     .forDecode = 1,
     .forEncode = 1,
     .name = "UNIX shell (shar)",
     .multiPart = true,
     .writing = {.header = "#!/bin/sh{eol}#{eol}"
                           "# This is a shell archive. Cut everything off before{eol}"
                           "# the #!/bin/sh and feed the rest to /bin/sh{eol}#{eol}"
                           "part={part}{eol}file={name:sh}{eol}"
                           "sed -e '/^BEGIN-* /d' -e '/^END-* /d' << \\End_of_Section > "
                           "\"$file.uue.$part\"{eol}"
                           "BEGIN------------ {held} ------------ part {part}/{total} ---{eol}",
                 .trailer = "END-------------- {name} ------------ part {part}/{total} ---{eol}"
                            "End_of_Section{eol}"
                            "echo \"$file, part $part extracted.\"{eol}"
                            "have=0; n=1; while [ $n -le {total} ]; do [ -f \"./$file.uue.$n\" ] "
                            "&& have=`expr $have + 1`; n=`expr $n + 1`; done{eol}"
                            "if [ $have = {total} ]; then {eol}"
                            "n=1; while [ $n -le {total} ]; do cat \"./$file.uue.$n\"; "
                            "n=`expr $n + 1`; done | uudecode{eol}"
                            "if [ $? -gt 0 ]; then{eol}"
                            "  echo Error encountered when uudecoding pieces...{eol}exit 1{eol}"
                            "fi{eol}"
                            "echo \"$file successfully uudecoded. Removing uuencoded pieces.\"{eol}"
                            "n=1; while [ $n -le {total} ]; do rm -f \"./$file.uue.$n\"; "
                            "n=`expr $n + 1`; done{eol}fi{eol}exit 0{eol}",
                 .estimates = Estimated(275, 1, 400, 1),
                 .sumLines = false,              // a script carries none
                 .alwaysLf = true,               // CR LF would leave its here-documents open
                 .onlyMethod = CodeMethod::UU},  // its pieces go to uudecode
     .reading = {.afterHeader = AfterHeader::StartOfData,
                 .separator = SeparatorKind::None,
                 .trailer = TrailerKind::ScriptPart}},
    {.id = FORMAT_X_FILE,
     .forDecode = 1,
     .forEncode = 1,
     .name = "X-File",
     .multiPart = true,
     .writing = {.header = "X-File-Name: {name}{eol}X-Part: {part}{eol}"
                           "X-Part-Total: {total}{eol}{eol}"
                           "BEGIN------------------------cut here------------------------{eol}",
                 .trailer = "END------------------------cut here--------------------------{eol}",
                 .estimates = Estimated(145, 1, 59, 1)},
     .reading = {.separator = SeparatorKind::BeginCutHereOrPart,
                 .trailer = TrailerKind::EndCutHere}},
    {.id = FORMAT_TOVRIX,
     .forDecode = 1,
     .forEncode = 1,
     .name = "TOVRIX v2.0",
     .multiPart = true,
     .writing = {.header =
                     "{name}    section  {part}/{total}   TOVRIX 2.0 by Quorvane, Inc.{eol}{eol}"
                     "BEGIN----------------------CUT HERE--------------------------{eol}",
                 .trailer =
                     "END------------------------CUT HERE--------------------------{eol}{eol}",
                 .estimates = Estimated(125, 1, 61, 1)},
     .reading = {.separator = SeparatorKind::BeginCutHereOrPart,
                 .trailer = TrailerKind::EndCutHere}},
    {.id = FORMAT_TRESSIL,
     .forDecode = 1,
     .forEncode = 1,
     .name = "Tressil v2.3",
     .multiPart = true,
     .writing = {.header = "section {part}/{total}   file {name}   [ Tressil v2.3 ]{eol}{eol}",
                 .trailer =
                     "section {part}/{total}   file {name}   [ Tressil v2.3 ]{eol}{eol}{eol}",
                 .estimates = Estimated(53, 1, 53, 1)},
     .reading = {.afterHeader = AfterHeader::StartOfData,
                 .separator = SeparatorKind::None,
                 .trailer = TrailerKind::SectionLine,
                 .dataEnd = DataEnd::SumsThenTrailer}},
    {.id = FORMAT_POST_120,
     .forDecode = 1,
     .forEncode = 1,
     .name = "POST V1.2.0",
     .multiPart = true,
     .writing = {.header = "POST V1.2.0 {name} (Part {part}/{total}){eol}{eol}"
                           "BEGIN -- Cut Here -- cut here{eol}",
                 .trailer = "END -- Cut Here -- cut here{eol}{eol}",
                 .estimates = Estimated(66, 2, 27, 1)},
     .reading = {.separator = SeparatorKind::BeginCutHereOrPart,
                 .trailer = TrailerKind::EndCutHere}},
    {.id = FORMAT_POST_201,
     .forDecode = 1,
     .name = "POST V2.0.1",
     .multiPart = true,
     .reading = {.separator = SeparatorKind::BeginCutHereOrPart,
                 .trailer = TrailerKind::EndCutHere}},
    {.id = FORMAT_XMITBIN,
     .forDecode = 1,
     .forEncode = 1,
     .name = "xmitBin",
     .multiPart = true,
     .writing =
         {.header = "BEGIN --- CUT HERE --- Cut Here --- cut here --- {name} {part}/{total}{eol}",
          .trailer =
              "END --- CUT HERE --- Cut Here --- cut here --- {name} {part}/{total}{eol}{eol}",
          .estimates = Estimated(67, 1, 65, 1)},
     .reading = {.afterHeader = AfterHeader::StartOfData, .trailer = TrailerKind::EndCutHere}},
    {.id = FORMAT_BITFTP,
     .forDecode = 1,
     .forEncode = 1,
     .name = "bitftp",
     .multiPart = true,
     .writing = {.header =
                     "Subject: {name}, Part {part:03} of {total:03} ({method}encoded){eol}{eol}"
                     "The following line should contain ASCII characters 0x20-0x5F{eol}"
                     "{alphabet}{eol}{eol}",
                 .trailer = "{eol}{eol}{eol}",
                 .estimates = Estimated(174, 6, 0, 2)},
     .reading = {.separator = SeparatorKind::FollowingLine}},
    {.id = FORMAT_AOL,
     .forDecode = 1,
     .name = "AOL",
     .multiPart = true,
     .reading = {.separator = SeparatorKind::DashesCutHere, .trailer = TrailerKind::DashesCutHere}},
    {.id = FORMAT_SQUIRREL,
     .forDecode = 1,
     .name = "Squirrel v3.0",
     .multiPart = true,
     .reading = {.afterHeader = AfterHeader::StartOfData,
                 .separator = SeparatorKind::None,
                 .trailer = TrailerKind::DashesEndOf}},
    {.id = FORMAT_QXZ,
     .forDecode = 1,
     .forEncode = 1,
     .name = "Q.X.Z.",
     .multiPart = true,
     .writing = {.header = "section {part} of {method:lower}encode 5.24 of file {name}    "
                           "by Quorvane, Inc.{eol}{eol}",
                 .trailer = "{eol}{eol}",
                 .estimates = Estimated(0, 1, 0, 1)},
     .reading = {.afterHeader = AfterHeader::StartOfData,
                 .separator = SeparatorKind::None,
                 .headerHasTotal = false}},
    // The part files of uuenview: a banner "_=_ Part 002 of 005 of file
    // x.zip" between lines of "_=_ ", then the data (a begin line in part
    // 1, none for base64).
    {.id = FORMAT_UUENVIEW,
     .forDecode = 1,
     .name = "uuenview",
     .multiPart = true,
     .reading = {.afterHeader = AfterHeader::StartOfData,
                 .separator = SeparatorKind::None,
                 .trailer = TrailerKind::Banner,
                 .loneIsSingleFile = true}},
    // yEnc parts without the clothes of a posting style: each opens with
    // its "=ybegin part=2 ..." line and ends with its "=yend" line.
    {.id = FORMAT_YENC,
     .forDecode = 1,
     .name = "yEnc",
     .multiPart = true,
     .reading = {.afterHeader = AfterHeader::OpensData, .separator = SeparatorKind::None}},
    // A MIME message split over several (RFC 2046 message/partial): each
    // part's body is one piece of the message's text, joined in number
    // order and then decoded as one message.
    {.id = FORMAT_MIME_PARTIAL,
     .forDecode = 1,
     .name = "MIME message/partial",
     .multiPart = true,
     .reading = {.afterHeader = AfterHeader::OpensData, .separator = SeparatorKind::None}},
    {.id = -1},
};

namespace detail {

constexpr bool TemplatesRead() {
    for (const FileFormat& row : FILE_FORMATS) {
        if (!IsStyleTemplate(row.writing.header) || !IsStyleTemplate(row.writing.trailer)) {
            return false;
        }
    }
    return true;
}

}  // namespace detail

static_assert(detail::TemplatesRead(), "every header and trailer template reads as pieces");

// Row `id`, or the end row (no style: nothing to write, only the general
// separator and trailer) for an id outside the table.
constexpr const FileFormat& FormatRow(int id) {
    return id >= 0 && id < FORMAT_COUNT ? FILE_FORMATS[id] : FILE_FORMATS[FORMAT_COUNT];
}

// The display name of row `id`, or "" for an id outside the table.
constexpr const char* FormatName(int id) {
    return id >= 0 && id < FORMAT_COUNT ? FILE_FORMATS[id].name : "";
}

// Whether the encode format list shows row `id`: rows from 3 on with forEncode.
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

// Whether the decode format lists show row `id`: rows from 3 on with forDecode.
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
