// One data line of UU, XX or MIME base64 text into the bytes it carries.
//
// The rules take one character at a time: check it, step it into the section
// sum, and store a byte as soon as its bits are complete, so that a line
// rejected part-way leaves exactly the steps made before the bad character.
// Whole groups of four valid characters need no check between their steps;
// they go through a fast loop that looks the four characters up at once and
// leaves the sums exactly as the character rules would. The first group that
// holds anything else (an invalid character, a pad, the end of a short line)
// and everything behind it take the character rules.
#include "line_decoding.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "codec/alphabets.h"
#include "codec/checksums.h"
#include "jobcore/jobstate.h"
#include "sum_runs.h"
#include "text_scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace decoder {
namespace {

using codec::DecodeTableData;
using codec::SumRStep;

// A group's four characters looked up at once: entry k of a character is its
// six-bit value shifted into place for position k of the group, or
// GROUP_REJECT for a character that the fast loop leaves to the rules.
constexpr uint32_t GROUP_REJECT = 0x80000000u;

struct GroupTables {
    std::array<std::array<uint32_t, 256>, 4> at{};
};

constexpr GroupTables MakeGroupTables(const DecodeTableData& table, bool padEndsGroup) {
    GroupTables tables;
    for (int position = 0; position < 4; ++position) {
        for (int c = 0; c < 256; ++c) {
            const int value = table[static_cast<size_t>(c)];
            const bool pad = padEndsGroup && c == '=' && position >= 2;
            tables.at[static_cast<size_t>(position)][static_cast<size_t>(c)] =
                value < 0 || pad ? GROUP_REJECT
                                 : static_cast<uint32_t>(value) << (18 - 6 * position);
        }
    }
    return tables;
}

constexpr GroupTables UU_GROUPS = MakeGroupTables(codec::UU_DECODE, false);
constexpr GroupTables XX_GROUPS = MakeGroupTables(codec::XX_DECODE, false);
constexpr GroupTables MIME_GROUPS = MakeGroupTables(codec::MIME_DECODE, true);

// Where decoding a line stands.
struct Decoding {
    const unsigned char* text;
    int p;       // the next character to take
    int n;       // bytes still to decode
    int stored;  // bytes stored in out
    uint16_t sectionSum;
    uint16_t fileSum;
};

// Decodes whole groups of four valid characters into three bytes each, up to
// `groups` of them, and answers how many; the first group that holds
// anything else ends the run. Each group's bytes are stored with one
// four-byte write (the fourth byte is overwritten by the next group, or lies
// in the output buffer's spare room behind the line's bytes).
int DecodeGroups(const unsigned char* s, int groups, const GroupTables& tables, uint8_t* o) {
    int g = 0;
    for (; g < groups; ++g, s += 4, o += 3) {
        const uint32_t bits =
            tables.at[0][s[0]] | tables.at[1][s[1]] | tables.at[2][s[2]] | tables.at[3][s[3]];
        if (bits & GROUP_REJECT) {
            break;
        }
        const uint32_t bytes = __builtin_bswap32(bits << 8);
        std::memcpy(o, &bytes, 4);
    }
    return g;
}

// The whole groups at d.p, with the sums of their characters and bytes,
// which are then exactly what the character rules would have stepped.
void DecodeWholeGroups(Decoding& d, const GroupTables& tables, uint8_t* out) {
    const int groups = DecodeGroups(d.text + d.p, d.n / 3, tables, out + d.stored);
    d.sectionSum = SumRun(d.text + d.p, 4 * groups, d.sectionSum);
    d.fileSum = SumRun(out + d.stored, 3 * groups, d.fileSum);
    d.p += 4 * groups;
    d.n -= 3 * groups;
    d.stored += 3 * groups;
}

// The character rules, from the group at d.p to the end of the data. With
// `padStops` (MIME) a "=" in the third or fourth place of a group ends the
// data. False, with errorText set, when a character rejects the line.
bool DecodeByCharacter(DecodeContext& context, Decoding& d, const DecodeTableData& table,
                       uint8_t* out, bool force, bool padStops) {
    auto take = [&](int at, uint32_t& value) {
        const unsigned char c = d.text[at];
        const int16_t entry = table[c];
        if (entry < 0 && !force) {
            SetErrorText(context, "Invalid encoded data byte (0x%x).", static_cast<unsigned>(c));
            return false;
        }
        // Forced, an entry outside the alphabet counts as the 16-bit value it
        // stands for, so the bits it supplies come out as ones.
        value = static_cast<uint16_t>(entry);
        d.sectionSum = SumRStep(c, d.sectionSum);
        return true;
    };
    auto store = [&](uint32_t bits) {
        const auto byte = static_cast<uint8_t>(bits);
        out[d.stored++] = byte;
        d.fileSum = SumRStep(byte, d.fileSum);
    };
    auto padAt = [&](int at) { return padStops && d.text[at] == '='; };

    while (d.n > 0) {
        uint32_t v0 = 0;
        uint32_t v1 = 0;
        uint32_t v2 = 0;
        uint32_t v3 = 0;
        if (!take(d.p, v0) || !take(d.p + 1, v1)) {
            return false;
        }
        store((v0 << 2) | (v1 >> 4));
        if (d.n == 1) {
            d.p += 2;
            break;
        }
        if (padAt(d.p + 2)) {
            d.p += 2;
            break;
        }
        if (!take(d.p + 2, v2)) {
            return false;
        }
        store((v1 << 4) | (v2 >> 2));
        if (d.n == 2) {
            d.p += 3;
            break;
        }
        if (padAt(d.p + 3)) {
            d.p += 3;
            break;
        }
        if (!take(d.p + 3, v3)) {
            return false;
        }
        store((v2 << 6) | v3);
        d.p += 4;
        d.n -= 3;
    }
    d.n = 0;
    return true;
}

// Steps the characters from d.p up to the line's end, and one LF for a CR or
// LF there. `end` is where the line's text ends; a d.p beyond it means the
// forced rules already took the NUL that ends a cut line.
void StepRest(Decoding& d, int end) {
    if (d.p > end) {
        return;
    }
    uint16_t sum = d.sectionSum;
    for (int i = d.p; i < end; ++i) {
        sum = SumRStep(d.text[i], sum);
    }
    if (d.text[end] != '\0') {
        sum = SumRStep('\n', sum);
    }
    d.sectionSum = sum;
}

// The number of characters before the first NUL, CR or LF of a line buffer
// (whose last byte is a NUL), or with `blanksEnd` before the first NUL, CR,
// LF, space or tab.
template <bool blanksEnd>
int BufferTextLength(const LineBuffer& line) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i nul = _mm_setzero_si128();
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    for (; i + 16 <= LINE_BUFFER_SIZE; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + i));
        __m128i ends =
            _mm_or_si128(_mm_cmpeq_epi8(bytes, nul),
                         _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
        if (blanksEnd) {
            ends = _mm_or_si128(
                ends, _mm_or_si128(_mm_cmpeq_epi8(bytes, space), _mm_cmpeq_epi8(bytes, tab)));
        }
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(ends));
        if (mask != 0) {
            return i + __builtin_ctz(mask);
        }
    }
