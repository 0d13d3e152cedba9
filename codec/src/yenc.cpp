// yEnc coding: sixty-four or thirty-two bytes at a time with AVX2, line ends
// included; sixteen at a time with SSSE3 where nothing in them ends a line;
// one byte at a time elsewhere.
#include "codec/yenc.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace codec {
namespace {

constexpr int CHUNK = 16;

// What a coded character needs: escaped wherever it stands, or only at the
// start or at the end of a line.
enum Critical : uint8_t {
    ALWAYS = 1,
    AT_START = 2,
    AT_END = 4,
};

constexpr std::array<uint8_t, 256> MakeCritical() {
    std::array<uint8_t, 256> table{};
    for (const int c : {0, int{'\n'}, int{'\r'}, int{'='}}) {
        table[static_cast<size_t>(c)] = ALWAYS;
    }
    for (const int c : {int{'\t'}, int{' '}}) {
        table[static_cast<size_t>(c)] = AT_START | AT_END;
    }
    table['.'] = AT_START;
    return table;
}

constexpr std::array<uint8_t, 256> CRITICAL = MakeCritical();

constexpr uint8_t Coded(uint8_t byte) {
    return static_cast<uint8_t>(byte + 42);
}

// How one byte is written at `column`: its width (1, or 2 when escaped).
// `ends`: the data end behind it.
inline int Width(uint8_t coded, int column, bool ends) {
    const uint8_t critical = CRITICAL[coded];
    if (critical == 0) {
        return 1;
    }
    if ((critical & ALWAYS) != 0 || (column == 0 && (critical & AT_START) != 0)) {
        return 2;
    }
    // A blank is escaped when it ends the line or the data.
    if ((critical & AT_END) != 0 && (column + 1 >= YENC_LINE_LENGTH || ends)) {
        return 2;
    }
    return 1;
}

#if defined(__SSE2__)
// A mask of the bytes among 16 coded ones that are escaped wherever they stand.
inline unsigned AlwaysCritical(__m128i coded) {
    const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(coded, _mm_setzero_si128()),
                                                   _mm_cmpeq_epi8(coded, _mm_set1_epi8('\n'))),
                                      _mm_or_si128(_mm_cmpeq_epi8(coded, _mm_set1_epi8('\r')),
                                                   _mm_cmpeq_epi8(coded, _mm_set1_epi8('='))));
    return static_cast<unsigned>(_mm_movemask_epi8(hits));
}

// SSSE3 shuffles that write the escapes of 8 coded bytes in place: for an
// escape mask of the 8 bytes, where each output byte comes from (0x80: from
// nothing, a "=" is added) and what is added to it ("=" or 64).
struct EightByteShuffles {
    alignas(16) uint8_t expand[256][16];
    // The same for the second 8 of 16 bytes: places counted from 8.
    alignas(16) uint8_t expandHigh[256][16];
    alignas(16) uint8_t add[256][16];
    alignas(16) uint8_t compact[256][16];
    // The same as eight bytes, the part a store of eight uses (a table
    // whose entries its index addresses without a shift).
    alignas(8) uint8_t compact8[256][8];
    // The same for the second 8 of 16 bytes: places counted from 8, so that
    // a shuffle of all 16 takes them without a shift first.
    alignas(8) uint8_t compactHigh8[256][8];
    // Encoding at a line's end: which of the 8 bytes the character at each
    // place of their text belongs to, and where in it each byte begins.
    uint8_t byteAt[256][16];
    uint8_t startOf[256][8];
};

constexpr EightByteShuffles MakeShuffles() {
    EightByteShuffles t{};
    for (int mask = 0; mask < 256; ++mask) {
        int j = 0;
        for (int k = 0; k < 8; ++k) {
            if ((mask >> k) & 1) {
                t.expand[mask][j] = 0x80;
                t.add[mask][j] = '=';
                ++j;
                t.expand[mask][j] = static_cast<uint8_t>(k);
                t.add[mask][j] = 64;
            } else {
                t.expand[mask][j] = static_cast<uint8_t>(k);
            }
            ++j;
        }
        for (; j < 16; ++j) {
            t.expand[mask][j] = 0x80;
        }
        for (int p = 0; p < 16; ++p) {
            const uint8_t place = t.expand[mask][p];
            t.expandHigh[mask][p] = place == 0x80 ? place : static_cast<uint8_t>(place + 8);
        }
        for (int k = 0, at = 0; k < 8; ++k) {
            t.startOf[mask][k] = static_cast<uint8_t>(at);
            const int width = 1 + ((mask >> k) & 1);
            for (int w = 0; w < width; ++w) {
                t.byteAt[mask][at++] = static_cast<uint8_t>(k);
            }
        }
        // Decoding: the bytes whose bit is clear, in order.
        int c = 0;
        for (int k = 0; k < 8; ++k) {
            if (((mask >> k) & 1) == 0) {
                t.compact[mask][c++] = static_cast<uint8_t>(k);
            }
        }
        for (; c < 16; ++c) {
            t.compact[mask][c] = 0x80;
        }
        for (int k = 0; k < 8; ++k) {
            const uint8_t place = t.compact[mask][k];
            t.compact8[mask][k] = place;
            t.compactHigh8[mask][k] = place == 0x80 ? place : static_cast<uint8_t>(place + 8);
        }
    }
    return t;
}

