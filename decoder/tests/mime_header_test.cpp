// The MIME part header: which blocks announce a base64 file, and its name.
#include <gtest/gtest.h>

#include <string>

#include "decoder_test_support.h"
#include "headers.h"
#include "jobcore/jobstate.h"

namespace decoder {
namespace {

using decoder_test::DecoderTest;
using decoder_test::Fill;
using decoder_test::InputFile;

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

class MimeHeaderTest : public DecoderTest, public ::testing::WithParamInterface<MimeCase> {};

TEST_P(MimeHeaderTest, RecognisesBase64Parts) {
    const MimeCase& c = GetParam();
    InputFile input(c.following);
    LineBuffer line;
    Fill(line, c.contentType);
    NameBuffer name;
    int16_t part = -1;
    int16_t total = -1;
    EXPECT_EQ(DetectHeader(context, line, input.handle(), part, total, name), c.format);
    if (c.format == 3) {
        EXPECT_EQ(TheJob().codeMethod, codec::CodeMethod::MIME);
        EXPECT_EQ(part, 1);
        EXPECT_EQ(total, 1);
        EXPECT_TRUE(context.nameFromHeader);
        EXPECT_STREQ(name, c.name);
    } else {
        EXPECT_EQ(TheJob().codeMethod, codec::CodeMethod::Auto);
        EXPECT_FALSE(context.nameFromHeader);
    }
    EXPECT_EQ(input.NextLine(), c.nextLine);
}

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
    EXPECT_EQ(context.lineNumber, 4);
}

}  // namespace
}  // namespace decoder
