// sum -r, the BinHex CRC step by step, and the BinHex CRC of runs in its
// direct form.
//
// The direct form by tables steps four bytes at a time: SLICES[k][i] is the
// CRC of byte i followed by k zero bytes. The carry-less form reads the run
// as one polynomial M(x), first byte highest, whose CRC is M(x) x^16 mod P
// with P = x^16 + x^12 + x^5 + 1. Four 128-bit accumulators take sixteen
// bytes each in turn; one step multiplies an accumulator by x^512 (its two
// 64-bit halves times x^576 mod P and x^512 mod P, products of at most 79
// bits) and adds the next sixteen bytes, which keeps it congruent to its
// bytes so far modulo P. The four are then folded into one by x^128 steps,
// and the sixteen bytes of that one, fed to the tables from 0, give the CRC.
// The CRC before the run enters as an addition to its first two bytes.
#include <array>

#include "codec/checksums.h"

#if defined(__x86_64__) || defined(__i386__)
#define TRESSIL_HAVE_CLMUL_CRC 1
#include <immintrin.h>
#endif

namespace codec {
namespace {

constexpr unsigned CRC_POLY = 0x1021;

constexpr std::array<std::array<uint16_t, 256>, 4> MakeSlices() {
    std::array<std::array<uint16_t, 256>, 4> slices{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i << 8;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) != 0 ? (crc << 1) ^ CRC_POLY : crc << 1;
        }
        slices[0][i] = static_cast<uint16_t>(crc);
    }
    for (int k = 1; k < 4; ++k) {
        for (unsigned i = 0; i < 256; ++i) {
            const unsigned previous = slices[k - 1][i];
            slices[k][i] = static_cast<uint16_t>((previous << 8) ^ slices[0][previous >> 8]);
        }
    }
    return slices;
}

alignas(64) constexpr std::array<std::array<uint16_t, 256>, 4> CRC_SLICES = MakeSlices();

uint16_t DirectCrcByTables(const uint8_t* bytes, size_t count, uint16_t crc) {
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        crc = static_cast<uint16_t>(CRC_SLICES[3][(crc >> 8) ^ bytes[i]] ^
                                    CRC_SLICES[2][(crc & 0xFF) ^ bytes[i + 1]] ^
                                    CRC_SLICES[1][bytes[i + 2]] ^ CRC_SLICES[0][bytes[i + 3]]);
    }
    for (; i < count; ++i) {
        crc = static_cast<uint16_t>((crc << 8) ^ CRC_SLICES[0][(crc >> 8) ^ bytes[i]]);
    }
    return crc;
}

#if defined(TRESSIL_HAVE_CLMUL_CRC)

// x^power mod P.
constexpr uint64_t PowerModP(unsigned power) {
    uint32_t remainder = 1;
    for (unsigned i = 0; i < power; ++i) {
        remainder <<= 1;
        if ((remainder & 0x10000) != 0) {
            remainder ^= 0x10000 | CRC_POLY;
        }
    }
    return remainder;
}

// Runs shorter than this go to the tables.
constexpr size_t CLMUL_LEAST = 64;

// Sixteen bytes as a polynomial: the first byte in the top bits.
__attribute__((target("pclmul,ssse3"))) inline __m128i LoadHighFirst(const uint8_t* bytes) {
    const __m128i reverse = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)), reverse);
}

// acc times x^(distance) plus next, modulo P, where `powers` holds
// x^(distance + 64) mod P above x^distance mod P.
__attribute__((target("pclmul,ssse3"))) inline __m128i Fold(__m128i acc, __m128i powers,
                                                            __m128i next) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(acc, powers, 0x11),
                                       _mm_clmulepi64_si128(acc, powers, 0x00)),
                         next);
}