constexpr EightByteShuffles SHUFFLES = MakeShuffles();

// Codes chunks of 16 bytes inside a line while the line cannot end within
// them; escapes are written by the shuffles. Answers the bytes taken; `o`
// and `column` move on.
__attribute__((target("ssse3,popcnt"))) size_t EncodeChunksSsse3(const uint8_t* in, size_t count,
                                                                 char*& o, int& column,
                                                                 const char* eol, int eolLength) {
    size_t i = 0;
    while (column > 0 && count - i > CHUNK) {
        const __m128i coded = _mm_add_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)), _mm_set1_epi8(42));
        const unsigned mask = AlwaysCritical(coded);
        const int width = CHUNK + __builtin_popcount(mask);
        // Every byte of the chunk stays before the line's last place.
        if (column + width >= YENC_LINE_LENGTH) {
            // A chunk without escapes in which the line ends: unless the
            // line's last byte or the next line's first needs the rules, the
            // line end goes between them.
            const int last = YENC_LINE_LENGTH - 1 - column;
            if (mask != 0 || last < 0 || last >= CHUNK) {
                break;
            }
            alignas(16) uint8_t bytes[CHUNK];
            _mm_store_si128(reinterpret_cast<__m128i*>(bytes), coded);
            if ((CRITICAL[bytes[last]] & AT_END) != 0 ||
                (last + 1 < CHUNK && (CRITICAL[bytes[last + 1]] & AT_START) != 0)) {
                break;
            }
            std::memcpy(o, bytes, static_cast<size_t>(last + 1));
            o += last + 1;
            std::memcpy(o, eol, static_cast<size_t>(eolLength));
            o += eolLength;
            std::memcpy(o, bytes + last + 1, static_cast<size_t>(CHUNK - last - 1));
            o += CHUNK - last - 1;
            column = CHUNK - last - 1;
            i += CHUNK;
            if (column == 0) {
                break;  // the next line begins with the next chunk: the rules take its start
            }
            continue;
        }
        if (mask == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), coded);
        } else {
            const unsigned low = mask & 0xFF;
            const unsigned high = mask >> 8;
            const auto* table = reinterpret_cast<const __m128i*>(SHUFFLES.expand);
            const auto* adds = reinterpret_cast<const __m128i*>(SHUFFLES.add);
            const __m128i first = _mm_add_epi8(_mm_shuffle_epi8(coded, _mm_load_si128(table + low)),
                                               _mm_load_si128(adds + low));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), first);
            char* second = o + 8 + __builtin_popcount(low);
            const __m128i rest = _mm_add_epi8(
                _mm_shuffle_epi8(_mm_srli_si128(coded, 8), _mm_load_si128(table + high)),
                _mm_load_si128(adds + high));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(second), rest);
        }
        o += width;
        column += width;
        i += CHUNK;
    }
    return i;
}

// Where the group of 8 bytes `g` (0 to 3) of 32 begins in their text, whose
// escape mask is `mask`.
__attribute__((target("bmi2,popcnt"))) inline uint64_t GroupAt(uint64_t mask, uint64_t g) {
    return 8 * g + static_cast<uint64_t>(__builtin_popcountll(_bzhi_u64(mask, 8 * g)));
}

// Stores the text of 32 bytes, coded and with 64 added to those escaped,
// whose escape mask is `mask`: each half is spread by one shuffle, two
// groups of 8 in its lanes, from the tables of their masks, and a "=" is put
// where the table leaves a place empty. Up to 16 characters are stored
// behind the text.
__attribute__((target("avx2,popcnt"))) inline void StoreSpread(char* o, __m256i escaped,
                                                               uint64_t mask, __m256i equals) {
    const uint8_t* spread = &SHUFFLES.expand[0][0];
    const uint8_t* spreadHigh = &SHUFFLES.expandHigh[0][0];
    // Each group's mask times 16, the place of its shuffle in the tables
    // (and as many bits set as the mask).
    const uint64_t sixteen = mask << 4;
    const uint64_t m0 = sixteen & 0xFF0;
    const uint64_t m1 = (sixteen >> 8) & 0xFF0;
    const uint64_t m2 = (sixteen >> 16) & 0xFF0;
    const uint64_t m3 = (sixteen >> 24) & 0xFF0;
    // The groups 0 and 2 in the lanes of one, 1 and 3 of the other.
    const __m256i places = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(spread + m0))),
        _mm_load_si128(reinterpret_cast<const __m128i*>(spread + m2)), 1);
    const __m256i placesHigh = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(spreadHigh + m1))),
        _mm_load_si128(reinterpret_cast<const __m128i*>(spreadHigh + m3)), 1);
    const __m256i even = _mm256_blendv_epi8(_mm256_shuffle_epi8(escaped, places), equals, places);
    const __m256i odd =
        _mm256_blendv_epi8(_mm256_shuffle_epi8(escaped, placesHigh), equals, placesHigh);
    // Where each group of 8 begins.
    const uint64_t p1 = 8 + static_cast<uint64_t>(__builtin_popcountll(m0));
    const uint64_t p2 = p1 + 8 + static_cast<uint64_t>(__builtin_popcountll(m1));
    const uint64_t p3 = p2 + 8 + static_cast<uint64_t>(__builtin_popcountll(m2));
    // In this order: each group's store covers what the last one left
    // behind its text.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(even));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + p1), _mm256_castsi256_si128(odd));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + p2), _mm256_extracti128_si256(even, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + p3), _mm256_extracti128_si256(odd, 1));
}

