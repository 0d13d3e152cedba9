// The exact text of the encoder's output: small postings typed by hand into
// golden/, and every encodable format with UU and XX, with and without
// checksums, with both line ends, in one part and in several, against the
// templates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/file_formats.h"
#include "jobcore/jobstate.h"
#include "posting.h"
#include "support.h"
#include "testsupport/files.h"
#include "testsupport/random_bytes.h"

namespace encoder_test {
namespace {

using codec::CodeMethod;
using testsupport::RandomBytes;
using testsupport::ReadFile;
using testsupport::ScratchDirectory;
using testsupport::WriteFile;

// Takes an absolute path from the source tree, because the tests work inside a scratch directory,
// where a relative path to the golden files would lead nowhere.
std::string Golden(const std::string& file) {
    return ReadFile(std::string(TRESSIL_SOURCE_DIR) + "/encoder/tests/golden/" + file);
}

// Byte i is i mod 256, so 1000 bytes are three full runs of 0 to 255 and then 0 to 231: content
// that can be worked out by hand, as a golden text needs.
std::string Counting(size_t count) {
    std::string bytes;
    for (size_t i = 0; i < count; ++i) {
        bytes += static_cast<char>(i % 256);
    }
    return bytes;
}

struct GoldenCase {
    const char* label;
    // Filled by position: format, method, CR LF, checksums, then the limit on a part's size.
    JobSetup setup;  // with LF; each case also runs with CR LF
    const char* inputName;
    // Keeps its own length, so NUL bytes count as data; the SimTel case consists of nothing else.
    std::string input;
    // (output file, golden file) for each output
    std::vector<std::pair<std::string, std::string>> outputs;
};

std::vector<GoldenCase> GoldenCases() {
    const int16_t single = codec::FORMAT_SINGLE_FILE;
    // The limit of 250 is what splits the 100 zero bytes: they make three UU lines, of 45, 45 and
    // 10 bytes, which do not fit into one part together with the template text. The BinHex input
    // holds 0x90, the character that marks a run in BinHex and so has to be escaped in the data.
    return {
        {"UuSingle",
         {single, CodeMethod::UU, false, false, 60000},
         "A.B",
         "abc",
         {{"A.uue", "single_uu_abc.txt"}}},
        {"UuSingleWithSums",
         {single, CodeMethod::UU, false, true, 60000},
         "A.B",
         "abc",
         {{"A.uue", "single_uu_abc_sums.txt"}}},
        {"XxSingleWithSums",
         {single, CodeMethod::XX, false, true, 60000},
         "A.B",
         "abc",
         {{"A.xxe", "single_xx_abc_sums.txt"}}},
        {"SimTelThreeParts",
         {codec::FORMAT_SIMTEL, CodeMethod::UU, false, true, 250},
         "ZERO.BIN",
         std::string(100, '\0'),
         {{"ZERO1.uue", "simtel_zero_1of3.txt"},
          {"ZERO2.uue", "simtel_zero_2of3.txt"},
          {"ZERO3.uue", "simtel_zero_3of3.txt"}}},
        {"Mime1000Bytes",
         {single, CodeMethod::MIME, false, false, 60000},
         "DATA.BIN",
         Counting(1000),
         {{"DATA.mme", "mime_data1000.txt"}}},
        {"BinHexWithEscape",
         {single, CodeMethod::BinHex, false, false, 60000},
         "NAME.ZIP",
         std::string("Hi\x90!", 4),
         {{"NAME.hqx", "binhex_name_zip.txt"}}},
    };
}

class GoldenFiles : public ::testing::TestWithParam<std::tuple<GoldenCase, bool>> {};

TEST_P(GoldenFiles, OutputIsTheHandWrittenText) {
    const auto& [golden, crlf] = GetParam();
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    JobSetup setup = golden.setup;
    setup.crlf = crlf;
    Apply(setup);
    WriteFile(golden.inputName, golden.input);
    ASSERT_EQ(RunEncode(golden.inputName), 0);
    std::vector<std::string> expectedFiles = {golden.inputName};
    for (const auto& [output, file] : golden.outputs) {
        // The golden files hold LF ends; the CR LF text is derived from them, so that one file
        // serves both runs.
        const std::string expected = crlf ? Crlf(Golden(file)) : Golden(file);
        // An empty expected text would also match an empty output, so a golden file without
        // content has to fail here.
        ASSERT_FALSE(expected.empty()) << file;
        EXPECT_EQ(ReadFile(output), expected) << output;
        expectedFiles.push_back(output);
    }
    std::sort(expectedFiles.begin(), expectedFiles.end());
    // The whole directory is compared, so a stray file beside the input and the listed outputs
    // fails the test too.
    EXPECT_EQ(dir.Entries(), expectedFiles);
}

INSTANTIATE_TEST_SUITE_P(EncoderCases, GoldenFiles,
                         ::testing::Combine(::testing::ValuesIn(GoldenCases()), ::testing::Bool()),
                         [](const auto& info) {
                             // Six cases with two line ends give twelve tests, named like
                             // UuSingleCrLf and UuSingleLf.
                             return std::string(std::get<0>(info.param).label) +
                                    (std::get<1>(info.param) ? "CrLf" : "Lf");
                         });

// --- Every format, against the templates ----------------------------------------

struct FormatCase {
    int16_t format;
    CodeMethod method;
    bool checksum;
    bool crlf;
    size_t inputSize;
};

// GoogleTest accepts only letters, digits and underscores here, so blanks and punctuation in the
// format's name are dropped. Every field of the case goes into the name, because test names have
// to be unique. A name ends like UuSumsCrLfBytes100.
std::string FormatCaseName(const ::testing::TestParamInfo<FormatCase>& info) {
    std::string name;
    for (const char c : std::string(codec::FormatName(info.param.format))) {
        // isalnum is undefined for negative values, which a plain char can have.
        if (std::isalnum(static_cast<unsigned char>(c))) {
            name += c;
        }
    }
    name += info.param.method == CodeMethod::UU ? "Uu" : "Xx";
    name += info.param.checksum ? "Sums" : "NoSums";
    name += info.param.crlf ? "CrLf" : "Lf";
    name += "Bytes" + std::to_string(info.param.inputSize);
    return name;
}

std::vector<FormatCase> AllFormatCases() {
    std::vector<FormatCase> cases;
    for (int format = codec::FORMAT_SINGLE_FILE; format < codec::FORMAT_COUNT; ++format) {
        if (!codec::InEncodeList(format)) {
            continue;
        }
        for (const CodeMethod method : {CodeMethod::UU, CodeMethod::XX}) {
            for (const bool checksum : {false, true}) {
                for (const bool crlf : {true, false}) {
                    // One part, and (but for Single File) several.
                    cases.push_back({static_cast<int16_t>(format), method, checksum, crlf, 100});
                    // 12000 bytes make 267 UU lines, about 16500 characters, so a limit of 4500
                    // takes at least four parts.
                    cases.push_back({static_cast<int16_t>(format), method, checksum, crlf, 12000});
                }
            }
        }
    }
    return cases;
}

class EveryFormat : public ::testing::TestWithParam<FormatCase> {};

// Leaves the comparison with the templates to CheckPosting, which gets the same setup and input as
// the job; the test itself then checks the number and size of the parts.
TEST_P(EveryFormat, PartsHoldTheTemplatesAndTheData) {
    const FormatCase& c = GetParam();
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    const JobSetup setup{c.format, c.method, c.crlf, c.checksum, 4500};
    Apply(setup);
    const std::string input = RandomBytes(c.inputSize, static_cast<uint32_t>(c.inputSize));
    WriteFile("NAME.EXT", input);
    ASSERT_EQ(RunEncode("NAME.EXT"), 0);
    const PostingReport report = CheckPosting(setup, "NAME.EXT", input);
    // Single File stays in one part even for 12000 bytes under a limit of 4500.
    if (c.format == codec::FORMAT_SINGLE_FILE || c.inputSize == 100) {
        EXPECT_EQ(report.parts, 1);
    } else {
        EXPECT_GE(report.parts, 3);  // a first, a middle and a last part
        for (const size_t size : report.sizes) {
            EXPECT_LE(size, 4500u);
        }
    }
    EXPECT_EQ(TheJob().partCount, report.parts);
}

INSTANTIATE_TEST_SUITE_P(EncoderFormats, EveryFormat, ::testing::ValuesIn(AllFormatCases()),
                         FormatCaseName);

// --- The examples ---------------------------------------------------------------

TEST(EncoderExamples, CompBinariesArchiveNameCarriesTheStemAndTwoDigits) {
    // The stem is the name before the dot, cut to eight characters: TOOLONGNAME gives TOOLONGN.
    for (const auto& [input, stem] : std::vector<std::pair<std::string, std::string>>{
             {"LONGNAME.ZIP", "LONGNAME"}, {"A.B", "A"}, {"TOOLONGNAME.ZIP", "TOOLONGN"}}) {
        ScratchDirectory dir(ScratchDirectory::Enter::Yes);
        Apply({codec::FORMAT_COMP_BINARIES, CodeMethod::UU, true, false, 4500});
        // 36000 bytes are 800 UU lines of 63 characters with their CR LF, 50400 in all, which is
        // more than enough for a part 3.
        WriteFile(input, RandomBytes(12 * 3000, 3));
        ASSERT_EQ(RunEncode(input), 0);
        ASSERT_GE(TheJob().partCount, 3);
        const std::string part3 =
            ReadFile(ExpectedPartName(input, CodeMethod::UU, 3, TheJob().partCount));
        // Cuts right behind the first line that ends in two dashes; the 4 takes in the dashes and
        // the CR LF. If there is no such line, npos + 4 wraps round to 3 and the comparison fails.
        EXPECT_EQ(part3.substr(0, part3.find("--\r\n") + 4),
                  "Archive-name: " + stem + "/part03\r\nBEGIN--cut here--cut here--\r\n");
    }
}

TEST(EncoderExamples, BitftpHeaderShowsTheXxAlphabet) {
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    Apply({codec::FORMAT_BITFTP, CodeMethod::XX, true, false, 4500});
    WriteFile("NAME.EXT", RandomBytes(11000, 5));
    ASSERT_EQ(RunEncode("NAME.EXT"), 0);
    // The subject line expected below says 004, so the count has to be exact: 245 lines of up to
    // 63 characters, some 15400, need four parts of 4500.
    ASSERT_EQ(TheJob().partCount, 4);
    const std::string expected =
        "Subject: NAME.EXT, Part 001 of 004 (XXencoded)\r\n"
        "\r\n"
        "The following line should contain ASCII characters 0x20-0x5F\r\n"
        "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz\r\n"
        "\r\n"
        "begin 644 NAME.EXT\r\n";
    EXPECT_EQ(ReadFile("NAME1.xxe").substr(0, expected.size()), expected);
}

TEST(EncoderExamples, QxzFirstPartOpensWithItsSectionLine) {
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    Apply({codec::FORMAT_QXZ, CodeMethod::UU, true, false, 4500});
    WriteFile("NAME.EXT", RandomBytes(9000, 6));
    ASSERT_EQ(RunEncode("NAME.EXT"), 0);
    const std::string text = ReadFile("NAME1.uue");
    EXPECT_EQ(text.substr(0, text.find("begin")),
              "section 1 of uuencode 5.24 of file NAME.EXT    by Quorvane, Inc.\r\n\r\n");
    // 20 is the length of the begin line with its CR LF, so nothing of the random data is
    // compared.
    EXPECT_EQ(text.substr(text.find("begin"), 20), "begin 644 NAME.EXT\r\n");
}

TEST(EncoderExamples, SimTelPartsAtTheSmallestLimitStayWithinIt) {
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    const JobSetup setup{codec::FORMAT_SIMTEL, CodeMethod::UU, true, true, 4500};
    Apply(setup);
    const std::string input = RandomBytes(50000, 7);
    WriteFile("NAME.EXT", input);
    ASSERT_EQ(RunEncode("NAME.EXT"), 0);
    const PostingReport report = CheckPosting(setup, "NAME.EXT", input);
    // 50000 bytes make 1112 lines, some 70000 characters, hence at least 16 parts. Checksums are
    // on, so their lines have to fit under the limit too.
    ASSERT_GT(report.parts, 10);
    for (const size_t size : report.sizes) {
        EXPECT_LE(size, 4500u);
    }
}

TEST(EncoderExamples, HundredBytesAsSingleFileUu) {
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    Apply({codec::FORMAT_SINGLE_FILE, CodeMethod::UU, true, true, 60000});
    const std::string input = RandomBytes(100, 8);
    WriteFile("NAME.EXT", input);
    ASSERT_EQ(RunEncode("NAME.EXT"), 0);
    const std::string text = ReadFile("NAME.uue");
    const std::vector<std::string> lines = ReferenceLines(CodeMethod::UU, input);
    // 100 bytes split into 45, 45 and 10. A UU line opens with its length plus 32: 77 is M, 42 is
    // an asterisk.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0][0], 'M');
    EXPECT_EQ(lines[2][0], '*');  // 10 bytes
    // Built with LF although the job writes CR LF, because the section's sum and size are those of
    // the LF text; only the file itself has CR LF.
    const std::string section =
        "begin 644 NAME.EXT\n" + lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n`\nend\n";
    EXPECT_EQ(text, Crlf(section) + "sum -r/size " + std::to_string(ReferenceSumR(section)) + "/" +
                        std::to_string(section.size()) +
                        " section (from \"begin\" to \"end\")\r\n" + "sum -r/size " +
                        std::to_string(ReferenceSumR(input)) + "/100 entire input file\r\n");
}

TEST(EncoderExamples, EmptyInputIsOnePartWithItsCloseOfData) {
    for (const int16_t format : {codec::FORMAT_SIMTEL, codec::FORMAT_SHAR, codec::FORMAT_XMITBIN}) {
        // A new directory for each format, so that the listing below can't show a file from the
        // round before.
        ScratchDirectory dir(ScratchDirectory::Enter::Yes);
        const JobSetup setup{format, CodeMethod::UU, true, false, 4500};
        Apply(setup);
        WriteFile("NAME.EXT", "");
        ASSERT_EQ(RunEncode("NAME.EXT"), 0);
        EXPECT_EQ(CheckPosting(setup, "NAME.EXT", "").parts, 1);
        // A single part carries no number: NAME.uue, not NAME1.uue.
        EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"NAME.EXT", "NAME.uue"}));
    }
}

TEST(EncoderExamples, OnlyTheFirstPartBeginsAndOnlyTheLastEnds) {
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    Apply({codec::FORMAT_X_FILE, CodeMethod::UU, false, false, 4500});
    WriteFile("NAME.EXT", RandomBytes(20000, 9));
    ASSERT_EQ(RunEncode("NAME.EXT"), 0);
    const int total = TheJob().partCount;
    // With three parts there is one in the middle, which has to hold neither line.
    ASSERT_GE(total, 3);
    for (int p = 1; p <= total; ++p) {
        const std::string text = ReadFile(ExpectedPartName("NAME.EXT", CodeMethod::UU, p, total));
        // Both sides are bools, so this fails when the line is missing from the first part and
        // also when it turns up in a later one.
        EXPECT_EQ(text.find("begin 644 ") != std::string::npos, p == 1) << p;
        // The line breaks on both sides keep "end" inside other text from counting; the pattern
        // relies on the LF setting above.
        EXPECT_EQ(text.find("\nend\n") != std::string::npos, p == total) << p;
    }
}

}  // namespace
}  // namespace encoder_test
