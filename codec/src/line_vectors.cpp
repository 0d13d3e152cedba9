// Full data lines coded thirty-two characters at a time with AVX2.
//
// A line's 45 bytes are 15 groups of three. The coder loads them twelve
// bytes to each 128-bit half, spreads each group over 32 bits as the bytes
// b1 b0 b2 b1, and takes its four six-bit values out with two masks, one
// high and one low 16-bit multiply: the word b0b1 holds the first two values
// at bits 10 and 4, the word b1b2 the last two at bits 6 and 0. Each value
// then becomes its character by four 16-entry lookups, one for each quarter
// of the alphabet, of which the one for the value's quarter is kept; the UU
// and base64 alphabets are runs of consecutive characters, so there the
// value plus its run's offset does (one lookup at most). The last
// block of a line overlaps the one before it (the groups are the same, the
// bytes stored twice), so a line is read and written within its bounds.
#include "line_vectors.h"

#if defined(TRESSIL_HAVE_LINE_VECTORS)

#include <immintrin.h>

namespace codec::detail {
namespace {

constexpr int LINE_BYTES = 45;
constexpr int LINE_GROUP_CHARACTERS = 60;

// The bytes of four groups in each 32-bit lane, from twelve bytes at
// `skip` of a 16-byte load: b1 b0 b2 b1.
#define TRESSIL_SPREAD(s)                                                                     \
    (s) + 1, (s) + 0, (s) + 2, (s) + 1, (s) + 4, (s) + 3, (s) + 5, (s) + 4, (s) + 7, (s) + 6, \
        (s) + 8, (s) + 7, (s) + 10, (s) + 9, (s) + 11, (s) + 10

// The line end, one or two characters.
inline char* PutEnd(char* out, const char* eol, int eolLength) {
    out[0] = eol[0];
    if (eolLength == 2) {
        out[1] = eol[1];
    }
    return out + eolLength;
}

struct Tables256 {
    __m256i quarter[4];
};

__attribute__((target("avx2"))) Tables256 LoadTables256(const char* characters) {
    Tables256 t;
    for (int q = 0; q < 4; ++q) {
        t.quarter[q] = _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(characters + 16 * q)));
    }
    return t;
}

__attribute__((target("avx2"))) inline __m256i Values256(__m256i bytes) {
    const __m256i high = _mm256_mulhi_epu16(_mm256_and_si256(bytes, _mm256_set1_epi32(0x0FC0FC00)),
                                            _mm256_set1_epi32(0x04000040));
    const __m256i low = _mm256_mullo_epi16(_mm256_and_si256(bytes, _mm256_set1_epi32(0x003F03F0)),
                                           _mm256_set1_epi32(0x01000010));
    return _mm256_or_si256(high, low);
}

template <CharacterRule rule>
__attribute__((target("avx2"))) inline __m256i Characters256(const Tables256& t, __m256i v) {
    if constexpr (rule == CharacterRule::SPACE_PLUS) {
        const __m256i zero = _mm256_cmpeq_epi8(v, _mm256_setzero_si256());
        return _mm256_add_epi8(_mm256_add_epi8(v, _mm256_set1_epi8(0x20)),
                               _mm256_and_si256(zero, _mm256_set1_epi8(0x40)));
    } else if constexpr (rule == CharacterRule::BASE64_RUNS) {
        // The run of a value: 0 for a-z, 1 to 10 for the digits, 11 for "+",
        // 12 for "/", 13 for A-Z; then the offset of its run.
        const __m256i offsets =
            _mm256_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                             '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0,
                             'a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                             '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
        const __m256i upper = _mm256_cmpgt_epi8(_mm256_set1_epi8(26), v);
        const __m256i run = _mm256_or_si256(_mm256_subs_epu8(v, _mm256_set1_epi8(51)),
                                            _mm256_and_si256(upper, _mm256_set1_epi8(13)));
        return _mm256_add_epi8(v, _mm256_shuffle_epi8(offsets, run));
    } else {
        __m256i c = _mm256_shuffle_epi8(t.quarter[0], v);
        for (int q = 1; q < 4; ++q) {
            const __m256i in =
                _mm256_cmpgt_epi8(v, _mm256_set1_epi8(static_cast<char>(16 * q - 1)));
            c = _mm256_blendv_epi8(c, _mm256_shuffle_epi8(t.quarter[q], v), in);
        }
        return c;
    }
}