// Codes 64 or 32 bytes at a time, whole lines included. The bytes escaped
// anywhere are found by two compares, a line's first byte also by the rules
// of its start. With two escapes at the most (most of them), the coded bytes
// are stored as they are and, for each escape, a "=" and the bytes from it
// on once more, one place further; otherwise 32 bytes are spread by the
// shuffles (StoreSpread). All are stored whether the line ends among them or
// not. Where it does, the places of the escapes (their prefix counts) tell
// the byte that holds the line's last place, which is escaped when a blank
// ends the line, and the line end follows it; the next line begins with the
// byte behind it. Leaves the data's last byte, and at most 32 before it, to
// the caller. Answers the bytes taken; `o` and `column` move on.
// An escape at `at` of a chunk stored as coded: its "=", then the 32 bytes
// from it on again one place further, coded anew from the input, the first
// of them escaped.
__attribute__((target("avx2"))) inline void StoreEscapedRest(char* o, const uint8_t* p, uint64_t at,
                                                             __m256i escapeFirst) {
    o[at] = '=';
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(o + at + 1),
        _mm256_add_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at)), escapeFirst));
}

// The 32 bytes after those, for a chunk of 64.
__attribute__((target("avx2"))) inline void StoreRestBehind(char* o, const uint8_t* p, uint64_t at,
                                                            __m256i offset) {
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(o + at + 33),
        _mm256_add_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at + 32)), offset));
}

__attribute__((target("avx2,bmi,bmi2,popcnt"))) size_t EncodeAvx2(const uint8_t* in, size_t count,
                                                                  char*& out, int& column,
                                                                  const char* eol, int eolLength) {
    constexpr uint64_t LAST_PLACE = YENC_LINE_LENGTH - 1;
    if (count <= 32) {
        return 0;
    }
    char* o = out;
    // The line's last place in the output.
    char* lastPlace = o + (LAST_PLACE - static_cast<uint64_t>(column));
    const uint8_t* p = in;
    const uint8_t* const stop = in + count - 33;
    // A line end of one or two characters is stored as two (room for them
    // is always there: at least one more byte follows it).
    uint16_t pair = 0;
    std::memcpy(&pair, eol, eolLength > 1 ? 2 : 1);
    const auto eolWidth = static_cast<uint64_t>(eolLength);
    // NUL, LF and CR are the bytes that the table of their low four bits
    // gives back (a byte from 0x80 up gives 0); "=" is looked for alone. At
    // a line's start the same for space, TAB and ".".
    __m256i offset = _mm256_set1_epi8(42);
    __m256i controls =
        _mm256_setr_epi8(0, -1, -1, -1, -1, -1, -1, -1, -1, -1, '\n', -1, -1, '\r', -1, -1, 0, -1,
                         -1, -1, -1, -1, -1, -1, -1, -1, '\n', -1, -1, '\r', -1, -1);
    __m256i blanks =
        _mm256_setr_epi8(' ', -1, -1, -1, -1, -1, -1, -1, -1, '\t', -1, -1, -1, -1, '.', -1, ' ',
                         -1, -1, -1, -1, -1, -1, -1, -1, '\t', -1, -1, -1, -1, '.', -1);
    __m256i equals = _mm256_set1_epi8('=');
    __m256i sixtyFour = _mm256_set1_epi8(64);
    __m256i escapeFirst =
        _mm256_setr_epi8(42 + 64, 42, 42, 42, 42, 42, 42, 42, 42, 42, 42, 42, 42, 42, 42, 42, 42,
                         42, 42, 42, 42, 42, 42, 42, 42, 42, 42, 42, 42, 42, 42, 42);
    // Kept in registers: made again in the loop, each would cost three
    // instructions a chunk.
    asm(""
        : "+x"(offset), "+x"(controls), "+x"(blanks), "+x"(equals), "+x"(sixtyFour),
          "+x"(escapeFirst));
    bool lineStart = column == 0;
    const uint8_t* const end = in + count;
    // Before it 128 bytes can be read: 64 and the 64 behind an escape.
    const uint8_t* const nearWide = count >= 128 ? end - 127 : in;
    while (p <= stop) {
        const __m256i coded =
            _mm256_add_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), offset);
        __m256i hits =
            _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_shuffle_epi8(controls, coded), coded),
                            _mm256_cmpeq_epi8(coded, equals));
        if (lineStart) {
            const __m256i starts =
                _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_shuffle_epi8(blanks, coded), coded),
                                 _mm256_setr_epi64x(0xFF, 0, 0, 0));
            hits = _mm256_or_si256(hits, starts);
            lineStart = false;
        }
        uint64_t mask = static_cast<uint32_t>(_mm256_movemask_epi8(hits));
        uint64_t step = 32;
        uint64_t first = 0;
        uint64_t second = 0;
        bool few = false;
        if (p < nearWide) {
            // 64 bytes with two escapes at the most (nine in ten): stored as
            // the 32 below are, the rest behind each escape in two stores.
            const __m256i coded2 = _mm256_add_epi8(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)), offset);
            const __m256i hits2 =
                _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_shuffle_epi8(controls, coded2), coded2),
                                _mm256_cmpeq_epi8(coded2, equals));
            const uint64_t both =
                mask | (uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(hits2))} << 32);
            if (__builtin_popcountll(both) <= 2) {
                mask = both;
                step = 64;
                few = true;
                // The first and second escaped byte (64 where there is none).
                first = _tzcnt_u64(mask);
                second = _tzcnt_u64(_blsr_u64(mask));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), coded);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 32), coded2);
                StoreEscapedRest(o, p, first, escapeFirst);
                StoreRestBehind(o, p, first, offset);
                StoreEscapedRest(o + 1, p, second, escapeFirst);
                StoreRestBehind(o + 1, p, second, offset);
            }
        }
        if (step == 32) {
            const auto escapes = static_cast<uint64_t>(__builtin_popcountll(mask));
            // The first and second escaped byte (32 where there is none).
            first = _tzcnt_u32(static_cast<uint32_t>(mask));
            second = _tzcnt_u32(_blsr_u32(static_cast<uint32_t>(mask)));
            // Most chunks hold two escapes at the most: the 32 characters are
            // stored, and for each escape the bytes from it on again, one place
            // further, coded from the input anew with 64 more on the first, and
            // the "=" before them. Stores behind the chunk's text are covered by
            // the next chunk's.
            few = escapes <= 2 && end - p > 64;
            if (few) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), coded);
                StoreEscapedRest(o, p, first, escapeFirst);
                StoreEscapedRest(o + 1, p, second, escapeFirst);
            } else {
                StoreSpread(o, _mm256_add_epi8(coded, _mm256_and_si256(hits, sixtyFour)), mask,
                            equals);
            }
        }
        const uint64_t width = step + static_cast<uint64_t>(__builtin_popcountll(mask));
        if (o + width <= lastPlace) {
            o += width;
            p += step;
            continue;
        }
        // The byte that holds the line's last place, `r` places on.
        const auto r = static_cast<uint64_t>(lastPlace - o);
        uint64_t last = 0;
        if (few) {
            last = r - static_cast<uint64_t>(r > first) - static_cast<uint64_t>(r > second + 1);
        } else {
            // The last group that begins at or before that place holds it;
            // the table of that group the byte.
            const uint64_t g = 8 * (static_cast<uint64_t>(GroupAt(mask, 1) <= r) +
                                    static_cast<uint64_t>(GroupAt(mask, 2) <= r) +
                                    static_cast<uint64_t>(GroupAt(mask, 3) <= r));
            last = g + SHUFFLES.byteAt[(mask >> g) & 0xFF][r - GroupAt(mask, g / 8)];
        }
        o += last + static_cast<uint64_t>(__builtin_popcountll(_bzhi_u64(mask, last)));
        const uint8_t c = Coded(p[last]);
        if ((CRITICAL[c] & AT_END) != 0) {
            // A blank, stored as it is: escaped where it ends the line.
            o[0] = '=';
            o[1] = static_cast<char>(c + 64);
            o += 2;
        } else {
            o += 1 + ((mask >> last) & 1);
        }
        if (eolLength <= 2) {
            std::memcpy(o, &pair, 2);
        } else {
            std::memcpy(o, eol, eolWidth);
        }
        o += eolWidth;
        lastPlace = o + LAST_PLACE;
        lineStart = true;
        p += last + 1;
    }
    out = o;
    column = static_cast<int>(LAST_PLACE - static_cast<uint64_t>(lastPlace - o));
    return static_cast<size_t>(p - in);
}

