// Full data lines, many at a time: the codec's batch line coder, which gives
// the same text and the same running sums as codec::EncodeLine line by line.
#pragma once

#include "codec/line_coding.h"

namespace encoder {

// Input bytes that EncodeFullLines may read beyond the last block it codes;
// the caller's buffer has them.
inline constexpr int LINE_BATCH_SLACK = codec::FULL_LINES_SLACK;

using codec::EncodeFullLines;

}  // namespace encoder