__attribute__((target("pclmul,ssse3"))) uint16_t DirectCrcByClmul(const uint8_t* bytes,
                                                                  size_t count, uint16_t crc) {
    if (count < CLMUL_LEAST) {
        return DirectCrcByTables(bytes, count, crc);
    }
    const __m128i by128 = _mm_set_epi64x(static_cast<int64_t>(PowerModP(128 + 64)),
                                         static_cast<int64_t>(PowerModP(128)));
    const __m128i by512 = _mm_set_epi64x(static_cast<int64_t>(PowerModP(512 + 64)),
                                         static_cast<int64_t>(PowerModP(512)));
    __m128i a = _mm_xor_si128(LoadHighFirst(bytes),
                              _mm_set_epi64x(static_cast<int64_t>(uint64_t{crc} << 48), 0));
    __m128i b = LoadHighFirst(bytes + 16);
    __m128i c = LoadHighFirst(bytes + 32);
    __m128i d = LoadHighFirst(bytes + 48);
    size_t done = 64;
    for (; done + 64 <= count; done += 64) {
        a = Fold(a, by512, LoadHighFirst(bytes + done));
        b = Fold(b, by512, LoadHighFirst(bytes + done + 16));
        c = Fold(c, by512, LoadHighFirst(bytes + done + 32));
        d = Fold(d, by512, LoadHighFirst(bytes + done + 48));
    }
    a = Fold(Fold(Fold(a, by128, b), by128, c), by128, d);
    for (; done + 16 <= count; done += 16) {
        a = Fold(a, by128, LoadHighFirst(bytes + done));
    }
    const __m128i reverse = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    alignas(16) uint8_t folded[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(folded), _mm_shuffle_epi8(a, reverse));
    return DirectCrcByTables(bytes + done, count - done, DirectCrcByTables(folded, 16, 0));
}

// Asked while static objects are made, before the run-time library has
// looked at the processor itself.
bool ClmulRuns() {
    static const bool runs = (__builtin_cpu_init(), __builtin_cpu_supports("pclmul") != 0 &&
                                                        __builtin_cpu_supports("ssse3") != 0);
    return runs;
}

#endif

}  // namespace

uint16_t SumRSteps(const uint8_t* data, size_t count, uint16_t sum) {
    for (size_t i = 0; i < count; ++i) {
        sum = SumRStep(data[i], sum);
    }
    return sum;
}

uint16_t CrcSteps(const uint8_t* data, size_t count, uint16_t crc) {
    for (size_t i = 0; i < count; ++i) {
        crc = CrcStep(data[i], crc);
    }
    return crc;
}

bool CrcCoderRuns(CrcCoder coder) {
#if defined(TRESSIL_HAVE_CLMUL_CRC)
    return coder == CrcCoder::TABLES || ClmulRuns();
#else
    return coder == CrcCoder::TABLES;
#endif
}

uint16_t DirectCrcBy(CrcCoder coder, const uint8_t* data, size_t count, uint16_t crc) {
#if defined(TRESSIL_HAVE_CLMUL_CRC)
    if (coder == CrcCoder::CLMUL && ClmulRuns()) {
        return DirectCrcByClmul(data, count, crc);
    }
#else
    (void)coder;
#endif
    return DirectCrcByTables(data, count, crc);
}

uint16_t DirectCrc(const uint8_t* data, size_t count, uint16_t crc) {
#if defined(TRESSIL_HAVE_CLMUL_CRC)
    static const bool clmul = ClmulRuns();
    if (clmul) {
        return DirectCrcByClmul(data, count, crc);
    }
#endif
    return DirectCrcByTables(data, count, crc);
}

void SumSectionLine(EncodeSums& sums, std::string_view line) {
    uint16_t sum = sums.sectionSum;
    for (const char c : line) {
        sum = SumRStep(static_cast<uint8_t>(c), sum);
    }
    sums.sectionSum = SumRStep('\n', sum);
    sums.sectionSize += static_cast<int64_t>(line.size()) + 1;
}

}  // namespace codec
