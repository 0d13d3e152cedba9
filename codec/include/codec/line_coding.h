// The six-bit line coding of UU, XX and MIME base64 text.
//
// Three bytes b0 b1 b2 become the six-bit values b0 >> 2,
// (b0 & 3) << 4 | b1 >> 4, (b1 & 15) << 2 | b2 >> 6 and b2 & 63, each written
// as its alphabet character; a final group of one or two bytes is coded as if
// followed by zero bytes and gives two or three characters.
#pragma once

#include <cstdint>

#include "codec/checksums.h"
#include "codec/methods.h"

namespace codec {

// Input bytes per text line, and per read of the encoder.
inline constexpr int BLOCK_SIZE = 45;
// Characters of the longest coded line before its line end (UU and XX: the
// length character and 60 group characters; MIME: 60).
inline constexpr int LINE_CHARS_MAX = 61;
// A line buffer that holds the longest line, a CR LF line end and the NUL.
inline constexpr int LINE_BUFFER_SIZE = 64;

// Codes `count` bytes (1 to BLOCK_SIZE) of `block` into one text line in
// `out`: for UU and XX a length character (the alphabet character at
// count & 63) and the group characters; for MIME the group characters and the
// "=" pads that fill a final group to four characters. Then the characters of
// `eol` and a NUL. `out` must hold LINE_CHARS_MAX characters, `eol` and the NUL.
//
// Returns the number of characters stored, eol included and the NUL not.
// Steps the running sums: the entire-input sum with every byte of the block;
// the section sum with every character of the line before eol, then once with
// LF whatever eol is; the section size grows by those characters plus one.
//
// Returns -1 and touches neither `out` nor `sums` for BinHex (which has its
// own stream coding), for a method that names no line coding, for a count
// outside 1 to BLOCK_SIZE and for a null block, eol or out.
int EncodeLine(CodeMethod method, const uint8_t* block, int count, const char* eol, char* out,
               EncodeSums& sums);

}  // namespace codec
