// Part counting and splitting: the parts written are always parts 1 to P,
// each announced as one of P, the data closed in part P, no part above the
// limit, no part emptier than it need be, never more than 99; at every size
// around the point where one more part is needed, with long names, and at the
// step from 99 to 100 parts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <ostream>

#include "codec/file_formats.h"
#include "jobcore/jobstate.h"
#include "posting.h"
#include "seam_recorder.h"
#include "support.h"
#include "testsupport/files.h"
#include "testsupport/random_bytes.h"

namespace encoder_test {
namespace {

using codec::CodeMethod;
using testsupport::RandomBytes;
using testsupport::ScratchDirectory;
using testsupport::WriteFile;

struct SweepCase {
    const char* label;
    JobSetup setup;
    std::string name;
    int maxParts;  // sweep until the job needs this many parts
};

// Runs one job; returns the number of parts (0 when it failed).
int PartsFor(const JobSetup& setup, const std::string& name, const std::string& input) {
    Apply(setup);
    WriteFile(name, input);
    const int result = RunEncode(name);
    EXPECT_EQ(result, 0) << input.size();
    return result == 0 ? TheJob().partCount : 0;
}

void CheckSound(const JobSetup& setup, const std::string& name, const std::string& input) {
    const PostingReport report = CheckPosting(setup, name, input);
    const size_t fullLine = 61 + (setup.crlf ? 2 : 1);
    for (size_t p = 0; p < report.sizes.size(); ++p) {
        EXPECT_LE(report.sizes[p], static_cast<size_t>(setup.limit))
            << "part " << p + 1 << " of " << report.parts << ", input " << input.size();
        // A part before the last two could not have taken one more line:
        // only the widths of the numbers in its trailer stand between.
        if (p + 2 < report.sizes.size()) {
            EXPECT_GT(report.sizes[p] + fullLine + 12, static_cast<size_t>(setup.limit))
                << "part " << p + 1 << " of " << report.parts << " is not full";
        }
    }
    EXPECT_EQ(report.parts, TheJob().partCount);
}

class PartBoundaries : public ::testing::TestWithParam<SweepCase> {};

void PrintTo(const SweepCase& c, std::ostream* out) {
    *out << c.label;
}

TEST_P(PartBoundaries, EverySizeAroundEachNewPartSplitsSoundly) {
    const SweepCase& c = GetParam();
    const std::string data = RandomBytes(200000, 77);
    auto parts = [&](size_t size) {
        ScratchDirectory dir(ScratchDirectory::Enter::Yes);
        return PartsFor(c.setup, c.name, data.substr(0, size));
    };
    int previous = 1;
    size_t below = 0;  // a size known to take `previous` parts
    int transitions = 0;
    for (size_t size = 300; previous < c.maxParts; size += 300) {
        const int count = parts(size);
        ASSERT_GE(count, previous) << "fewer parts for more input at " << size;
        if (count == previous) {
            below = size;
            continue;
        }
        // The first size that takes one more part.
        size_t low = below;
        size_t high = size;
        while (high - low > 1) {
            const size_t middle = (low + high) / 2;
            (parts(middle) > previous ? high : low) = middle;
        }
        ASSERT_EQ(parts(high), previous + 1) << "two parts more at once at " << high;
        ++transitions;
        // The input that ends exactly as the last part fills, one byte more
        // or less, and a whole line less.
        for (const size_t exact : {high - 46, high - 45, high - 2, high - 1, high, high + 1}) {
            ScratchDirectory dir(ScratchDirectory::Enter::Yes);
            const std::string input = data.substr(0, exact);
            PartsFor(c.setup, c.name, input);
            CheckSound(c.setup, c.name, input);
        }
        previous = count;
        below = size;
    }
    EXPECT_GE(transitions, c.maxParts - 1);
}

std::vector<SweepCase> SweepCases() {
    const std::string longName = std::string(100, 'L') + ".BIN";
    return {
        {"SimTelUuCrLfSums",
         {codec::FORMAT_SIMTEL, CodeMethod::UU, true, true, 4500},
         "NAME.EXT",
         11},
        {"SharUuLf", {codec::FORMAT_SHAR, CodeMethod::UU, false, false, 4500}, "NAME.EXT", 11},
        {"AltBinaries1XxLongName",
         {codec::FORMAT_ALT_BINARIES_1, CodeMethod::XX, true, true, 4500},
         longName,
         4},
        {"XmitBinUuLongName",
         {codec::FORMAT_XMITBIN, CodeMethod::UU, true, false, 4500},
         std::string(120, 'x'),
         4},
        {"CompBinariesUuLf",
         {codec::FORMAT_COMP_BINARIES, CodeMethod::UU, false, false, 10000},
         "LONGNAME.ZIP",
         4},
        // The size of parts of news postings, where fixed estimates gave
        // parts above the limit.
        {"CompBinariesUuCrLfSumsAt60000",
         {codec::FORMAT_COMP_BINARIES, CodeMethod::UU, true, true, 60000},
         "NAME.EXT",
         3},
        {"BitftpUuCrLfSums",
         {codec::FORMAT_BITFTP, CodeMethod::UU, true, true, 4500},
         "NAME.EXT",
         4},
    };
}

INSTANTIATE_TEST_SUITE_P(EncoderFormats, PartBoundaries, ::testing::ValuesIn(SweepCases()),
                         [](const auto& info) { return std::string(info.param.label); });

// The largest input that fits 99 parts is written in 99; one byte more is
// refused before any file is made.
TEST(EncoderPartLimit, NinetyNinePartsAndNotOneMore) {
    const JobSetup setup{codec::FORMAT_SIMTEL, CodeMethod::UU, true, true, 4500};
    const std::string data = RandomBytes(400000, 99);
    size_t fits = 0;
    size_t refused = data.size();
    {
        ScratchDirectory dir(ScratchDirectory::Enter::Yes);
        Apply(setup);
        WriteFile("NAME.EXT", data);
        ASSERT_EQ(RunEncode("NAME.EXT"), -2);
    }
    while (refused - fits > 1) {
        const size_t middle = (fits + refused) / 2;
        ScratchDirectory dir(ScratchDirectory::Enter::Yes);
        Apply(setup);
        WriteFile("NAME.EXT", data.substr(0, middle));
        (RunEncode("NAME.EXT") == 0 ? fits : refused) = middle;
    }
    {
        ScratchDirectory dir(ScratchDirectory::Enter::Yes);
        const std::string input = data.substr(0, fits);
        EXPECT_EQ(PartsFor(setup, "NAME.EXT", input), 99);
        CheckSound(setup, "NAME.EXT", input);
    }
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    Apply(setup);
    WriteFile("NAME.EXT", data.substr(0, refused));
    EXPECT_EQ(RunEncode("NAME.EXT"), -2);
    EXPECT_GE(TheJob().partCount, 100);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"NAME.EXT"});
    for (int k = 1; k <= MAX_PARTS; ++k) {
        EXPECT_EQ(PartAt(k).path[0], '\0');
    }
}

