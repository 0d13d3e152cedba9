// The input window of the decode job's buffer path.
#include "sound_runs.h"

#include <algorithm>
#include <cstring>

#include "kavril3.h"
#include "platform/files.h"
#include "read_alignment.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace decoder {
namespace {

RunBlocks blocksInForce;

// The window's room: the largest block, behind the start of a line that
// straddled the block before, and the NUL a text handle's block read puts
// behind its bytes; and the shift that lines a block up with the file.
int CapacityFor(const RunBlocks& blocks) {
    return blocks.most + 2 * RUN_LINE_MAX + 2 + READ_ALIGNMENT;
}

}  // namespace

RunBlocks SoundRunBlocks() {
    return blocksInForce;
}

void UseSoundRunBlocks(RunBlocks blocks) {
    blocks.first = std::max(blocks.first, 1);
    blocks.most = std::max(blocks.most, blocks.first);
    blocksInForce = blocks;
}

void StartRun(InputWindow& window, int16_t input, bool crBefore) {
    const int capacity = CapacityFor(blocksInForce);
    if (window.capacity != capacity) {
        // Not zeroed: a small input touches only the pages it is read into.
        // ReadMore clears the bytes the line end search reads behind the data.
        window.bytes = std::make_unique_for_overwrite<unsigned char[]>(
            static_cast<size_t>(capacity) + WINDOW_SPARE);
        window.capacity = capacity;
    }
    window.at = window.end = 0;
    window.nextRead = blocksInForce.first;
    window.start = KVTELL64(input);
    window.read = window.taken = 0;
    window.crTaken = crBefore;
    window.ended = false;
}

bool ReadMore(InputWindow& window, int16_t input) {
    const int keep = window.end - window.at;
    const int64_t position = window.start >= 0 ? window.start + window.read : KVTELL64(input);
    // The kept bytes move to where the block read behind them lines up.
    const int lead = ReadLead(window.bytes.get() + keep, position);
    if (keep > 0 && window.at != lead) {
        std::memmove(window.bytes.get() + lead, window.bytes.get() + window.at,
                     static_cast<size_t>(keep));
    }
    window.at = lead;
    window.end = lead + keep;
    // The line end search reads a little behind the data: never bytes never
    // written, whether the read below gives more or not.
    std::memset(window.bytes.get() + window.end, 0, WINDOW_SPARE);
    const int room = window.capacity - 1 - lead - keep;
    const int want = std::min(window.nextRead, room);
    window.nextRead = std::min(2 * window.nextRead, blocksInForce.most);
    const int32_t got = want > 0 ? KVGETBL(input, window.bytes.get() + window.end, want) : 0;
    if (got <= 0) {
        window.ended = true;
        return false;
    }
    window.read += got;
    window.end += got;
    std::memset(window.bytes.get() + window.end, 0, WINDOW_SPARE);
    return true;
}

void EndRun(InputWindow& window, int16_t input) {
    // Nothing read beyond the last line taken: the handle stands where the
    // line reader would leave it, having last read that line's end.
    if (window.read == window.taken && !window.ended) {
        return;
    }
    const int64_t behind = window.crTaken ? window.taken - 1 : window.taken;
    if (window.start >= 0) {
        KVSEEK64(input, window.start + behind, FILE_BEGIN);
    } else {
        KVSEEK64(input, behind - window.read, FILE_CURRENT);
    }
    if (window.crTaken) {
        // A text handle's block read puts a NUL behind the byte.
        unsigned char cr[2];
        KVGETB(input, cr, 1);
    }
    window.at = window.end = 0;
}

const unsigned char* FindLineEnd(const unsigned char* from, const unsigned char* limit) {
    const unsigned char* p = from;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (; p < limit; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr))));
        if (mask != 0) {
            const unsigned char* found = p + __builtin_ctz(mask);
            return found < limit ? found : limit;
        }
    }
    return limit;
#else
    for (; p < limit && *p != '\n' && *p != '\r'; ++p) {
    }
    return p;
#endif
}

}  // namespace decoder
