// The decode job on hand-made inputs: several files in one input, parts out
// of order, inconsistent postings with their messages, missing parts, missing
// begin and end lines, the Decode Error answers, retries and Try All Formats,
// binary data, BinHex streams (runs, damaged CRCs, cut short), checksum
// differences, the progress of long inputs, cancel, and what must never
// happen to the input or to finished files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "binhex.h"
#include "codec/checksums.h"
#include "codec/file_formats.h"
#include "decoder/decoder.h"
#include "job_test_support.h"
#include "jobcore/jobstate.h"
#include "jobcore/questions.h"
#include "jobcore/services.h"
#include "jobcore/settings.h"
#include "postings.h"
#include "testsupport/files.h"
#include "testsupport/random_bytes.h"

namespace decoder {
namespace {

using codec::CodeMethod;
using decoder_test::BinHexStream;
using decoder_test::BinHexText;
using decoder_test::EscapeRuns;
using decoder_test::JobTest;
using decoder_test::MimeFile;
using decoder_test::SixBitData;
using decoder_test::SixBitFile;
using jobtest::Question;
using jobtest::SeamQuestion;

// --- Inputs written the slow, obvious way ---------------------------------

std::string Uu(const std::string& bytes, const std::string& eol = "\n") {
    return SixBitData(bytes, CodeMethod::UU, eol);
}

std::string UuFile(const std::string& name, const std::string& bytes,
                   const std::string& eol = "\n") {
    return SixBitFile(name, bytes, CodeMethod::UU, eol);
}

// Every 0x90 of the stream only escaped, no runs compressed.
std::string EscapedBinHexFile(const std::string& name, const std::string& data) {
    return BinHexText(EscapeRuns(BinHexStream(name, data)));
}

// The number of the line that holds the `nth` (from 1) occurrence of `text`.
int LineOf(const std::string& input, const std::string& text, int nth = 1) {
    size_t at = std::string::npos;
    for (int i = 0; i < nth; ++i) {
        at = input.find(text, at == std::string::npos ? 0 : at + 1);
    }
    return 1 +
           static_cast<int>(std::count(input.begin(), input.begin() + static_cast<long>(at), '\n'));
}

// --- The fixture ---------------------------------------------------------------

class JobEdges : public JobTest {
  protected:
    const DecodeContext& Context() const { return TheDecodeContext(); }
    std::string ErrorText() const { return TheDecodeContext().errorText; }
};

// The searching texts of the status line: "Looking for ... Header in ...".
std::vector<std::string> Searches(const std::vector<std::string>& statuses) {
    std::vector<std::string> found;
    for (const std::string& text : statuses) {
        if (text.rfind("Looking for ", 0) == 0 && text.find(" Header in ") != std::string::npos) {
            found.push_back(text);
        }
    }
    return found;
}

// --- Several files, several parts ------------------------------------------------

TEST_F(JobEdges, TwoUuFilesInOneInputGiveTwoOutputs) {
    const std::string a = testsupport::RandomBytes(500, 1);
    const std::string b = testsupport::RandomBytes(700, 2);
    ASSERT_EQ(
        DecodeText("in.txt", "Some text\n" + UuFile("a.bin", a) + "\nmore\n" + UuFile("b.bin", b)),
        0);
    EXPECT_EQ(Read("a.bin"), a);
    EXPECT_EQ(Read("b.bin"), b);
    EXPECT_STREQ(TheJob().outputPath, "b.bin");  // the report names the last output
    EXPECT_EQ((std::vector<std::string>{"a.bin", "b.bin", "in.txt"}), Files());
}

TEST_F(JobEdges, MimeUuBinHexAndXxInOneInputEachFindTheirMethod) {
    const std::string m = testsupport::RandomBytes(300, 3);
    const std::string u = testsupport::RandomBytes(400, 4);
    const std::string h = testsupport::RandomBytes(500, 5);
    const std::string x = testsupport::RandomBytes(600, 6);
    ASSERT_EQ(DecodeText("in.txt", MimeFile("m.bin", "\n", decoder_test::Base64Lines(m)) +
                                       UuFile("u.bin", u) + EscapedBinHexFile("h.bin", h) +
                                       SixBitFile("x.bin", x, CodeMethod::XX)),
              0);
    EXPECT_EQ(Read("m.bin"), m);
    EXPECT_EQ(Read("u.bin"), u);
    EXPECT_EQ(Read("h.bin"), h);
    EXPECT_EQ(Read("x.bin"), x);
    EXPECT_EQ(ListChecksumErrors(nullptr), 0);
}

// Two files of one input under one name (an output name given for a mail of
// two attachments, or two attachments named alike): the second gets a
// numbered name beside the first, and the report says so.
TEST_F(JobEdges, TwoFilesOfOneInputNeverShareAName) {
    const std::string a = testsupport::RandomBytes(500, 1);
    const std::string b = testsupport::RandomBytes(700, 2);
    struct Case {
        const char* override;
        const char* first;
        const char* second;
        const char* expected;
    };
    for (const Case& c : {Case{"out.bin", "a.bin", "b.bin", "out.bin"},
                          Case{"", "same.bin", "same.bin", "same.bin"}}) {
        TheJob() = JobState{};
        SetText(TheJob().outputOverride, c.override);
        const std::string mail = MimeFile(c.first, "\n", decoder_test::Base64Lines(a)) +
                                 MimeFile(c.second, "\n", decoder_test::Base64Lines(b));
        ASSERT_EQ(DecodeText("mail.txt", mail), 0) << c.expected;
        const std::string stem(c.expected, std::strlen(c.expected) - 4);
        EXPECT_EQ(Read(c.expected), a);
        EXPECT_EQ(Read(stem + "-1.bin"), b);
        EXPECT_STREQ(TheJob().outputPath, (stem + "-1.bin").c_str());
        EXPECT_EQ(std::string(TheJob().resultNote), "\r\n\r\n" + std::string(c.expected) +
                                                        " was written already: this file is " +
                                                        stem + "-1.bin.");
        EXPECT_FALSE(TheJob().apparently);
        std::remove(File(c.expected).c_str());
        std::remove(File(stem + "-1.bin").c_str());
    }
}

TEST_F(JobEdges, AFailureAfterAFinishedFileKeepsThatFile) {
    const std::string h = testsupport::RandomBytes(500, 5);
    const std::string u = testsupport::RandomBytes(400, 4);
    // The second BinHex stream says 10 data bytes and holds 5.
    const std::string cut = BinHexStream("cut.bin", "12345678").substr(0, 30);
    ASSERT_EQ(DecodeText("in.txt", EscapedBinHexFile("h.bin", h) + UuFile("u.bin", u) +
                                       BinHexText(EscapeRuns(cut))),
              -2);
    EXPECT_EQ(Read("h.bin"), h);
    EXPECT_EQ(Read("u.bin"), u);
    EXPECT_FALSE(testsupport::Exists(File("cut.bin")));
}

TEST_F(JobEdges, AltBinariesPartOneOfOneDecodesAsSingleFile) {
    const std::string bytes = testsupport::RandomBytes(900, 8);
    ASSERT_EQ(DecodeText("in.txt", "Subject: x.zip (1/1)\n\n" + UuFile("x.zip", bytes)), 0);
    EXPECT_EQ(Read("x.zip"), bytes);
    EXPECT_EQ(TheJob().fileFormat, codec::FORMAT_SINGLE_FILE);
}

// Part k of n in the SimTel style.
std::string SimTelPart(int k, int n, const std::string& data, int trailerPart = 0,
                       int trailerTotal = 0) {
    return "------------ Part " + std::to_string(k) + " of " + std::to_string(n) +
           " ------------\n" + data + "-------- End of part " +
           std::to_string(trailerPart ? trailerPart : k) + " of " +
           std::to_string(trailerTotal ? trailerTotal : n) + " --------\n";
}

// The UU data lines of a file cut into n parts, the begin line in the first
// and the end line in the last.
std::vector<std::string> UuParts(const std::string& name, const std::string& bytes, int n) {
    const std::string data = Uu(bytes);
    const std::string lines = data.substr(0, data.size() - 2);  // less the zero-length line
    std::vector<std::string> rows;
    for (size_t at = 0; at < lines.size();) {
        const size_t end = lines.find('\n', at) + 1;
        rows.push_back(lines.substr(at, end - at));
        at = end;
    }
    std::vector<std::string> parts(static_cast<size_t>(n));
    for (size_t i = 0; i < rows.size(); ++i) {
        parts[i * static_cast<size_t>(n) / rows.size()] += rows[i];
    }
    parts.front() = "begin 644 " + name + "\n" + parts.front();
    parts.back() += "`\nend\n";
    return parts;
}

TEST_F(JobEdges, PartTwoBeforePartOneIsJoinedInOrder) {
    const std::string bytes = testsupport::RandomBytes(3000, 9);
    const std::vector<std::string> p = UuParts("x.bin", bytes, 3);
    ASSERT_EQ(DecodeText("in.txt",
                         SimTelPart(2, 3, p[1]) + SimTelPart(1, 3, p[0]) + SimTelPart(3, 3, p[2])),
              0);
    EXPECT_EQ(Read("x.bin"), bytes);
    EXPECT_EQ((std::vector<std::string>{"in.txt", "x.bin"}), Files());
}

struct Inconsistency {
    const char* name;
    std::function<std::string(const std::vector<std::string>&)> input;
    const char* lineText;  // the line the message names
    int occurrence;
    int linesAfter;         // the message names the line this far behind it
    const char* errorText;  // after "Line %ld: "
};

class JobInconsistency : public JobEdges, public ::testing::WithParamInterface<Inconsistency> {};

TEST_P(JobInconsistency, EndsWithItsMessageAndLeavesNothing) {
    const std::vector<std::string> p = UuParts("x.bin", testsupport::RandomBytes(3000, 9), 3);
    const std::string input = GetParam().input(p);
    ASSERT_EQ(DecodeText("in.txt", input), -2);
    EXPECT_EQ(ErrorText(),
              "Line " +
                  std::to_string(LineOf(input, GetParam().lineText, GetParam().occurrence) +
                                 GetParam().linesAfter) +
                  ": " + GetParam().errorText);
    EXPECT_EQ((std::vector<std::string>{"in.txt"}), Files());
    EXPECT_TRUE(messages.empty());
}

constexpr char ALT_SEPARATOR[] = "BEGIN --- CUT HERE --- Cut Here --- cut here --- \n";

INSTANTIATE_TEST_SUITE_P(
    Postings, JobInconsistency,
    ::testing::Values(
        Inconsistency{"DuplicatePart",
                      [](const std::vector<std::string>& p) {
                          return SimTelPart(1, 3, p[0]) + SimTelPart(2, 3, p[1]) +
                                 SimTelPart(2, 3, p[1]);
                      },
                      "------------ Part 2", 2, 0, "Duplicate Part 2."},
        Inconsistency{
            "InconsistentTrailer",
            [](const std::vector<std::string>& p) { return SimTelPart(1, 3, p[0], 2, 3); },
            "-------- End", 1, 0, "Inconsistent Trailer!\r\nExpected Part 1 of 3, Got Part 2 of 3"},
        // The trailer's total disagrees with the header's, its part agrees.
        Inconsistency{
            "TrailerTotalDisagrees",
            [](const std::vector<std::string>& p) { return SimTelPart(1, 2, p[0], 1, 3); },
            "-------- End", 1, 0, "Inconsistent Trailer!\r\nExpected Part 1 of 2, Got Part 1 of 3"},
        Inconsistency{"InconsistentTotal",
                      [](const std::vector<std::string>& p) {
                          return "Subject: x.bin (1/3)\n\n" + std::string(ALT_SEPARATOR) + p[0] +
                                 "\n-- \n\nSubject: x.bin (2/4)\n\n" + ALT_SEPARATOR + p[1];
                      },
                      "BEGIN ---", 2, 1,
                      "Inconsistent # of Total Parts\r\nfor Part 2: Expected 3, Got 4."}),
    [](const ::testing::TestParamInfo<Inconsistency>& info) { return info.param.name; });

TEST_F(JobEdges, APartMetAgainAfterANewPostingLeavesNoFile) {
    const std::vector<std::string> p = UuParts("x.zip", testsupport::RandomBytes(2000, 9), 2);
    // Part 1, then a header of part 2 whose separator never comes before
    // another posting starts with part 1 again, which is then cut short.
    const std::string input = "Subject: x.zip (1/2)\n\n" + std::string(ALT_SEPARATOR) + p[0] +
                              "\n-- \n\nSubject: x.zip (2/2)\n\nSubject: x.zip (1/2)\n\n" +
                              ALT_SEPARATOR + p[0] + "\n";
    EXPECT_EQ(DecodeText("in.txt", input), -2);
    EXPECT_EQ((std::vector<std::string>{"in.txt"}), Files());
}

TEST_F(JobEdges, APartBeyondTheTotalLeavesNoFile) {
    const std::vector<std::string> p = UuParts("x.bin", testsupport::RandomBytes(900, 9), 1);
    // Part 2 of a posting of one part: decoded, never joined, and removed.
    const std::string input = SimTelPart(1, 1, p[0]) + SimTelPart(2, 1, "#86)C\n");
    ASSERT_EQ(DecodeText("in.txt", input), 0);
    EXPECT_EQ(Read("x.bin").size(), 900u);
    EXPECT_EQ((std::vector<std::string>{"in.txt", "x.bin"}), Files());
}

TEST_F(JobEdges, MissingPartsAreListedAndNoOutputIsMade) {
    const std::vector<std::string> p = UuParts("x.bin", testsupport::RandomBytes(5000, 9), 5);
    // Middle parts, the last one, both: each missing part is named.
    const struct {
        std::vector<int> sent;
        const char* missing;
    } sets[] = {{{1, 3, 5}, "2, 4"}, {{1, 2, 3, 4}, "5"}, {{1, 2, 4}, "3, 5"}};
    for (const auto& set : sets) {
        std::string input;
        for (const int k : set.sent) {
            input += SimTelPart(k, 5, p[static_cast<size_t>(k - 1)]);
        }
        messages.clear();
        ASSERT_EQ(DecodeText("in.txt", input), -2) << set.missing;
        ASSERT_EQ(messages.size(), 1u) << set.missing;
        EXPECT_EQ(messages[0],
                  std::string("Total Parts Required: 5.\r\nMissing Parts: ") + set.missing);
        EXPECT_EQ((std::vector<std::string>{"in.txt"}), Files()) << set.missing;
    }
}

TEST_F(JobEdges, ATotalNeverLearnedIsReported) {
    const std::vector<std::string> p = UuParts("x.bin", testsupport::RandomBytes(3000, 9), 3);
    // Comp.binaries learns its total from the end line, in the part never sent.
    std::string input;
    for (int k = 1; k <= 2; ++k) {
        input += "Archive-name: x/part0" + std::to_string(k) + "\nBEGIN--cut here--cut here--\n" +
                 p[static_cast<size_t>(k - 1)] + "END--cut here--cut here\n\n";
    }
    ASSERT_EQ(DecodeText("in.txt", input), -2);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Number of Parts Could Not be Determined;\r\nSomething is Missing.");
    EXPECT_EQ((std::vector<std::string>{"in.txt"}), Files());
}

// --- Begin and end lines ---------------------------------------------------------

TEST_F(JobEdges, UuWithoutEndLineEndsApparently) {
    const std::string bytes = testsupport::RandomBytes(1000, 10);
    ASSERT_EQ(DecodeText("in.txt", "begin 644 x.bin\n" + Uu(bytes)), 0);
    EXPECT_EQ(Read("x.bin"), bytes);
    EXPECT_TRUE(TheJob().apparently);
    EXPECT_STREQ(TheJob().resultNote, "\r\n\r\nMissing 'end' statement.");
}

// A file cut short before its end line, joined with the next file: the begin
// line of the next one ends the first "Apparently" and starts the second,
// for UU and XX, whatever the method of the next file.
TEST_F(JobEdges, ABeginLineAmongTheDataEndsAFileThatLostItsEndLine) {
    const std::string a = testsupport::RandomBytes(45 * 59, 11);
    const std::string b = testsupport::RandomBytes(1000, 12);
    for (const CodeMethod method : {CodeMethod::UU, CodeMethod::XX}) {
        // The begin line and 59 lines of data: "head -n 60" of a longer file.
        const std::string cut = "begin 644 a.bin\n" + SixBitData(a, method, "\n");
        for (const CodeMethod next : {CodeMethod::UU, CodeMethod::XX}) {
            TheJob() = JobState{};
            ASSERT_EQ(DecodeText("in.txt", cut + "\n" + SixBitFile("b.bin", b, next)), 0);
            EXPECT_EQ(Read("a.bin"), a);
            EXPECT_EQ(Read("b.bin"), b);
            EXPECT_TRUE(TheJob().apparently);
            EXPECT_STREQ(TheJob().resultNote, "\r\n\r\nMissing 'end' statement.");
        }
    }
}

// yEnc's own checks: a part's CRC, the whole file's CRC and a part's size
// that disagree with what was decoded are checksum differences (exit 3);
// data without their "=yend" end "Apparently".
// A yEnc output many times the encoder's buffer, all of its byte values
// escaped, coded and decoded again.
TEST_F(JobEdges, LargeYEncOutputsComeBackWhole) {
    std::string bytes = testsupport::RandomBytes(3 << 20, 22);
    for (size_t i = 0; i < (1u << 20); ++i) {
        bytes[i] = static_cast<char>(std::string("\xd6\xe0\xe3\x13")[i % 4]);  // escaped all
    }
    const std::vector<std::string> parts = Encode(
        {codec::FORMAT_SINGLE_FILE, CodeMethod::YEnc, true, false, 0, 60000}, "big.bin", bytes);
    ASSERT_EQ(parts.size(), 1u);
    ASSERT_EQ(Decode(parts[0]), 0);
    EXPECT_TRUE(Read("big.bin") == bytes);
    EXPECT_EQ(ListChecksumErrors(nullptr), 0);
}

TEST_F(JobEdges, YEncSizesAndCrcsAreChecked) {
    const std::string bytes = testsupport::RandomBytes(12000, 21);
    const std::vector<std::string> parts = Encode(
        {codec::FORMAT_SINGLE_FILE, CodeMethod::YEnc, true, false, 0, 60000}, "y.bin", bytes);
    ASSERT_EQ(parts.size(), 1u);
    const std::string good = Read(parts[0]);
    struct Case {
        const char* what;
        std::string from;
        std::string to;
        const char* listed;  // the start of the checksum report's line
    };
    for (const Case& c : {Case{"the CRC", " crc32=", " crc32=0", "Part 1 CRC-32:"},
                          Case{"the size", "=yend size=12000", "=yend size=12001", "Part 1 Size:"},
                          Case{"the file's size", "=ybegin line=128 size=12000",
                               "=ybegin line=128 size=11999", "Output File y.bin Size:"}}) {
        std::string text = good;
        const size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.what;
        text.replace(at, c.from.size(), c.to);
        if (c.to.back() == '0') {
            text.erase(at + c.to.size(), 1);  // the CRC keeps its 8 digits
        }
        ResetJobState();
        ASSERT_EQ(DecodeText("in.yenc", text), 0) << c.what;
        EXPECT_TRUE(Read("y.bin") == bytes) << c.what;
        std::vector<std::string> lines;
        EXPECT_GE(ListChecksumErrors(&lines), 1) << c.what;
        bool listed = false;
        for (const std::string& line : lines) {
            listed = listed || line.rfind(c.listed, 0) == 0;
        }
        EXPECT_TRUE(listed) << c.what << ": " << (lines.empty() ? "" : lines[0]);
    }
    // Without its end line.
    ResetJobState();
    ASSERT_EQ(DecodeText("in.yenc", good.substr(0, good.find("=yend"))), 0);
    EXPECT_TRUE(Read("y.bin") == bytes);
    EXPECT_TRUE(TheJob().apparently);
    EXPECT_STREQ(TheJob().resultNote, "\r\n\r\nMissing '=yend' line.");
    // A dot doubled by a news server is one dot.
    ResetJobState();
    ASSERT_EQ(DecodeText("dots.yenc",
                         "=ybegin line=128 size=4 name=d.bin\r\n..abc\r\n"
                         "=yend size=4\r\n"),
              0);
    EXPECT_EQ(Read("d.bin"), std::string({'.' - 42, 'a' - 42, 'b' - 42, 'c' - 42}));
    EXPECT_EQ(ListChecksumErrors(nullptr), 0);
}

TEST_F(JobEdges, AnEndLineThatEndsTheInputWithoutItsLineEndEndsTheData) {
    const std::string bytes = testsupport::RandomBytes(1000, 15);
    std::string text = SixBitFile("x.bin", bytes, CodeMethod::XX);
    text.pop_back();
    ASSERT_EQ(DecodeText("in.txt", text), 0);
    EXPECT_EQ(Read("x.bin"), bytes);
    EXPECT_FALSE(TheJob().apparently);
}

TEST_F(JobEdges, UuWithoutBeginAndEnd) {
    const std::string data = Uu(testsupport::RandomBytes(1000, 10));
    // The method fixed by the setting: the lines are UU, with no begin or end.
    TheSettings().decodemethod = METHOD_UU;
    ASSERT_EQ(DecodeText("in.uue", data), -2);
    EXPECT_EQ(ErrorText(), "Missing 'begin' and 'end' Statements in in.uue.");
    // Found from the data: no header at all.
    TheSettings().decodemethod = METHOD_BY_DATA;
    ASSERT_EQ(DecodeText("in.txt", data, true), -2);
    const std::vector<std::string> reasons = seam.QuestionTexts(Question::RetryFormat);
    ASSERT_EQ(reasons.size(), 1u);
    EXPECT_EQ(reasons[0],
              "Unable to Determine File Format for in.txt.\r\nCannot Find Any Encoding "
              "Header Information.");
    EXPECT_EQ((std::vector<std::string>{"in.txt", "in.uue"}), Files());
}

TEST_F(JobEdges, FixedMethodWithoutBeginAndEndNamesBoth) {
    TheSettings().decodemethod = METHOD_UU;
    ASSERT_EQ(DecodeText("in.uue", Uu("abc"), true), -2);
    const std::vector<std::string> reasons = seam.QuestionTexts(Question::RetryFormat);
    ASSERT_EQ(reasons.size(), 1u);
    EXPECT_EQ(reasons[0], "Missing 'begin' and 'end' Statements in in.uue.");
}

TEST_F(JobEdges, NonInteractiveJobWithoutHeaderFailsSilently) {
    ASSERT_EQ(DecodeText("in.txt", "Nothing encoded here.\nAt all.\n"), -2);
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(DecodeText("empty.txt", ""), -2);
    EXPECT_TRUE(messages.empty());
}

// Lines that the method rule alone cannot classify.
TEST_F(JobEdges, LinesOfCharactersCommonToUuAndXxDecode) {
    // XX of the single byte 0x00 and the XX zero-length line.
    ASSERT_EQ(DecodeText("one.txt", "begin 644 zero.bin\n-++\n+\nend\n"), 0);
    EXPECT_EQ(Read("zero.bin"), std::string(1, '\0'));
    ASSERT_EQ(DecodeText("none.txt", "begin 644 empty.bin\n+\nend\n"), 0);
    EXPECT_EQ(Read("empty.bin"), "");
    // A blank line between the begin line and the data.
    const std::string bytes = testsupport::RandomBytes(200, 12);
    ASSERT_EQ(DecodeText("gap.txt", "begin 644 gap.bin\n\n" + Uu(bytes) + "end\n"), 0);
    EXPECT_EQ(Read("gap.bin"), bytes);
    EXPECT_FALSE(TheJob().apparently);
}

TEST_F(JobEdges, ATrailerThatEndsTheInputIsNoHeader) {
    const std::vector<std::string> p = UuParts("x.bin", testsupport::RandomBytes(2000, 9), 2);
    std::string input;
    for (int k = 1; k <= 2; ++k) {
        const std::string line =
            "section " + std::to_string(k) + "/2   file x.bin   [ Tressil v2.3 ]\n";
        input += line + "\n" + p[static_cast<size_t>(k - 1)] + line;
        if (k == 1) {
            input += "\n";
        }
    }
    ASSERT_EQ(DecodeText("in.txt", input), 0) << ErrorText();
    EXPECT_EQ(Read("x.bin").size(), 2000u);
}

TEST_F(JobEdges, ABlankLineEndingMimeDataInATressilPostingEnds) {
    // With the method fixed to MIME, the blank line behind the data is the end
    // of data; it is consumed, not handed back and forth for ever.
    TheSettings().decodemethod = METHOD_MIME;
    EXPECT_EQ(DecodeText("in.txt",
                         "section 1/1   file x.bin   [ Tressil v2.3 ]\n\nYWJj\n\nmore text\n"
                         "section 1/1   file x.bin   [ Tressil v2.3 ]\n"),
              0);
    // No begin line named the file: it takes the name of a name not known.
    // The data goes on after the blank line, up to the trailer.
    EXPECT_EQ(Read(TheJob().outputPath).substr(0, 3), "abc");
}

TEST_F(JobEdges, TheInputIsNeverWrittenOver) {
    const std::string bytes = testsupport::RandomBytes(400, 14);
    const std::string text = UuFile("in.txt", bytes);
    ASSERT_EQ(DecodeText("in.txt", text), 0);
    EXPECT_EQ(Read("in.txt"), text);
    EXPECT_NE(std::string(TheJob().outputPath), "in.txt");
    EXPECT_EQ(Read(TheJob().outputPath), bytes);
    // Parts joined into a file of the input's name.
    const std::vector<std::string> p = UuParts("post.txt", bytes, 2);
    const std::string post = SimTelPart(1, 2, p[0]) + SimTelPart(2, 2, p[1]);
    ASSERT_EQ(DecodeText("post.txt", post), 0);
    EXPECT_EQ(Read("post.txt"), post);
    EXPECT_EQ(Read(TheJob().outputPath), bytes);
}

TEST_F(JobEdges, NamesFromTheInputNeverLeaveTheCurrentDirectory) {
    // The job runs three folders down in the scratch directory, which the
    // test owns: a name that climbs out, or an absolute one, would land in
    // folders the test looks into, and nothing from elsewhere is there.
    const std::string top = directory_.path();
    const std::string work = top + "/outer/inner/work";
    for (const std::string& folder : {top + "/outer", top + "/outer/inner", work}) {
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0) << folder;
    }
    const std::string absolute = top + "/outer/abs.bin";
    const std::string bytes = testsupport::RandomBytes(200, 16);
    const struct {
        std::string name;
        const char* made;
    } names[] = {
        {"../../x", "x"},         {absolute, "abs.bin"},        {"a\\b:c/d", "d"},
        {"....", "DontKnow.Yet"}, {"sub/../../y.bin", "y.bin"}, {"../../../up.bin", "up.bin"},
    };
    testsupport::ScopedCurrentDirectory inside(work);
    for (const auto& n : names) {
        for (const std::string& text : {SixBitFile(n.name, bytes, CodeMethod::UU),
                                        MimeFile(n.name, "\n", decoder_test::Base64Lines(bytes)),
                                        BinHexText(EscapeRuns(BinHexStream(n.name, bytes)))}) {
            ASSERT_TRUE(testsupport::WriteFile(work + "/in.txt", text));
            ASSERT_EQ(Decode("in.txt"), 0) << n.name << "\n" << text.substr(0, 80);
            std::vector<std::string> expected{n.made, "in.txt"};
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(expected, testsupport::ListDirectory(work)) << n.name;
            EXPECT_EQ(testsupport::ReadFile(work + "/" + n.made), bytes) << n.name;
            std::remove((work + "/" + n.made).c_str());
            EXPECT_EQ(testsupport::ListDirectory(top + "/outer/inner"),
                      std::vector<std::string>{"work"})
                << n.name;
            EXPECT_EQ(testsupport::ListDirectory(top + "/outer"), std::vector<std::string>{"inner"})
                << n.name;
            EXPECT_EQ(Files(), std::vector<std::string>{"outer"}) << n.name;
        }
    }
}

// --- The Decode Error dialog -------------------------------------------------------

struct LineAnswer {
    const char* name;
    int button;
    int result;
    const char* note;
    size_t bytes;  // decoded bytes kept
};

class DecodeErrorAnswers : public JobEdges, public ::testing::WithParamInterface<LineAnswer> {};

TEST_P(DecodeErrorAnswers, ActAsChosen) {
    const std::string bytes = testsupport::RandomBytes(450, 15);
    std::string data = Uu(bytes);
    // Lines 3 and 5 of ten full lines carry a byte outside the alphabet.
    std::vector<size_t> starts;
    for (size_t at = 0; at < data.size(); at = data.find('\n', at) + 1) {
        starts.push_back(at);
    }
    data[starts[2] + 7] = 'a';
    data[starts[4] + 9] = 'a';
    int shown = 0;
    std::string problem;
    seam.answerQuestion = [&](const SeamQuestion& question) {
        ++shown;
        problem = question.text;
        return GetParam().button;
    };
    ASSERT_EQ(DecodeText("in.txt", "begin 644 x.bin\n" + data + "end\n", true), GetParam().result);
    const bool once = GetParam().button == IDC_DECODEALLLINES ||
                      GetParam().button == IDC_SKIPALLLINES || GetParam().button == IDC_ABORTDECODE;
    EXPECT_EQ(shown, once ? 1 : 2);
    EXPECT_NE(problem.find("Input File: in.txt\r\nLine "), std::string::npos) << problem;
    EXPECT_NE(problem.find(": Invalid UU Encoded Data!\r\nInvalid encoded data byte (0x61)."
                           "\r\nOffending Line Follows:\r\n\r\nM"),
              std::string::npos)
        << problem;
    if (GetParam().result == 1) {
        EXPECT_EQ((std::vector<std::string>{"in.txt"}), Files());
        return;
    }
    EXPECT_TRUE(TheJob().apparently);
    EXPECT_STREQ(TheJob().resultNote, GetParam().note);
    EXPECT_EQ(Read("x.bin").size(), GetParam().bytes);
    EXPECT_EQ(Read("x.bin").substr(0, 90), bytes.substr(0, 90));
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, DecodeErrorAnswers,
    ::testing::Values(LineAnswer{"Skip", IDC_SKIPLINE, 0,
                                 "\r\n\r\nPossibly not all data included in decoding.", 360},
                      LineAnswer{"SkipAll", IDC_SKIPALLLINES, 0,
                                 "\r\n\r\nPossibly not all data included in decoding.", 360},
                      LineAnswer{"DecodeThis", IDC_DECODELINE, 0,
                                 "\r\n\r\nDecode attempted in spite of integrity errors.", 450},
                      LineAnswer{"DecodeAll", IDC_DECODEALLLINES, 0,
                                 "\r\n\r\nDecode attempted in spite of integrity errors.", 450},
                      LineAnswer{"Abort", IDC_ABORTDECODE, 1, "", 0}),
    [](const ::testing::TestParamInfo<LineAnswer>& info) { return info.param.name; });

TEST_F(JobEdges, NonInteractiveJobDecodesInvalidLinesAnyway) {
    std::string data = Uu(testsupport::RandomBytes(90, 16));
    data[5] = 'a';
    ASSERT_EQ(DecodeText("in.txt", "begin 644 x.bin\n" + data + "end\n"), 0);
    EXPECT_EQ(Read("x.bin").size(), 90u);
    EXPECT_STREQ(TheJob().resultNote, "\r\n\r\nDecode attempted in spite of integrity errors.");
}

// --- Retries ----------------------------------------------------------------------

TEST_F(JobEdges, TryAllFormatsRunsEachFormatOnceAndGivesUp) {
    int retryDialogs = 0;
    seam.answerQuestion = [&](const SeamQuestion&) {
        ++retryDialogs;
        return RETRY_TRY_ALL;
    };
    ASSERT_EQ(DecodeText("in.txt", "Nothing encoded here.\n", true), -2);
    EXPECT_EQ(retryDialogs, 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              "Unable to Determine File Format for in.txt.\r\nYou must manually piece together "
              "the files in\r\nsequential order and strip out any email or\r\nusenet header data "
              "before you can retry decoding.");
    // Each attempt announces the format it looks for, once.
    std::vector<std::string> expected = {"Looking for To Be Determined Header in in.txt ..."};
    for (int format = codec::FORMAT_SINGLE_FILE; format < codec::FORMAT_COUNT; ++format) {
        expected.push_back(std::string("Looking for ") + codec::FormatName(format) +
                           " Header in in.txt ...");
    }
    EXPECT_EQ(Searches(seam.statuses), expected);
}

TEST_F(JobEdges, RetryWithAChosenFormatDecodes) {
    // Forced to SimTel by the settings, a Single File posting is not seen;
    // the retry with Single File finds it.
    TheSettings().decodeautodetect = 0;
    TheSettings().decodetype = codec::FORMAT_SIMTEL;
    const std::string bytes = testsupport::RandomBytes(100, 17);
    int shown = 0;
    seam.answerQuestion = [&](const SeamQuestion&) {
        ++shown;
        return int{codec::FORMAT_SINGLE_FILE};  // the first row of the list
    };
    ASSERT_EQ(DecodeText("in.txt", UuFile("x.bin", bytes), true), 0);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(Read("x.bin"), bytes);
}

// --- Binary data -----------------------------------------------------------------

TEST_F(JobEdges, BinaryDataIsToldOrOfferedForEncoding) {
    const std::string binary = "\x01\x02\xE9\xFF binary\n";
    ASSERT_EQ(DecodeText("pic.gif", binary, true), -2);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              "File pic.gif contains binary data and therefore cannot be decoded. Please "
              "double-check to ensure pic.gif has been encoded and was saved as simple text.");
    messages.clear();
    TheJob().listMode = true;
    std::string asked;
    seam.answerQuestion = [&](const SeamQuestion& question) {
        asked = question.text;
        return WHICHCODE_ENCODE;
    };
    ASSERT_EQ(Decode("pic.gif", true), 2);
    EXPECT_TRUE(messages.empty());
    // The question is about the input; its wording is the dialog's.
    EXPECT_EQ(asked, "pic.gif");
}

