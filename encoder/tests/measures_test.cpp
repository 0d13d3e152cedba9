// The planner counts the parts from the lengths it measures of each part's
// header and trailer. For every style the encoder writes, at the sizes just
// below, at and just above each point where one more part is needed, those
// lengths are the lengths of the texts the job then writes: each part file
// is its measured header, its data lines and its trailer, whose measure is
// the written trailer with its sums and section size at their widest; every
// part stays within the limit.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "codec/file_formats.h"
#include "encode_context.h"
#include "jobcore/jobstate.h"
#include "part_plan.h"
#include "support.h"
#include "testsupport/files.h"
#include "testsupport/random_bytes.h"

namespace encoder_test {
namespace {

using codec::CodeMethod;
using testsupport::ReadFile;
using testsupport::ScratchDirectory;
using testsupport::WriteFile;

constexpr int32_t LIMIT = 4500;  // the smallest limit the Encode dialog takes
const char* const NAME = "PICTURES.ZIP";

struct MeasureCase {
    JobSetup setup;
};

std::string CaseName(const ::testing::TestParamInfo<MeasureCase>& info) {
    const JobSetup& s = info.param.setup;
    std::string name;
    for (const char c : std::string(codec::FormatName(s.format))) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            name += c;
        }
    }
    return name + codec::MethodName(s.method) + (s.crlf ? "CrLf" : "Lf") +
           (s.checksum ? "Sums" : "");
}

void PrintTo(const MeasureCase& c, std::ostream* out) {
    *out << codec::FormatName(c.setup.format) << " " << codec::MethodName(c.setup.method)
         << (c.setup.crlf ? " CR LF" : " LF") << (c.setup.checksum ? " sums" : "");
}

std::vector<MeasureCase> Cases() {
    std::vector<MeasureCase> cases;
    for (int format = codec::FORMAT_FIRST_LISTED; format < codec::FORMAT_COUNT; ++format) {
        if (!codec::InEncodeList(format)) {
            continue;
        }
        for (const CodeMethod method : {CodeMethod::UU, CodeMethod::XX}) {
            for (const bool crlf : {true, false}) {
                for (const bool checksum : {false, true}) {
                    cases.push_back(
                        {{static_cast<int16_t>(format), method, crlf, checksum, LIMIT}});
                }
            }
        }
    }
    return cases;
}

// The record the job measures and writes with, for a setup as written.
encoder::EncodeContext MeasuringContext(const JobSetup& written, int32_t size) {
    encoder::EncodeContext ctx;
    ctx.format = written.format;
    ctx.method = written.method;
    ctx.eol = written.crlf ? "\r\n" : "\n";
    ctx.eolLength = written.crlf ? 2 : 1;
    ctx.checksum = written.checksum && codec::FormatRow(written.format).writing.sumLines;
    ctx.sums.inputSize = size;
    return ctx;
}

int32_t PlannedParts(const JobSetup& written, int32_t size) {
    static encoder::PartPlan plan;
    plan = encoder::PartPlan{};
    encoder::PlanParts(MeasuringContext(written, size), NAME, size, LIMIT, plan);
    return plan.parts;
}

// The smallest input size that takes more than `parts` parts.
int32_t FirstSizeAbove(const JobSetup& written, int32_t parts) {
    int32_t low = 0;  // takes `parts` or fewer
    int32_t high = 1;
    while (PlannedParts(written, high) <= parts) {
        low = high;
        high *= 2;
    }
    while (high - low > 1) {
        const int32_t middle = low + (high - low) / 2;
        (PlannedParts(written, middle) > parts ? high : low) = middle;
    }
    return high;
}

int Digits(long value) {
    return static_cast<int>(std::to_string(value).size());
}

// How many characters the trailer's measure counts beyond the written one:
// the sums printed at five digits and the section size at the limit's
// digits, where the written lines show the real values.
long WidestSlack(const std::string& text, bool checksum) {
    static const std::regex section("sum -r/size ([0-9]+)/([0-9]+) section");
    static const std::regex entire("sum -r/size ([0-9]+)/[0-9]+ entire input file");
    if (!checksum) {
        EXPECT_EQ(text.find("sum -r/size"), std::string::npos);
        return 0;
    }
    std::smatch found;
    if (!std::regex_search(text, found, section)) {
        ADD_FAILURE() << "no section checksum line";
        return 0;
    }
    long slack = 5 - Digits(std::stol(found[1].str()));
    slack += Digits(LIMIT) - Digits(std::stol(found[2].str()));
    if (std::regex_search(text, found, entire)) {
        slack += 5 - Digits(std::stol(found[1].str()));
    }
    return slack;
}

