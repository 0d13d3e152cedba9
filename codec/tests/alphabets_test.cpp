/*
 * Checks the alphabets and the decode tables of four codings against each other and against fixed
 * values. The run tests pin each alphabet to literal characters, and the later tests build on
 * that: ExpectedEntry searches the alphabet to work out what a byte should decode to, and the
 * table test compares all 256 entries with its answer. A wrong alphabet with a table to match
 * would therefore pass the table comparison, and it is the runs and the literal values that catch
 * it.
 */
#include "codec/alphabets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

using codec::CodeMethod;

// The loops over methods below use this list, so a coding that is not added here escapes them
// without any failure.
constexpr CodeMethod CODED_METHODS[] = {CodeMethod::UU, CodeMethod::XX, CodeMethod::MIME,
                                        CodeMethod::BinHex};

// A run of consecutive characters: positions first .. first + count - 1 hold
// the characters from `from` upwards.
struct CharacterRun {
    CodeMethod method;
    int first;
    int from;
    int count;
};

class AlphabetRunTest : public testing::TestWithParam<CharacterRun> {};

// Each run is a separate test case. For example, the BinHex run {13, '0', 7} expects positions 13
// to 19 to hold '0' to '6', and the next run starts at position 20 with '8', which shows that '7'
// is left out.
TEST_P(AlphabetRunTest, PositionsHoldTheirCharacters) {
    const CharacterRun run = GetParam();
    const char* alphabet = codec::Alphabet(run.method);
    for (int k = 0; k < run.count; ++k) {
        EXPECT_EQ(static_cast<unsigned char>(alphabet[run.first + k]), run.from + k)
            << codec::MethodName(run.method) << " position " << run.first + k;
    }
}

// The runs cover positions 0 to 63 of every alphabet.
INSTANTIATE_TEST_SUITE_P(
    AllAlphabets, AlphabetRunTest,
    testing::Values(
        CharacterRun{CodeMethod::UU, 0, 0x60, 1}, CharacterRun{CodeMethod::UU, 1, 0x21, 63},
        CharacterRun{CodeMethod::XX, 0, '+', 1}, CharacterRun{CodeMethod::XX, 1, '-', 1},
        CharacterRun{CodeMethod::XX, 2, '0', 10}, CharacterRun{CodeMethod::XX, 12, 'A', 26},
        CharacterRun{CodeMethod::XX, 38, 'a', 26}, CharacterRun{CodeMethod::MIME, 0, 'A', 26},
        CharacterRun{CodeMethod::MIME, 26, 'a', 26}, CharacterRun{CodeMethod::MIME, 52, '0', 10},
        CharacterRun{CodeMethod::MIME, 62, '+', 1}, CharacterRun{CodeMethod::MIME, 63, '/', 1},
        CharacterRun{CodeMethod::BinHex, 0, 0x21, 13}, CharacterRun{CodeMethod::BinHex, 13, '0', 7},
        CharacterRun{CodeMethod::BinHex, 20, '8', 2},
        CharacterRun{CodeMethod::BinHex, 22, 0x40, 15},
        CharacterRun{CodeMethod::BinHex, 37, 'P', 7}, CharacterRun{CodeMethod::BinHex, 44, 'X', 4},
        CharacterRun{CodeMethod::BinHex, 48, 0x60, 7}, CharacterRun{CodeMethod::BinHex, 55, 'h', 6},
        CharacterRun{CodeMethod::BinHex, 61, 'p', 3}));

TEST(Alphabets, LengthsAndTheUuSpace) {
    // UU has one character more than the others: a space at index 64, beyond the 64 positions that
    // stand for values.
    EXPECT_EQ(std::strlen(codec::Alphabet(CodeMethod::UU)), 65u);
    EXPECT_EQ(codec::Alphabet(CodeMethod::UU)[64], ' ');
    EXPECT_EQ(std::strlen(codec::Alphabet(CodeMethod::XX)), 64u);
    EXPECT_EQ(std::strlen(codec::Alphabet(CodeMethod::MIME)), 64u);
    EXPECT_EQ(std::strlen(codec::Alphabet(CodeMethod::BinHex)), 64u);
}

TEST(Alphabets, SixtyFourDistinctPrintableCharacters) {
    for (CodeMethod method : CODED_METHODS) {
        // The explicit length cuts off the extra space of UU, which would otherwise fail the range
        // check below.
        const std::string alphabet(codec::Alphabet(method), codec::ALPHABET_SIZE);
        const std::set<char> distinct(alphabet.begin(), alphabet.end());
        EXPECT_EQ(distinct.size(), 64u) << codec::MethodName(method);
        for (char c : alphabet) {
            // The braces print the character's numeric code, which stays readable in a failure
            // message even for a control character.
            EXPECT_TRUE(c > 0x20 && c < 0x7F) << codec::MethodName(method) << " " << int{c};
        }
    }
}

