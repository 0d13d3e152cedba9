// Whole files through the encoder and back through the decode job: every
// encodable format with UU and XX, MIME and BinHex under Single File, one
// part and several, CR LF and LF, with and without checksum lines. Several
// parts also shuffled into one input between mail headers and signatures,
// and spread over several input files joined first.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "codec/file_formats.h"
#include "decoder/decoder.h"
#include "job_test_support.h"
#include "jobcore/jobstate.h"
#include "jobcore/settings.h"
#include "join.h"
#include "testsupport/files.h"
#include "testsupport/random_bytes.h"

namespace decoder {
namespace {

using codec::CodeMethod;
using decoder_test::EncodeSetup;
using decoder_test::JobTest;

constexpr char INPUT_NAME[] = "DATA.BIN";

std::vector<EncodeSetup> Setups() {
    std::vector<EncodeSetup> setups = decoder_test::UuXxSetups(14000);
    // yEnc in every style, one part and several, and an empty file (its
    // "=yend" line straight behind the "=ybegin" line).
    for (int format = codec::FORMAT_SINGLE_FILE; format < codec::FORMAT_COUNT; ++format) {
        if (!codec::InEncodeList(format)) {
            continue;
        }
        for (bool crlf : {true, false}) {
            setups.push_back({format, CodeMethod::YEnc, crlf, false, 0, 60000});
            setups.push_back({format, CodeMethod::YEnc, crlf, false, 1000, 60000});
            if (format != codec::FORMAT_SINGLE_FILE) {
                setups.push_back({format, CodeMethod::YEnc, crlf, false, 14000, 4500});
            }
        }
    }
    for (CodeMethod method : {CodeMethod::MIME, CodeMethod::BinHex}) {
        for (bool crlf : {true, false}) {
            setups.push_back({codec::FORMAT_SINGLE_FILE, method, crlf, false, 1, 60000});
            setups.push_back({codec::FORMAT_SINGLE_FILE, method, crlf, false, 20000, 60000});
        }
    }
    return setups;
}

// The setups whose encoder output comes in several parts.
std::vector<EncodeSetup> MultiPartSetups() {
    std::vector<EncodeSetup> setups;
    for (const EncodeSetup& s : Setups()) {
        if (s.format != codec::FORMAT_SINGLE_FILE && s.limit < 60000) {
            setups.push_back(s);
        }
    }
    return setups;
}

class DecodeRoundTrip : public JobTest, public ::testing::WithParamInterface<EncodeSetup> {
  protected:
    void ExpectDecoded(const std::string& input, const std::string& bytes,
                       const std::vector<std::string>& postings) {
        ASSERT_EQ(Decode(input), 0) << decoder_test::Describe(GetParam());
        EXPECT_EQ(Read(INPUT_NAME), bytes) << decoder_test::Describe(GetParam());
        EXPECT_EQ(ListChecksumErrors(nullptr), 0) << decoder_test::Describe(GetParam());
        // Nothing else is left behind: no part file, no stray output.
        std::vector<std::string> expected = postings;
        expected.push_back(INPUT_NAME);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Files(), expected);
        EXPECT_TRUE(messages.empty()) << messages.front();
    }
};

class MultiPartRoundTrip : public DecodeRoundTrip {};

TEST_P(DecodeRoundTrip, PartsInOrderInOneInput) {
    const EncodeSetup& s = GetParam();
    const std::string bytes = testsupport::RandomBytes(s.inputSize, 7);
    const std::vector<std::string> parts = Encode(s, INPUT_NAME, bytes);
    ASSERT_FALSE(parts.empty());
    std::string posting;
    for (const std::string& part : parts) {
        posting += Read(part);
    }
    for (const std::string& part : parts) {
        std::remove(File(part).c_str());
    }
    testsupport::WriteFile(File("posting.txt"), posting);
    ExpectDecoded("posting.txt", bytes, {"posting.txt"});
}

TEST_P(MultiPartRoundTrip, PartsShuffledBetweenMailHeadersAndSignatures) {
    const EncodeSetup& s = GetParam();
    const std::string bytes = testsupport::RandomBytes(s.inputSize, 11);
    std::vector<std::string> parts = Encode(s, INPUT_NAME, bytes);
    ASSERT_GE(parts.size(), 2u) << decoder_test::Describe(s);
    std::mt19937 random(5);
    std::shuffle(parts.begin(), parts.end(), random);
    if (std::is_sorted(parts.begin(), parts.end())) {
        std::reverse(parts.begin(), parts.end());
    }
    const std::string eol = s.crlf ? "\r\n" : "\n";
    std::string posting;
    for (const std::string& part : parts) {
        posting += "From: poster@example.org" + eol + "Newsgroups: alt.binaries.test" + eol +
                   "Date: Tue, 1 Mar 1994 10:00:00 GMT" + eol + eol + Read(part) + eol + "-- " +
                   eol + "A poster's signature" + eol + eol;
        std::remove(File(part).c_str());
    }
    testsupport::WriteFile(File("posting.txt"), posting);
    ExpectDecoded("posting.txt", bytes, {"posting.txt"});
}

TEST_P(MultiPartRoundTrip, PartsInSeveralInputsJoinedFirst) {
    const EncodeSetup& s = GetParam();
    const std::string bytes = testsupport::RandomBytes(s.inputSize, 13);
    const std::vector<std::string> parts = Encode(s, INPUT_NAME, bytes);
    ASSERT_GE(parts.size(), 2u) << decoder_test::Describe(s);
    // As the shell joins a set of input files.
    ClearPartTable();
    for (size_t k = 0; k < parts.size(); ++k) {
        PartRecord& record = PartAt(static_cast<int>(k + 1));
        record.part = static_cast<int16_t>(k + 1);
        SetText(record.path, File(parts[k]).c_str());
    }
    SetText(TheJob().outputPath, "joined.txt");
    TheJob().fileFormat = codec::FORMAT_DECODE_MULTIPLE;
    ASSERT_EQ(JoinParts(nullptr, static_cast<int>(parts.size()), false, JOIN_INPUT_FILES),
              JobResult::Done);
    std::vector<std::string> postings = parts;
    postings.push_back("joined.txt");
    ExpectDecoded("joined.txt", bytes, postings);
}

INSTANTIATE_TEST_SUITE_P(EncodableFormats, DecodeRoundTrip, ::testing::ValuesIn(Setups()),
                         decoder_test::SetupName);
INSTANTIATE_TEST_SUITE_P(MultiPartFormats, MultiPartRoundTrip,
                         ::testing::ValuesIn(MultiPartSetups()), decoder_test::SetupName);

}  // namespace
}  // namespace decoder
