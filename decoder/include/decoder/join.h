// Putting parts together: the parts of a decoded posting into the output
// file (mode 0), or a set of input files into one input (mode 1).
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace decoder {

// How JoinParts takes the part records.
inline constexpr int JOIN_DECODED_PARTS = 0;  // temporary part files, removed once appended
inline constexpr int JOIN_INPUT_FILES = 1;  // the user's input files, kept; EndOfLine() after each

// Checks that records 1 to `total` all hold a part, then (unless a Single
// File decode wrote its output directly) creates Job().outputPath with
// MakeOutFile (asking when `interactive`) and appends the files of the
// records in part order. Results: 0 joined (or nothing to join), 1 cancelled
// while appending, -2 failed with its message shown, -3 the user declined the
// output file. A failure or a cancel removes the partly built output; the
// part files stay for the caller's RemovePartFiles.
int16_t JoinParts(HWND owner, int total, bool interactive, int mode);

// Copies the whole file `path` (read as bytes) to the open KAVRIL3 handle
// `out`, in blocks of 256 bytes, letting pending messages through after each
// block. Returns 0 done, 1 failed (its message shown) or cancelled.
int AppendFile(HWND owner, const char* path, int16_t out);

}  // namespace decoder
