// The header rules, one style at a time, and the lines that come close to a
// header without being one.
#include <gtest/gtest.h>

#include <string>

#include "codec/file_formats.h"
#include "decoder_test_support.h"
#include "headers.h"
#include "input_lines.h"
#include "jobcore/jobstate.h"
#include "names.h"

namespace decoder {
namespace {

using decoder_test::DecoderTest;
using decoder_test::Fill;
using decoder_test::InputFile;

// One line with what DetectHeader must make of it. The last three members describe the
// surroundings: job state before the call and text that the input delivers afterwards. They have
// defaults, so a row names them only when its rule looks beyond the line itself.
struct HeaderCase {
    const char* what;
    std::string line;
    int format;  // expected
    int16_t part;
    int16_t total;
    const char* name;
    int formatInForce = 0;       // the job's fileFormat before the line
    int16_t partCount = 0;       // the job's partCount before the line
    std::string following = "";  // the input behind the line
};

// GoogleTest finds this overload by the argument's type and prints the description in a failure
// instead of the raw bytes of the struct.
void PrintTo(const HeaderCase& c, std::ostream* out) {
    *out << c.what;
}

class DetectHeaderTest : public DecoderTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(DetectHeaderTest, FindsFormatPartsAndName) {
    const HeaderCase& c = GetParam();
    // Both job fields go in before the call because some results depend on them. A begin line met
    // with format 4 and 5 parts in force stays format 4 with total 5, while the same kind of line
    // with format 3 and 7 parts gives format 3 and total 1.
    SetFormat(c.formatInForce);
    TheJob().partCount = c.partCount;
    InputFile input(c.following);
    LineBuffer line;
    Fill(line, c.line);
    NameBuffer name;
    // No row expects -1, so a call that leaves either number unwritten fails the comparison.
    int16_t part = -1;
    int16_t total = -1;
    EXPECT_EQ(DetectHeader(context, line, input.handle(), part, total, name), c.format);
    EXPECT_EQ(part, c.part);
    EXPECT_EQ(total, c.total);
    EXPECT_STREQ(name, c.name);
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(context.binarySeen);
}

INSTANTIATE_TEST_SUITE_P(
    Styles, DetectHeaderTest,
    ::testing::Values(
        HeaderCase{"begin line", "begin 644 x.zip\r", 3, 1, 1, "x.zip"},
        HeaderCase{"star begin line", "*begin x.zip\n", 3, 1, 1, "x.zip"},
        HeaderCase{"begin line, mode run into the name", "begin 644x.zip\n", 3, 1, 1, "x.zip"},
        HeaderCase{"begin line without a name", "begin 644\r", 3, 1, 1, ""},
        HeaderCase{"begin line in a multi-part format", "begin 644 x.zip\n", 4, 1, 5, "x.zip", 4,
                   5},
        HeaderCase{"begin line after a Single File", "begin 600 y.bin\n", 3, 1, 1, "y.bin", 3, 7},
        HeaderCase{"SimTel", "------------ Part 2 of 5 ------------\r", 5, 2, 5, UNKNOWN_NAME},
        HeaderCase{"Comp.binaries", "Archive-name: xfile/part03\r", 4, 3, 7, "xfile", 0, 7},
        HeaderCase{"Comp.binaries, any case", "ARCHIVE-NAME:   LONGNAME/PART12\n", 4, 12, 0,
                   "LONGNAME"},
        HeaderCase{"Alt.binaries 1", "Subject: x.zip (2/5)\r", 6, 2, 5, "x.zip"},
        HeaderCase{"Alt.binaries 3 by parentheses", "Subject: xzip (2/5)\r", 8, 2, 5, "xzip"},
        HeaderCase{"Alt.binaries 2", "Subject: x.zip [part 2/5]\r", 7, 2, 5, "x.zip"},
        HeaderCase{"Alt.binaries 3", "Subject: x.zip [2/5]\r", 8, 2, 5, "x.zip"},
        HeaderCase{"Alt.binaries 4", "Subject: xzip [2/5]\r", 9, 2, 5, "xzip"},
        HeaderCase{"Subject with a dash word", "Subject: - x.zip (1/2)\n", 6, 1, 2, "x.zip"},
        HeaderCase{"bitftp", "Subject: NAME.EXT, Part 001 of 004 (XXencoded)\r", 17, 1, 4,
                   "NAME.EXT,"},
        HeaderCase{"Tressil v2.3", "section 2/3   file x.zip   [ Tressil v2.3 ]\r", 13, 2, 3,
                   "x.zip"},
        HeaderCase{"Tressil v2.3 part 1", "section 1/3   file x.zip   [ Tressil v2.3 ]\r", 13, 1, 3,
                   "x.zip", 0, 0, "\r\nM````\r\n"},
        HeaderCase{"Q.X.Z.", "section 2 of uuencode 5.24 of file NAME.EXT    by Quorvane, Inc.\n",
                   20, 2, 4, "NAME.EXT", 0, 4},
        HeaderCase{"Q.X.Z. with xxencode",
                   "section 1 of xxencode 5.24 of file NAME.EXT    by Quorvane, Inc.\n", 20, 1, 0,
                   "NAME.EXT"},
        HeaderCase{"shar", "BEGIN------------ x.zip ------------ part 2/3 ---\n", 10, 2, 3,
                   "x.zip"},
        HeaderCase{"xmitBin", "BEGIN --- CUT HERE --- Cut Here --- cut here --- x.zip 2/3\r", 16, 2,
                   3, "x.zip"},
        HeaderCase{"xmitBin of a name holding part",
                   "BEGIN --- CUT HERE --- Cut Here --- cut here --- depart.zip 2/3\r", 16, 2, 3,
                   "depart.zip"},
        HeaderCase{"X-File", "X-File-Name: x.zip\n", 11, 2, 4, "x.zip", 0, 0,
                   "X-Part: 2\nX-Part-Total: 4\nM````\n"},
        HeaderCase{"X-File with its sum", "X-File-Name: x.zip\r", 11, 1, 1, "x.zip", 0, 0,
                   "x-part: 1\r\nx-part-total: 1\r\nX-File-Sum: 123\r\n"},
        HeaderCase{"POST V1.2.0", "POST V1.2.0 x.zip (Part 2/3)\r", 14, 2, 3, "x.zip"},
        HeaderCase{"POST V2.0.1", "POST V2.0.1 x.zip (Part 2/3)\r", 15, 2, 3, "x.zip"},
        HeaderCase{"BinHex notice", "(This file must be converted with BinHex 4.0)\r", 3, 1, 1,
                   UNKNOWN_NAME},
        HeaderCase{"macutils BinHex notice",
                   "(This file must be converted; you knew that already.)\n", 3, 1, 1,
                   UNKNOWN_NAME},
        HeaderCase{"BinHex notice, any case", "(THIS FILE MUST BE CONVERTED WITH BINHEX\n", 3, 1, 1,
                   UNKNOWN_NAME},
        HeaderCase{"AOL", "Subj: #2(3)\r", 18, 2, 3, UNKNOWN_NAME},
        HeaderCase{"Squirrel", "------ begin of x.zip part 2/3 ------\r", 19, 2, 3, "x.zip"},
        HeaderCase{"TOVRIX", "x.zip    section  2/3   TOVRIX 2.0 by Quorvane, Inc.\r", 12, 2, 3,
                   "x.zip"}));

// A row needs no expected values, since every one must give format 0, part 0, total 0 and no
// message.
struct MissCase {
    const char* what;
    std::string line;
    std::string following = "";
};

void PrintTo(const MissCase& c, std::ostream* out) {
    *out << c.what;
}

class NearMissTest : public DecoderTest, public ::testing::WithParamInterface<MissCase> {};

TEST_P(NearMissTest, IsNoHeader) {
    InputFile input(GetParam().following);
    LineBuffer line;
    Fill(line, GetParam().line);
    NameBuffer name;
    // Starting from -1 shows that DetectHeader clears both numbers even when it finds no header,
    // so a caller never reads leftovers from an earlier line.
    int16_t part = -1;
    int16_t total = -1;
    EXPECT_EQ(DetectHeader(context, line, input.handle(), part, total, name), 0);
    EXPECT_EQ(part, 0);
    EXPECT_EQ(total, 0);
    EXPECT_TRUE(messages.empty());
}

// Most rows take a style accepted above and spoil one feature of it. The line end counts too:
// "begin 644" with nothing behind it is refused here, while "begin 644\r" is accepted above with
// an empty name. A Subject with part 0 is passed over without a message, unlike a part number
// above 99.
INSTANTIATE_TEST_SUITE_P(
    Lines, NearMissTest,
    ::testing::Values(
        MissCase{"Subject without closing bracket", "Subject: x.zip [2/5\r"},
        MissCase{"Subject with part 0", "Subject: x.zip (0/3)\r"},
        MissCase{"Subject without numbers", "Subject: Re: my pictures\r"},
        MissCase{"Archive-name without part", "Archive-name: xfile\r"},
        MissCase{"Archive-name without number", "Archive-name: xfile/partx\r"},
        MissCase{"begin without mode", "begin x.zip\r"},
        MissCase{"begin without blank", "begin-644 x.zip\r"},
        MissCase{"begin line at the end of the input", "begin 644"}, MissCase{"ending", "ending\r"},
        MissCase{"SimTel without part", "------------ hello ------------\r"},
        MissCase{"section without number", "sections of text\r"},
        MissCase{"section of something else", "section 1 x\r"},
        MissCase{"Tressil without file", "section 1/3   x.zip\r"},
        MissCase{"xmitBin with two groups", "BEGIN --- CUT HERE --- cut here --- x.zip 1/2\r"},
        MissCase{"shar without part numbers", "BEGIN------------ x.zip ------------ part ---\r"},
        MissCase{"POST without part", "POST V1.2.0 x.zip\r"},
        MissCase{"AOL without closing", "Subj: #2(3\r"},
        MissCase{"AOL without hash", "Subj: 2(3)\r"},
        MissCase{"Squirrel without begin of", "------ x.zip part 2/3\r"},
        MissCase{"TOVRIX without section", "x.zip TOVRIX 2/3\r"},
        MissCase{"BinHex notice cut short", "(This file must be convert\r"},
        MissCase{"X-File at the end of the input", "X-File-Name: x.zip\r", "X-Part: 1\r"},
        MissCase{"X-File without digits", "X-File-Name: x.zip\n", "X-Part: x\nX-Part-Total: 1\n"},
        MissCase{"plain text", "Hello, world.\r"}, MissCase{"empty line", ""}));

// A part number that is too high makes the line no header, but the person is told. The message
// gives the number as read, so 150 and 100 both appear in full.
TEST_F(DecoderTest, OutOfRangePartNumbersAreShownAndRefused) {
    InputFile input("");
    LineBuffer line;
    Fill(line, "Subject: x.zip (150/200)\r");
    NameBuffer name;
    int16_t part = 0;
    int16_t total = 0;
    EXPECT_EQ(DetectHeader(context, line, input.handle(), part, total, name), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Part 150 Must be Between 1 and 99.");

    Fill(line, "X-File-Name: x.zip\n");
    // The X-File rule finds its part number in the lines behind the header, so this case needs an
    // input of its own. Its message lands at index 1 because the fixture keeps collecting within
    // one test.
    InputFile xfile("X-Part: 100\nX-Part-Total: 4\n\n");
    EXPECT_EQ(DetectHeader(context, line, xfile.handle(), part, total, name), 0);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], "Part 100 Must be Between 1 and 99.");
}

// Pins a side effect on the caller's buffer: the slash is overwritten with a NUL and not restored
// when no part number follows. "Archive-name: x/nothing" comes back as "Archive-name: x", and that
// is what any later check of the same buffer sees.
TEST_F(DecoderTest, ArchiveNameCutsTheLineAtItsSlash) {
    InputFile input("");
    LineBuffer line;
    Fill(line, "Archive-name: x/nothing\r");
    NameBuffer name;
    int16_t part = 0;
    int16_t total = 0;
    EXPECT_EQ(DetectHeader(context, line, input.handle(), part, total, name), 0);
    EXPECT_STREQ(line, "Archive-name: x");
}

// The flag is set only for a high byte that lies inside the line and only when the search runs to
// its end. The three steps share one context, so the flag has to be cleared by hand after the
// first.
TEST_F(DecoderTest, HighBytesOutsideAHeaderMarkBinaryData) {
    InputFile input("");
    LineBuffer line;
    NameBuffer name;
    int16_t part = 0;
    int16_t total = 0;
    Fill(line, "caf\xE9\r");
    EXPECT_EQ(DetectHeader(context, line, input.handle(), part, total, name), 0);
    EXPECT_TRUE(context.binarySeen);

    // A rule that stops the search skips the check.
    context.binarySeen = false;
    Fill(line, "begin \xE9\r");
    EXPECT_EQ(DetectHeader(context, line, input.handle(), part, total, name), 0);
    EXPECT_FALSE(context.binarySeen);

    // A byte behind the NUL is not in the line.
    Fill(line, "plain");
    // "plain" fills indexes 0 to 4 and its NUL is at 5, so index 6 is the first byte behind the
    // end.
    line[6] = '\xE9';
    EXPECT_EQ(DetectHeader(context, line, input.handle(), part, total, name), 0);
    EXPECT_FALSE(context.binarySeen);
}

// A begin line is both a header and the first line of the section that the checksum covers, so
// detecting it must also step the current part's sum and size.
TEST_F(DecoderTest, BeginLineSetsNameFromHeaderAndStepsTheSection) {
    InputFile input("");
    LineBuffer line;
    Fill(line, "begin 644 x.zip\r");
    NameBuffer name;
    int16_t part = 0;
    int16_t total = 0;
    ASSERT_EQ(DetectHeader(context, line, input.handle(), part, total, name), 3);
    EXPECT_TRUE(context.nameFromHeader);
    PartRecord expected;
    // The line was read with CR but the expected sum is stepped with LF. Equal results mean that
    // the section sum does not depend on which line end the file uses.
    StepSectionLine(expected, "begin 644 x.zip\n");
    EXPECT_EQ(CurrentPart().actualSum, expected.actualSum);
    // 15 characters of text and one for the line end.
    EXPECT_EQ(CurrentPart().actualSize, 16);
}

// DetectHeader has no result that carries the coding method, so the notice leaves it in the job,
// where the decoding of the data behind it can find it.
TEST_F(DecoderTest, BinHexNoticeChoosesTheMethod) {
    InputFile input("");
    LineBuffer line;
    Fill(line, "(This file must be converted with BinHex 4.0)\r");
    NameBuffer name;
    int16_t part = 0;
    int16_t total = 0;
    ASSERT_EQ(DetectHeader(context, line, input.handle(), part, total, name), 3);
    EXPECT_EQ(TheJob().codeMethod, codec::CodeMethod::BinHex);
}

// The lines that a rule reads ahead count in lineNumber; the line it puts back
// is read again next.
struct LookAheadCase {
    const char* what;
    std::string header;
    std::string following;
    // 0 for a rule that reads ahead and then refuses the header; the lines it took still count.
    int format;
    int linesCounted;
    std::string nextLine;  // what the input delivers next
};

void PrintTo(const LookAheadCase& c, std::ostream* out) {
    *out << c.what;
}

class LookAheadTest : public DecoderTest, public ::testing::WithParamInterface<LookAheadCase> {};

TEST_P(LookAheadTest, CountsTheLinesReadAndPutsBackTheLast) {
    const LookAheadCase& c = GetParam();
    InputFile input(c.following);
    LineBuffer line;
    Fill(line, c.header);
    NameBuffer name;
    int16_t part = 0;
    int16_t total = 0;
    // Starting at 10 instead of 0 tells a rule that adds to the count from one that overwrites it.
    context.lineNumber = 10;
    EXPECT_EQ(DetectHeader(context, line, input.handle(), part, total, name), c.format);
    EXPECT_EQ(context.lineNumber, 10 + c.linesCounted);
    // Reading on through the same handle shows where the rule left the input, so a line put back
    // twice or not at all shows up here.
    EXPECT_EQ(input.NextLine(), c.nextLine);
}

// In the first X-File row the two number lines count and the blank third line is put back, giving
// 2; with X-File-Sum in third place that line is kept and the count is 3. A failing total line
// stays consumed. Tressil part 1 passes over two blank lines in search of a table and puts back
// the data line, while part 2 reads nothing at all. The Q.X.Z. row counts a blank line, "table"
// and two table lines, giving 4. CR LF arrives as a lone CR, hence the expected "\r".
INSTANTIATE_TEST_SUITE_P(
    Rules, LookAheadTest,
    ::testing::Values(
        LookAheadCase{"X-File puts back its fourth line", "X-File-Name: x.zip\r",
                      "X-Part: 2\r\nX-Part-Total: 4\r\n\r\nBEGIN--cut here--\r\n", 11, 2, "\r"},
        LookAheadCase{"X-File keeps its sum line", "X-File-Name: x.zip\n",
                      "X-Part: 2\nX-Part-Total: 4\nX-File-Sum: 77\nM````\n", 11, 3, "M````\n"},
        LookAheadCase{"X-File failing keeps what it read", "X-File-Name: x.zip\n",
                      "X-Part: 2\nX-Part-Total: none\nM````\n", 0, 2, "M````\n"},
        LookAheadCase{"Tressil part 1 without table", "section 1/2   file x.zip\r",
                      "\r\n\r\nM````\r\n", 13, 2, "M````\r"},
        LookAheadCase{"Tressil part 2 reads nothing", "section 2/2   file x.zip\r", "\r\nM````\r\n",
                      13, 0, "\r"},
        LookAheadCase{
            "Q.X.Z. part 1 with table",
            "section 1 of xxencode 5.24 of file x.zip    by Quorvane, Inc.\n",
            "\ntable\n+-0123456789ABCDEFGHIJKLMNOPQRSTU\nVWXYZabcdefghijklmnopqrstuvwxyz\n"
            "h0000\n",
            20, 4, "h0000\n"},
        LookAheadCase{"MIME header block", "Content-Type: application/octet-stream\r",
                      "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment; "
                      "filename=\"a.b\"\r\n\r\nYWJj\r\n",
                      3, 3, "YWJj\r"},
        LookAheadCase{"MIME block without BASE64", "Content-Type: multipart/mixed; boundary=b\r",
                      "\r\n--b\r\n", 0, 1, "--b\r"}));

// A translation table is read while the header is still being detected, before the caller can
// select the part. The rule must therefore switch to record 1 itself, or the table's lines would
// be added to the sum of whichever part came before.
TEST_F(DecoderTest, TranslationTableBelongsToPartOnesSection) {
    const std::string table1 = "table\n";
    const std::string table2 = "+-0123456789ABCDEFGHIJKLMNOPQRSTU\n";
    const std::string table3 = "VWXYZabcdefghijklmnopqrstuvwxyz\n";
    InputFile input("\n" + table1 + table2 + table3 + "h0000\n");
    // Record 3 stands for a part handled earlier, so that both the switch to 1 and an addition to
    // the wrong record become visible.
    SetCurrentPart(3);
    LineBuffer line;
    Fill(line, "section 1/3   file x.zip   [ Tressil v2.3 ]\n");
    NameBuffer name;
    int16_t part = 0;
    int16_t total = 0;
    ASSERT_EQ(DetectHeader(context, line, input.handle(), part, total, name), 13);
    PartRecord expected;
    StepSectionLine(expected, table1.c_str());
    StepSectionLine(expected, table2.c_str());
    StepSectionLine(expected, table3.c_str());
    EXPECT_EQ(CurrentPartNumber(), 1);
    EXPECT_EQ(PartAt(1).actualSum, expected.actualSum);
    // The three table lines with their line ends, 72 in all; the blank line in front of the table
    // is left out of the section.
    EXPECT_EQ(PartAt(1).actualSize, 6 + 34 + 32);
    EXPECT_EQ(PartAt(3).actualSize, 0);
}

// When the X-Part line is absent the part stays 0 and the range message appears. This differs from
// "X-Part: x" in the near misses, which is refused silently.
TEST_F(DecoderTest, XFileWithoutPartNumberIsRefusedWithItsMessage) {
    InputFile input("Subject: x\nX-Part-Total: 4\n\n");
    LineBuffer line;
    Fill(line, "X-File-Name: x.zip\n");
    NameBuffer name;
    int16_t part = 0;
    int16_t total = 0;
    EXPECT_EQ(DetectHeader(context, line, input.handle(), part, total, name), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Part 0 Must be Between 1 and 99.");
}

}  // namespace
}  // namespace decoder
