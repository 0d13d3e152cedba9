// The four 64-character alphabets of the six-bit codings and the tables that
// map a character back to its six-bit value.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "codec/methods.h"

namespace codec {

inline constexpr int ALPHABET_SIZE = 64;

// Position v of an alphabet is the character written for the six-bit value v.
// The stored UU alphabet carries a 65th character, a space, after position 63:
// where the alphabet is printed whole, all 65 appear; the coder writes value 0
// as backquote only.
inline constexpr char UU_ALPHABET[] =
    "`!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_ ";
inline constexpr char XX_ALPHABET[] =
    "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
inline constexpr char MIME_ALPHABET[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
inline constexpr char BINHEX_ALPHABET[] =
    "!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr";

static_assert(sizeof(UU_ALPHABET) == ALPHABET_SIZE + 2);
static_assert(sizeof(XX_ALPHABET) == ALPHABET_SIZE + 1);
static_assert(sizeof(MIME_ALPHABET) == ALPHABET_SIZE + 1);
static_assert(sizeof(BINHEX_ALPHABET) == ALPHABET_SIZE + 1);

// A decode table: indexed by the unsigned value of a byte, the six-bit value
// it stands for, or a negative entry for a byte outside the coding.
using DecodeTableData = std::array<int16_t, 256>;

// Entry for a byte that does not belong to the coding.
inline constexpr int16_t DECODE_INVALID = -1;
// Entry for DEL (0x7F) in the MIME and BinHex tables.
inline constexpr int16_t DECODE_DELETE = -2;

namespace detail {

constexpr DecodeTableData MakeInvalidTable() {
    DecodeTableData table{};
    for (auto& entry : table) {
        entry = DECODE_INVALID;
    }
    return table;
}

template <size_t N>
constexpr DecodeTableData MakeDecodeTable(const char (&alphabet)[N]) {
    static_assert(N > ALPHABET_SIZE);
    DecodeTableData table = MakeInvalidTable();
    for (int value = 0; value < ALPHABET_SIZE; ++value) {
        table[static_cast<unsigned char>(alphabet[value])] = static_cast<int16_t>(value);
    }
    return table;
}

constexpr DecodeTableData MakeUuDecodeTable() {
    DecodeTableData table = MakeDecodeTable(UU_ALPHABET);
    table[' '] = 0;  // old encoders wrote value 0 as a space
    return table;
}

constexpr DecodeTableData MakeMimeDecodeTable() {
    DecodeTableData table = MakeDecodeTable(MIME_ALPHABET);
    table['='] = 0;  // a pad character reads as zero bits
    table[0x7F] = DECODE_DELETE;
    return table;
}

constexpr DecodeTableData MakeBinHexDecodeTable() {
    DecodeTableData table = MakeDecodeTable(BINHEX_ALPHABET);
    table[0x7F] = DECODE_DELETE;
    return table;
}

}  // namespace detail

inline constexpr DecodeTableData UU_DECODE = detail::MakeUuDecodeTable();
inline constexpr DecodeTableData XX_DECODE = detail::MakeDecodeTable(XX_ALPHABET);
inline constexpr DecodeTableData MIME_DECODE = detail::MakeMimeDecodeTable();
inline constexpr DecodeTableData BINHEX_DECODE = detail::MakeBinHexDecodeTable();
// Every byte invalid: the table of a value that names no coding (Auto).
inline constexpr DecodeTableData NO_DECODE = detail::MakeInvalidTable();

// The alphabet of `method` (65 characters for UU, 64 for the others); "" for
// Auto and for values that name no method.
constexpr const char* Alphabet(CodeMethod method) {
    switch (method) {
        case CodeMethod::UU:
            return UU_ALPHABET;
        case CodeMethod::XX:
            return XX_ALPHABET;
        case CodeMethod::MIME:
            return MIME_ALPHABET;
        case CodeMethod::BinHex:
            return BINHEX_ALPHABET;
        default:
            return "";
    }
}

// The decode table of `method`; NO_DECODE for Auto and for values that name
// no method.
constexpr const DecodeTableData& DecodeTable(CodeMethod method) {
    switch (method) {
        case CodeMethod::UU:
            return UU_DECODE;
        case CodeMethod::XX:
            return XX_DECODE;
        case CodeMethod::MIME:
            return MIME_DECODE;
        case CodeMethod::BinHex:
            return BINHEX_DECODE;
        default:
            return NO_DECODE;
    }
}

}  // namespace codec