// Measures chunks of 16 bytes inside a line, before the data's last byte,
// while none of them can reach the line's last place even when all are
// escaped: only the bytes escaped anywhere count. Answers the bytes taken;
// `column` moves on.
__attribute__((target("ssse3,popcnt"))) size_t MeasureChunksSsse3(const uint8_t* in, size_t count,
                                                                  int& column) {
    size_t i = 0;
    while (column + 2 * CHUNK < YENC_LINE_LENGTH && count - i > CHUNK) {
        const __m128i coded = _mm_add_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)), _mm_set1_epi8(42));
        column += CHUNK + __builtin_popcount(AlwaysCritical(coded));
        i += CHUNK;
    }
    // Then 8 at a time up to the byte that holds the line's last place,
    // which the caller measures by the rules of a line's end.
    while (count - i > 8) {
        const __m128i coded = _mm_add_epi8(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + i)), _mm_set1_epi8(42));
        const unsigned mask = AlwaysCritical(coded) & 0xFF;
        const int width = 8 + __builtin_popcount(mask);
        if (column + width <= YENC_LINE_LENGTH - 1) {
            column += width;
            i += 8;
            continue;
        }
        const int k = SHUFFLES.byteAt[mask][YENC_LINE_LENGTH - 1 - column];
        column += SHUFFLES.startOf[mask][k];
        return i + static_cast<size_t>(k);
    }
    return i;
}

// The 64 bits of two masks of 32 bytes each.
__attribute__((target("avx2"))) inline uint64_t Mask64(__m256i low, __m256i high) {
    return uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(low))} |
           uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(high))} << 32;
}

