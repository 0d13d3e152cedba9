// Blanks, words, keywords and numbers in a line.
#include "text_scan.h"

#include <gtest/gtest.h>

#include <string>

namespace decoder {
namespace {

// CR and LF count as part of a word: in "ab\r\n cd" the result is offset 4, the blank, so a caller
// has to deal with line ends itself.
TEST(SkipWord, StopsAtSpaceTabCommaOrEndButNotAtLineEnds) {
    const char* text = "word,rest";
    EXPECT_EQ(SkipWord(text), text + 4);
    const char* crlf = "ab\r\n cd";
    EXPECT_EQ(SkipWord(crlf), crlf + 4);
    const char* tab = "ab\tcd";
    EXPECT_EQ(SkipWord(tab), tab + 2);
    const char* empty = "";
    EXPECT_EQ(SkipWord(empty), empty);
}

TEST(SkipBlanks, PassesSpacesAndTabsOnly) {
    const char* text = " \t \rx";
    EXPECT_EQ(SkipBlanks(text), text + 3);
}

// The first CR or LF ends the check, so what stands behind it does not matter. A form feed is no
// blank.
TEST(IsBlankLine, OnlyBlanksBeforeTheLineEnd) {
    EXPECT_TRUE(IsBlankLine(""));
    EXPECT_TRUE(IsBlankLine("\r"));
    EXPECT_TRUE(IsBlankLine(" \t \n"));
    EXPECT_TRUE(IsBlankLine("  \rtext behind the CR"));
    EXPECT_FALSE(IsBlankLine(" x\n"));
    EXPECT_FALSE(IsBlankLine("\f\n"));
}

TEST(Keywords, CaseRulesAndContainment) {
    EXPECT_TRUE(StartsWith("BEGIN---", "BEGIN"));
    EXPECT_FALSE(StartsWith("Begin---", "BEGIN"));
    EXPECT_FALSE(StartsWith("BEG", "BEGIN"));
    EXPECT_TRUE(StartsWithNoCase("subJECT: x", "Subject:"));
    // Only ASCII letters fold: 0xC9 is no capital of 0xE9.
    EXPECT_FALSE(StartsWithNoCase("\xC9", "\xE9"));
    // The case of "cut here" does not matter, but two blanks between the words are no match.
    EXPECT_TRUE(ContainsCutHere("BEGIN --- CuT HeRe ---"));
    EXPECT_FALSE(ContainsCutHere("cut  here"));
    EXPECT_TRUE(ContainsPart("x [PART 2/3]"));
    EXPECT_FALSE(ContainsPart("par t"));
    const char* text = "a--b";
    EXPECT_EQ(FindText(text, "--"), text + 1);
    EXPECT_EQ(FindText(text, "---"), nullptr);
}

TEST(ReadNumber, SkipsBlanksAndReportsWhetherDigitsCame) {
    int32_t value = -5;
    bool found = true;
    const char* text = " \t42/7";
    EXPECT_EQ(ReadNumber(text, value, found), text + 4);
    EXPECT_EQ(value, 42);
    EXPECT_TRUE(found);

    // With no digits the value is set to 0, not left at the 42 from above, and the result still
    // stands behind the blanks.
    const char* none = "  x";
    EXPECT_EQ(ReadNumber(none, value, found), none + 2);
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(found);
}

// The value wraps to the width of the variable given: 65538 is 65536 + 2 and leaves 2, and 32768
// sets the top one of 16 bits and reads as INT16_MIN.
TEST(ReadNumber, KeepsTheLow32Or16Bits) {
    int32_t wide = 0;
    int16_t narrow = 0;
    uint16_t unsignedNarrow = 0;
    bool found = false;
    ReadNumber("4294967297", wide, found);  // 2^32 + 1
    EXPECT_EQ(wide, 1);
    ReadNumber("2147483648", wide, found);
    EXPECT_EQ(wide, INT32_MIN);
    ReadNumber("65538", narrow, found);
    EXPECT_EQ(narrow, 2);
    ReadNumber("65535", unsignedNarrow, found);
    EXPECT_EQ(unsignedNarrow, 65535);
    ReadNumber("32768", narrow, found);
    EXPECT_EQ(narrow, INT16_MIN);
}

// Leading zeros count towards the limit: 62 zeros and the 1 make 63 digits, so the value is 1 and
// the result points at the 2, left unread.
TEST(ReadNumber, TakesAtMost63Digits) {
    const std::string digits = std::string(62, '0') + "12";  // 64 digits
    int32_t value = 0;
    bool found = false;
    const char* end = ReadNumber(digits.c_str(), value, found);
    EXPECT_EQ(end, digits.c_str() + NUMBER_DIGITS_MAX);
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace decoder
