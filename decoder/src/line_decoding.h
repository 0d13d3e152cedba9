// Decoding one data line of UU, XX or MIME base64 text, with the checksums
// it feeds: the part's section sum and size (actualSum, actualSize) and the
// whole file's sum (fileSumActual).
//
// The decode table is always that of the job's codeMethod (DecodeTable of
// the codec), so selecting the method selects its table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/methods.h"
#include "decode_context.h"

struct PartRecord;

namespace decoder {

// Decodes `line` into `out` and answers the number of bytes stored (up to
// 63 for UU and XX, up to DECODED_LINE_MAX for a long MIME line),
// or -1 with errorText set when the line is rejected: for UU and XX "# of
// chars per line indicated as < 0.", "# of indicated chars in line does not
// match actual data present.", "Invalid encoded data byte (0x%x)."; for MIME
// "# of chars in line not an integral multiple of 4." and the invalid byte.
// Another method answers -1 without a text.
//
// The section sum covers every character of the line once and one LF for its
// line end; actualSize grows by the characters before the line end plus one;
// fileSumActual is stepped with every byte stored. Steps made before a
// rejection stay.
//
// With `force` the line is never rejected: a missing length counts as 0, a
// character outside the alphabet supplies one bits, a UU or XX line that is
// too short is filled up with backquotes in place (and, like a line too long,
// cut after the characters its length needs, its line end dropped).
template <std::size_t N>
int DecodeTextLine(DecodeContext& context, LineBuffer& line, uint8_t (&out)[N], PartRecord& record,
                   bool force);

namespace detail {
// DecodeTextLine into a buffer of at least DECODED_LINE_MAX bytes.
int DecodeTextLineInto(DecodeContext& context, LineBuffer& line, uint8_t* out, PartRecord& record,
                       bool force);
}  // namespace detail

template <std::size_t N>
int DecodeTextLine(DecodeContext& context, LineBuffer& line, uint8_t (&out)[N], PartRecord& record,
                   bool force) {
    static_assert(N >= DECODED_LINE_MAX, "a decoded line needs DECODED_LINE_MAX bytes");
    return detail::DecodeTextLineInto(context, line, out, record, force);
}

// True when `line` is a data line that DecodeTextLine accepts without force
// under `method` (UU or XX); changes nothing.
bool IsSoundDataLine(const char* line, codec::CodeMethod method);

// True when `line` is a line of base64 data and of no other method: at
// least 16 characters of the MIME alphabet before its line end, a multiple
// of 4, any "=" only at its end, and no sound UU or XX line.
bool IsBase64DataLine(const char* line);

// Finds the method from a data line: the first character that is valid in
// one of the UU and XX alphabets only decides; a character valid in neither
// (CR and LF among them) or the line's end decides nothing. When it decides,
// it sets codeMethod (and with it the decode table) and answers true.
bool DetectLineMethod(const char* line);

}  // namespace decoder