TEST(Alphabets, NoAlphabetForValuesWithoutACoding) {
    // EXPECT_STREQ compares the text, where EXPECT_EQ would compare the pointers.
    EXPECT_STREQ(codec::Alphabet(CodeMethod::Auto), "");
    EXPECT_STREQ(codec::Alphabet(static_cast<CodeMethod>(5)), "");
    EXPECT_STREQ(codec::Alphabet(static_cast<CodeMethod>(-1)), "");
}

// What a byte decodes to, told from the alphabet and the extra entries.
int ExpectedEntry(CodeMethod method, int byte) {
    const char* alphabet = codec::Alphabet(method);
    for (int value = 0; value < codec::ALPHABET_SIZE; ++value) {
        // The byte runs up to 255, but plain char may be signed, so without the cast a character
        // from 0x80 up would be negative and never match.
        if (static_cast<unsigned char>(alphabet[value]) == byte) {
            return value;
        }
    }
    // The search above stops before index 64, so the space needs its own rule; it shares the value
    // 0 with the backquote at position 0.
    if (method == CodeMethod::UU && byte == ' ') {
        return 0;
    }
    if (method == CodeMethod::MIME && byte == '=') {
        return 0;
    }
    // Here -2 is a result distinct from the -1 of bytes that have no entry; UU and XX give -1 for
    // 0x7F.
    if ((method == CodeMethod::MIME || method == CodeMethod::BinHex) && byte == 0x7F) {
        return -2;
    }
    return -1;
}

TEST(DecodeTables, EveryByteOfEveryTable) {
    for (CodeMethod method : CODED_METHODS) {
        const codec::DecodeTableData& table = codec::DecodeTable(method);
        for (int byte = 0; byte < 256; ++byte) {
            EXPECT_EQ(table[byte], ExpectedEntry(method, byte))
                << codec::MethodName(method) << " byte " << byte;
        }
    }
}

TEST(DecodeTables, NamedFacts) {
    const auto& uu = codec::DecodeTable(CodeMethod::UU);
    const auto& xx = codec::DecodeTable(CodeMethod::XX);
    const auto& mime = codec::DecodeTable(CodeMethod::MIME);
    const auto& binhex = codec::DecodeTable(CodeMethod::BinHex);
    EXPECT_EQ(uu[' '], 0);
    EXPECT_EQ(uu['`'], 0);
    // The run from 0x21 starts at position 1, so 'M' (0x4D) gives 0x4D - 0x21 + 1 = 45. In XX, 'a'
    // is at position 38, so 'h' is 38 + 7 = 45.
    EXPECT_EQ(uu['M'], 45);
    EXPECT_EQ(xx['h'], 45);
    EXPECT_EQ(xx[' '], -1);
    EXPECT_EQ(mime['='], 0);
    EXPECT_EQ(mime[0x7F], -2);
    EXPECT_EQ(binhex[0x7F], -2);
    EXPECT_EQ(uu[0x7F], -1);
    EXPECT_EQ(xx[0x7F], -1);
    EXPECT_EQ(binhex['7'], -1);  // BinHex leaves out 7, O, W, g, n and o
    EXPECT_EQ(binhex['O'], -1);
    for (CodeMethod method : CODED_METHODS) {
        for (int byte = 0x80; byte <= 0xFF; ++byte) {
            EXPECT_EQ(codec::DecodeTable(method)[byte], -1) << codec::MethodName(method) << byte;
        }
        EXPECT_EQ(codec::DecodeTable(method)[0], -1);
    }
}

// Even a value without a coding yields a table that can be indexed with any byte, so a lookup
// needs no check of the method first.
TEST(DecodeTables, ValuesWithoutACodingDecodeNothing) {
    for (int value : {0, 5, -1}) {
        const auto& table = codec::DecodeTable(static_cast<CodeMethod>(value));
        for (int byte = 0; byte < 256; ++byte) {
            EXPECT_EQ(table[byte], -1) << value << " " << byte;
        }
    }
}

// This lookup runs in the compiler, so DecodeTable must stay constexpr with its definition visible
// here; otherwise the build stops instead of a test failing.
static_assert(codec::DecodeTable(CodeMethod::UU)[' '] == 0, "tables are usable at compile time");

}  // namespace