TEST(EncoderPartLimit, ALimitThatHoldsNoLineIsTooManyParts) {
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    Apply({codec::FORMAT_SHAR, CodeMethod::UU, false, false, 300});
    WriteFile("NAME.EXT", "abc");
    EXPECT_EQ(RunEncode("NAME.EXT"), -2);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"NAME.EXT"});
}

// A limit that leaves room for a header and a line, but not for the line and
// the closing trailer, would make a first part without data: the set could
// never be decoded, so the limit takes too many parts and nothing is written.
TEST(EncoderPartLimit, ALimitThatLeavesAPartWithoutDataIsTooManyParts) {
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    Apply({codec::FORMAT_BITFTP, CodeMethod::UU, false, true, 300});
    WriteFile("NAME.EXT", "abcde");
    EXPECT_EQ(RunEncode("NAME.EXT"), -2);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"NAME.EXT"});
}

TEST(EncoderPartLimit, HugeInputsCountWithoutOverflow) {
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    Apply({codec::FORMAT_SIMTEL, CodeMethod::UU, true, true, 4500});
    // A sparse file of 2 GiB - 1: counted, refused, never read.
    {
        FILE* file = std::fopen("HUGE.BIN", "wb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(fseeko(file, 2147483646, SEEK_SET), 0);
        std::fputc(0, file);
        std::fclose(file);
    }
    EXPECT_EQ(RunEncode("HUGE.BIN"), -2);
    EXPECT_GT(TheJob().partCount, 99);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"HUGE.BIN"});
}