// Thirty-two characters from eight groups: the first four at `low + lowSkip`,
// the next four at `high + highSkip`.
template <CharacterRule rule, int lowSkip, int highSkip>
__attribute__((target("avx2"))) inline void Code32(const Tables256& t, const uint8_t* low,
                                                   const uint8_t* high, char* out) {
    const __m256i spread = _mm256_setr_epi8(TRESSIL_SPREAD(lowSkip), TRESSIL_SPREAD(highSkip));
    const __m256i bytes = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
    const __m256i c = Characters256<rule>(t, Values256(_mm256_shuffle_epi8(bytes, spread)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), c);
}

template <CharacterRule rule>
__attribute__((target("avx2"))) int32_t CodeLines(const LineAlphabet& alphabet, const uint8_t* in,
                                                  int lines, const char* eol, int eolLength,
                                                  char* out) {
    const Tables256 t = LoadTables256(alphabet.characters);
    const char length = alphabet.characters[LINE_BYTES];
    char* next = out;
    for (int line = 0; line < lines; ++line, in += LINE_BYTES) {
        if (alphabet.lengthCharacter) {
            *next++ = length;
        }
        // Groups 0-7 and 7-14; the last load ends with the line.
        Code32<rule, 0, 0>(t, in, in + 12, next);
        Code32<rule, 0, 4>(t, in + 21, in + 29, next + 28);
        next = PutEnd(next + LINE_GROUP_CHARACTERS, eol, eolLength);
    }
    return static_cast<int32_t>(next - out);
}

}  // namespace

__attribute__((target("avx2"))) int32_t EncodeLinesByAvx2(const LineAlphabet& alphabet,
                                                          const uint8_t* in, int lines,
                                                          const char* eol, int eolLength,
                                                          char* out) {
    switch (alphabet.rule) {
        case CharacterRule::SPACE_PLUS:
            return CodeLines<CharacterRule::SPACE_PLUS>(alphabet, in, lines, eol, eolLength, out);
        case CharacterRule::BASE64_RUNS:
            return CodeLines<CharacterRule::BASE64_RUNS>(alphabet, in, lines, eol, eolLength, out);
        case CharacterRule::QUARTERS:
            break;
    }
    return CodeLines<CharacterRule::QUARTERS>(alphabet, in, lines, eol, eolLength, out);
}

__attribute__((target("avx2"))) void EncodeGroupsByAvx2(const char* characters, const uint8_t* in,
                                                        int32_t groups, char* out) {
    const Tables256 t = LoadTables256(characters);
    int32_t g = 0;
    // Eight groups a step; the second load reads four bytes beyond them.
    for (; groups - g >= 10; g += 8) {
        Code32<CharacterRule::QUARTERS, 0, 0>(t, in + 3 * g, in + 3 * g + 12, out + 4 * g);
    }
    if (groups - g >= 8) {
        // The second load ends with the eighth group.
        Code32<CharacterRule::QUARTERS, 0, 4>(t, in + 3 * g, in + 3 * g + 8, out + 4 * g);
        g += 8;
    }
    for (; g < groups; ++g) {
        const uint8_t* group = in + 3 * g;
        const uint32_t bits = uint32_t{group[0]} << 16 | uint32_t{group[1]} << 8 | group[2];
        char* text = out + 4 * g;
        text[0] = characters[bits >> 18];
        text[1] = characters[(bits >> 12) & 0x3F];
        text[2] = characters[(bits >> 6) & 0x3F];
        text[3] = characters[bits & 0x3F];
    }
}

}  // namespace codec::detail

#endif