// --- BinHex -------------------------------------------------------------------------

TEST_F(JobEdges, BinHexRunsExpand) {
    // "AB", then 0x41 0x90 0x04: four 0x41; then a literal 0x90.
    std::string stream = BinHexStream("run.bin", "ABAAAA\x90");
    const std::string data = "ABAAAA\x90";
    const size_t at = stream.find(data);
    std::string rle = stream.substr(0, at) + "ABA\x90\x04\x90" + std::string(1, '\0') +
                      stream.substr(at + data.size());
    ASSERT_EQ(DecodeText("in.hqx", BinHexText(rle)), 0);
    EXPECT_EQ(Read("run.bin"), data);
    EXPECT_EQ(Context().fileSumExpected, Context().fileSumActual);
    EXPECT_EQ(Context().fileSizeExpected, 7);
    EXPECT_EQ(ListChecksumErrors(nullptr), 0);
}

TEST_F(JobEdges, DamagedBinHexHeaderCrcWarnsAndIsReported) {
    const std::string data = testsupport::RandomBytes(300, 18);
    ASSERT_EQ(
        DecodeText("in.hqx", BinHexText(EscapeRuns(BinHexStream("x.bin", data, "", 1))), true), 0);
    EXPECT_EQ(Read("x.bin"), data);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].rfind("BinHex Header Information:\r\n\r\nFile Name:\tx.bin\r\n", 0), 0u)
        << messages[0];
    EXPECT_NE(messages[1].find("does not match the file header CRC of"), std::string::npos);
    EXPECT_EQ(ListChecksumErrors(nullptr), 1);
    EXPECT_EQ(PartAt(1).expectedSum, static_cast<uint16_t>(PartAt(1).actualSum + 1));
}