struct FirstSize {
    const char* label;
    JobSetup setup;
    int parts;     // the count below the size
    size_t first;  // the first input size that takes one part more
};

class PartCountSteps : public ::testing::TestWithParam<FirstSize> {};

void PrintTo(const FirstSize& c, std::ostream* out) {
    *out << c.label;
}

// The sizes at which the count of parts first goes up, pinned: one part too
// many (or too few) at the step is a fault the user sees as an extra file.
TEST_P(PartCountSteps, GoUpAtThePinnedSize) {
    const FirstSize& c = GetParam();
    const std::string data = RandomBytes(c.first + 1, 61);
    for (const size_t size : {c.first - 1, c.first}) {
        ScratchDirectory dir(ScratchDirectory::Enter::Yes);
        EXPECT_EQ(PartsFor(c.setup, "NAME.EXT", data.substr(0, size)),
                  size < c.first ? c.parts : c.parts + 1)
            << size;
    }
}

INSTANTIATE_TEST_SUITE_P(
    EncoderPartLimit, PartCountSteps,
    ::testing::Values(
        FirstSize{
            "SimTelUuCrLfSums", {codec::FORMAT_SIMTEL, CodeMethod::UU, true, true, 4500}, 1, 3068},
        FirstSize{"SimTelUuCrLfSumsThird",
                  {codec::FORMAT_SIMTEL, CodeMethod::UU, true, true, 4500},
                  2,
                  6135},
        FirstSize{
            "SimTelXxLf", {codec::FORMAT_SIMTEL, CodeMethod::XX, false, false, 4500}, 1, 3194},
        FirstSize{"CompBinariesUuCrLfSums60000",
                  {codec::FORMAT_COMP_BINARIES, CodeMethod::UU, true, true, 60000},
                  1,
                  42706},
        FirstSize{"AltBinaries1UuLf",
                  {codec::FORMAT_ALT_BINARIES_1, CodeMethod::UU, false, false, 4500},
                  1,
                  3185}),
    [](const auto& info) { return std::string(info.param.label); });

// A BinHex header holds the data length in 32 bits: an input of 4 GiB or
// more is refused with a message before anything is written (sparse files,
// never read).
TEST(EncoderBinHexLimit, FourGiBOrMoreIsRefusedBeforeAnythingIsWritten) {
    for (const int64_t size : {int64_t{1} << 32, (int64_t{5} << 30) + 7}) {
        ScratchDirectory dir(ScratchDirectory::Enter::Yes);
        jobtest::SeamRecorder seam;
        Apply({codec::FORMAT_SINGLE_FILE, CodeMethod::BinHex, true, false, 60000});
        ASSERT_TRUE(WriteFile("HUGE.BIN", ""));
        ASSERT_EQ(truncate("HUGE.BIN", static_cast<off_t>(size)), 0);
        EXPECT_EQ(RunEncode("HUGE.BIN"), -2);
        EXPECT_EQ(seam.MessageTexts(),
                  std::vector<std::string>{"HUGE.BIN is Too Large for BinHex:\r\n" +
                                           std::to_string(size) +
                                           " Bytes; BinHex Holds at Most 4294967295 Bytes."});
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"HUGE.BIN"});
        EXPECT_TRUE(seam.statuses.empty());
    }
}

}  // namespace
}  // namespace encoder_test
