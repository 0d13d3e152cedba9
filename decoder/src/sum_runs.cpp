// sum -r and the BinHex CRC over runs of bytes.
//
// sum -r is one chain of dependent steps; the run widens sixteen bytes at a
// time to words, so that each step is a rotate and an add that takes its
// operand from memory. The CRC register takes four bytes a step: the
// register after four bytes is the register times x^32 plus the bytes placed
// below it, modulo the CRC polynomial, and each part of that sum is one
// table lookup.
#include "sum_runs.h"

#include <array>

#include "codec/checksums.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#define TRESSIL_HAVE_CRC_FOLDING 1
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

// SLICES[k][i]: the byte i times x^(16 + 8k) modulo the polynomial, which is
// what i contributes when it stands k + 2 bytes above the register's end.
using CrcSlices = std::array<std::array<uint16_t, 256>, 4>;

constexpr CrcSlices MakeSlices() {
    CrcSlices slices{};
    slices[0] = codec::detail::CRC_TABLE;
    for (size_t k = 1; k < slices.size(); ++k) {
        for (size_t i = 0; i < 256; ++i) {
            const unsigned below = slices[k - 1][i];
            slices[k][i] =
                static_cast<uint16_t>(((below & 0xFF) << 8) ^ codec::detail::CRC_TABLE[below >> 8]);
        }
    }
    return slices;
}

alignas(64) constexpr CrcSlices SLICES = MakeSlices();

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

uint16_t CrcRunByTables(const unsigned char* data, int count, uint16_t crc) {
    unsigned r = crc;
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        r = SLICES[3][r >> 8] ^ SLICES[2][r & 0xFF] ^ SLICES[1][data[i]] ^ SLICES[0][data[i + 1]] ^
            (static_cast<unsigned>(data[i + 2]) << 8 | data[i + 3]);
    }
    for (; i < count; ++i) {
        r = codec::CrcStep(data[i], static_cast<uint16_t>(r));
    }
    return static_cast<uint16_t>(r);
}

#if defined(TRESSIL_HAVE_CRC_FOLDING)

namespace {

// x^k modulo the polynomial x^16 + x^12 + x^5 + 1.
constexpr uint64_t PowerOfX(int k) {
    unsigned r = 1;
    for (int i = 0; i < k; ++i) {
        r = (r & 0x8000) != 0 ? ((r << 1) ^ 0x1021) & 0xFFFF : r << 1;
    }
    return r;
}

// Sixteen bytes, the first as the highest.
__attribute__((target("pclmul,ssse3"))) inline __m128i ReversedBlock(const unsigned char* at,
                                                                     __m128i reverse) {
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), reverse);
}

}  // namespace

// The register after the run is the register times x^(8 count) plus the
// run's bytes as a polynomial, highest byte first, modulo the CRC
// polynomial. Sixteen bytes at a time are folded into a 128-bit remainder
// with carry-less products: X times x^128 is X's high half times
// (x^192 mod P) plus its low half times (x^128 mod P). The remainder is then
// folded to 64 bits, whose eight bytes, and the bytes that fill no block,
// the tables take.
__attribute__((target("pclmul,ssse3"))) uint16_t CrcRunByFolding(const unsigned char* data,
                                                                 int count, uint16_t crc) {
    if (count < 16) {
        return CrcRunByTables(data, count, crc);
    }
    const __m128i reverse = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    const __m128i fold = _mm_set_epi64x(static_cast<long long>(PowerOfX(192)),
                                        static_cast<long long>(PowerOfX(128)));
    const __m128i half = _mm_set_epi64x(0, static_cast<long long>(PowerOfX(64)));
    // The register stands 128 bits above the first block.
    __m128i x = _mm_xor_si128(ReversedBlock(data, reverse),
                              _mm_clmulepi64_si128(_mm_cvtsi32_si128(crc), fold, 0x00));
    int i = 16;
    for (; i + 16 <= count; i += 16) {
        x = _mm_xor_si128(
            _mm_xor_si128(_mm_clmulepi64_si128(x, fold, 0x11), _mm_clmulepi64_si128(x, fold, 0x00)),
            ReversedBlock(data + i, reverse));
    }
    // 128 bits to 79, then to 64: each time the bits above 64 times
    // (x^64 mod P).
    x = _mm_xor_si128(_mm_clmulepi64_si128(x, half, 0x01), _mm_move_epi64(x));
    x = _mm_xor_si128(_mm_clmulepi64_si128(x, half, 0x01), _mm_move_epi64(x));
    const uint64_t rest = static_cast<uint64_t>(_mm_cvtsi128_si64(x));
    unsigned char bytes[8];
    for (int k = 0; k < 8; ++k) {
        bytes[k] = static_cast<unsigned char>(rest >> (56 - 8 * k));
    }
    return CrcRunByTables(data + i, count - i, CrcRunByTables(bytes, 8, 0));
}

bool CrcFoldingRuns() {
    static const bool runs = (__builtin_cpu_init(), __builtin_cpu_supports("pclmul") != 0 &&
                                                        __builtin_cpu_supports("ssse3") != 0);
    return runs;
}

#else

uint16_t CrcRunByFolding(const unsigned char* data, int count, uint16_t crc) {
    return CrcRunByTables(data, count, crc);
}

bool CrcFoldingRuns() {
    return false;
}

#endif

uint16_t CrcRun(const unsigned char* data, int count, uint16_t crc) {
    static const bool folding = CrcFoldingRuns();
    return folding ? CrcRunByFolding(data, count, crc) : CrcRunByTables(data, count, crc);
}

}  // namespace decoder