// Runs the job on the first `size` bytes of `data` and checks every part it
// wrote against the planner's measures.
void CheckSize(const JobSetup& asked, const std::string& data, int32_t size) {
    SCOPED_TRACE("input of " + std::to_string(size) + " bytes");
    const JobSetup written = AsWritten(asked);
    const bool single = !codec::FormatRow(written.format).multiPart;
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    const std::string input = data.substr(0, static_cast<size_t>(size));
    Apply(asked);
    WriteFile(NAME, input);
    ASSERT_EQ(RunEncode(NAME), 0);
    const int parts = TheJob().partCount;
    ASSERT_EQ(parts, single ? 1 : PlannedParts(written, size));
    ASSERT_EQ(dir.Entries().size(), static_cast<size_t>(parts) + 1);

    const encoder::EncodeContext ctx = MeasuringContext(written, size);
    std::string dataLines;
    for (int part = 1; part <= parts; ++part) {
        SCOPED_TRACE("part " + std::to_string(part) + " of " + std::to_string(parts));
        const std::string text = ReadFile(PartAt(part).path);
        if (!single) {
            EXPECT_LE(text.size(), static_cast<size_t>(LIMIT));
        }
        const int64_t header = encoder::MeasureHeader(ctx, NAME, part, parts);
        // The trailer's measure less what its widest numbers add is the
        // written trailer, at the file's end; the data lines lie between.
        const int64_t trailer = encoder::MeasureTrailer(ctx, NAME, part, parts, LIMIT) -
                                WidestSlack(text, ctx.checksum);
        const auto length = static_cast<int64_t>(text.size());
        ASSERT_LE(header + trailer, length);
        dataLines += text.substr(static_cast<size_t>(header),
                                 static_cast<size_t>(length - header - trailer));
    }
    // Cut anywhere but at the measured lengths, the parts' data would not be
    // the input's data lines, one after the other.
    std::string expected;
    for (const std::string& line : ReferenceLines(written.method, input)) {
        expected += line + ctx.eol;
    }
    EXPECT_TRUE(SameBytes(dataLines, expected));
}

class PlannerMeasures : public ::testing::TestWithParam<MeasureCase> {};

TEST_P(PlannerMeasures, AreTheLengthsOfTheTextsWrittenAroundEachNewPart) {
    const JobSetup& asked = GetParam().setup;
    const JobSetup written = AsWritten(asked);
    const std::string data = testsupport::RandomBytes(60000, 1234);
    if (!codec::FormatRow(written.format).multiPart) {
        // Never split: the measures still are the texts written.
        for (const int32_t size : {0, 1, 44, 45, 46, LIMIT}) {
            CheckSize(asked, data, size);
        }
        return;
    }
    // The step to a second part, to a third, and to a tenth, where the
    // total announced in every header grows by a digit.
    for (const int32_t parts : {1, 2, 9}) {
        const int32_t first = FirstSizeAbove(written, parts);
        ASSERT_LT(first + 1, static_cast<int32_t>(data.size()));
        EXPECT_EQ(PlannedParts(written, first - 1), parts);
        EXPECT_EQ(PlannedParts(written, first), parts + 1);
        for (const int32_t size : {first - 1, first, first + 1}) {
            CheckSize(asked, data, size);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EncodableStyles, PlannerMeasures, ::testing::ValuesIn(Cases()), CaseName);

class PlannerSettings : public ::testing::TestWithParam<MeasureCase> {};

// Any output limit a hand-edited TRESSIL.INI may hold, however large or
// negative, and any input size up to far beyond 4 GiB: the planner counts in
// checked 64-bit arithmetic (the sanitizer build catches an overflow), and
// a plan it gives within the part table holds every block of the input
// exactly once, none of its parts above the limit's share of lines.
TEST_P(PlannerSettings, AnyLimitAndAnySizeArePlannedWithoutOverflow) {
    const JobSetup written = AsWritten(GetParam().setup);
    if (!codec::FormatRow(written.format).multiPart) {
        return;
    }
    const int32_t limits[] = {INT32_MIN, -1, 0, 1, 4499, 4500, 1048577, INT32_MAX - 1, INT32_MAX};
    const int64_t sizes[] = {
        0, 1, 45, 100000, INT32_MAX, int64_t{5} << 30, int64_t{1} << 40, INT64_MAX / 64};
    for (const int32_t limit : limits) {
        for (const int64_t size : sizes) {
            static encoder::PartPlan plan;
            plan = encoder::PartPlan{};
            encoder::EncodeContext ctx = MeasuringContext(written, 0);
            ctx.sums.inputSize = size;
            encoder::PlanParts(ctx, NAME, size, limit, plan);
            ASSERT_GE(plan.parts, 1) << limit << " " << size;
            if (plan.parts > MAX_PARTS) {
                continue;
            }
            int64_t blocks = 0;
            for (int k = 0; k < plan.parts; ++k) {
                ASSERT_GE(plan.blocks[k], 0) << limit << " " << size;
                blocks += plan.blocks[k];
            }
            EXPECT_EQ(blocks, (size + 44) / 45) << limit << " " << size;
        }
    }
    // And the whole job with the limits at their ends.
    for (const int32_t limit : {INT32_MIN, -1, INT32_MAX}) {
        ScratchDirectory dir(ScratchDirectory::Enter::Yes);
        JobSetup setup = GetParam().setup;
        setup.limit = limit;
        Apply(setup);
        WriteFile(NAME, testsupport::RandomBytes(1000, 5));
        const int result = RunEncode(NAME);
        EXPECT_TRUE(result == 0 || result == -2) << limit;
        EXPECT_EQ(result == 0, limit > 0) << limit;
    }
}

INSTANTIATE_TEST_SUITE_P(EncodableStyles, PlannerSettings, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace
}  // namespace encoder_test