TEST_F(JobEdges, BinHexStreamCutShortLeavesNoOutput) {
    // Ten data bytes announced, five present.
    const std::string stream = BinHexStream("x.bin", "0123456789");
    const size_t dataAt = stream.find("0123456789");
    ASSERT_EQ(DecodeText("in.hqx",
                         BinHexText(EscapeRuns(stream.substr(0, dataAt + 5)), 64, "\n", 0, false)),
              -2);
    EXPECT_EQ(ErrorText(),
              "BinHex: Premature End of File in in.hqx.\r\nData Length Specified was 10 "
              "Bytes;\r\nEOF Found After 5 Bytes.");
    EXPECT_EQ((std::vector<std::string>{"in.hqx"}), Files());
    // Closed by its colon inside the header.
    ASSERT_EQ(DecodeText("head.hqx", BinHexText(EscapeRuns(stream.substr(0, 6)))), -2);
    EXPECT_EQ(ErrorText(),
              "BinHex: Premature End of File in head.hqx.\r\nData Length Specified was 0 "
              "Bytes;\r\nDelimiter ':' Found After 0 Bytes.");
    EXPECT_EQ((std::vector<std::string>{"head.hqx", "in.hqx"}), Files());
}

// A data fork of 2 GiB up to 4 GiB - 1 is no negative length: a header that
// announces 3 GiB for a stream of ten bytes ends as a premature end, not as
// an empty file decoded "Successfully" (the stream ends after its ten bytes
// and the four of the two fork CRCs).
TEST_F(JobEdges, BinHexLengthsAboveTwoGiBAreUnsigned) {
    std::string stream = BinHexStream("x.bin", "0123456789");
    const size_t lengthAt = 1 + 5 + 1 + 8 + 2;  // behind the name, type, creator and flags
    const uint32_t announced = 0xC0000000u;
    for (int i = 0; i < 4; ++i) {
        stream[lengthAt + static_cast<size_t>(i)] = static_cast<char>(announced >> (24 - 8 * i));
    }
    const size_t crcAt = lengthAt + 8;
    const uint16_t crc = codec::CrcFinish(
        codec::CrcSteps(reinterpret_cast<const uint8_t*>(stream.data()), crcAt, 0));
    stream[crcAt] = static_cast<char>(crc >> 8);
    stream[crcAt + 1] = static_cast<char>(crc & 0xFF);
    ASSERT_EQ(DecodeText("in.hqx", BinHexText(EscapeRuns(stream))), -2);
    EXPECT_EQ(ErrorText(),
              "BinHex: Premature End of File in in.hqx.\r\nData Length Specified was 3221225472 "
              "Bytes;\r\nDelimiter ':' Found After 14 Bytes.");
    EXPECT_EQ(Context().fileSizeExpected, 3221225472);
    EXPECT_EQ((std::vector<std::string>{"in.hqx"}), Files());
}