#endif
    while (!IsLineEnd(line[i]) && !(blanksEnd && IsBlank(line[i]))) {
        ++i;
    }
    return i;
}

int DecodeSixBitLine(DecodeContext& context, LineBuffer& line, uint8_t* out, PartRecord& record,
                     bool force, codec::CodeMethod method, const GroupTables& groups) {
    const DecodeTableData& table = codec::DecodeTable(method);
    const char zero = codec::Alphabet(method)[0];
    const auto* s = reinterpret_cast<const unsigned char*>(line);
    int n = table[s[0]];
    if (n < 0) {
        if (!force) {
            SetErrorText(context, "# of chars per line indicated as < 0.");
            return -1;
        }
        n = 0;
    }
    record.actualSum = SumRStep(s[0], record.actualSum);
    const int count = BufferTextLength<false>(line);
    record.actualSize += count + 1;

    // The bytes that count - 1 data characters carry; up to three bytes' worth
    // of extra characters (padding of some encoders) are tolerated.
    const int carried = (3 * count - 3) / 4;
    int end = count;
    if (n > carried || carried > n + 2) {
        if (!force) {
            SetErrorText(context,
                         "# of indicated chars in line does not match actual data present.");
            return -1;
        }
        // A line that lost its trailing characters (a server strips the
        // blanks that old encoders wrote for zero) is filled up to the full
        // length its count asks for, with the alphabet's character for zero.
        const int need = 1 + 4 * ((n + 2) / 3);
        for (int i = count; i < need; ++i) {
            line[i] = zero;
        }
        end = std::max(count, need);
        line[end] = '\0';
    }

    Decoding d{s, 1, n, 0, record.actualSum, context.fileSumActual};
    DecodeWholeGroups(d, groups, out);
    const bool accepted = d.n == 0 || DecodeByCharacter(context, d, table, out, force, false);
    if (accepted) {
        StepRest(d, end);
    }
    record.actualSum = d.sectionSum;
    context.fileSumActual = d.fileSum;
    return accepted ? d.stored : -1;
}

int DecodeMimeLine(DecodeContext& context, LineBuffer& line, uint8_t* out, PartRecord& record,
                   bool force) {
    const int count = BufferTextLength<true>(line);
    record.actualSize += count + 1;
    if (count % 4 != 0 && !force) {
        SetErrorText(context, "# of chars in line not an integral multiple of 4.");
        return -1;
    }
    const auto* s = reinterpret_cast<const unsigned char*>(line);
    Decoding d{s, 0, 3 * count / 4, 0, record.actualSum, context.fileSumActual};
    DecodeWholeGroups(d, MIME_GROUPS, out);
    const bool accepted =
        d.n == 0 || DecodeByCharacter(context, d, codec::MIME_DECODE, out, force, true);
    if (accepted) {
        // The pads and whatever follows a blank are stepped too.
        StepRest(d, count + LineTextLength(line + count));
    }
    record.actualSum = d.sectionSum;
    context.fileSumActual = d.fileSum;
    return accepted ? d.stored : -1;
}

