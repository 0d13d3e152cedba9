// Reading ahead, putting back, looking for the end and passing blank lines,
// over inputs with every kind of line end.
#include "input_lines.h"

#include <gtest/gtest.h>

#include <string>

#include "codec/checksums.h"
#include "decoder_test_support.h"
#include "jobcore/jobstate.h"
#include "kavril3.h"

namespace decoder {
namespace {

using decoder_test::DecoderTest;
using decoder_test::Fill;
using decoder_test::InputFile;

// Checks the line readers against small inputs built in the tests, looking at the text delivered,
// the length returned and context.lineNumber. The parameter is a line end: Lines writes the input
// with it, and Delivered tells what must come back for it. Reading the next line through the input
// shows where the handle was left after a peek, a put-back or a skip. The last test covers the
// checksum and size kept for a section line.
class LineEnds : public DecoderTest, public ::testing::WithParamInterface<const char*> {
  protected:
    std::string Lines(std::initializer_list<const char*> lines) const {
        std::string text;
        for (const char* line : lines) {
            text += line;
            text += GetParam();
        }
        return text;
    }
    // Looks at the first character only: "\r\n" and "\r" both give "one\r", while "\n" gives
    // "one\n".
    std::string Delivered(const char* line) const {
        // A CR LF line comes with its CR only.
        return std::string(line) + (GetParam()[0] == '\r' ? "\r" : "\n");
    }
};

TEST_P(LineEnds, UnreadLineGivesTheLineAgain) {
    InputFile input(Lines({"one", "two", "three"}));
    LineBuffer line;
    EXPECT_GT(ReadAheadLine(context, input.handle(), line), 0);
    const int length = ReadAheadLine(context, input.handle(), line);
    EXPECT_EQ(std::string(line), Delivered("two"));
    EXPECT_EQ(context.lineNumber, 2);
    // Putting back needs the length that the read returned, and it takes the line out of the count
    // too, so 2 becomes 1.
    UnreadLine(context, input.handle(), length);
    EXPECT_EQ(context.lineNumber, 1);
    EXPECT_EQ(input.NextLine(), Delivered("two"));
    EXPECT_EQ(input.NextLine(), Delivered("three"));
    EXPECT_EQ(input.NextLine(), "");
}

TEST_P(LineEnds, PeekEndOfInputGivesTheLineBack) {
    InputFile input(Lines({"one", "two"}));
    EXPECT_FALSE(PeekEndOfInput(input.handle()));
    EXPECT_EQ(input.NextLine(), Delivered("one"));
    EXPECT_FALSE(PeekEndOfInput(input.handle()));
    // Asked twice in a row, because a peek must not use up the line it looked at.
    EXPECT_FALSE(PeekEndOfInput(input.handle()));
    EXPECT_EQ(input.NextLine(), Delivered("two"));
    EXPECT_TRUE(PeekEndOfInput(input.handle()));
    EXPECT_EQ(input.NextLine(), "");
}

TEST_P(LineEnds, SkipBlankLinesCountsWhatItReads) {
    InputFile input(Lines({"", " \t", "", "data", "more"}));
    LineBuffer line;
    // A blank line already in the buffer starts the skipping. It was not read here, so the count
    // of 4 is three blank lines and "data".
    Fill(line, "\n");
    SkipBlankLines(context, input.handle(), line);
    EXPECT_EQ(std::string(line), Delivered("data"));
    EXPECT_EQ(context.lineNumber, 4);
    EXPECT_EQ(input.NextLine(), Delivered("more"));
}

INSTANTIATE_TEST_SUITE_P(CrLfCrAndLf, LineEnds, ::testing::Values("\r\n", "\r", "\n"));

TEST_F(DecoderTest, SkipBlankLinesAtTheEndLeavesAnEmptyLine) {
    InputFile input("\n  \n");
    LineBuffer line;
    Fill(line, "\n");
    SkipBlankLines(context, input.handle(), line);
    EXPECT_STREQ(line, "");
    // The read that meets the end adds nothing to the count.
    EXPECT_EQ(context.lineNumber, 2);
}

TEST_F(DecoderTest, PeekEndOfInputAtALastLineWithoutLineEnd) {
    InputFile input("last");
    EXPECT_FALSE(PeekEndOfInput(input.handle()));
    EXPECT_EQ(input.NextLine(), "last");
    EXPECT_TRUE(PeekEndOfInput(input.handle()));
}

TEST_F(DecoderTest, PeekEndOfInputOnAHandleThatCannotBeReadIsNotTheEnd) {
    // A failed read also answers false, so false does not promise that a line follows.
    EXPECT_FALSE(PeekEndOfInput(KV_MAX_HANDLES - 1));
}

TEST_F(DecoderTest, LongLinesArriveInPiecesOf254) {
    const std::string longLine(600, 'q');
    InputFile input(longLine + "\n");
    LineBuffer line;
    EXPECT_EQ(ReadAheadLine(context, input.handle(), line), 254);
    EXPECT_EQ(ReadAheadLine(context, input.handle(), line), 254);
    // 254 + 254 + 92 letters make 600, and the line feed makes this piece 93.
    EXPECT_EQ(ReadAheadLine(context, input.handle(), line), 93);
    EXPECT_EQ(ReadAheadLine(context, input.handle(), line), 0);
    EXPECT_STREQ(line, "");
    // Each piece counts as a line, so one long line counts as 3.
    EXPECT_EQ(context.lineNumber, 3);
}

TEST(StepSectionLine, StepsTheTextAndOneLineFeed) {
    for (const char* line : {"end\r", "end\n", "end\r\n"}) {
        PartRecord record;
        StepSectionLine(record, line);
        codec::EncodeSums sums;
        codec::SumSectionLine(sums, "end");
        EXPECT_EQ(record.actualSum, sums.sectionSum) << line;
        EXPECT_EQ(record.actualSize, 4) << line;
    }
    PartRecord last;
    // Without a line end the size is still 4, but the sum covers the three letters alone.
    StepSectionLine(last, "end");
    EXPECT_EQ(last.actualSize, 4);
    uint16_t sum = 0;
    for (char c : std::string("end")) {
        sum = codec::SumRStep(static_cast<uint8_t>(c), sum);
    }
    EXPECT_EQ(last.actualSum, sum);
}

}  // namespace
}  // namespace decoder