TEST_F(JobEdges, BinHexWithoutColonIsTold) {
    ASSERT_EQ(DecodeText("in.hqx", "(This file must be converted with BinHex 4.0)\n\nabc\n"), -2);
    EXPECT_EQ(ErrorText(), "Missing Starting Colon ':' in in.hqx.");
}

// --- Progress and cancel -------------------------------------------------------------

TEST_F(JobEdges, ProgressOfALongInputStaysBetweenZeroAndAHundred) {
    // Past 21 MB, bytes read times 100 no longer fits 32 bits.
    const std::string line = "M" + std::string(60, '`') + "\n";
    std::string text = "begin 644 zeros.bin\n";
    text.reserve(23u << 20);
    while (text.size() < (22u << 20)) {
        text += line;
    }
    text += "`\nend\n";
    ASSERT_EQ(DecodeText("in.txt", text), 0);
    const std::vector<int>& progress = seam.progress;
    ASSERT_FALSE(progress.empty());
    for (size_t i = 1; i < progress.size(); ++i) {
        ASSERT_LE(progress[i - 1], progress[i]) << i;
    }
    EXPECT_GE(progress.front(), 0);
    EXPECT_EQ(progress.back(), 100);
    EXPECT_EQ(Read("zeros.bin").size(), (text.size() - 20 - 6) / 62 * 45);
}