// Stores the bytes among 8 whose bit in `removed` is clear, in order, from
// the 8 of `lane` that `table` addresses (SHUFFLES.compact8 the first 8,
// compactHigh8 the second). Eight bytes are written: those behind the kept
// ones are written over by the next group.
__attribute__((target("avx2"))) inline void StoreKept(uint8_t* o, __m128i lane,
                                                      const uint8_t (*table)[8], uint8_t removed) {
    // The shuffle reads 16 bytes of the table, the entry and the next 8:
    // only the first 8 bytes of its result are stored.
    _mm_storel_epi64(
        reinterpret_cast<__m128i*>(o),
        _mm_shuffle_epi8(lane, _mm_loadu_si128(reinterpret_cast<const __m128i*>(table[removed]))));
}

// Decodes 64 characters at a time, escapes and line ends taken out by the
// shuffles, eight at a time. Line ends are found by one shuffle of their
// low four bits: CR and LF are what the table gives back. Dots are looked
// for only to tell a line that begins with a doubled dot (or with a dot
// whose follower is not among those taken), which leaves the rest to the
// narrower coders, as does "=="; a line that begins with an escape goes on
// unless a "y" follows it (a keyword line). The "=" and line ends that end
// the 64 wait for the next. Where each group of 8 is stored comes from the
// masks alone, and the next 64 are read before the stores: a load behind a
// store whose place is not yet known waits for it, which made this
// processor take a chunk at a time (5.9 instead of 8 GB/s). Answers the
// characters taken; `out` moves on.
__attribute__((target("avx2,bmi,bmi2,popcnt"))) size_t DecodeWideAvx2(const uint8_t* s,
                                                                      size_t count, uint8_t*& out) {
    uint8_t* o = out;
    const uint8_t* p = s;
    const uint8_t* const end = s + count;
    __m256i equalsSign = _mm256_set1_epi8('=');
    __m256i dot = _mm256_set1_epi8('.');
    __m256i lineEnds =
        _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, '\n', -1, -1, '\r', -1, -1, -1, -1,
                         -1, -1, -1, -1, -1, -1, -1, -1, '\n', -1, -1, '\r', -1, -1);
    __m256i offset = _mm256_set1_epi8(42);
    __m256i escapedOffset = _mm256_set1_epi8(42 + 64);
    // Kept in registers: made again in the loop, each would cost three
    // instructions a chunk.
    asm("" : "+x"(equalsSign), "+x"(dot), "+x"(lineEnds), "+x"(offset), "+x"(escapedOffset));
    if (end - p < 64) {
        return 0;
    }
    __m256i t0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    __m256i t1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    while (true) {
        const __m256i e0 = _mm256_cmpeq_epi8(t0, equalsSign);
        const __m256i e1 = _mm256_cmpeq_epi8(t1, equalsSign);
        uint64_t escapes = Mask64(e0, e1);
        uint64_t breaks = Mask64(_mm256_cmpeq_epi8(_mm256_shuffle_epi8(lineEnds, t0), t0),
                                 _mm256_cmpeq_epi8(_mm256_shuffle_epi8(lineEnds, t1), t1));
        const uint64_t dots = Mask64(_mm256_cmpeq_epi8(t0, dot), _mm256_cmpeq_epi8(t1, dot));
        const uint64_t waiting = escapes | breaks;
        uint64_t taken = ~uint64_t{0};
        if ((waiting >> 63) != 0) {
            if (waiting == ~uint64_t{0}) {
                break;
            }
            taken >>= __builtin_clzll(~waiting);
        }
        escapes &= taken;
        breaks &= taken;
        const uint64_t starts = (breaks << 1) & ~breaks;
        const uint64_t lastTaken = taken ^ (taken >> 1);
        const uint64_t stops =
            (escapes & (escapes << 1)) | (starts & dots & ((dots >> 1) | lastTaken));
        const uint64_t escapeStarts = starts & escapes;
        if ((stops | escapeStarts) != 0) {
            if (stops != 0) {
                break;
            }
            bool keyword = false;
            for (uint64_t m = escapeStarts; m != 0; m = _blsr_u64(m)) {
                keyword |= p[_tzcnt_u64(m) + 1] == 'y';
            }
            if (keyword) {
                break;
            }
        }
        const __m256i before0 = _mm256_alignr_epi8(e0, _mm256_permute2x128_si256(e0, e0, 0x08), 15);
        const __m256i before1 = _mm256_alignr_epi8(e1, _mm256_permute2x128_si256(e0, e1, 0x21), 15);
        const __m256i bytes0 =
            _mm256_sub_epi8(t0, _mm256_blendv_epi8(offset, escapedOffset, before0));
        const __m256i bytes1 =
            _mm256_sub_epi8(t1, _mm256_blendv_epi8(offset, escapedOffset, before1));
        const uint64_t removed = escapes | breaks | ~taken;
        const uint64_t kept = ~removed;
        p += __builtin_popcountll(taken);
        const bool more = end - p >= 64;
        if (more) {
            t0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
            t1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        }
        const auto* low = SHUFFLES.compact8;
        const auto* high = SHUFFLES.compactHigh8;
        const __m128i lanes[4] = {
            _mm256_castsi256_si128(bytes0), _mm256_extracti128_si256(bytes0, 1),
            _mm256_castsi256_si128(bytes1), _mm256_extracti128_si256(bytes1, 1)};
        // Each group's place from the mask alone, none from the last one's.
#pragma GCC unroll 8
        for (int g = 0; g < 8; ++g) {
            const uint64_t before = g == 0 ? 0 : kept & (~uint64_t{0} >> (64 - 8 * g));
            StoreKept(o + __builtin_popcountll(before), lanes[g / 2], g % 2 == 0 ? low : high,
                      static_cast<uint8_t>(removed >> (8 * g)));
        }
        o += __builtin_popcountll(kept);
        if (!more) {
            break;
        }
    }
    out = o;
    return static_cast<size_t>(p - s);
}

