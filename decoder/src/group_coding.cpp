// Six-bit groups many at a time: table lookups, and SSSE3 or AVX2 shuffles.
//
// The shuffle coder classifies a character by its two nibbles: the high
// nibble names a class (the set of low nibbles that the alphabet holds beside
// it), and the character is refused when the class refuses its low nibble.
// Its value is the character plus an amount that depends on its high nibble
// (and, for BinHex, whose alphabet skips "7", "O", "W" and "g", on the low
// nibble's top bit as well); one character per alphabet may differ from its
// neighbours by a fixed amount more. The tables are made from the decode
// tables of the codec at compile time, so they cannot drift from them.
#include "group_coding.h"

#include <array>
#include <cstring>

#include "codec/alphabets.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TRESSIL_HAVE_VECTOR_CODERS 1
#endif

namespace decoder {
namespace {

using codec::DecodeTableData;

// What the alphabets hold here: the codec's table less the MIME pad.
constexpr int GroupValue(const DecodeTableData& table, bool padRefused, int c) {
    if (padRefused && c == '=') {
        return -1;
    }
    return table[static_cast<size_t>(c)];
}

// --- Table lookups -----------------------------------------------------------

// Entry k of a character: its value shifted into place for position k of a
// group, or REFUSED.
constexpr uint32_t REFUSED = 0x80000000u;

using PositionTables = std::array<std::array<uint32_t, 256>, 4>;

constexpr PositionTables MakePositionTables(const DecodeTableData& table, bool padRefused) {
    PositionTables tables{};
    for (size_t position = 0; position < 4; ++position) {
        for (int c = 0; c < 256; ++c) {
            const int value = GroupValue(table, padRefused, c);
            tables[position][static_cast<size_t>(c)] =
                value < 0 ? REFUSED : static_cast<uint32_t>(value) << (18 - 6 * position);
        }
    }
    return tables;
}

alignas(64) constexpr PositionTables UU_POSITIONS = MakePositionTables(codec::UU_DECODE, false);
alignas(64) constexpr PositionTables XX_POSITIONS = MakePositionTables(codec::XX_DECODE, false);
alignas(64) constexpr PositionTables MIME_POSITIONS = MakePositionTables(codec::MIME_DECODE, true);
alignas(64) constexpr PositionTables BINHEX_POSITIONS = MakePositionTables(codec::BINHEX_DECODE,
                                                                           false);

const PositionTables& PositionsOf(GroupAlphabet alphabet) {
    switch (alphabet) {
        case GroupAlphabet::UU:
            return UU_POSITIONS;
        case GroupAlphabet::XX:
            return XX_POSITIONS;
        case GroupAlphabet::MIME:
            return MIME_POSITIONS;
        case GroupAlphabet::BINHEX:
            break;
    }
    return BINHEX_POSITIONS;
}

// Each group's three bytes are stored with one four-byte write; the fourth
// byte is overwritten by the next group or lies in the spare room.
bool DecodeByTables(const PositionTables& t, const unsigned char* s, int groups, uint8_t* o) {
    uint32_t refused = 0;
    for (int g = 0; g < groups; ++g, s += 4, o += 3) {
        const uint32_t bits = t[0][s[0]] | t[1][s[1]] | t[2][s[2]] | t[3][s[3]];
        refused |= bits;
        const uint32_t bytes = __builtin_bswap32(bits << 8);
        std::memcpy(o, &bytes, 4);
    }
    return (refused & REFUSED) == 0;
}

int RunByTables(const PositionTables& t, const unsigned char* s, int limit) {
    int i = 0;
    while (i < limit && (t[0][s[i]] & REFUSED) == 0) {
        ++i;
    }
    return i;
}

#if defined(TRESSIL_HAVE_VECTOR_CODERS)

// --- Nibble classes for the shuffles -------------------------------------------

// Each table is held twice over, one copy for each half of a wide register.
struct NibbleCoding {
    alignas(32) uint8_t refusedLow[32] = {};  // per low nibble: the classes that refuse it
    alignas(32) uint8_t
        classOfHigh[32] = {};         // per high nibble: its class (0: takes every low nibble)
    alignas(32) int8_t add[32] = {};  // per amount index: what a character adds to give its value
    uint8_t special = 0;              // a character that adds specialAdd more (0: none)
    int8_t specialAdd = 0;
    bool fits = true;  // the alphabet fits the scheme
};

// The amount index of a character below 0x80: its high nibble, or with
// `split` the high nibble's three bits and the low nibble's top bit.
constexpr int AmountIndex(int c, bool split) {
    return split ? ((c >> 4) & 7) | (c & 8) : (c >> 4) & 15;
}

constexpr NibbleCoding MakeNibbleCoding(const DecodeTableData& table, bool padRefused, bool split,
                                        int special) {
    NibbleCoding coding;
    uint16_t classes[8] = {};
    int classCount = 0;
    for (int high = 0; high < 16; ++high) {
        uint16_t takes = 0;
        for (int low = 0; low < 16; ++low) {
            if (GroupValue(table, padRefused, high << 4 | low) >= 0) {
                takes = static_cast<uint16_t>(takes | 1u << low);
            }
        }
        if (takes == 0xFFFF) {
            continue;
        }
        int k = 0;
        while (k < classCount && classes[k] != takes) {
            ++k;
        }
        if (k == classCount) {
            if (classCount == 8) {
                coding.fits = false;
                return coding;
            }
            classes[classCount++] = takes;
        }
        coding.classOfHigh[high] = static_cast<uint8_t>(1u << k);
        for (int low = 0; low < 16; ++low) {
            if ((takes >> low & 1) == 0) {
                coding.refusedLow[low] = static_cast<uint8_t>(coding.refusedLow[low] | 1u << k);
            }
        }
    }
    bool known[16] = {};
    for (int c = 0; c < 0x80; ++c) {
        const int value = GroupValue(table, padRefused, c);
        if (value < 0 || c == special) {
            continue;
        }
        const int index = AmountIndex(c, split);
        const int amount = value - c;
        if (!known[index]) {
            known[index] = true;
            coding.add[index] = static_cast<int8_t>(amount);
        } else if (coding.add[index] != amount) {
            coding.fits = false;
        }
    }
    for (int c = 0x80; c < 0x100; ++c) {
        if (GroupValue(table, padRefused, c) >= 0) {
            coding.fits = false;
        }
    }
    if (special != 0) {
        const int index = AmountIndex(special, split);
        coding.special = static_cast<uint8_t>(special);
        coding.specialAdd = static_cast<int8_t>(GroupValue(table, padRefused, special) - special -
                                                coding.add[index]);
        coding.fits = coding.fits && known[index];
    }
    for (int i = 0; i < 16; ++i) {
        coding.refusedLow[16 + i] = coding.refusedLow[i];
        coding.classOfHigh[16 + i] = coding.classOfHigh[i];
        coding.add[16 + i] = coding.add[i];
    }
    return coding;
}

// The split and the special character of each alphabet: XX's "-" and MIME's
// "/" share their bucket with "+" but not its amount.
alignas(32) constexpr NibbleCoding UU_NIBBLES = MakeNibbleCoding(codec::UU_DECODE, false, false, 0);
alignas(32) constexpr NibbleCoding XX_NIBBLES = MakeNibbleCoding(codec::XX_DECODE, false, false,
                                                                 '-');
alignas(32) constexpr NibbleCoding MIME_NIBBLES = MakeNibbleCoding(codec::MIME_DECODE, true, false,
                                                                   '/');
alignas(32) constexpr NibbleCoding BINHEX_NIBBLES = MakeNibbleCoding(codec::BINHEX_DECODE, false,
                                                                     true, 0);
static_assert(UU_NIBBLES.fits && XX_NIBBLES.fits && MIME_NIBBLES.fits && BINHEX_NIBBLES.fits);

// The tables of one alphabet in registers.
struct Shuffles {
    __m128i refusedLow;
    __m128i classOfHigh;
    __m128i amounts;
    __m128i specialChar;
    __m128i specialAdd;
};

__attribute__((target("ssse3"))) inline Shuffles LoadShuffles(const NibbleCoding& n) {
    return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(n.refusedLow)),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(n.classOfHigh)),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(n.add)),
            _mm_set1_epi8(static_cast<char>(n.special)), _mm_set1_epi8(n.specialAdd)};
}

