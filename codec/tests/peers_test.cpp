// The line coder's output and sums against the Debian peers: GNU uudecode,
// uudeview (XX), coreutils base64 and sum -r.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "codec/checksums.h"
#include "codec/line_coding.h"
#include "testsupport/files.h"
#include "testsupport/random_bytes.h"
#include "testsupport/run_shell.h"

namespace {

using codec::CodeMethod;
using testsupport::RandomBytes;
using testsupport::ReadFile;

class PeersTest : public testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(dir_.empty()); }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    static void Write(const std::string& path, const std::string& bytes) {
        ASSERT_TRUE(testsupport::WriteFile(path, bytes)) << path;
    }

    // The first number that `sum -r` prints for a file.
    static long SumR(const std::string& path) {
        std::string output;
        testsupport::RunShell("sum -r '" + path + "'", &output);
        long sum = -1;
        if (std::sscanf(output.c_str(), "%ld", &sum) != 1) {
            sum = -1;
        }
        return sum;
    }

    // Every line of `input` as EncodeLine codes it.
    static std::string Lines(CodeMethod method, const std::string& input, codec::EncodeSums& sums) {
        std::string text;
        char line[codec::LINE_BUFFER_SIZE];
        for (size_t offset = 0; offset < input.size(); offset += codec::BLOCK_SIZE) {
            const size_t count = std::min<size_t>(codec::BLOCK_SIZE, input.size() - offset);
            const int stored =
                codec::EncodeLine(method, reinterpret_cast<const uint8_t*>(input.data() + offset),
                                  static_cast<int>(count), "\n", line, sums);
            EXPECT_GT(stored, 0);
            text.append(line, stored);
        }
        return text;
    }

    testsupport::ScratchDirectory scratch_;
    const std::string dir_ = scratch_.path();
};

// Equal bytes; on a difference, where it starts (not megabytes of dump).
testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) {
        return testing::AssertionSuccess();
    }
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
        ++at;
    }
    return testing::AssertionFailure() << actual.size() << " bytes instead of " << expected.size()
                                       << ", first difference at " << at;
}

// Sizes that end a file on each position of a group and of a line.
constexpr size_t SIZES[] = {1, 2, 3, 44, 45, 46, 1000, 65536, 100003};

TEST_F(PeersTest, UudecodeReadsOurUuLinesAndSumAgrees) {
    for (size_t size : SIZES) {
        const std::string input = RandomBytes(size, static_cast<unsigned>(size));
        Write(Path("input.bin"), input);
        codec::EncodeSums sums;
        const std::string begin = "begin 644 data.bin";
        codec::SumSectionLine(sums, begin);
        const std::string lines = Lines(CodeMethod::UU, input, sums);
        codec::SumSectionLine(sums, "end");
        Write(Path("data.uue"), begin + "\n" + lines + "`\nend\n");
        ASSERT_EQ(std::system(
                      ("uudecode -o '" + Path("out.bin") + "' '" + Path("data.uue") + "'").c_str()),
                  0);
        EXPECT_TRUE(SameBytes(ReadFile(Path("out.bin")), input)) << size;

        // The entire-input sum is sum -r of the file; the section sum is sum -r
        // of the text that it covers (begin line, data lines, end line).
        EXPECT_EQ(sums.entireSum, SumR(Path("input.bin"))) << size;
        const std::string section = begin + "\n" + lines + "end\n";
        Write(Path("section.txt"), section);
        EXPECT_EQ(sums.sectionSum, SumR(Path("section.txt"))) << size;
        EXPECT_EQ(sums.sectionSize, static_cast<int32_t>(section.size()));
    }
}

TEST_F(PeersTest, Base64DecodesOurMimeLines) {
    for (size_t size : SIZES) {
        const std::string input = RandomBytes(size, static_cast<unsigned>(size) + 1);
        codec::EncodeSums sums;
        const std::string lines = Lines(CodeMethod::MIME, input, sums);
        Write(Path("data.b64"), lines);
        ASSERT_EQ(std::system(
                      ("base64 -d '" + Path("data.b64") + "' > '" + Path("out.bin") + "'").c_str()),
                  0);
        EXPECT_TRUE(SameBytes(ReadFile(Path("out.bin")), input)) << size;
        Write(Path("lines.txt"), lines);
        EXPECT_EQ(sums.sectionSum, SumR(Path("lines.txt"))) << size;
    }
}

// uudeview recognises XX only from a few lines on and drops a last line whose
// final group is short, so its sizes are multiples of three and not tiny.
TEST_F(PeersTest, UudeviewReadsOurXxLines) {
    for (size_t size : {size_t{999}, size_t{4095}, size_t{65535}, size_t{100002}}) {
        const std::string input = RandomBytes(size, static_cast<unsigned>(size) + 2);
        codec::EncodeSums sums;
        const std::string lines = Lines(CodeMethod::XX, input, sums);
        const std::string name = "xx" + std::to_string(size) + ".bin";
        Write(Path("data.xxe"), "begin 644 " + name + "\n" + lines + "+\nend\n");
        ASSERT_EQ(std::system(("uudeview -i -o -q -p '" + dir_ + "/' '" + Path("data.xxe") +
                               "' > /dev/null 2>&1")
                                  .c_str()),
                  0);
        EXPECT_TRUE(SameBytes(ReadFile(Path(name)), input)) << size;
    }
}

}  // namespace
