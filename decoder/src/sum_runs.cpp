// sum -r over runs of bytes.
//
// sum -r is one chain of dependent steps; the run widens sixteen bytes at a
// time to words, so that each step is a rotate and an add that takes its
// operand from memory.
#include "sum_runs.h"

#include "codec/checksums.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace decoder {
namespace {

// One sum -r step with a byte already widened to a word in memory.
inline void StepWord(uint16_t& sum, const uint16_t& word) {
#if defined(__x86_64__) && defined(__GNUC__)
    asm("rorw $1, %w0\n\taddw %1, %w0" : "+r"(sum) : "m"(word) : "cc");
#else
    sum = static_cast<uint16_t>(static_cast<uint16_t>(sum >> 1 | sum << 15) + word);
#endif
}

}  // namespace

uint16_t SumRun(const unsigned char* data, int count, uint16_t sum) {
#if defined(__SSE2__)
    if (count >= 16) {
        alignas(16) uint16_t words[16];
        const __m128i zero = _mm_setzero_si128();
        auto widen = [&](const unsigned char* at) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            _mm_store_si128(reinterpret_cast<__m128i*>(words), _mm_unpacklo_epi8(bytes, zero));
            _mm_store_si128(reinterpret_cast<__m128i*>(words + 8), _mm_unpackhi_epi8(bytes, zero));
        };
        int i = 0;
        for (; i + 16 <= count; i += 16) {
            widen(data + i);
#pragma GCC unroll 16
            for (int k = 0; k < 16; ++k) {
                StepWord(sum, words[k]);
            }
        }
        const int rest = count - i;
        if (rest > 0) {
            // The last sixteen bytes of the run, stepped only where they are
            // new: words 16 - rest to 15.
            widen(data + count - 16);
            switch (rest) {
                // Each case steps one word and falls through to the next.
                case 15:
                    StepWord(sum, words[1]);
                    [[fallthrough]];
                case 14:
                    StepWord(sum, words[2]);
                    [[fallthrough]];
                case 13:
                    StepWord(sum, words[3]);
                    [[fallthrough]];
                case 12:
                    StepWord(sum, words[4]);
                    [[fallthrough]];
                case 11:
                    StepWord(sum, words[5]);
                    [[fallthrough]];
                case 10:
                    StepWord(sum, words[6]);
                    [[fallthrough]];
                case 9:
                    StepWord(sum, words[7]);
                    [[fallthrough]];
                case 8:
                    StepWord(sum, words[8]);
                    [[fallthrough]];
                case 7:
                    StepWord(sum, words[9]);
                    [[fallthrough]];
                case 6:
                    StepWord(sum, words[10]);
                    [[fallthrough]];
                case 5:
                    StepWord(sum, words[11]);
                    [[fallthrough]];
                case 4:
                    StepWord(sum, words[12]);
                    [[fallthrough]];
                case 3:
                    StepWord(sum, words[13]);
                    [[fallthrough]];
                case 2:
                    StepWord(sum, words[14]);
                    [[fallthrough]];
                default:
                    StepWord(sum, words[15]);
            }
        }
        return sum;
    }
#endif
    for (int i = 0; i < count; ++i) {
        sum = codec::SumRStep(data[i], sum);
    }
    return sum;
}

}  // namespace decoder
