// Full data lines many at a time, for the encoder's hot path.
//
// With the sums, the tables coder: the input bytes are first widened to 16
// bits (eight at a time on x86-64), so that each step of the entire-input sum
// is one rotate and one add from memory; each group of three bytes is split
// into two 12-bit indices that fetch two characters each from a table, with
// their values for the section sum beside them; and the line end is stored
// without a string call. The two serial sum chains set its pace; they are
// stepped group by group side by side, so that the processor runs them at
// once. Without the sums, the same tables, or the AVX2 coder of
// line_vectors.cpp where the processor runs it.
#include <bit>
#include <cstring>

#include "codec/alphabets.h"
#include "codec/line_coding.h"
#include "line_vectors.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace codec {
namespace {

constexpr int PAIR_COUNT = 1 << 12;
constexpr int GROUPS = BLOCK_SIZE / 3;
constexpr uint16_t LF = '\n';

struct PairTable {
    uint16_t stored[PAIR_COUNT];     // both characters as they lie in memory
    uint16_t values[PAIR_COUNT][2];  // the same, widened, for the section sum
};

constexpr PairTable MakePairs(const char* alphabet) {
    PairTable table{};
    for (int index = 0; index < PAIR_COUNT; ++index) {
        const auto first = static_cast<uint8_t>(alphabet[index >> 6]);
        const auto second = static_cast<uint8_t>(alphabet[index & 0x3F]);
        table.stored[index] = std::endian::native == std::endian::little
                                  ? static_cast<uint16_t>(first | second << 8)
                                  : static_cast<uint16_t>(first << 8 | second);
        table.values[index][0] = first;
        table.values[index][1] = second;
    }
    return table;
}

alignas(64) constexpr PairTable UU_PAIRS = MakePairs(UU_ALPHABET);
alignas(64) constexpr PairTable XX_PAIRS = MakePairs(XX_ALPHABET);
alignas(64) constexpr PairTable MIME_PAIRS = MakePairs(MIME_ALPHABET);
alignas(64) constexpr PairTable BINHEX_PAIRS = MakePairs(BINHEX_ALPHABET);

inline uint16_t Step(uint16_t sum, uint16_t value) {
    return static_cast<uint16_t>(std::rotr(sum, 1) + value);
}

// The 45 bytes of a block and 3 more, as 16-bit values.
inline void Widen(const uint8_t* in, uint16_t (&wide)[48]) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (int i = 0; i < 48; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(wide + i), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(wide + i + 8), _mm_unpackhi_epi8(bytes, zero));
    }
#else
    for (int i = 0; i < 48; ++i) {
        wide[i] = in[i];
    }
#endif
}

template <bool LengthCharacter, bool Sums>
int32_t CodeByTables(const PairTable& table, char lengthCharacter, const uint8_t* in, int lines,
                     const char* eol, int eolLength, char* out, EncodeSums& sums) {
    constexpr int characters = (LengthCharacter ? 1 : 0) + 4 * GROUPS;
    uint16_t section = sums.sectionSum;
    uint16_t entire = sums.entireSum;
    char* next = out;
    alignas(16) uint16_t wide[48];
    for (int line = 0; line < lines; ++line, in += BLOCK_SIZE) {
        if constexpr (Sums) {
            Widen(in, wide);
        }
        if constexpr (LengthCharacter) {
            *next++ = lengthCharacter;
            if constexpr (Sums) {
                section = Step(section, static_cast<uint8_t>(lengthCharacter));
            }
        }
#pragma GCC unroll 15
        for (int g = 0; g < GROUPS; ++g) {
            // The group's 24 bits from one four-byte load, most significant
            // first; the last group loads from one byte earlier so as not to
            // read past the block.
            const bool last = g == GROUPS - 1;
            uint32_t word;
            std::memcpy(&word, in + 3 * g - (last ? 1 : 0), 4);
            if constexpr (std::endian::native == std::endian::little) {
                word = __builtin_bswap32(word);
            }
            const uint32_t high = (last ? word >> 12 : word >> 20) & 0xFFF;
            const uint32_t low = (last ? word : word >> 8) & 0xFFF;
            std::memcpy(next, &table.stored[high], 2);
            std::memcpy(next + 2, &table.stored[low], 2);
            next += 4;
            if constexpr (Sums) {
                entire = Step(entire, wide[3 * g]);
                entire = Step(entire, wide[3 * g + 1]);
                entire = Step(entire, wide[3 * g + 2]);
                section = Step(section, table.values[high][0]);
                section = Step(section, table.values[high][1]);
                section = Step(section, table.values[low][0]);
                section = Step(section, table.values[low][1]);
            }
        }
        if constexpr (Sums) {
            section = Step(section, LF);
        }
        next[0] = eol[0];
        if (eolLength == 2) {
            next[1] = eol[1];
        }
        next += eolLength;
    }
    if constexpr (Sums) {
        sums.sectionSum = section;
        sums.sectionSize += lines * (characters + 1);
        sums.entireSum = entire;
    }
    return static_cast<int32_t>(next - out);
}

