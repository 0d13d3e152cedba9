// yEnc output: the "=ybegin" and "=ypart" lines that open the data of a
// part, the data, and the "=yend" line with the sizes and CRC-32s.
#pragma once

#include <cstdint>

#include "encode_context.h"

namespace encoder {

// "=ybegin line=128 size=N name=NAME" for a single file; for part `part` of
// several "=ybegin part=P total=T line=128 size=N name=NAME" and
// "=ypart begin=B end=E" (ctx.yenc.begin and end). Starts the part's line
// and CRC. With ctx.widestSums the offsets are written as wide as the
// input's size, so that a measure is never short. Returns the characters.
int32_t WriteYEncBegin(EncodeContext& ctx, const char* name, int part, int total);

// Codes `count` bytes of the part's data; `last`: they end the part's data.
void WriteYEncData(EncodeContext& ctx, const uint8_t* in, int32_t count, bool last);

// Ends the last line (when the data did not) and writes "=yend size=S
// crc32=C" for a single file, "=yend size=S part=P pcrc32=C" and in the
// last part " crc32=C" for a part of several. Returns the characters.
int32_t WriteYEncEnd(EncodeContext& ctx, int part, int total);

}  // namespace encoder
