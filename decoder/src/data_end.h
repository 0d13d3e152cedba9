// What a line met among the data of a part is: data, the end line, a blank
// line, a checksum line, or the trailer of the posting style.
#pragma once

#include <cstdint>

#include "decode_context.h"
#include "text_scan.h"

namespace decoder {

// Classifies `line` by the job's fileFormat and codeMethod. `part` is the
// part number from the header of the part being decoded. With every answer
// but DATA_LINE, trailerPart and trailerTotal receive the part and total the
// line stands for. An end line is stepped into the current record's section
// sum and size; the end line of Comp.binaries and Q.X.Z. (whose headers carry
// no total) sets partCount to `part`. Tressil v2.3 and BinHex read the blank
// lines behind into `line` (SkipBlankLines); nothing else is read.
//
// Among the data of a Single File posting, a line that opens another file
// (a begin line, "begin-base64", "=ybegin", the BinHex notice) and is no
// sound data line of the job's method ends the data as NEW_FILE, with the
// trailer 1 of 1: the file before it lost its end line.
//
// "end" (or "*end") followed by CR, LF, a blank or the end of the input is
// the end line. In Alt.binaries 1 and 3, a line beginning with "--" ends the
// part unless it is a sound data line of the job's method (UU or XX, either
// while the method is not known): the last line of 13 bytes may begin so.
EndKind CheckDataEnd(DecodeContext& context, LineBuffer& line, int16_t part, int16_t& trailerPart,
                     int16_t& trailerTotal, int16_t input);

// False when no rule of CheckDataEnd can take a line that begins with
// `first`: CheckDataEnd then answers DATA_LINE at once and changes nothing.
// Every rule needs one of these characters first: "end", "*end", blank
// lines, "sum -r/size", "section" or "Section", dashed trailers and "--",
// "END", and the lines that open another file ("begin", "=ybegin", "(This
// file ..."); any other line (such as a full UU line, "M...") is data.
namespace detail {

struct FirstCharacters {
    bool may[256] = {};
};

constexpr FirstCharacters MakeDataEndFirsts() {
    FirstCharacters firsts;
    for (const char c :
         {'e', '*', ' ', '\t', '\r', '\n', '\0', 's', 'S', '-', 'E', 'b', '=', '(', '_'}) {
        firsts.may[static_cast<unsigned char>(c)] = true;
    }
    return firsts;
}

inline constexpr FirstCharacters DATA_END_FIRSTS = MakeDataEndFirsts();

}  // namespace detail

constexpr bool MayEndData(char first) {
    return detail::DATA_END_FIRSTS.may[static_cast<unsigned char>(first)];
}

// False when no rule of CheckDataEnd can take the line at `line` should it
// turn out to be a line of whole groups: four characters or a multiple of
// four, none of them a space, TAB, NUL, CR or LF, then its CR or LF (every
// sound base64 line is one). Such a line holds no blank, so the rules that
// need one cannot take it ("begin" and "*begin" before their blank,
// "=ybegin ", "(This file ...", the checksum line, every "cut here" trailer,
// the shar trailer's words), nor can "end", whose line would be three
// characters long. Left are "*end", "====" and "=yend", the dashed lines and
// boundaries, uuenview's banner "_=_", and "section" in any case. Reads the
// line no further than its first character that differs from "section".
namespace detail {

constexpr FirstCharacters MakeGroupLineFirsts() {
    FirstCharacters firsts;
    for (const char c : {'*', '=', '-', '_', 's', 'S'}) {
        firsts.may[static_cast<unsigned char>(c)] = true;
    }
    return firsts;
}

inline constexpr FirstCharacters GROUP_LINE_FIRSTS = MakeGroupLineFirsts();

}  // namespace detail

inline bool MayEndGroupLine(const char* line) {
    const char first = line[0];
    if (!detail::GROUP_LINE_FIRSTS.may[static_cast<unsigned char>(first)]) {
        return false;
    }
    return (first != 's' && first != 'S') || StartsWithNoCase(line, "section");
}

}  // namespace decoder
