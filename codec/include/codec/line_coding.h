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

// Input bytes that EncodeFullLines may read beyond the last block it codes
// while it steps the sums (none without them).
inline constexpr int FULL_LINES_SLACK = 3;

// Full data lines, many at a time: the same text and the same running sums
// as EncodeLine gives line by line, for the encoder's hot path. Codes `lines`
// blocks of BLOCK_SIZE bytes from `in` into full lines of UU, XX or MIME, each
// followed by the `eolLength` (1 or 2) characters of `eol`, into `out` (which
// holds lines * (LINE_CHARS_MAX + eolLength) characters; no NUL is stored).
// With `withSums`, steps the entire-input sum with every byte and the section
// sum and size with every line as EncodeLine does; without, leaves `sums`
// alone (for a job that writes no checksum lines, nothing reads them, and the
// serial sum chains would be most of the coder's time). Returns the
// characters stored, or -1 for a method without line coding.
int32_t EncodeFullLines(CodeMethod method, const uint8_t* in, int lines, const char* eol,
                        int eolLength, char* out, EncodeSums& sums, bool withSums);

// The groups of a stream that is not cut into lines by its groups (BinHex):
// codes `groups` whole groups of three bytes at `in` into four characters
// each at `out`, in the method's alphabet, with no length character and no
// line end; reads and writes nothing beyond them. Uses the coder in force
// (below). Returns the characters stored, or -1 for a method without an
// alphabet or a negative count.
int32_t EncodeGroups(CodeMethod method, const uint8_t* in, int32_t groups, char* out);

// How EncodeFullLines codes the groups of lines without sums: two characters
// a table lookup, or thirty-two characters at a time with the byte shuffles
// of AVX2. (Sixteen at a time with those of SSSE3 came out slower than the
// tables.) The sums are stepped by the tables coder, whose serial chains no
// shuffle would speed up.
enum class LineCoder : uint8_t { TABLES, AVX2 };

// The fastest coder this processor runs, and whether it runs a coder.
LineCoder BestLineCoder();
bool LineCoderRuns(LineCoder coder);
// The coder in force: the fastest, unless UseLineCoder chose another (the
// tests compare them). A coder the processor cannot run is never used.
LineCoder ActiveLineCoder();
void UseLineCoder(LineCoder coder);

}  // namespace codec
