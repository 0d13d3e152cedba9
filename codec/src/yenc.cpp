// yEnc coding, sixteen bytes at a time where nothing in them needs an
// escape or ends a line, one byte at a time elsewhere.
#include "codec/yenc.h"

#include <libdeflate.h>

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <tmmintrin.h>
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
    alignas(16) uint8_t add[256][16];
    alignas(16) uint8_t compact[256][16];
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

const bool HAS_SSSE3 = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
#endif

}  // namespace

uint32_t Crc32(const void* data, size_t count, uint32_t crc) {
    return libdeflate_crc32(crc, data, count);
}

size_t YEncEncode(const uint8_t* in, size_t count, char* out, YEncLines& lines, const char* eol,
                  int eolLength, bool last) {
    char* o = out;
    int column = lines.column;
    size_t i = 0;
    while (i < count) {
#if defined(__SSE2__)
        // Inside a line, far enough from its end that none of 16 bytes can
        // end it even when all are escaped: only the bytes escaped anywhere
        // matter, and most chunks hold none.
        if (HAS_SSSE3) {
            i += EncodeChunksSsse3(in + i, count - i, o, column, eol, eolLength);
        }
        while (column > 0 && column + 2 * CHUNK < YENC_LINE_LENGTH && count - i > CHUNK) {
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
    while (i < count) {
#if defined(__SSE2__)
        if (HAS_SSSE3 && !lineStart && !escape) {
            i += DecodeChunksSsse3(s + i, count - i, o);
        }
        while (!lineStart && !escape && count - i >= CHUNK) {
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