// Decodes chunks of 32 characters as DecodeChunksSsse3 does 16: escapes
// and line ends are taken out by the shuffles, eight characters at a time.
// A line may begin with an escape or a single dot inside a chunk; a doubled
// dot or "=y" there, or "==", leave the rest to the character rules.
__attribute__((target("avx2,popcnt"))) size_t DecodeChunksAvx2(const uint8_t* s, size_t count,
                                                               uint8_t*& out) {
    uint8_t* o = out;
    size_t i = 0;
    const auto* table = SHUFFLES.compact8;
    __m256i equalsSign = _mm256_set1_epi8('=');
    __m256i cr = _mm256_set1_epi8('\r');
    __m256i lf = _mm256_set1_epi8('\n');
    __m256i dot = _mm256_set1_epi8('.');
    __m256i letterY = _mm256_set1_epi8('y');
    __m256i offset = _mm256_set1_epi8(42);
    __m256i sixtyFour = _mm256_set1_epi8(64);
    // Kept in registers: made again in the loop, each would cost three
    // instructions a chunk.
    asm(""
        : "+x"(equalsSign), "+x"(cr), "+x"(lf), "+x"(dot), "+x"(letterY), "+x"(offset),
          "+x"(sixtyFour));
    while (count - i >= 32) {
        const __m256i text = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i equals = _mm256_cmpeq_epi8(text, equalsSign);
        const __m256i ends =
            _mm256_or_si256(_mm256_cmpeq_epi8(text, cr), _mm256_cmpeq_epi8(text, lf));
        uint32_t escapes = static_cast<uint32_t>(_mm256_movemask_epi8(equals));
        uint32_t breaks = static_cast<uint32_t>(_mm256_movemask_epi8(ends));
        const auto dots = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(text, dot)));
        const auto ys =
            static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(text, letterY)));
        // The "=" and line ends that end the chunk wait for the next chunk,
        // which tells what follows them. Most chunks end in neither: that
        // the next begins 32 on is then known before this one is read (as
        // a guess the processor takes), and the chunks overlap in time.
        const uint32_t waiting = escapes | breaks;
        uint32_t taken = 0xFFFFFFFFu;
        if ((waiting & 0x80000000u) != 0) {
            if (waiting == 0xFFFFFFFFu) {
                break;
            }
            taken >>= __builtin_clz(~waiting);
        }
        escapes &= taken;
        breaks &= taken;
        // The first character of each line inside the chunk.
        const uint32_t starts = (breaks << 1) & ~breaks & taken;
        // The last character taken: what follows a dot there is not known.
        const uint32_t lastTaken = taken ^ (taken >> 1);
        if ((escapes & (escapes << 1)) != 0 ||
            (starts & ((escapes & (ys >> 1)) | (dots & ((dots >> 1) | lastTaken)))) != 0) {
            break;
        }
        // The character behind each "=" is 64 further on: the mask moved on
        // by one place across the two halves.
        const __m256i before =
            _mm256_alignr_epi8(equals, _mm256_permute2x128_si256(equals, equals, 0x08), 15);
        const __m256i bytes =
            _mm256_sub_epi8(_mm256_sub_epi8(text, offset), _mm256_and_si256(before, sixtyFour));
        const uint32_t removed = escapes | breaks | ~taken;
        const __m128i low = _mm256_castsi256_si128(bytes);
        const __m128i high = _mm256_extracti128_si256(bytes, 1);
        const int kept = static_cast<int>(__builtin_popcount(~removed & 0xFFu));
        const int kept2 = static_cast<int>(__builtin_popcount(~removed & 0xFFFFu));
        const int kept3 = static_cast<int>(__builtin_popcount(~removed & 0xFFFFFFu));
        // Eight bytes a group: never more is written than was taken.
        _mm_storel_epi64(
            reinterpret_cast<__m128i*>(o),
            _mm_shuffle_epi8(
                low, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(table[removed & 0xFF]))));
        _mm_storel_epi64(
            reinterpret_cast<__m128i*>(o + kept),
            _mm_shuffle_epi8(
                _mm_srli_si128(low, 8),
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(table[(removed >> 8) & 0xFF]))));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o + kept2),
                         _mm_shuffle_epi8(high, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(
                                                    table[(removed >> 16) & 0xFF]))));
        _mm_storel_epi64(
            reinterpret_cast<__m128i*>(o + kept3),
            _mm_shuffle_epi8(
                _mm_srli_si128(high, 8),
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(table[removed >> 24]))));
        o += __builtin_popcount(~removed);
        i += static_cast<size_t>(__builtin_popcount(taken));
    }
    out = o;
    return i;
}

// Decodes 64 characters at a time, and where something in them stops that,
// up to 64 by chunks of 32, then 64 at a time again. Answers the characters
// taken; `out` moves on.
__attribute__((target("avx2,bmi,bmi2,popcnt"))) size_t DecodeAvx2(const uint8_t* s, size_t count,
                                                                  uint8_t*& out) {
    size_t i = 0;
    while (true) {
        i += DecodeWideAvx2(s + i, count - i, out);
        const size_t narrow = DecodeChunksAvx2(s + i, std::min<size_t>(count - i, 64), out);
        if (narrow == 0) {
            return i;
        }
        i += narrow;
    }
}