template <bool LengthCharacter>
int32_t CodeByTablesWith(const PairTable& table, char lengthCharacter, const uint8_t* in, int lines,
                         const char* eol, int eolLength, char* out, EncodeSums& sums,
                         bool withSums) {
    return withSums ? CodeByTables<LengthCharacter, true>(table, lengthCharacter, in, lines, eol,
                                                          eolLength, out, sums)
                    : CodeByTables<LengthCharacter, false>(table, lengthCharacter, in, lines, eol,
                                                           eolLength, out, sums);
}

// Groups of a stream, two characters a lookup; every group but the last
// from one four-byte load.
int32_t CodeGroupsByTables(const PairTable& table, const uint8_t* in, int32_t groups, char* out) {
    int32_t g = 0;
    for (; g + 1 < groups; ++g) {
        uint32_t word;
        std::memcpy(&word, in + 3 * g, 4);
        if constexpr (std::endian::native == std::endian::little) {
            word = __builtin_bswap32(word);
        }
        std::memcpy(out + 4 * g, &table.stored[word >> 20], 2);
        std::memcpy(out + 4 * g + 2, &table.stored[(word >> 8) & 0xFFF], 2);
    }
    if (g < groups) {
        const uint8_t* group = in + 3 * g;
        const uint32_t bits = uint32_t{group[0]} << 16 | uint32_t{group[1]} << 8 | group[2];
        std::memcpy(out + 4 * g, &table.stored[bits >> 12], 2);
        std::memcpy(out + 4 * g + 2, &table.stored[bits & 0xFFF], 2);
    }
    return 4 * groups;
}

// Asked while static objects are made, before the run-time library has
// looked at the processor itself.
bool ProcessorRuns(LineCoder coder) {
#if defined(TRESSIL_HAVE_LINE_VECTORS)
    static const bool avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0);
    switch (coder) {
        case LineCoder::TABLES:
            return true;
        case LineCoder::AVX2:
            return avx2;
    }
    return false;
#else
    return coder == LineCoder::TABLES;
#endif
}

LineCoder Best() {
    return ProcessorRuns(LineCoder::AVX2) ? LineCoder::AVX2 : LineCoder::TABLES;
}

LineCoder theCoder = Best();

}  // namespace

LineCoder BestLineCoder() {
    return Best();
}

bool LineCoderRuns(LineCoder coder) {
    return ProcessorRuns(coder);
}

LineCoder ActiveLineCoder() {
    return theCoder;
}

void UseLineCoder(LineCoder coder) {
    theCoder = ProcessorRuns(coder) ? coder : Best();
}

int32_t EncodeFullLines(CodeMethod method, const uint8_t* in, int lines, const char* eol,
                        int eolLength, char* out, EncodeSums& sums, bool withSums) {
    const PairTable* table = nullptr;
    detail::LineAlphabet alphabet{};
    switch (method) {
        case CodeMethod::UU:
            table = &UU_PAIRS;
            alphabet = {UU_ALPHABET, true, detail::CharacterRule::SPACE_PLUS};
            break;
        case CodeMethod::XX:
            table = &XX_PAIRS;
            alphabet = {XX_ALPHABET, true, detail::CharacterRule::QUARTERS};
            break;
        case CodeMethod::MIME:
            table = &MIME_PAIRS;
            alphabet = {MIME_ALPHABET, false, detail::CharacterRule::BASE64_RUNS};
            break;
        default:
            return -1;  // BinHex codes one stream, not lines; Auto codes nothing
    }
#if defined(TRESSIL_HAVE_LINE_VECTORS)
    if (!withSums && theCoder == LineCoder::AVX2) {
        return detail::EncodeLinesByAvx2(alphabet, in, lines, eol, eolLength, out);
    }
#endif
    const char length = alphabet.characters[BLOCK_SIZE & 0x3F];
    return alphabet.lengthCharacter ? CodeByTablesWith<true>(*table, length, in, lines, eol,
                                                             eolLength, out, sums, withSums)
                                    : CodeByTablesWith<false>(*table, '\0', in, lines, eol,
                                                              eolLength, out, sums, withSums);
}

int32_t EncodeGroups(CodeMethod method, const uint8_t* in, int32_t groups, char* out) {
    const PairTable* table = nullptr;
    const char* characters = nullptr;
    switch (method) {
        case CodeMethod::UU:
            table = &UU_PAIRS;
            characters = UU_ALPHABET;
            break;
        case CodeMethod::XX:
            table = &XX_PAIRS;
            characters = XX_ALPHABET;
            break;
        case CodeMethod::MIME:
            table = &MIME_PAIRS;
            characters = MIME_ALPHABET;
            break;
        case CodeMethod::BinHex:
            table = &BINHEX_PAIRS;
            characters = BINHEX_ALPHABET;
            break;
        default:
            return -1;
    }
    if (groups < 0) {
        return -1;
    }
#if defined(TRESSIL_HAVE_LINE_VECTORS)
    if (theCoder == LineCoder::AVX2) {
        detail::EncodeGroupsByAvx2(characters, in, groups, out);
        return 4 * groups;
    }
#else
    (void)characters;
#endif
    return CodeGroupsByTables(*table, in, groups, out);
}

}  // namespace codec