__attribute__((target("ssse3"))) inline __m128i HighNibbles(__m128i c) {
    return _mm_and_si128(_mm_srli_epi16(c, 4), _mm_set1_epi8(0x0F));
}

// The classes of sixteen characters: a byte other than 0 refuses its
// character.
__attribute__((target("ssse3"))) inline __m128i Refusals(const Shuffles& t, __m128i c,
                                                         __m128i high) {
    const __m128i low = _mm_and_si128(c, _mm_set1_epi8(0x0F));
    return _mm_and_si128(_mm_shuffle_epi8(t.refusedLow, low),
                         _mm_shuffle_epi8(t.classOfHigh, high));
}

// Sixteen characters into twelve bytes (and four bytes 0 behind them); the
// refusals are gathered into `refused`.
template <bool split, bool special>
__attribute__((target("ssse3"))) inline void DecodeBlock(const Shuffles& t, const unsigned char* at,
                                                         uint8_t* to, __m128i& refused) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i high = HighNibbles(c);
    refused = _mm_or_si128(refused, Refusals(t, c, high));
    __m128i index = high;
    if (split) {
        index =
            _mm_or_si128(_mm_and_si128(high, _mm_set1_epi8(7)), _mm_and_si128(c, _mm_set1_epi8(8)));
    }
    __m128i v = _mm_add_epi8(c, _mm_shuffle_epi8(t.amounts, index));
    if (special) {
        v = _mm_add_epi8(v, _mm_and_si128(_mm_cmpeq_epi8(c, t.specialChar), t.specialAdd));
    }
    // v0 * 64 + v1 in each word, then w0 * 4096 + w1 in each dword: the
    // group's 24 bits, whose three bytes are then taken highest first.
    const __m128i words = _mm_maddubs_epi16(v, _mm_set1_epi32(0x01400140));
    const __m128i dwords = _mm_madd_epi16(words, _mm_set1_epi32(0x00011000));
    const __m128i pack = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_shuffle_epi8(dwords, pack));
}

