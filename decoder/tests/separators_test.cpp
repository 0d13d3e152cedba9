// The separator of every format, and the begin line.
#include <gtest/gtest.h>

#include <string>

#include "codec/checksums.h"
#include "codec/file_formats.h"
#include "decoder_test_support.h"
#include "headers.h"
#include "input_lines.h"
#include "jobcore/jobstate.h"
#include "jobcore/settings.h"
#include "names.h"

namespace decoder {
namespace {

using decoder_test::DecoderTest;
using decoder_test::Fill;
using decoder_test::InputFile;

constexpr const char* GENERAL = "BEGIN --- cut here ---\r";  // every format's fallback
constexpr const char* CUT_ONLY = "BEGIN cut here\r";         // no "--"
constexpr const char* PART_ONLY = "BEGIN part 1\r";
constexpr const char* BLANK = "  \r";
constexpr const char* DASHES = "----- Cut Here -----\r";
constexpr const char* DATA = "M````\r";

// One row of the table: `separator` is the answer IsSeparator must give for `line` when the job is
// set to `format`.
struct SeparatorCase {
    int format;
    const char* line;
    bool separator;
};

class IsSeparatorTest : public DecoderTest, public ::testing::WithParamInterface<SeparatorCase> {};

TEST_P(IsSeparatorTest, ByFormat) {
    const SeparatorCase& c = GetParam();
    SetFormat(c.format);
    InputFile input("");
    LineBuffer line;
    Fill(line, c.line);
    EXPECT_EQ(IsSeparator(context, line, input.handle()), c.separator)
        << codec::FormatName(c.format) << ": " << c.line;
}

// Builds six rows for each format number below FORMAT_COUNT. A format in neither group below, and
// not 8 or 18, expects true for GENERAL alone, so a newly added one is held to that until it is
// put in a group.
std::vector<SeparatorCase> SeparatorCases() {
    std::vector<SeparatorCase> cases;
    for (int format = 0; format < codec::FORMAT_COUNT; ++format) {
        // Formats that take all six lines as separators, even DATA, because `none` makes each row
        // true. Format 3 thus gives six trues, while format 4 gives three: GENERAL, CUT_ONLY and
        // PART_ONLY.
        const bool none = format == 3 || format == 5 || format == 10 || format == 13 ||
                          format == 19 || format == 20 || format == codec::FORMAT_UUENVIEW ||
                          format == codec::FORMAT_YENC || format == codec::FORMAT_MIME_PARTIAL;
        const bool beginCutOrPart = format == 4 || format == 6 || format == 7 || format == 9 ||
                                    format == 11 || format == 12 || format == 14 || format == 15;
        cases.push_back({format, GENERAL, true});
        cases.push_back({format, DATA, none});
        cases.push_back({format, CUT_ONLY, none || beginCutOrPart});
        cases.push_back({format, PART_ONLY, none || beginCutOrPart});
        // Outside `none`, format 8 is the one that also takes a blank line, and format 18 the one
        // that takes the dashed line without BEGIN.
        cases.push_back({format, BLANK, none || format == 8});
        cases.push_back({format, DASHES, none || format == 18});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, IsSeparatorTest, ::testing::ValuesIn(SeparatorCases()));

// The separator of this format announces another line, and IsSeparator reads that one from the
// input over it: `line` comes back holding the alphabet, and the line count goes from 4 to 5.
TEST_F(DecoderTest, BitftpSeparatorPassesTheAlphabetLine) {
    SetFormat(codec::FORMAT_BITFTP);
    InputFile input(
        "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz\r\n\r\nh0\r\n");
    LineBuffer line;
    Fill(line, "The following line should contain ASCII characters 0x20-0x5F\r");
    context.lineNumber = 4;
    EXPECT_TRUE(IsSeparator(context, line, input.handle()));
    EXPECT_EQ(context.lineNumber, 5);
    EXPECT_EQ(std::string(line),
              "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz\r");
    // The input goes on with the empty line, so exactly one line was taken, and the LF behind its
    // CR does not turn up as a line of its own.
    EXPECT_EQ(input.NextLine(), "\r");
}

// The dashes may touch BEGIN with no blank between. The second line has the same dashes but a
// wrong fifth letter, so dashes by themselves do not make a separator.
TEST_F(DecoderTest, GeneralSeparatorLooksBehindTheFirstFiveCharacters) {
    SetFormat(codec::FORMAT_XMITBIN);
    InputFile input("");
    LineBuffer line;
    Fill(line, "BEGIN--cut here\r");
    EXPECT_TRUE(IsSeparator(context, line, input.handle()));
    Fill(line, "BEGIX--cut here\r");
    EXPECT_FALSE(IsSeparator(context, line, input.handle()));
}

struct BeginCase {
    const char* line;
    bool begin;
    const char* name;
    // The name with "Keep Long File Names" on, where it differs.
    const char* longName = nullptr;
    // The permission bits expected, -1 where the line gives none. They are compared only when
    // `begin` is true.
    int32_t mode = -1;
};

class ParseBeginLineTest : public DecoderTest, public ::testing::WithParamInterface<BeginCase> {};

TEST_P(ParseBeginLineTest, TakesTheName) {
    // Both settings run in one test body, so the fields a parse sets are put back before each
    // pass. Otherwise nameFromHeader, left true by the first pass, could hide a second pass that
    // does not set it.
    for (const std::int16_t longNames : {std::int16_t{0}, std::int16_t{1}}) {
        TheSettings().decodelongnames = longNames;
        context.nameFromHeader = false;
        context.fileMode = -1;
        NameBuffer name;
        // No case expects this value, so the comparison below also proves that a refused line
        // writes the name: it becomes UNKNOWN_NAME.
        SetName(name, "before");
        EXPECT_EQ(ParseBeginLine(context, GetParam().line, name), GetParam().begin);
        const char* expected = longNames != 0 && GetParam().longName != nullptr
                                   ? GetParam().longName
                                   : GetParam().name;
        EXPECT_STREQ(name, expected) << "long names " << longNames;
        EXPECT_EQ(context.nameFromHeader, GetParam().begin);
        if (GetParam().begin) {
            EXPECT_EQ(context.fileMode, GetParam().mode) << GetParam().line;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ParseBeginLineTest,
    ::testing::Values(
        BeginCase{"begin 644 x.zip\r", true, "x.zip", nullptr, 0644},
        BeginCase{"begin\t 755\tx y\n", true, "x", "x y", 0755},
        BeginCase{"begin 644x.zip\r", true, "x.zip", nullptr, 0644},
        BeginCase{"begin 644\r", true, "", nullptr, 0644},
        BeginCase{"begin 644 \r", true, "", nullptr, 0644},
        BeginCase{"begin 644", false, UNKNOWN_NAME}, BeginCase{"begin 644  ", false, UNKNOWN_NAME},
        BeginCase{"begin x.zip\r", false, UNKNOWN_NAME}, BeginCase{"begin\r", false, UNKNOWN_NAME},
        BeginCase{"*begin x.zip\r", true, "x.zip"}, BeginCase{"*begin 644 x.zip\r", true, "644"},
        BeginCase{"Begin 644 x.zip\r", false, UNKNOWN_NAME},
        // The mode as octal digits; one that is not stands for none.
        BeginCase{"begin 4755 my file.bin\n", true, "my", "my file.bin", 04755},
        BeginCase{"begin 899 x\n", true, "x", nullptr, -1},
        BeginCase{"begin 644 r\xc3\xa9sum\xc3\xa9 final.pdf\r\n", true, "r\xc3\xa9sum\xc3\xa9",
                  "r\xc3\xa9sum\xc3\xa9 final.pdf", 0644},
        BeginCase{"begin 644 ../../etc/passwd\n", true, "../../etc/passwd", nullptr, 0644}));

TEST_F(DecoderTest, BeginLineIsSteppedIntoTheCurrentRecord) {
    // With part 2 current, the line must be counted in record 2 and leave the size in record 1 at
    // 0.
    SetCurrentPart(2);
    NameBuffer name;
    ASSERT_TRUE(ParseBeginLine(context, "begin 644 x\r", name));
    // "begin 644 x" and one LF, as the encoder steps its begin line.
    codec::EncodeSums sums;
    codec::SumSectionLine(sums, "begin 644 x");
    EXPECT_EQ(PartAt(2).actualSum, sums.sectionSum);
    EXPECT_EQ(PartAt(2).actualSize, sums.sectionSize);
    EXPECT_EQ(PartAt(1).actualSize, 0);
}

}  // namespace
}  // namespace decoder