// Decodes chunks of 16 characters, the escapes and line ends taken out by the
// shuffles, while nothing in them needs the character rules.
// Answers the characters taken; `o` moves on.
__attribute__((target("ssse3,popcnt"))) size_t DecodeChunksSsse3(const uint8_t* s, size_t count,
                                                                 uint8_t*& o) {
    size_t i = 0;
    while (count - i >= CHUNK) {
        const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i equals = _mm_cmpeq_epi8(text, _mm_set1_epi8('='));
        const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(text, _mm_set1_epi8('\r')),
                                          _mm_cmpeq_epi8(text, _mm_set1_epi8('\n')));
        const unsigned escapes = static_cast<unsigned>(_mm_movemask_epi8(equals));
        const unsigned breaks = static_cast<unsigned>(_mm_movemask_epi8(ends));
        // Line ends go too, unless what begins the next line needs the
        // character rules ("=y", "..", an escape at a line's start or end),
        // or the chunk ends at a line end or an escape.
        const unsigned starts = (breaks << 1) & ~breaks;
        unsigned dots = 0;
        if (breaks != 0) {
            dots =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(text, _mm_set1_epi8('.'))));
        }
        if (((escapes | breaks) & 0x8000) != 0 || (escapes & (escapes << 1)) != 0 ||
            (starts & (escapes | dots)) != 0 || ((escapes << 1) & breaks) != 0) {
            break;
        }
        // The character behind each "=" is 64 further on.
        const __m128i shifted = _mm_and_si128(_mm_slli_si128(equals, 1), _mm_set1_epi8(64));
        const __m128i bytes = _mm_sub_epi8(_mm_sub_epi8(text, _mm_set1_epi8(42)), shifted);
        const unsigned removed = escapes | breaks;
        if (removed == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), bytes);
            o += CHUNK;
        } else {
            const unsigned low = removed & 0xFF;
            const unsigned high = removed >> 8;
            // Eight bytes a half: never more is written than was taken.
            const auto* table = reinterpret_cast<const __m128i*>(SHUFFLES.compact);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(o),
                             _mm_shuffle_epi8(bytes, _mm_load_si128(table + low)));
            o += 8 - __builtin_popcount(low);
            _mm_storel_epi64(
                reinterpret_cast<__m128i*>(o),
                _mm_shuffle_epi8(_mm_srli_si128(bytes, 8), _mm_load_si128(table + high)));
            o += 8 - __builtin_popcount(high);
        }
        i += CHUNK;
    }
    return i;
}

#endif

// Asked while static objects are made, before the run-time library has
// looked at the processor itself.
bool ProcessorRuns(YEncCoder coder) {
#if defined(__SSE2__)
    static const bool ssse3 = (__builtin_cpu_init(), __builtin_cpu_supports("ssse3") != 0 &&
                                                         __builtin_cpu_supports("popcnt") != 0);
    static const bool avx2 = ssse3 && __builtin_cpu_supports("avx2") != 0 &&
                             __builtin_cpu_supports("bmi") != 0 &&
                             __builtin_cpu_supports("bmi2") != 0;
    switch (coder) {
        case YEncCoder::BYTES:
            return true;
        case YEncCoder::SSSE3:
            return ssse3;
        case YEncCoder::AVX2:
            return avx2;
    }
    return false;
#else
    return coder == YEncCoder::BYTES;
#endif
}

YEncCoder Best() {
    if (ProcessorRuns(YEncCoder::AVX2)) {
        return YEncCoder::AVX2;
    }
    return ProcessorRuns(YEncCoder::SSSE3) ? YEncCoder::SSSE3 : YEncCoder::BYTES;
}

YEncCoder theCoder = Best();

}  // namespace

YEncCoder BestYEncCoder() {
    return Best();
}

bool YEncCoderRuns(YEncCoder coder) {
    return ProcessorRuns(coder);
}

YEncCoder ActiveYEncCoder() {
    return theCoder;
}

void UseYEncCoder(YEncCoder coder) {
    theCoder = ProcessorRuns(coder) ? coder : Best();
}

uint32_t Crc32(const void* data, size_t count, uint32_t crc) {
    return libdeflate_crc32(crc, data, count);
}

size_t YEncEncode(const uint8_t* in, size_t count, char* out, YEncLines& lines, const char* eol,
                  int eolLength, bool last) {
    char* o = out;
    int column = lines.column;
    size_t i = 0;
    const YEncCoder coder = theCoder;
#if defined(__SSE2__)
    if (coder == YEncCoder::AVX2) {
        i = EncodeAvx2(in, count, o, column, eol, eolLength);
    }
#endif
    while (i < count) {
#if defined(__SSE2__)
        // Inside a line, far enough from its end that none of 16 bytes can
        // end it even when all are escaped: only the bytes escaped anywhere
        // matter, and most chunks hold none.
        if (coder != YEncCoder::BYTES) {
            i += EncodeChunksSsse3(in + i, count - i, o, column, eol, eolLength);
        }
        while (coder != YEncCoder::BYTES && column > 0 && column + 2 * CHUNK < YENC_LINE_LENGTH &&
               count - i > CHUNK) {
            const __m128i coded = _mm_add_epi8(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)), _mm_set1_epi8(42));
            if (AlwaysCritical(coded) == 0) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o), coded);
                o += CHUNK;
                column += CHUNK;
                i += CHUNK;
                continue;
            }
            for (const size_t end = i + CHUNK; i < end; ++i) {
                const uint8_t c = Coded(in[i]);
                if ((CRITICAL[c] & ALWAYS) != 0) {
                    *o++ = '=';
                    *o++ = static_cast<char>(c + 64);
                    column += 2;
                } else {
                    *o++ = static_cast<char>(c);
                    ++column;
                }
            }
        }