template <bool split, bool special>
__attribute__((target("ssse3"))) bool DecodeByShuffles(const NibbleCoding& n,
                                                       const unsigned char* s, int groups,
                                                       uint8_t* o) {
    const Shuffles t = LoadShuffles(n);
    __m128i refused = _mm_setzero_si128();
    int g = 0;
    for (; g + 4 <= groups; g += 4) {
        DecodeBlock<split, special>(t, s + 4 * g, o + 3 * g, refused);
    }
    if (g < groups) {
        // The last four groups again, overlapping what is done.
        DecodeBlock<split, special>(t, s + 4 * (groups - 4), o + 3 * (groups - 4), refused);
    }
    return _mm_movemask_epi8(_mm_cmpeq_epi8(refused, _mm_setzero_si128())) == 0xFFFF;
}

__attribute__((target("ssse3"))) int RunByShuffles(const NibbleCoding& n, const unsigned char* s,
                                                   int limit) {
    const Shuffles t = LoadShuffles(n);
    for (int i = 0; i < limit; i += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i taken = _mm_cmpeq_epi8(Refusals(t, c, HighNibbles(c)), _mm_setzero_si128());
        const unsigned mask = ~static_cast<unsigned>(_mm_movemask_epi8(taken)) & 0xFFFF;
        if (mask != 0) {
            const int end = i + __builtin_ctz(mask);
            return end < limit ? end : limit;
        }
    }
    return limit;
}

// --- Thirty-two characters at a time -----------------------------------------

// The tables of one alphabet in both halves of the wide registers (AVX2
// shuffles stay within each half).
struct WideShuffles {
    __m256i refusedLow;
    __m256i classOfHigh;
    __m256i amounts;
    __m256i specialChar;
    __m256i specialAdd;
};

__attribute__((target("avx2"))) inline __m256i InBothHalves(const void* table) {
    return _mm256_load_si256(static_cast<const __m256i*>(table));
}

__attribute__((target("avx2"))) inline WideShuffles LoadWideShuffles(const NibbleCoding& n) {
    return {InBothHalves(n.refusedLow), InBothHalves(n.classOfHigh), InBothHalves(n.add),
            _mm256_set1_epi8(static_cast<char>(n.special)), _mm256_set1_epi8(n.specialAdd)};
}

__attribute__((target("avx2"))) inline __m256i WideHighNibbles(__m256i c) {
    return _mm256_and_si256(_mm256_srli_epi16(c, 4), _mm256_set1_epi8(0x0F));
}

__attribute__((target("avx2"))) inline __m256i WideRefusals(const WideShuffles& t, __m256i c,
                                                            __m256i high) {
    const __m256i low = _mm256_and_si256(c, _mm256_set1_epi8(0x0F));
    return _mm256_and_si256(_mm256_shuffle_epi8(t.refusedLow, low),
                            _mm256_shuffle_epi8(t.classOfHigh, high));
}

