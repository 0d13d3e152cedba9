// yEnc coding, sixteen bytes at a time where nothing in them needs an
// escape or ends a line, one byte at a time elsewhere.
#include "codec/yenc.h"

#include <libdeflate.h>

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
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