#endif
        if (i >= count) {
            break;
        }
        const uint8_t c = Coded(in[i]);
        const bool ends = last && i + 1 == count;
        if (Width(c, column, ends) == 2) {
            *o++ = '=';
            *o++ = static_cast<char>(c + 64);
            column += 2;
        } else {
            *o++ = static_cast<char>(c);
            ++column;
        }
        ++i;
        if (column >= YENC_LINE_LENGTH) {
            std::memcpy(o, eol, static_cast<size_t>(eolLength));
            o += eolLength;
            column = 0;
        }
    }
    if (last && column > 0) {
        std::memcpy(o, eol, static_cast<size_t>(eolLength));
        o += eolLength;
        column = 0;
    }
    lines.column = column;
    return static_cast<size_t>(o - out);
}

YEncLine YEncNextLine(const uint8_t* in, size_t count, int eolLength, bool last) {
    YEncLine line;
    int column = 0;
    if (count > 0) {
        column = Width(Coded(in[0]), 0, last && count == 1);
        line.bytes = 1;
    }
#if defined(__SSE2__)
    if (theCoder != YEncCoder::BYTES) {
        line.bytes += MeasureChunksSsse3(in + 1, count - line.bytes, column);
    }
#endif
    while (line.bytes < count && column < YENC_LINE_LENGTH) {
        const bool ends = last && line.bytes + 1 == count;
        column += Width(Coded(in[line.bytes]), column, ends);
        ++line.bytes;
    }
    if (column > 0 && (column >= YENC_LINE_LENGTH || last)) {
        line.chars = static_cast<size_t>(column + eolLength);
    } else {
        line.chars = static_cast<size_t>(column);
    }
    return line;
}

YEncDecoded YEncDecode(const char* in, size_t count, uint8_t* out, YEncReading& reading,
                       bool final) {
    const auto* s = reinterpret_cast<const uint8_t*>(in);
    uint8_t* o = out;
    size_t i = 0;
    bool lineStart = reading.lineStart;
    bool escape = reading.escape;
    YEncDecoded result;
    const YEncCoder coder = theCoder;
    while (i < count) {
#if defined(__SSE2__)
        if (coder == YEncCoder::AVX2 && !lineStart && !escape) {
            i += DecodeAvx2(s + i, count - i, o);
        }
        if (coder != YEncCoder::BYTES && !lineStart && !escape) {
            i += DecodeChunksSsse3(s + i, count - i, o);
        }
        while (coder != YEncCoder::BYTES && !lineStart && !escape && count - i >= CHUNK) {
            const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const __m128i specials =
                _mm_or_si128(_mm_cmpeq_epi8(text, _mm_set1_epi8('=')),
                             _mm_or_si128(_mm_cmpeq_epi8(text, _mm_set1_epi8('\r')),
                                          _mm_cmpeq_epi8(text, _mm_set1_epi8('\n'))));
            const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(specials));
            // The bytes before the first special one.
            const int plain = mask == 0 ? CHUNK : __builtin_ctz(mask);
            const __m128i bytes = _mm_sub_epi8(text, _mm_set1_epi8(42));
            // Never more bytes are stored than characters taken, so all 16
            // fit the output; those behind the plain ones are written over.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), bytes);
            o += plain;
            i += static_cast<size_t>(plain);
            if (plain < CHUNK) {
                break;
            }
        }
        if (i >= count) {
            break;
        }
#endif
        const uint8_t c = s[i];
        if (lineStart) {
            if (c == '\r' || c == '\n') {
                ++i;
                continue;
            }
            if ((c == '=' || c == '.') && !escape) {
                if (i + 1 >= count) {
                    if (!final) {
                        break;  // the next block tells what it begins
                    }
                } else if (c == '=' && s[i + 1] == 'y') {
                    result.keyword = true;
                    break;
                } else if (c == '.' && s[i + 1] == '.') {
                    ++i;  // a doubled dot: the second one is the character
                }
            }
            lineStart = false;
        }
        const uint8_t now = s[i];
        ++i;
        if (now == '\r' || now == '\n') {
            // An escape that ends a line escapes nothing.
            escape = false;
            lineStart = true;
        } else if (escape) {
            escape = false;
            *o++ = static_cast<uint8_t>(now - 64 - 42);
        } else if (now == '=') {
            escape = true;
        } else {
            *o++ = static_cast<uint8_t>(now - 42);
        }
    }
    reading.lineStart = lineStart;
    reading.escape = escape;
    result.consumed = i;
    result.produced = static_cast<size_t>(o - out);
    return result;
}

}  // namespace codec