// Thirty-two characters into twenty-four bytes (and eight behind them).
template <bool split, bool special>
__attribute__((target("avx2"))) inline void DecodeWideBlock(const WideShuffles& t,
                                                            const unsigned char* at, uint8_t* to,
                                                            __m256i& refused) {
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i high = WideHighNibbles(c);
    refused = _mm256_or_si256(refused, WideRefusals(t, c, high));
    __m256i index = high;
    if (split) {
        index = _mm256_or_si256(_mm256_and_si256(high, _mm256_set1_epi8(7)),
                                _mm256_and_si256(c, _mm256_set1_epi8(8)));
    }
    __m256i v = _mm256_add_epi8(c, _mm256_shuffle_epi8(t.amounts, index));
    if (special) {
        v = _mm256_add_epi8(v, _mm256_and_si256(_mm256_cmpeq_epi8(c, t.specialChar), t.specialAdd));
    }
    const __m256i words = _mm256_maddubs_epi16(v, _mm256_set1_epi32(0x01400140));
    const __m256i dwords = _mm256_madd_epi16(words, _mm256_set1_epi32(0x00011000));
    // Twelve bytes in each half, then the halves side by side.
    const __m256i pack = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2,
                                          1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    const __m256i halves = _mm256_shuffle_epi8(dwords, pack);
    const __m256i joined =
        _mm256_permutevar8x32_epi32(halves, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), joined);
}

template <bool split, bool special>
__attribute__((target("avx2"))) bool DecodeByWideShuffles(const NibbleCoding& n,
                                                          const unsigned char* s, int groups,
                                                          uint8_t* o) {
    if (groups < 8) {
        return DecodeByShuffles<split, special>(n, s, groups, o);
    }
    const WideShuffles t = LoadWideShuffles(n);
    __m256i refused = _mm256_setzero_si256();
    int g = 0;
    for (; g + 8 <= groups; g += 8) {
        DecodeWideBlock<split, special>(t, s + 4 * g, o + 3 * g, refused);
    }
    if (g < groups) {
        // The last eight groups again, overlapping what is done.
        DecodeWideBlock<split, special>(t, s + 4 * (groups - 8), o + 3 * (groups - 8), refused);
    }
    return _mm256_testz_si256(refused, refused) != 0;
}

__attribute__((target("avx2"))) int RunByWideShuffles(const NibbleCoding& n, const unsigned char* s,
                                                      int limit) {
    const WideShuffles t = LoadWideShuffles(n);
    for (int i = 0; i < limit; i += 32) {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i taken =
            _mm256_cmpeq_epi8(WideRefusals(t, c, WideHighNibbles(c)), _mm256_setzero_si256());
        const unsigned mask = ~static_cast<unsigned>(_mm256_movemask_epi8(taken));
        if (mask != 0) {
            const int end = i + __builtin_ctz(mask);
            return end < limit ? end : limit;
        }
    }
    return limit;
}

bool DecodeByWideShuffles(GroupAlphabet alphabet, const unsigned char* s, int groups, uint8_t* o) {
    switch (alphabet) {
        case GroupAlphabet::UU:
            return DecodeByWideShuffles<false, false>(UU_NIBBLES, s, groups, o);
        case GroupAlphabet::XX:
            return DecodeByWideShuffles<false, true>(XX_NIBBLES, s, groups, o);
        case GroupAlphabet::MIME:
            return DecodeByWideShuffles<false, true>(MIME_NIBBLES, s, groups, o);
        case GroupAlphabet::BINHEX:
            break;
    }
    return DecodeByWideShuffles<true, false>(BINHEX_NIBBLES, s, groups, o);
}

bool DecodeByShuffles(GroupAlphabet alphabet, const unsigned char* s, int groups, uint8_t* o) {
    switch (alphabet) {
        case GroupAlphabet::UU:
            return DecodeByShuffles<false, false>(UU_NIBBLES, s, groups, o);
        case GroupAlphabet::XX:
            return DecodeByShuffles<false, true>(XX_NIBBLES, s, groups, o);
        case GroupAlphabet::MIME:
            return DecodeByShuffles<false, true>(MIME_NIBBLES, s, groups, o);
        case GroupAlphabet::BINHEX:
            break;
    }
    return DecodeByShuffles<true, false>(BINHEX_NIBBLES, s, groups, o);
}

