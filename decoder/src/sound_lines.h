// Data lines decoded at speed. A UU, XX or MIME base64 line that the
// character rules of DecodeTextLine accept as it stands, with or without
// force, is decoded many groups at a time, and leaves exactly the bytes and
// sums that those rules leave. Every other line is left to DecodeTextLine.
#pragma once

#include <cstdint>

#include "codec/methods.h"
#include "decode_context.h"
#include "group_coding.h"

struct PartRecord;

namespace decoder {

// The room that DecodeSoundLine needs in its output buffer.
inline constexpr int SOUND_LINE_OUT_SIZE = DECODED_LINE_MAX + GROUP_SPARE;

// Decodes `line` under `method` (UU, XX or MIME base64) into `out` and
// answers the number of bytes stored, or -1 when the line is not one that
// this operation decodes; then nothing but `out` was changed and
// DecodeTextLine decides. `length` is the number of characters before the
// line end as the line reader delivered them; a line whose text ends
// elsewhere (a NUL inside it) is left to DecodeTextLine.
//
// As DecodeTextLine does, it adds to record.actualSize the characters before
// the line end plus one. record.actualSum is stepped with every character and
// one LF for the line end only when `sums` says so (a posting that never
// compares its section sums need not keep them), and context.fileSumActual
// with every byte stored only when `sums` says so (a caller may sum the
// bytes later, where they are written).
struct LineSums {
    bool section = true;
    bool file = true;
};

int DecodeSoundLine(DecodeContext& context, const char* line, int length, codec::CodeMethod method,
                    uint8_t* out, PartRecord& record, LineSums sums);

}  // namespace decoder
