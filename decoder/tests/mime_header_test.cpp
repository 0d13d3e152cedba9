// The MIME part header: which blocks announce a base64 file, and its name.
#include <gtest/gtest.h>

#include <string>

#include "decoder_test_support.h"
#include "headers.h"
#include "jobcore/jobstate.h"
#include "mime_params.h"

namespace decoder {
namespace {

using decoder_test::DecoderTest;
using decoder_test::Fill;
using decoder_test::InputFile;

// Checks how a MIME part header is recognised and how a parameter is read from its list. The
// header tests give DetectHeader a Content-Type line and an input holding the lines that follow,
// then look at the format, the name, the job's method and the place where the input stands. The
// parameter tests ask ReadPlainParameter, MimeParameter and MimeParameterByGMime the same
// question, with the last as the reference. Both groups take their cases from tables, so a new
// rule usually needs only a new row.
struct MimeCase {
    const char* what;
    std::string contentType;  // the line DetectHeader is given
    std::string following;    // the rest of the input
    int format;
    const char* name;
    std::string nextLine;  // what the input delivers afterwards
};

void PrintTo(const MimeCase& c, std::ostream* out) {
    *out << c.what;
}

// Takes the parameter interface alone, because TestWithParam would bring in a second
// ::testing::Test beside the one DecoderTest already has.
class MimeHeaderTest : public DecoderTest, public ::testing::WithParamInterface<MimeCase> {};

TEST_P(MimeHeaderTest, RecognisesBase64Parts) {
    const MimeCase& c = GetParam();
    InputFile input(c.following);
    LineBuffer line;
    Fill(line, c.contentType);
    NameBuffer name;
    // Starts at a value that is never expected, so the checks for 1 below prove that DetectHeader
    // wrote it.
    int16_t part = -1;
    int16_t total = -1;
    EXPECT_EQ(DetectHeader(context, line, input.handle(), part, total, name), c.format);
    // 3 is the format of a recognised base64 part. It counts as part 1 of 1, and nameFromHeader is
    // expected even when no name was given and UNKNOWN_NAME stands in.
    if (c.format == 3) {
        EXPECT_EQ(TheJob().codeMethod, codec::CodeMethod::MIME);
        EXPECT_EQ(part, 1);
        EXPECT_EQ(total, 1);
        EXPECT_TRUE(context.nameFromHeader);
        EXPECT_STREQ(name, c.name);
    } else {
        // A block that is not taken leaves the method and the name flag untouched. Its part
        // numbers and name are not looked at, so these rows give an empty name.
        EXPECT_EQ(TheJob().codeMethod, codec::CodeMethod::Auto);
        EXPECT_FALSE(context.nameFromHeader);
    }
    // Shows how far DetectHeader read. After a complete block the blank line is consumed and the
    // first data line comes next, with the CR but not the LF of its line end.
    EXPECT_EQ(input.NextLine(), c.nextLine);
}

// The rows are grouped by outcome. A name comes from the Content-Type line or from a filename
// parameter before or after the encoding line; a path is reduced to its last part, and a name of
// dots becomes UNKNOWN_NAME. A block is refused when the input ends before its blank line, even if
// BASE64 was already seen. A media type that runs to the end of the text without a line end
// refuses at once, with nothing read from the input.
INSTANTIATE_TEST_SUITE_P(
    Blocks, MimeHeaderTest,
    ::testing::Values(
        MimeCase{"name in the Content-Type line",
                 "Content-Type: Application/octet-stream; name=x.zip\r",
                 "Content-Transfer-Encoding: BASE64\r\n\r\nYWJj\r\n", 3, "x.zip", "YWJj\r"},
        MimeCase{"quoted name", "Content-Type: Application/octet-stream; name=\"x.zip\"\n",
                 "Content-Transfer-Encoding: base64\nContent-Description: \"x\"\n\nYWJj\n", 3,
                 "x.zip", "YWJj\n"},
        MimeCase{"name from a later filename parameter", "content-type: application/octet-stream\r",
                 "Content-Transfer-Encoding: Base64\r\nContent-Disposition: attachment; "
                 "filename=\"later.bin\"\r\n\r\nYWJj\r\n",
                 3, "later.bin", "YWJj\r"},
        MimeCase{"name before the encoding line", "Content-Type: application/octet-stream\r",
                 "Content-Disposition: inline; filename=first.bin\r\nContent-Transfer-Encoding: "
                 "BASE64\r\n\r\n",
                 3, "first.bin", ""},
        MimeCase{"no name at all", "Content-Type: application/octet-stream\r",
                 "Content-Transfer-Encoding: BASE64\r\n\r\n", 3, UNKNOWN_NAME, ""},
        MimeCase{"hostile name", "Content-Type: a/b; name=\"../../etc/passwd\"\r",
                 "Content-Transfer-Encoding: BASE64\r\n\r\n", 3, "passwd", ""},
        MimeCase{"long name kept", "Content-Type: a/b; name=averylongname.text\r",
                 "Content-Transfer-Encoding: BASE64\r\n\r\n", 3, "averylongname.text", ""},
        MimeCase{"name of dots", "Content-Type: a/b; name=\"..\"\r",
                 "Content-Transfer-Encoding: BASE64\r\n\r\n", 3, UNKNOWN_NAME, ""},
        MimeCase{"multipart container passed over",
                 "Content-Type: multipart/mixed; boundary=\"1000_boundary_fffffc19\"\r",
                 "\r\n--1000_boundary_fffffc19\r\n", 0, "", "--1000_boundary_fffffc19\r"},
        MimeCase{"BinHex part passed over",
                 "Content-Type: Application/mac-binhex40; name=\"x.hqx\"\r",
                 "Content-Description: \"x\"\r\nContent-Disposition: attachment; "
                 "filename=\"x\"\r\n\r\n\r\n(This file must be converted with BinHex 4.0)\r\n",
                 0, "", "\r"},
        MimeCase{"BinHex part announcing BASE64 stops", "Content-Type: application/mac-binhex40\r",
                 "Content-Transfer-Encoding: base64\r\n\r\nxyz\r\n", 0, "", "xyz\r"},
        MimeCase{"text part", "Content-Type: text/plain; charset=us-ascii\r",
                 "Content-Transfer-Encoding: 7bit\r\n\r\nHello\r\n", 0, "", "Hello\r"},
        MimeCase{"input ends inside the block", "Content-Type: a/b\r",
                 "Content-Transfer-Encoding: BASE64\r\nX-Other: 1\r\n", 0, "", ""},
        MimeCase{"input ends before BASE64", "Content-Type: a/b\r", "X-Other: 1\r\n", 0, "", ""},
        MimeCase{"media type without its end", "Content-Type: a",
                 "Content-Transfer-Encoding: "
                 "BASE64\r\n\r\n",
                 0, "", "Content-Transfer-Encoding: BASE64\r"},
        MimeCase{"type without subtype still reads the block", "Content-Type: text\r",
                 "Content-Transfer-Encoding: BASE64\r\n\r\nYQ==\r\n", 3, UNKNOWN_NAME, "YQ==\r"}));

TEST_F(DecoderTest, MimeLinesReadAheadAreCounted) {
    InputFile input("Content-Transfer-Encoding: BASE64\r\nA: b\r\n\r\nYWJj\r\n");
    LineBuffer line;
    Fill(line, "Content-Type: a/b; name=x\r");
    NameBuffer name;
    int16_t part = 0;
    int16_t total = 0;
    context.lineNumber = 1;
    ASSERT_EQ(DetectHeader(context, line, input.handle(), part, total, name), 3);
    // The encoding line, "A: b" and the blank line were read, which makes 1 + 3; the data line is
    // still unread and not counted.
    EXPECT_EQ(context.lineNumber, 4);
}

// The plain reading of a parameter list answers as GMime does wherever it
// answers at all, and leaves to GMime every list it does not read in full.
struct PlainCase {
    // Also the name of the test, so it must be unique and made of letters, digits and underscores
    // only.
    const char* what;
    // What follows the semicolon behind the media type, without that semicolon.
    const char* parameters;
    // Compared without regard to case, as some rows spell it differently from the list.
    const char* key;
    bool plain;  // read without GMime
};

void PrintTo(const PlainCase& c, std::ostream* out) {
    *out << c.what;
}

class PlainParameters : public ::testing::TestWithParam<PlainCase> {};

TEST_P(PlainParameters, AnswerAsGMimeDoes) {
    const PlainCase& c = GetParam();
    // The three results start with the same text, so when a parameter is not found the comparisons
    // also show that the outputs were treated alike.
    std::string plain = "untouched";
    const PlainReading reading = ReadPlainParameter(c.parameters, c.key, plain);
    EXPECT_EQ(reading != PlainReading::NotPlain, c.plain);
    std::string reference = "untouched";
    const bool found = MimeParameterByGMime(c.parameters, c.key, reference);
    std::string value = "untouched";
    // Must agree with GMime for each row, whether the plain reading could answer or had to leave
    // the list to GMime.
    EXPECT_EQ(MimeParameter(c.parameters, c.key, value), found);
    EXPECT_EQ(value, reference);
    // NotPlain tells nothing about whether the parameter exists, so only a plain answer is held
    // against the reference.
    if (reading != PlainReading::NotPlain) {
        EXPECT_EQ(reading == PlainReading::Found, found);
        EXPECT_EQ(plain, reference);
    }
}

// The rows marked true include lists without the key: a list read in full may be answered with
// "not there". The rows marked false hold continuations, charsets, encoded words, escapes,
// comments, eight-bit characters, repeated names, line breaks or broken syntax. One such feature
// is enough to give up the whole list, even where the wanted value looks simple, as in
// "name=a.txt;" with its separator at the end.
const PlainCase PLAIN_CASES[] = {
    {"QuotedName", " name=\"m.bin\"", "name", true},
    {"TokenName", " name=m.bin", "name", true},
    {"NameInAnotherCase", " NAME=\"Pic.JPG\"", "name", true},
    {"KeyInAnotherCase", " name=\"pic.jpg\"", "NaMe", true},
    {"SecondOfThree", " charset=us-ascii; name=\"a b.txt\"; x-mac-type=TEXT", "name", true},
    {"NoBlanks", "boundary=xyz;name=q", "boundary", true},
    {"BlanksAroundTheSign", " name = \"spaced.txt\" ; size=12", "size", true},
    {"TabsBetween", "\tname=tab.txt;\tsize=3", "name", true},
    {"Absent", " charset=us-ascii", "name", true},
    {"EmptyList", "", "name", true},
    {"OnlyBlanks", "   ", "filename", true},
    {"NumbersOfAPartial", " number=2; total=5; id=\"abc@example.org\"", "total", true},
    {"IdWithSigns", " id=\"<x.y+z@host>\"; number=1", "id", true},
    {"BoundaryWithSigns", " boundary=\"----=_Part_0_12.34\"", "boundary", true},
    {"PrefixOfAnotherName", " filenames=no.txt; filename=yes.txt", "filename", true},
    {"Continuation", " name*0=\"my\"; name*1=\" scan.pdf\"", "name", false},
    {"Charset", " filename*=UTF-8''r%C3%A9sum%C3%A9.pdf", "filename", false},
    {"EncodedWord", " name=\"=?UTF-8?B?csOpc3Vtw6kucGRm?=\"", "name", false},
    {"Escape", " name=\"a\\\"b.txt\"", "name", false},
    {"Comment", " name=a.txt (the file)", "name", false},
    {"EightBit", " name=\"r\xc3\xa9sum\xc3\xa9.pdf\"", "name", false},
    {"Twice", " name=a.txt; name=b.txt", "name", false},
    {"Unclosed", " name=\"a.txt", "name", false},
    {"NoValue", " name=", "name", false},
    {"NoSign", " name", "name", false},
    {"SeparatorAtTheEnd", " name=a.txt;", "name", false},
    {"TwoSeparators", " name=a.txt;; size=1", "name", false},
    {"BlanksInAValue", " name=a b.txt", "name", false},
    {"QuotedEmpty", " name=\"\"", "name", false},
    {"QuotedLeadingBlank", " name=\" a.txt\"", "name", false},
    {"QuotedBlanksInARow", " name=\"a  b.txt\"", "name", false},
    {"LineBreak", " name=\"a.txt\";\r\n size=1", "name", false},
    {"SlashInAToken", " name=dir/a.txt", "name", false},
};

// Replaces the default numbering, so a failing row is reported by its description.
INSTANTIATE_TEST_SUITE_P(Lists, PlainParameters, ::testing::ValuesIn(PLAIN_CASES),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace decoder