int HexValue(unsigned char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// One line of quoted-printable text: "=XX" is the byte XX, a "=" that ends
// the line joins it to the next, blanks that end a line were added on the
// way and are dropped, and every other line end is a line break. The break
// is written before the next line, so that the last one, which belongs to
// the boundary behind the text, is never written.
int DecodeQuotedPrintableLine(DecodeContext& context, LineBuffer& line, uint8_t* out,
                              PartRecord& record) {
    const auto* s = reinterpret_cast<const unsigned char*>(line);
    int count = LineTextLength(line);
    record.actualSize += count + 1;
    // A piece of a longer line ends without a line end of its own.
    const bool ended = line[count] != '\0';
    int end = count;
    if (ended) {
        while (end > 0 && IsBlank(line[end - 1])) {
            --end;
        }
    }
    int n = 0;
    if (context.qpBreakPending) {
        out[n++] = '\n';
        context.qpBreakPending = false;
    }
    bool soft = false;
    for (int i = 0; i < end; ++i) {
        if (s[i] != '=') {
            out[n++] = s[i];
            continue;
        }
        if (i + 1 == end) {
            soft = true;
            break;
        }
        const int high = i + 2 < end + 1 ? HexValue(s[i + 1]) : -1;
        const int low = i + 2 < end ? HexValue(s[i + 2]) : -1;
        if (high >= 0 && low >= 0) {
            out[n++] = static_cast<uint8_t>(high * 16 + low);
            i += 2;
        } else {
            out[n++] = '=';  // not an escape: the character itself
        }
    }
    context.qpBreakPending = ended && !soft;
    for (int i = 0; i < n; ++i) {
        context.fileSumActual = SumRStep(out[i], context.fileSumActual);
    }
    record.actualSum = SumRun(s, count, record.actualSum);
    return n;
}

}  // namespace

namespace detail {

int DecodeTextLineInto(DecodeContext& context, LineBuffer& line, uint8_t* out, PartRecord& record,
                       bool force) {
    line[LINE_BUFFER_SIZE - 1] = '\0';
    switch (JobMethod()) {
        case codec::CodeMethod::UU:
            return DecodeSixBitLine(context, line, out, record, force, codec::CodeMethod::UU,
                                    UU_GROUPS);
        case codec::CodeMethod::XX:
            return DecodeSixBitLine(context, line, out, record, force, codec::CodeMethod::XX,
                                    XX_GROUPS);
        case codec::CodeMethod::MIME:
            if (context.quotedPrintable) {
                return DecodeQuotedPrintableLine(context, line, out, record);
            }
            return DecodeMimeLine(context, line, out, record, force);
        default:
            return -1;
    }
}

}  // namespace detail

bool IsSoundDataLine(const char* line, codec::CodeMethod method) {
    if (method != codec::CodeMethod::UU && method != codec::CodeMethod::XX) {
        return false;
    }
    const DecodeTableData& table = codec::DecodeTable(method);
    const auto* s = reinterpret_cast<const unsigned char*>(line);
    const int n = table[s[0]];
    if (n < 0) {
        return false;
    }
    const int count = LineTextLength(line);
    const int carried = (3 * count - 3) / 4;
    if (n > carried || carried > n + 2) {
        return false;
    }
    const int used = (n / 3) * 4 + (n % 3 == 0 ? 0 : n % 3 + 1);
    for (int i = 1; i <= used; ++i) {
        if (table[s[i]] < 0) {
            return false;
        }
    }
    return true;
}

bool IsBase64DataLine(const char* line) {
    const int count = LineTextLength(line);
    if (count < 16 || count % 4 != 0) {
        return false;
    }
    int pads = 0;
    for (int i = 0; i < count; ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c == '=') {
            ++pads;
        } else if (pads > 0 || codec::MIME_DECODE[c] < 0) {
            return false;
        }
    }
    return pads <= 2 && !IsSoundDataLine(line, codec::CodeMethod::UU) &&
           !IsSoundDataLine(line, codec::CodeMethod::XX);
}

bool DetectLineMethod(const char* line) {
    for (const auto* s = reinterpret_cast<const unsigned char*>(line); *s != '\0'; ++s) {
        const bool uu = codec::UU_DECODE[*s] >= 0;
        const bool xx = codec::XX_DECODE[*s] >= 0;
        if (uu == xx) {
            if (!uu) {
                return false;
            }
            continue;
        }
        SetJobMethod(uu ? codec::CodeMethod::UU : codec::CodeMethod::XX);
        return true;
    }
    return false;
}

}  // namespace decoder