const NibbleCoding& NibblesOf(GroupAlphabet alphabet) {
    switch (alphabet) {
        case GroupAlphabet::UU:
            return UU_NIBBLES;
        case GroupAlphabet::XX:
            return XX_NIBBLES;
        case GroupAlphabet::MIME:
            return MIME_NIBBLES;
        case GroupAlphabet::BINHEX:
            break;
    }
    return BINHEX_NIBBLES;
}

#endif

// Asked while static objects are made, before the run-time library has
// looked at the processor itself.
bool ProcessorRuns(GroupCoder coder) {
#if defined(TRESSIL_HAVE_VECTOR_CODERS)
    static const bool ssse3 = (__builtin_cpu_init(), __builtin_cpu_supports("ssse3") != 0);
    static const bool avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0);
    switch (coder) {
        case GroupCoder::TABLES:
            return true;
        case GroupCoder::SSSE3:
            return ssse3;
        case GroupCoder::AVX2:
            return avx2;
    }
    return false;
#else
    return coder == GroupCoder::TABLES;
#endif
}

GroupCoder Best() {
    for (GroupCoder coder : {GroupCoder::AVX2, GroupCoder::SSSE3}) {
        if (ProcessorRuns(coder)) {
            return coder;
        }
    }
    return GroupCoder::TABLES;
}

GroupCoder theCoder = Best();

}  // namespace

GroupCoder BestGroupCoder() {
    return Best();
}

bool GroupCoderRuns(GroupCoder coder) {
    return ProcessorRuns(coder);
}

GroupCoder ActiveGroupCoder() {
    return theCoder;
}

void UseGroupCoder(GroupCoder coder) {
    theCoder = ProcessorRuns(coder) ? coder : Best();
}

bool DecodeGroupRun(GroupAlphabet alphabet, const unsigned char* text, int groups, uint8_t* out) {
#if defined(TRESSIL_HAVE_VECTOR_CODERS)
    // Fewer than four groups fill no block of sixteen characters.
    if (groups >= 4) {
        if (theCoder == GroupCoder::AVX2) {
            return DecodeByWideShuffles(alphabet, text, groups, out);
        }
        if (theCoder == GroupCoder::SSSE3) {
            return DecodeByShuffles(alphabet, text, groups, out);
        }
    }
#endif
    return DecodeByTables(PositionsOf(alphabet), text, groups, out);
}

namespace {

template <GroupAlphabet ALPHABET, GroupCoder CODER>
bool DecodeRunWith(const unsigned char* text, int groups, uint8_t* out) {
#if defined(TRESSIL_HAVE_VECTOR_CODERS)
    if (groups >= 4) {
        if constexpr (CODER == GroupCoder::AVX2) {
            return DecodeByWideShuffles(ALPHABET, text, groups, out);
        } else if constexpr (CODER == GroupCoder::SSSE3) {
            return DecodeByShuffles(ALPHABET, text, groups, out);
        }
    }
#endif
    return DecodeByTables(PositionsOf(ALPHABET), text, groups, out);
}

template <GroupAlphabet ALPHABET>
GroupRunDecoder DecoderOf() {
    switch (theCoder) {
        case GroupCoder::AVX2:
            return DecodeRunWith<ALPHABET, GroupCoder::AVX2>;
        case GroupCoder::SSSE3:
            return DecodeRunWith<ALPHABET, GroupCoder::SSSE3>;
        case GroupCoder::TABLES:
            break;
    }
    return DecodeRunWith<ALPHABET, GroupCoder::TABLES>;
}

}  // namespace

GroupRunDecoder GroupRunDecoderFor(GroupAlphabet alphabet) {
    switch (alphabet) {
        case GroupAlphabet::UU:
            return DecoderOf<GroupAlphabet::UU>();
        case GroupAlphabet::XX:
            return DecoderOf<GroupAlphabet::XX>();
        case GroupAlphabet::MIME:
            return DecoderOf<GroupAlphabet::MIME>();
        case GroupAlphabet::BINHEX:
            break;
    }
    return DecoderOf<GroupAlphabet::BINHEX>();
}

int AlphabetRunLength(GroupAlphabet alphabet, const unsigned char* text, int limit) {
#if defined(TRESSIL_HAVE_VECTOR_CODERS)
    if (theCoder == GroupCoder::AVX2) {
        return RunByWideShuffles(NibblesOf(alphabet), text, limit);
    }
    if (theCoder == GroupCoder::SSSE3) {
        return RunByShuffles(NibblesOf(alphabet), text, limit);
    }
#endif
    return RunByTables(PositionsOf(alphabet), text, limit);
}

}  // namespace decoder
