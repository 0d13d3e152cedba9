// Putting parts together (JoinParts, in decoder/decoder.h): the copy of one
// part into the output.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace decoder {

// Copies the whole file `path` (read as bytes) to the open KAVRIL3 handle
// `out`, in blocks of 256 bytes, letting pending messages through after each
// block. Returns 0 done, 1 failed (its message shown) or cancelled.
int AppendFile(HWND owner, const char* path, int16_t out);

}  // namespace decoder
