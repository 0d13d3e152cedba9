// yEnc output: keyword lines and data.
#include "yenc.h"

#include <algorithm>
#include <cinttypes>

#include "codec/yenc.h"
#include "output.h"
#include "put_text.h"

namespace encoder {
namespace {

// Bytes coded in one go at most: their text, every byte escaped, fits the
// room one Reserve may ask of the writer.
constexpr int32_t YENC_PIECE = 32000;
static_assert(codec::YEncEncodedMax(YENC_PIECE, 2) <= OUTPUT_RESERVE_MOST);
// The least a piece takes, where the writer's chunk is nearly full.
constexpr int32_t YENC_PIECE_LEAST = 1024;

// Bytes for the next piece: as many as the usual text (about 103 characters
// for 100 bytes: escapes and line ends) lets fit in what is left of the
// writer's chunk, so that little of it lies beyond the chunk, where it is
// moved back to the start of the buffer once the chunk is written.
int32_t PieceFor(const OutputWriter& out, int32_t left) {
    const int32_t room =
        out.used < OUTPUT_CHUNK_SIZE ? OUTPUT_CHUNK_SIZE - out.used : OUTPUT_CHUNK_SIZE;
    const int32_t fits = std::clamp(room / 103 * 100, YENC_PIECE_LEAST, YENC_PIECE);
    return std::min(fits, left);
}

}  // namespace

int32_t WriteYEncBegin(EncodeContext& ctx, const char* name, int part, int total) {
    YEncState& y = ctx.yenc;
    y.lines = codec::YEncLines{};
    y.partCrc = 0;
    y.partBytes = 0;
    y.ofSeveral = total > 1;
    const char* e = ctx.eol;
    if (total <= 1) {
        return PutFormat(ctx, "=ybegin line=%d size=%" PRId64 " name=%s%s", codec::YENC_LINE_LENGTH,
                         y.inputSize, name, e);
    }
    const int64_t begin = ctx.widestSums ? y.inputSize : y.begin;
    const int64_t end = ctx.widestSums ? y.inputSize : y.end;
    int32_t n = PutFormat(ctx, "=ybegin part=%d total=%d line=%d size=%" PRId64 " name=%s%s", part,
                          total, codec::YENC_LINE_LENGTH, y.inputSize, name, e);
    n += PutFormat(ctx, "=ypart begin=%" PRId64 " end=%" PRId64 "%s", begin, end, e);
    return n;
}

void WriteYEncData(EncodeContext& ctx, const uint8_t* in, int32_t count, bool last) {
    YEncState& y = ctx.yenc;
    y.partBytes += count;
    for (int32_t at = 0, n = 0; at < count; at += n) {
        n = PieceFor(*ctx.out, count - at);
        // The CRCs step over the piece while it is in the cache for coding.
        if (y.ofSeveral) {
            y.partCrc = codec::Crc32(in + at, static_cast<size_t>(n), y.partCrc);
        }
        y.fileCrc = codec::Crc32(in + at, static_cast<size_t>(n), y.fileCrc);
        const bool ends = last && at + n >= count;
        char* text = Reserve(*ctx.out, static_cast<int32_t>(codec::YEncEncodedMax(
                                           static_cast<size_t>(n), ctx.eolLength)));
        Commit(*ctx.out,
               static_cast<int32_t>(codec::YEncEncode(in + at, static_cast<size_t>(n), text,
                                                      y.lines, ctx.eol, ctx.eolLength, ends)));
    }
}

int32_t WriteYEncEnd(EncodeContext& ctx, int part, int total) {
    YEncState& y = ctx.yenc;
    const char* e = ctx.eol;
    int32_t n = 0;
    if (y.lines.column > 0) {
        n += PutText(ctx, e);
        y.lines.column = 0;
    }
    const int64_t size = ctx.widestSums ? y.inputSize : y.partBytes;
    if (total <= 1) {
        return n +
               PutFormat(ctx, "=yend size=%" PRId64 " crc32=%08" PRIx32 "%s", size, y.fileCrc, e);
    }
    n += PutFormat(ctx, "=yend size=%" PRId64 " part=%d pcrc32=%08" PRIx32, size, part, y.partCrc);
    if (part == total) {
        n += PutFormat(ctx, " crc32=%08" PRIx32, y.fileCrc);
    }
    return n + PutText(ctx, e);
}

}  // namespace encoder
