// The six-bit line coder.
//
// Full lines (45 bytes) make up nearly all of a file, so they take a path
// built for speed: each group of three bytes splits into two 12-bit indices,
// and each index looks up its two characters at once. The two running sums are
// serial chains of one rotate and one add per value; the section sum adds its
// characters straight from a table of 16-bit values, so that the chains, not
// the lookups, set the pace. The last, shorter line of a file takes the plain
// path. Both paths produce the same text and the same sums.
#include "codec/line_coding.h"

#include <bit>
#include <cstring>

#include "codec/alphabets.h"

namespace codec {
namespace {

constexpr int PAIR_COUNT = 1 << 12;

// Both characters of every pair of six-bit values (index = first << 6 | second).
struct PairTable {
    // The two characters as stored in a line, the first at the lower address.
    uint16_t stored[PAIR_COUNT];
    // The same characters one by one, widened for the section sum.
    uint16_t values[PAIR_COUNT][2];
};

constexpr PairTable MakePairTable(const char* alphabet) {
    PairTable table{};
    for (int index = 0; index < PAIR_COUNT; ++index) {
        const auto first = static_cast<uint8_t>(alphabet[index >> 6]);
        const auto second = static_cast<uint8_t>(alphabet[index & 0x3F]);
        if constexpr (std::endian::native == std::endian::little) {
            table.stored[index] = static_cast<uint16_t>(first | second << 8);
        } else {
            table.stored[index] = static_cast<uint16_t>(first << 8 | second);
        }
        table.values[index][0] = first;
        table.values[index][1] = second;
    }
    return table;
}

alignas(64) constexpr PairTable UU_PAIRS = MakePairTable(UU_ALPHABET);
alignas(64) constexpr PairTable XX_PAIRS = MakePairTable(XX_ALPHABET);
alignas(64) constexpr PairTable MIME_PAIRS = MakePairTable(MIME_ALPHABET);

struct LineCoding {
    const char* alphabet;
    const PairTable* pairs;
    bool lengthCharacter;  // UU and XX lead with the count; MIME pads instead
};

constexpr char LF = '\n';

// SumRStep on a widened value, so that the compiler may add it from memory.
// The rotation stays in 16 bits: rotated in int, a sum of 0xFFFF would pass
// INT_MAX once the value is added.
inline uint16_t Step(uint16_t sum, uint16_t value) {
    return static_cast<uint16_t>(std::rotr(sum, 1) + value);
}

// Four bytes as one number, the first byte highest (compilers make this one
// load and a byte swap).
inline uint32_t LoadBigEndian32(const uint8_t* bytes) {
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

// Appends eol and the NUL; closes the line's share of the section.
int FinishLine(char* out, int characters, const char* eol, uint16_t section, uint16_t entire,
               EncodeSums& sums) {
    sums.sectionSum = Step(section, LF);
    sums.sectionSize += characters + 1;
    sums.entireSum = entire;
    // The line end is one or two characters: a plain loop beats a library call.
    int stored = characters;
    for (const char* c = eol; *c != '\0'; ++c) {
        out[stored++] = *c;
    }
    out[stored] = '\0';
    return stored;
}

template <bool LengthCharacter>
int EncodeFullLine(const LineCoding& coding, const uint8_t* block, const char* eol, char* out,
                   EncodeSums& sums) {
    const PairTable& table = *coding.pairs;
    uint16_t section = sums.sectionSum;
    uint16_t entire = sums.entireSum;
    char* next = out;
    if constexpr (LengthCharacter) {
        const char length = coding.alphabet[BLOCK_SIZE & 0x3F];
        *next++ = length;
        section = Step(section, static_cast<uint8_t>(length));
    }
#pragma GCC unroll 15
    for (int i = 0; i < BLOCK_SIZE; i += 3) {
        const uint16_t b0 = block[i];
        const uint16_t b1 = block[i + 1];
        const uint16_t b2 = block[i + 2];
        entire = Step(entire, b0);
        entire = Step(entire, b1);
        entire = Step(entire, b2);
        // The group's 24 bits from one four-byte load; the last group loads
        // from one byte earlier so as not to read past the block.
        uint32_t high;
        uint32_t low;
        if (i + 4 <= BLOCK_SIZE) {
            const uint32_t word = LoadBigEndian32(block + i);
            high = word >> 20;
            low = (word >> 8) & 0xFFF;
        } else {
            const uint32_t word = LoadBigEndian32(block + i - 1);
            high = (word >> 12) & 0xFFF;
            low = word & 0xFFF;
        }
        std::memcpy(next, &table.stored[high], 2);
        std::memcpy(next + 2, &table.stored[low], 2);
        next += 4;
        section = Step(section, table.values[high][0]);
        section = Step(section, table.values[high][1]);
        section = Step(section, table.values[low][0]);
        section = Step(section, table.values[low][1]);
    }
    return FinishLine(out, static_cast<int>(next - out), eol, section, entire, sums);
}

int EncodeShortLine(const LineCoding& coding, const uint8_t* block, int count, const char* eol,
                    char* out, EncodeSums& sums) {
    const char* alphabet = coding.alphabet;
    uint16_t section = sums.sectionSum;
    uint16_t entire = sums.entireSum;
    int characters = 0;
    auto put = [&](char c) {
        out[characters++] = c;
        section = Step(section, static_cast<uint8_t>(c));
    };
    if (coding.lengthCharacter) {
        put(alphabet[count & 0x3F]);
    }
    for (int i = 0; i < count; i += 3) {
        const int taken = count - i < 3 ? count - i : 3;
        uint8_t bytes[3] = {0, 0, 0};
        for (int k = 0; k < taken; ++k) {
            bytes[k] = block[i + k];
            entire = Step(entire, bytes[k]);
        }
        const uint8_t values[4] = {
            static_cast<uint8_t>(bytes[0] >> 2),
            static_cast<uint8_t>((bytes[0] & 0x03) << 4 | bytes[1] >> 4),
            static_cast<uint8_t>((bytes[1] & 0x0F) << 2 | bytes[2] >> 6),
            static_cast<uint8_t>(bytes[2] & 0x3F),
        };
        for (int k = 0; k <= taken; ++k) {
            put(alphabet[values[k]]);
        }
        if (!coding.lengthCharacter) {
            for (int k = taken; k < 3; ++k) {
                put('=');
            }
        }
    }
    return FinishLine(out, characters, eol, section, entire, sums);
}

}  // namespace

int EncodeLine(CodeMethod method, const uint8_t* block, int count, const char* eol, char* out,
               EncodeSums& sums) {
    if (block == nullptr || eol == nullptr || out == nullptr || count < 1 || count > BLOCK_SIZE) {
        return -1;
    }
    static constexpr LineCoding UU_CODING = {UU_ALPHABET, &UU_PAIRS, true};
    static constexpr LineCoding XX_CODING = {XX_ALPHABET, &XX_PAIRS, true};
    static constexpr LineCoding MIME_CODING = {MIME_ALPHABET, &MIME_PAIRS, false};
    const LineCoding* coding = nullptr;
    switch (method) {
        case CodeMethod::UU:
            coding = &UU_CODING;
            break;
        case CodeMethod::XX:
            coding = &XX_CODING;
            break;
        case CodeMethod::MIME:
            coding = &MIME_CODING;
            break;
        default:
            return -1;  // BinHex codes one stream, not lines; Auto codes nothing
    }
    if (count < BLOCK_SIZE) {
        return EncodeShortLine(*coding, block, count, eol, out, sums);
    }
    return coding->lengthCharacter ? EncodeFullLine<true>(*coding, block, eol, out, sums)
                                   : EncodeFullLine<false>(*coding, block, eol, out, sums);
}

}  // namespace codec
