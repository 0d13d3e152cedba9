// The lines that end the data of a part: end lines, blank lines, checksum
// lines and the trailers of every format.
#include "data_end.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "codec/file_formats.h"
#include "codec/line_coding.h"
#include "decoder_test_support.h"
#include "input_lines.h"
#include "jobcore/jobstate.h"

namespace decoder {
namespace {

using codec::CodeMethod;
using decoder_test::DecoderTest;
using decoder_test::Fill;
using decoder_test::InputFile;

// One row of the classification table: a line, the format and method it is judged under, and the
// answer expected. `following` is what the input still holds behind the line; it matters to the
// rules that pass blank lines and so read on.
struct EndCase {
    const char* what;
    int format;
    CodeMethod method;
    std::string line;
    EndKind kind;
    int16_t trailerPart = 0;  // expected unless DATA_LINE
    int16_t trailerTotal = 0;
    std::string following = "";
};

// GoogleTest finds this by argument lookup and prints the row's description when a case fails,
// instead of the bytes of the struct.
void PrintTo(const EndCase& c, std::ostream* out) {
    *out << c.what;
}

// The part being decoded is part 2 of a posting of 3 unless said otherwise.
constexpr int16_t PART = 2;
// The two numbers differ from each other and from 1, so a row shows whether a trailer's numbers
// were filled in from the part and the job (2 and 3) or set to 1 and 1. Where a trailer names its
// own numbers, rows such as "part 1/4" prove that those win.
constexpr int16_t COUNT = 3;

class CheckDataEndTest : public DecoderTest, public ::testing::WithParamInterface<EndCase> {};

// Runs one row: the job is set up first, then the line is checked against an input that holds only
// the row's following text.
TEST_P(CheckDataEndTest, Classifies) {
    const EndCase& c = GetParam();
    SetFormat(c.format);
    SetMethod(c.method);
    TheJob().partCount = COUNT;
    InputFile input(c.following);
    LineBuffer line;
    Fill(line, c.line);
    // No row expects -7, so finding it afterwards proves that a data line left both outputs
    // untouched, while any ending line must have written both.
    int16_t trailerPart = -7;
    int16_t trailerTotal = -7;
    EXPECT_EQ(CheckDataEnd(context, line, PART, trailerPart, trailerTotal, input.handle()), c.kind);
    if (c.kind == DATA_LINE) {
        EXPECT_EQ(trailerPart, -7);
        EXPECT_EQ(trailerTotal, -7);
    } else {
        EXPECT_EQ(trailerPart, c.trailerPart);
        EXPECT_EQ(trailerTotal, c.trailerTotal);
    }
    // None of these rows may raise a message, not even those that turn down a line resembling a
    // trailer; the rejected part numbers have a test of their own below.
    EXPECT_TRUE(messages.empty());
}

// A UU length character is 32 plus the byte count, and 32 + 13 = 45 is "-". Thirteen bytes are 104
// bits, which need 18 characters of 6 bits: the second "-" and the seventeen "4". The line
// therefore looks like a signature or a trailer and yet is sound data.
const std::string UU13 = "--" + std::string(17, '4') + "\r";  // a sound UU line of 13 bytes

// Many rows stand beside a near miss that must stay data, such as "end" and "ending", or "sum" and
// "SUM". The method matters as much as the text: a single space is a zero-length line in UU but
// blank in XX, and UU13 is data under UU but ends the part under XX. When a rule changes, add both
// the line it should catch and the closest one it should not.
INSTANTIATE_TEST_SUITE_P(
    Lines, CheckDataEndTest,
    ::testing::Values(
        EndCase{"end with CR LF", 3, CodeMethod::UU, "end\r", END_OF_DATA, 1, 1},
        EndCase{"end with a blank and text", 3, CodeMethod::UU, "end of the file\n", END_OF_DATA, 1,
                1},
        EndCase{"end as the last line without its line end", 3, CodeMethod::XX, "end", END_OF_DATA,
                1, 1},
        EndCase{"star end", 3, CodeMethod::UU, "*end\n", END_OF_DATA, 1, 1},
        EndCase{"ending is data", 3, CodeMethod::UU, "ending\n", DATA_LINE},
        EndCase{"END is no end line", 3, CodeMethod::UU, "END\n", DATA_LINE},
        EndCase{"end in a multi-part format", 6, CodeMethod::UU, "end\n", END_OF_DATA, PART, COUNT},
        EndCase{"end in Tressil passes blank lines", 13, CodeMethod::UU, "end\n", END_OF_DATA, PART,
                COUNT, "\n\nsum -r/size 1/2\n"},
        EndCase{"UU zero-length line", 6, CodeMethod::UU, " \r", DATA_LINE},
        EndCase{"UU blank line", 6, CodeMethod::UU, "\r", BLANK_LINE, PART, COUNT},
        EndCase{"UU two spaces", 6, CodeMethod::UU, "  \n", BLANK_LINE, PART, COUNT},
        EndCase{"XX empty line", 3, CodeMethod::XX, "\n", BLANK_LINE, PART, COUNT},
        EndCase{"XX two spaces", 6, CodeMethod::XX, "  \n", BLANK_LINE, PART, COUNT},
        EndCase{"XX one space", 6, CodeMethod::XX, " \n", BLANK_LINE, PART, COUNT},
        EndCase{"empty line at the end of the input", 4, CodeMethod::UU, "", BLANK_LINE, PART,
                COUNT},
        EndCase{"MIME blank line", 3, CodeMethod::MIME, "\r", END_OF_DATA, 1, 1},
        EndCase{"MIME boundary", 3, CodeMethod::MIME, "--1000_boundary_fffffc19--", END_OF_DATA, 1,
                1},
        EndCase{"dashes in UU Single File are data", 3, CodeMethod::UU, "--xyz\n", DATA_LINE},
        EndCase{"blank line, method unknown", 6, CodeMethod::Auto, "\n", DATA_LINE},
        EndCase{"UU blank line in Tressil", 13, CodeMethod::UU, "\n", SUM_LINE, PART, COUNT,
                "\nsum -r/size 1/2 section\n"},
        EndCase{"sum line", 6, CodeMethod::UU, "sum -r/size 12345/6789 section\r", SUM_LINE, PART,
                COUNT},
        EndCase{"SUM line is data", 6, CodeMethod::UU, "SUM -r/size 12345/6789\r", DATA_LINE},
        EndCase{"Comp.binaries trailer", 4, CodeMethod::UU, "END--cut here--cut here\r",
                TRAILER_LINE, PART, COUNT},
        EndCase{"Alt.binaries 2 trailer", 7, CodeMethod::UU,
                "END-------------------->  cut here  <------------------------\r", TRAILER_LINE,
                PART, COUNT},
        EndCase{"SimTel trailer", 5, CodeMethod::UU, "-------- End of part 2 of 5 --------\r",
                TRAILER_LINE, 2, 5},
        EndCase{"SimTel trailer without numbers", 5, CodeMethod::UU,
                "-------- End of part --------\r", DATA_LINE},
        EndCase{"shar trailer", 10, CodeMethod::UU,
                "END------------ x.zip ------------ part 2/3 ---\r", TRAILER_LINE, 2, 3},
        EndCase{"shar trailer of the encoder", 10, CodeMethod::UU,
                "END-------------- x.zip ------------ part 1/4 ---\n", TRAILER_LINE, 1, 4},
        EndCase{"Tressil trailer", 13, CodeMethod::UU,
                "section 3/3   file x.zip   [ Tressil v2.3 ]\r", TRAILER_LINE, 3, 3},
        EndCase{"AOL trailer", 18, CodeMethod::UU, "----- cut here -----\r", TRAILER_LINE, PART,
                COUNT},
        EndCase{"Squirrel trailer", 19, CodeMethod::UU, "------ end of x.zip part 2/3 ------\r",
                TRAILER_LINE, 2, 3},
        EndCase{"Squirrel dashes without end of are data", 19, CodeMethod::UU,
                "------ something else\r", DATA_LINE},
        EndCase{"Squirrel dashes before a general trailer are data", 19, CodeMethod::UU,
                "------ END -- cut here\r", DATA_LINE},
        EndCase{"xmitBin trailer", 16, CodeMethod::UU,
                "END --- CUT HERE --- Cut Here --- cut here --- x.zip 2/3\r", TRAILER_LINE, PART,
                COUNT},
        EndCase{"general trailer in bitftp", 17, CodeMethod::UU, "END -- cut here\r", TRAILER_LINE,
                PART, COUNT},
        EndCase{"END without dashes in bitftp", 17, CodeMethod::UU, "END cut here\r", DATA_LINE},
        EndCase{"signature line in Alt.binaries 1", 6, CodeMethod::UU, "-- \r", TRAILER_LINE, PART,
                COUNT},
        EndCase{"signature line in Alt.binaries 3", 8, CodeMethod::XX, "-- \r", TRAILER_LINE, PART,
                COUNT},
        EndCase{"two dashes alone", 6, CodeMethod::UU, "--\r", TRAILER_LINE, PART, COUNT},
        EndCase{"UU data line beginning with two dashes", 6, CodeMethod::UU, UU13, DATA_LINE},
        EndCase{"the same line while the method is unknown", 8, CodeMethod::Auto, UU13, DATA_LINE},
        EndCase{"XX data line beginning with two dashes", 8, CodeMethod::XX, "--+\n", DATA_LINE},
        EndCase{"UU-looking line under XX ends the part", 8, CodeMethod::XX, UU13, TRAILER_LINE,
                PART, COUNT}));

// The end line counts toward the section's checksum, so decoder and encoder must step it alike;
// otherwise the sums would differ on an intact posting.
TEST_F(DecoderTest, EndLineIsSteppedIntoTheSectionAsTheEncoderStepsIt) {
    SetFormat(codec::FORMAT_SINGLE_FILE);
    SetMethod(CodeMethod::UU);
    InputFile input("");
    LineBuffer line;
    Fill(line, "end\r");
    int16_t trailerPart = 0;
    int16_t trailerTotal = 0;
    ASSERT_EQ(CheckDataEnd(context, line, 1, trailerPart, trailerTotal, input.handle()),
              END_OF_DATA);
    codec::EncodeSums sums;
    // The encoder's function is given the text without a line end, while the line checked above
    // carries a CR. Equal sums show that the decoder steps the same line.
    codec::SumSectionLine(sums, "end");
    EXPECT_EQ(CurrentPart().actualSum, sums.sectionSum);
    // Three letters and one character for the line end.
    EXPECT_EQ(CurrentPart().actualSize, 4);
}

// With no total known, the part that holds the end line is taken as the last one: ending in part 3
// makes the count 3, and the same number is reported as the trailer's total.
TEST_F(DecoderTest, EndLineOfAFormatWithoutTotalsSetsThePartCount) {
    for (int format : {codec::FORMAT_COMP_BINARIES, codec::FORMAT_QXZ}) {
        SetFormat(format);
        SetMethod(CodeMethod::UU);
        // Zero stands for a count not known yet; with a count already set the test would not show
        // that the end line supplies it.
        TheJob().partCount = 0;
        InputFile input("");
        LineBuffer line;
        Fill(line, "end\n");
        int16_t trailerPart = 0;
        int16_t trailerTotal = 0;
        ASSERT_EQ(CheckDataEnd(context, line, 3, trailerPart, trailerTotal, input.handle()),
                  END_OF_DATA);
        EXPECT_EQ(TheJob().partCount, 3);
        EXPECT_EQ(trailerPart, 3);
        EXPECT_EQ(trailerTotal, 3);
    }
}

// Looking past the blank lines means reading the next line that is not blank, which cannot stay in
// the input. It is left in `line` for the caller, who must not take that buffer for the end line
// any more.
TEST_F(DecoderTest, TressilEndLineLeavesTheNextLineThatIsNotBlank) {
    SetFormat(codec::FORMAT_TRESSIL);
    SetMethod(CodeMethod::XX);
    TheJob().partCount = 2;
    // The second of the two blank lines holds a space, so blank here covers more than empty lines.
    InputFile input("\r\n \r\nsum -r/size 1/2 entire input file\r\n");
    LineBuffer line;
    Fill(line, "end\r");
    int16_t trailerPart = 0;
    int16_t trailerTotal = 0;
    context.lineNumber = 5;
    ASSERT_EQ(CheckDataEnd(context, line, 2, trailerPart, trailerTotal, input.handle()),
              END_OF_DATA);
    EXPECT_STREQ(line, "sum -r/size 1/2 entire input file\r");
    // Three lines were read from the input, two blank ones and the sum line, so the number goes
    // from 5 to 8. Lines read ahead have to be counted, or later line numbers would be too low.
    EXPECT_EQ(context.lineNumber, 8);
}

// Under BinHex a blank line does not end the data. The check reads on to the first line that is
// not blank, puts it into `line` and judges that one, so the DATA_LINE answered here is about
// ":abc" and not about the line passed in.
TEST_F(DecoderTest, BinHexBlankLinesArePassedBeforeTheOtherRules) {
    SetFormat(codec::FORMAT_SINGLE_FILE);
    SetMethod(CodeMethod::BinHex);
    InputFile input("\n\n:abc\n");
    LineBuffer line;
    Fill(line, "\n");
    int16_t trailerPart = 0;
    int16_t trailerTotal = 0;
    EXPECT_EQ(CheckDataEnd(context, line, 1, trailerPart, trailerTotal, input.handle()), DATA_LINE);
    EXPECT_STREQ(line, ":abc\n");
}

// The part number 2 is in range but the total 500 is not, and one bad number is enough: the line
// is no longer taken as a trailer and counts as data, and the user is told which number was
// refused.
TEST_F(DecoderTest, TrailerPartNumbersOutsideTheTableAreShown) {
    SetFormat(codec::FORMAT_SIMTEL);
    SetMethod(CodeMethod::UU);
    InputFile input("");
    LineBuffer line;
    Fill(line, "-------- End of part 2 of 500 --------\r");
    int16_t trailerPart = 0;
    int16_t trailerTotal = 0;
    EXPECT_EQ(CheckDataEnd(context, line, 2, trailerPart, trailerTotal, input.handle()), DATA_LINE);
    // Asserted, not expected, because the next line reads the first message and must not run on an
    // empty list.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Part 500 Must be Between 1 and 99.");
}

// Every UU and XX line of 13 bytes whose coding begins with "--" stays data
// in Alt.binaries 1 and 3.
TEST_F(DecoderTest, NoSoundDataLineEndsAnAltBinariesPart) {
    // Lines are made by the real encoder rather than written by hand, so that the test follows the
    // coding of both methods. Just those that begin with "--" are checked, since these two formats
    // also end a part at such a line.
    for (int format : {codec::FORMAT_ALT_BINARIES_1, codec::FORMAT_ALT_BINARIES_3}) {
        for (CodeMethod method : {CodeMethod::UU, CodeMethod::XX}) {
            int seen = 0;
            // The first character codes the length and the second the top six bits of the first
            // byte. Running through all 256 values of that byte therefore produces every second
            // character that the method has.
            for (int first = 0; first < 256; ++first) {
                uint8_t block[13] = {static_cast<uint8_t>(first)};
                for (int i = 1; i < 13; ++i) {
                    // Spreads varying values over the remaining bytes; the cast keeps the low
                    // eight bits.
                    block[i] = static_cast<uint8_t>(first * 7 + i);
                }
                // Both lengths are needed because "-" codes 13 in UU but 1 in XX. UU lines begin
                // with "--" at 13 bytes when the first byte is 52 to 55 (52 / 4 = 13), XX lines at
                // 1 byte when it is 4 to 7.
                for (int count : {13, 1}) {
                    char text[codec::LINE_BUFFER_SIZE];
                    codec::EncodeSums sums;
                    codec::EncodeLine(method, block, count, "\r", text, sums);
                    if (text[0] != '-' || text[1] != '-') {
                        continue;
                    }
                    ++seen;
                    SetFormat(format);
                    SetMethod(method);
                    InputFile input("");
                    LineBuffer line;
                    Fill(line, text);
                    int16_t trailerPart = 0;
                    int16_t trailerTotal = 0;
                    EXPECT_EQ(
                        CheckDataEnd(context, line, 1, trailerPart, trailerTotal, input.handle()),
                        DATA_LINE)
                        << text;
                }
            }
            // Without this the test would pass even if no line began with "--" and nothing had
            // been checked.
            EXPECT_GT(seen, 0) << codec::MethodName(method);
        }
    }
}

// --- The shortcuts of the data end rules ------------------------------------------------

// A line of whole groups as MayEndGroupLine takes it: four characters or a
// multiple of four, none of them a blank, NUL, CR or LF, then one CR or LF.
bool IsGroupLine(const std::string& line) {
    // For an empty line this wraps to the largest size_t, so the test of empty() has to stay first
    // in the condition below, before `length` is used.
    const size_t length = line.size() - 1;
    if (line.empty() || length == 0 || length % 4 != 0 ||
        (line.back() != '\n' && line.back() != '\r')) {
        return false;
    }
    // The explicit length 5 keeps the NUL in the set; built from the literal alone, the string
    // would stop in front of it. The first such character must be the line end itself, so a blank
    // or a second line end further forward turns the line down.
    return line.find_first_of(std::string(" \t\r\n\0", 5)) == length;
}

// The texts of the rules, and some near them; every line that the shortcut
// test asks about is one of these with its first character replaced by
// every byte value.
const char* const RULE_TEXTS[] = {
    "end",
    "end of it",
    "*end",
    "begin 644 x.bin",
    "begin-base64 644 x.bin",
    "begin-base64",
    "*begin 644 x.bin",
    "=ybegin line=128 size=3 name=x.bin",
    "=yend size=3 crc32=00000000",
    "=yend",
    "(This file must be converted with BinHex 4.0)",
    "",
    " ",
    "\t",
    "sum -r/size 1/2 section",
    "section 1/2 file x.zip",
    "section1/2",
    "Section 1/3",
    "END",
    "END--cut here--cut here",
    "END -- cut here",
    "END------------ x.zip ------------ part 2/3 ---",
    "END--,----------,part2/3",
    "-------- End of part 2 of 3 --------",
    "----- cut here -----",
    "-----cut-here",
    "------ end of x.zip part 2/3",
    "------",
    "--",
    "-- ",
    "--bnd",
    "--bnd--",
    "====",
    "_=_ Part 002 of 003 of file x.bin",
    "_=_",
    "eWJjZGVm",
};

// Each rule text with every first character: as the last line of the input
// (no line end), with LF and with CR, and, where it holds no blank, filled
// up with "A" to whole groups.
std::vector<std::string> ShortcutLines() {
    std::vector<std::string> lines;
    for (const char* text : RULE_TEXTS) {
        for (int first = 0; first < 256; ++first) {
            std::string line = text;
            // The empty text has no first character to replace, so it becomes a line of that one
            // character.
            if (line.empty()) {
                line += static_cast<char>(first);
            } else {
                line[0] = static_cast<char>(first);
            }
            lines.push_back(line);
            lines.push_back(line + "\n");
            lines.push_back(line + "\r");
            // A blank, NUL, CR or LF inside would break the form of a group line however the text
            // was filled up. The test looks at the line after its first character was replaced,
            // because the replacement may be one of these.
            if (line.find_first_of(std::string(" \t\r\n\0", 5)) == std::string::npos) {
                // A length of 5 gets 3 characters, making 8; the outer remainder turns the 4 that
                // a length of 4 would get into 0.
                line.append((4 - line.size() % 4) % 4, 'A');
                lines.push_back(line + "\n");
                lines.push_back(line + "\r");
            }
        }
    }
    return lines;
}

// The parameter is the format number, which gives each format a test of its own.
class DataEndShortcuts : public DecoderTest, public ::testing::WithParamInterface<int> {};

// Under every method (and quoted-printable for MIME), a line that
// MayEndData lets pass by its first character, or a line of whole groups
// that MayEndGroupLine lets pass, is data to the full check.
TEST_P(DataEndShortcuts, AgreeWithTheFullCheck) {
    const int format = GetParam();
    const std::vector<std::string> lines = ShortcutLines();
    // Kept empty, so that a rule which reads on finds the end of the input at once.
    InputFile input("");
    int groupLines = 0;
    for (int m = 0; m < codec::METHOD_COUNT; ++m) {
        const auto method = static_cast<CodeMethod>(m);
        for (bool quoted : {false, true}) {
            // The quoted-printable flag is tried for MIME alone; the other methods run once, with
            // it off.
            if (quoted && method != CodeMethod::MIME) {
                continue;
            }
            for (const std::string& text : lines) {
                // CheckDataEnd can change the job, such as its part count, and can replace the
                // line. Everything is therefore set anew for each line, or one answer would depend
                // on the lines checked before it.
                SetFormat(format);
                SetMethod(method);
                TheJob().partCount = COUNT;
                context.quotedPrintable = quoted;
                // Matches the "--bnd" and "--bnd--" texts in the table, which makes the boundary
                // rule reachable.
                std::snprintf(context.mimeBoundary, sizeof context.mimeBoundary, "bnd");
                LineBuffer line;
                Fill(line, text);
                const bool group = IsGroupLine(text);
                // The shortcuts promise something in one direction only: false means that the line
                // is certainly data, true merely that the full check has to decide.
                const bool firstPasses = !MayEndData(line[0]);
                // MayEndGroupLine is asked only about lines of the form it requires; what it says
                // of others means nothing here.
                const bool groupPasses = group && !MayEndGroupLine(line);
                groupLines += group ? 1 : 0;
                // Neither shortcut lets this line pass, so there is no promise to compare with the
                // full check, whichever way that would decide.
                if (!firstPasses && !groupPasses) {
                    continue;
                }
                int16_t trailerPart = 0;
                int16_t trailerTotal = 0;
                EXPECT_EQ(
                    CheckDataEnd(context, line, PART, trailerPart, trailerTotal, input.handle()),
                    DATA_LINE)
                    << codec::MethodName(method) << (quoted ? " quoted-printable" : "") << ", "
                    << (firstPasses ? "first character" : "line of whole groups") << ": "
                    << testing::PrintToString(text);
            }
        }
    }
    // Guards the test itself: if the line builder or IsGroupLine stopped yielding group lines, the
    // comparison would pass without having tested the second shortcut.
    EXPECT_GT(groupLines, 1000);
}

// Range leaves out its upper bound, so the formats run from 0 to FORMAT_COUNT - 1; the cast gives
// both bounds the same type.
INSTANTIATE_TEST_SUITE_P(EveryFormat, DataEndShortcuts,
                         ::testing::Range(0, static_cast<int>(codec::FORMAT_COUNT)));

struct EndingLine {
    int format;
    CodeMethod method;
    std::string line;
};

// For each first character that the shortcuts send to the full check, a
// line that begins with it and ends the data: neither lets through more than
// it must.
TEST_F(DecoderTest, EachFirstCharacterTheShortcutsAskAboutCanEndTheData) {
    // The first characters of these rows must be exactly the set that MayEndData lets through,
    // since the loop at the end compares both ways. A new character in the shortcut needs a row
    // here that ends the data. The empty line stands for NUL.
    const EndingLine anyLines[] = {
        {3, CodeMethod::UU, "end\n"},
        {3, CodeMethod::UU, "*end\n"},
        {6, CodeMethod::UU, "  \n"},
        {6, CodeMethod::XX, "\t\n"},
        {3, CodeMethod::MIME, "\r"},
        {3, CodeMethod::XX, "\n"},
        {4, CodeMethod::UU, ""},
        {6, CodeMethod::UU, "sum -r/size 1/2 section\n"},
        {13, CodeMethod::UU, "Section 3/3   file x.zip\n"},
        {3, CodeMethod::MIME, "--bnd\n"},
        {4, CodeMethod::UU, "END--cut here--cut here\n"},
        {3, CodeMethod::UU, "begin 644 x.bin\n"},
        {3, CodeMethod::MIME, "====\n"},
        {3, CodeMethod::UU, "(This file must be converted with BinHex 4.0)\n"},
        {21, CodeMethod::UU, "_=_ Part 002 of 003 of file x.bin\n"},
    };
    // The same for MayEndGroupLine, with every text in whole groups: "*end" has 4 characters and
    // "section3/3AA" has 12. A plain "end" has only 3 and so cannot appear.
    const EndingLine groupLines[] = {
        {3, CodeMethod::UU, "*end\n"},          {3, CodeMethod::MIME, "====\r"},
        {3, CodeMethod::MIME, "--bn\n"},        {21, CodeMethod::UU, "_=_A\n"},
        {13, CodeMethod::UU, "section3/3AA\n"}, {13, CodeMethod::XX, "SECTION3/3AA\r"},
    };
    InputFile input("");
    // True when the full check ends the data at this line; the format and method are set per row
    // because each rule applies under some of them only.
    const auto ends = [&](const EndingLine& e) {
        SetFormat(e.format);
        SetMethod(e.method);
        TheJob().partCount = COUNT;
        LineBuffer line;
        Fill(line, e.line);
        int16_t trailerPart = 0;
        int16_t trailerTotal = 0;
        return CheckDataEnd(context, line, PART, trailerPart, trailerTotal, input.handle()) !=
               DATA_LINE;
    };
    for (const EndingLine& e : anyLines) {
        EXPECT_TRUE(ends(e)) << testing::PrintToString(e.line);
    }
    for (const EndingLine& e : groupLines) {
        // Three things must hold together: the line has the form the shortcut requires, the
        // shortcut sends it on, and the full check really ends the data there.
        EXPECT_TRUE(IsGroupLine(e.line) && MayEndGroupLine(e.line.c_str()) && ends(e))
            << testing::PrintToString(e.line);
    }
    for (int first = 0; first < 256; ++first) {
        const char c = static_cast<char>(first);
        const auto begins = [c](const EndingLine& e) {
            // An empty string has no first character to read from the table, so it is matched as
            // the NUL that the shortcut would see.
            return (e.line.empty() ? '\0' : e.line[0]) == c;
        };
        // Equality catches both mistakes: a character the shortcut forgets, which would let an
        // ending line pass as data, and one it lets through needlessly, which would only cost
        // time.
        EXPECT_EQ(MayEndData(c), std::any_of(std::begin(anyLines), std::end(anyLines), begins))
            << first;
        // "section" lets "s" and "S" through, and any other character alone.
        const std::string probe = std::string(1, c) + "ection3/3AA\n";
        // The probe keeps the form of a group line with its 12 characters and LF for most first
        // characters. With "s" or "S" it spells the section keyword, while "*" or "=" must be sent
        // on for the first character alone, whatever follows it.
        EXPECT_EQ(MayEndGroupLine(probe.c_str()),
                  std::any_of(std::begin(groupLines), std::end(groupLines), begins))
            << first;
    }
}

}  // namespace
}  // namespace decoder
