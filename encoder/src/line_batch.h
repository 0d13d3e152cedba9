// Full data lines, many at a time: the same text and the same running sums
// as codec::EncodeLine gives line by line, for the job's hot path.
#pragma once

#include <cstdint>

#include "codec/checksums.h"
#include "codec/methods.h"

namespace encoder {

// Input bytes that EncodeFullLines may read beyond the last block it codes
// (it widens 48 bytes at a time); the caller's buffer has them.
inline constexpr int LINE_BATCH_SLACK = 3;

// Codes `lines` blocks of 45 bytes from `in` into full data lines of UU, XX or
// MIME, each followed by the `eolLength` characters of `eol`, into `out`
// (which holds lines * (61 + eolLength) characters). With `withSums`, steps
// the entire-input sum with every byte and the section sum and size with
// every line, as if each line ended in one LF; without, leaves `sums` alone
// (for a job that writes no checksum lines, nothing reads them, and the
// serial sum chains are most of the coder's time). Returns the characters
// stored, or -1 for a method without line coding.
int32_t EncodeFullLines(codec::CodeMethod method, const uint8_t* in, int lines, const char* eol,
                        int eolLength, char* out, codec::EncodeSums& sums, bool withSums);

}  // namespace encoder
