// MIME mail through the decode job: names as mailers write them (RFC 2231,
// RFC 2047, folded fields, the Content-Disposition filename first),
// quoted-printable attachments, a body that lost its boundary, and the
// names a begin line does not give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decoder/decoder.h"
#include "job_test_support.h"
#include "jobcore/jobstate.h"
#include "jobcore/settings.h"
#include "postings.h"
#include "testsupport/files.h"
#include "testsupport/random_bytes.h"

namespace decoder {
namespace {

using decoder_test::Base64Lines;
using decoder_test::JobTest;
using decoder_test::SixBitData;

constexpr char BOUNDARY[] = "=_b0und";

// A mail of one attachment whose part header is `header` (its lines, CR LF
// between them), in base64, with the closing boundary unless `cut`.
std::string Mail(const std::string& header, const std::string& bytes, bool cut = false) {
    std::string mail =
        "From: a@example.org\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"" +
        std::string(BOUNDARY) + "\"\r\n\r\npreamble\r\n--" + BOUNDARY + "\r\n" + header +
        "\r\nContent-Transfer-Encoding: base64\r\n\r\n" + Base64Lines(bytes, 76, "\r\n");
    if (!cut) {
        mail += "\r\n--" + std::string(BOUNDARY) + "--\r\n";
    }
    return mail;
}

class MimeJob : public JobTest {};

struct NameCase {
    const char* what;
    std::string header;
    std::string name;
};

class MimeNames : public MimeJob, public ::testing::WithParamInterface<NameCase> {};

TEST_P(MimeNames, AreTheMailersNames) {
    const std::string bytes = testsupport::RandomBytes(1000, 3);
    ASSERT_EQ(DecodeText("mail.txt", Mail(GetParam().header, bytes)), 0);
    EXPECT_STREQ(TheJob().outputPath, GetParam().name.c_str());
    EXPECT_TRUE(Read(GetParam().name) == bytes);
    EXPECT_FALSE(TheJob().apparently);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, MimeNames,
    ::testing::Values(
        NameCase{"Rfc2231CharsetAndPercentCodes",
                 "Content-Type: application/pdf\r\nContent-Disposition: attachment; "
                 "filename*=UTF-8''r%C3%A9sum%C3%A9.pdf",
                 "r\xc3\xa9sum\xc3\xa9.pdf"},
        NameCase{"Rfc2231Continuations",
                 "Content-Type: application/pdf; name*0=\"my\"; name*1=\" scan.pdf\"",
                 "my scan.pdf"},
        NameCase{"NameInCapitals", "Content-Type: application/zip; NAME=x.zip", "x.zip"},
        NameCase{"QuotedWithABlank", "Content-Type: application/pdf; name=\"my scan.pdf\"",
                 "my scan.pdf"},
        NameCase{"QuotedWithEscapes",
                 "Content-Type: application/pdf; name=\"a \\\"quoted\\\" name.pdf\"",
                 "a \"quoted\" name.pdf"},
        NameCase{"Rfc2047EncodedWord",
                 "Content-Type: application/pdf; name=\"=?UTF-8?B?csOpc3Vtw6kucGRm?=\"",
                 "r\xc3\xa9sum\xc3\xa9.pdf"},
        NameCase{"Latin1EncodedWord",
                 "Content-Type: application/pdf; name=\"=?ISO-8859-1?Q?r=E9sum=E9.pdf?=\"",
                 "r\xc3\xa9sum\xc3\xa9.pdf"},
        NameCase{"DispositionBeforeType",
                 "Content-Type: application/octet-stream; name=\"wrong.bin\"\r\n"
                 "Content-Disposition: attachment; filename=\"right.bin\"",
                 "right.bin"},
        NameCase{"FoldedField",
                 "Content-Type: application/octet-stream\r\nContent-Disposition: attachment;\r\n"
                 "\tfilename=\"folded name.bin\"",
                 "folded name.bin"},
        NameCase{"HostilePath", "Content-Type: a/b; name=\"../../etc/passwd\"", "passwd"}),
    [](const auto& info) { return std::string(info.param.what); });

// With "Keep Long File Names" off, the same names take the short-name rule.
TEST_F(MimeJob, ShortNamesWithTheSettingOff) {
    TheSettings().decodelongnames = 0;
    const std::string bytes = testsupport::RandomBytes(500, 4);
    ASSERT_EQ(DecodeText("mail.txt",
                         Mail("Content-Type: application/pdf; name=\"my scan file.pdf\"", bytes)),
              0);
    EXPECT_STREQ(TheJob().outputPath, "my_scan_.pdf");
    EXPECT_TRUE(Read("my_scan_.pdf") == bytes);
}

// A base64 body that ends without the boundary behind it lost its end: the
// file is kept as decoded, "Apparently". One whose message has no boundary
// ends at the input's end.
TEST_F(MimeJob, ABodyWithoutItsBoundaryEndsApparently) {
    const std::string bytes = testsupport::RandomBytes(3000, 5);
    const std::string header = "Content-Type: application/octet-stream; name=\"x.bin\"";
    struct Case {
        const char* what;
        std::string text;
        size_t kept;  // bytes decoded
        bool apparently;
    };
    const std::string cut = Mail(header, bytes, true);
    const std::string lines = Base64Lines(bytes, 76, "\n");
    for (const Case& c :
         {Case{"the input ends in the body", cut, bytes.size(), true},
          Case{"a blank line and then the input's end", cut + "\r\n", bytes.size(), true},
          Case{"a blank line and other text", cut + "\r\nnot the boundary\r\n", bytes.size(), true},
          Case{"the body is closed", Mail(header, bytes), bytes.size(), false},
          Case{"no multipart message",
               "Content-Type: application/octet-stream; name=x.bin\n"
               "Content-Transfer-Encoding: base64\n\n" +
                   lines,
               bytes.size(), false}}) {
        ResetJobState();
        ASSERT_EQ(DecodeText("mail.txt", c.text), 0) << c.what;
        EXPECT_TRUE(Read("x.bin") == bytes.substr(0, c.kept)) << c.what;
        EXPECT_EQ(TheJob().apparently, c.apparently) << c.what;
        if (c.apparently) {
            EXPECT_STREQ(TheJob().resultNote, "\r\n\r\nMissing MIME boundary.") << c.what;
        }
    }
}

// A quoted-printable attachment: escapes, soft line breaks, blanks that a
// mailer added, blank lines and a "--" line of its own; the last line break
// belongs to the boundary.
TEST_F(MimeJob, QuotedPrintableAttachments) {
    const std::string mail = std::string("Content-Type: multipart/mixed; boundary=\"") + BOUNDARY +
                             "\"\r\n\r\n--" + BOUNDARY +
                             "\r\nContent-Type: text/plain; name=\"notes.txt\"\r\n"
                             "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
                             "line one=\r\n continues  \r\nx =3D y=09\r\n\r\n--=20\r\n-- not the "
                             "end\r\nsig=C3=A9\r\n--" +
                             BOUNDARY + "--\r\n";
    ASSERT_EQ(DecodeText("mail.txt", mail), 0);
    EXPECT_EQ(Read("notes.txt"), "line one continues\nx = y\t\n\n-- \n-- not the end\nsig\xc3\xa9");
    EXPECT_FALSE(TheJob().apparently);
    // The text of a mail, quoted-printable without a name, is no file.
    ResetJobState();
    EXPECT_EQ(DecodeText("text.txt",
                         "Content-Type: text/plain\nContent-Transfer-Encoding: quoted-printable\n\n"
                         "Hello =3D there\n"),
              -2);
}

// Names a begin line does not give: the Subject line's file, and a NUL in a
// begin line's name.
TEST_F(MimeJob, NamesBeginLinesLack) {
    const std::string bytes = testsupport::RandomBytes(400, 7);
    const std::string data = SixBitData(bytes, codec::CodeMethod::UU, "\n");
    ASSERT_EQ(DecodeText("post.txt", "Subject: Re: holiday photo.zip (the last)\n\nbegin 644\n" +
                                         data + "end\n"),
              0);
    EXPECT_TRUE(Read("photo.zip") == bytes);
    ResetJobState();
    ASSERT_EQ(DecodeText("nul.txt", std::string("begin 644 a\0b.bin\n", 18) + data + "end\n"), 0);
    EXPECT_TRUE(Read("a_b.bin") == bytes);
}

}  // namespace
}  // namespace decoder