TEST_F(JobEdges, CancelRemovesPartFilesAndTheOutput) {
    const std::vector<std::string> p = UuParts("x.bin", testsupport::RandomBytes(60000, 9), 3);
    const std::string input =
        SimTelPart(1, 3, p[0]) + SimTelPart(2, 3, p[1]) + SimTelPart(3, 3, p[2]);
    for (const char* name : {"multi.txt", "single.txt"}) {
        seam.onProgress = [](int percent) {
            if (percent >= 60) {
                TheJob().cancelRequested = true;
            }
        };
        const std::string text = std::string(name) == "multi.txt"
                                     ? input
                                     : UuFile("x.bin", testsupport::RandomBytes(60000, 3));
        ASSERT_EQ(DecodeText(name, text), 1) << name;
        EXPECT_FALSE(testsupport::Exists(File("x.bin"))) << name;
    }
    EXPECT_EQ((std::vector<std::string>{"multi.txt", "single.txt"}), Files());
}

// An input whose size changes while it is decoded: cut short (or grown) by
// another program half-way. The job ends with a message; the file it was
// decoding is not completed, an older file of that name keeps its contents,
// and the input is left as the other program made it.
TEST_F(JobEdges, AnInputThatChangesItsSizeEndsTheJobAndLeavesNothing) {
    const std::vector<std::string> p = UuParts("x.bin", testsupport::RandomBytes(60000, 9), 3);
    const std::string multi =
        SimTelPart(1, 3, p[0]) + SimTelPart(2, 3, p[1]) + SimTelPart(3, 3, p[2]);
    const std::string single = UuFile("x.bin", testsupport::RandomBytes(60000, 3));
    struct Change {
        const char* name;
        const std::string* text;
        bool grow;
    };
    const Change changes[] = {{"multi-cut.txt", &multi, false},
                              {"single-cut.txt", &single, false},
                              {"single-grown.txt", &single, true}};
    testsupport::WriteFile(File("x.bin"), "an older x.bin");
    for (const Change& change : changes) {
        const std::string path = File(change.name);
        bool changed = false;
        seam.onProgress = [&](int percent) {
            if (percent >= 40 && !changed) {
                changed = true;
                if (change.grow) {
                    FILE* file = std::fopen(path.c_str(), "ab");
                    std::fputs("more text\n", file);
                    std::fclose(file);
                } else {
                    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(change.text->size() / 2)),
                              0);
                }
            }
        };
        seam.messages.clear();
        ASSERT_EQ(DecodeText(change.name, *change.text), ResultCode(JobResult::FailedShown))
            << change.name;
        EXPECT_TRUE(changed) << change.name;
        const int64_t after = change.grow ? static_cast<int64_t>(change.text->size()) + 10
                                          : static_cast<int64_t>(change.text->size() / 2);
        EXPECT_EQ(seam.MessageTexts(),
                  std::vector<std::string>{
                      std::string("Input File ") + change.name +
                      " Changed While Being Read:\r\nSize " + std::to_string(change.text->size()) +
                      " Bytes at the Start, " + std::to_string(after) + " Bytes Now."})
            << change.name;
        EXPECT_EQ(Read("x.bin"), "an older x.bin") << change.name;
        std::remove(path.c_str());
    }
    EXPECT_EQ(Files(), std::vector<std::string>{"x.bin"});
}

// --- Checksums -------------------------------------------------------------------------

TEST_F(JobEdges, ADamagedSectionSumIsOneLine) {
    const std::string bytes = testsupport::RandomBytes(14000, 19);
    const std::vector<std::string> parts = Encode(
        {codec::FORMAT_COMP_BINARIES, CodeMethod::UU, false, true, 14000, 4500}, "DATA.BIN", bytes);
    ASSERT_GE(parts.size(), 3u);
    std::string input;
    for (size_t k = 0; k < parts.size(); ++k) {
        std::string text = Read(parts[k]);
        std::remove(File(parts[k]).c_str());
        if (k == 1) {
            const size_t at = text.find("sum -r/size ") + 12;
            text[at] = text[at] == '9' ? '1' : static_cast<char>(text[at] + 1);
        }
        input += text;
    }
    ASSERT_EQ(DecodeText("in.txt", input), 0);
    EXPECT_EQ(Read("DATA.BIN"), bytes);
    EXPECT_EQ(ListChecksumErrors(nullptr), 1);
    const PartRecord& part2 = PartAt(2);
    EXPECT_NE(part2.expectedSum, part2.actualSum);
    EXPECT_NE(part2.expectedSum, 0);
}

}  // namespace
}  // namespace decoder
