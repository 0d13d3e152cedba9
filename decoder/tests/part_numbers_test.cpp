// Part numbers in headers and trailers, and the message for numbers outside
// 1 to 99.
#include "part_numbers.h"

#include <gtest/gtest.h>

#include "decoder_test_support.h"

namespace decoder {
namespace {

using decoder_test::DecoderTest;

// One text and what ParsePartOf should make of it. The kind tells which style of brackets or
// wording matched.
struct PartCase {
    const char* text;
    int kind;
    int16_t part;   // expected when kind != 0
    int16_t total;  // expected when kind != 0
};

class ParsePartOfTest : public DecoderTest, public ::testing::WithParamInterface<PartCase> {};

TEST_P(ParsePartOfTest, ReadsKindAndNumbers) {
    // -1 is not a valid part number, so a parse that reports a match without storing both numbers
    // is noticed.
    int16_t part = -1;
    int16_t total = -1;
    EXPECT_EQ(ParsePartOf(GetParam().text, part, total), GetParam().kind);
    // After a refusal the two numbers mean nothing and may already have been written, so they are
    // not compared.
    if (GetParam().kind != PART_TEXT_NONE) {
        EXPECT_EQ(part, GetParam().part);
        EXPECT_EQ(total, GetParam().total);
    }
    // Holds for the refused texts too: even "(0/3)" is turned down without a message.
    EXPECT_TRUE(messages.empty());
}

// Blanks may follow the opening bracket and surround the slash, but "(2/5 )" fails because the
// closing bracket must follow the total directly, and it must match the opening one. The plain
// form ignores what comes after the total.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParsePartOfTest,
    ::testing::Values(
        PartCase{"(2/5)", PART_TEXT_PARENS, 2, 5}, PartCase{"( 2 / 5)", PART_TEXT_PARENS, 2, 5},
        PartCase{"[part 2/5]", PART_TEXT_BRACKET_PART, 2, 5},
        PartCase{"[PART 2 OF 5]", PART_TEXT_BRACKET_PART, 2, 5},
        PartCase{"[2/5]", PART_TEXT_BRACKETS, 2, 5},
        PartCase{"part 2 of 5 ---", PART_TEXT_PLAIN, 2, 5},
        PartCase{"Part 001 of 004 (XXencoded)", PART_TEXT_PLAIN, 1, 4},
        PartCase{"2/5", PART_TEXT_PLAIN, 2, 5}, PartCase{"99 of 99", PART_TEXT_PLAIN, 99, 99},
        PartCase{"(2/5", PART_TEXT_NONE, 0, 0}, PartCase{"[2/5)", PART_TEXT_NONE, 0, 0},
        PartCase{"(2/5 )", PART_TEXT_NONE, 0, 0}, PartCase{"2 to 5", PART_TEXT_NONE, 0, 0},
        PartCase{"2 / x", PART_TEXT_NONE, 0, 0}, PartCase{"(XXencoded)", PART_TEXT_NONE, 0, 0},
        PartCase{"part two", PART_TEXT_NONE, 0, 0}, PartCase{"(0/3)", PART_TEXT_NONE, 0, 0},
        PartCase{"", PART_TEXT_NONE, 0, 0}));

TEST_F(DecoderTest, PartNumbersOutsideTheTableAreShownAndRefused) {
    int16_t part = 0;
    int16_t total = 0;
    // Both numbers are too large, yet only the part is reported: the check stops at the first
    // failure. Messages pile up through this test, so the expected count grows by one each time.
    EXPECT_EQ(ParsePartOf("(150/200)", part, total), PART_TEXT_NONE);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Part 150 Must be Between 1 and 99.");

    // A total of 0 is shown too, unlike a part of 0.
    EXPECT_EQ(ParsePartOf("(2/0)", part, total), PART_TEXT_NONE);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], "Part 0 Must be Between 1 and 99.");
    EXPECT_EQ(part, 2);  // kept although the text failed

    // Checked before it is kept in 16 bits: 65537 is not part 1.
    EXPECT_EQ(ParsePartOf("65537/3", part, total), PART_TEXT_NONE);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[2], "Part 65537 Must be Between 1 and 99.");
}

// PartInRange shows the message itself, so a caller need not add one. The accepted bounds give
// none and the two refusals give one each.
TEST_F(DecoderTest, PartInRangeBounds) {
    EXPECT_TRUE(PartInRange(1));
    EXPECT_TRUE(PartInRange(99));
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(PartInRange(100));
    EXPECT_FALSE(PartInRange(-1));
    EXPECT_EQ(messages.size(), 2u);
}

}  // namespace
}  // namespace decoder
