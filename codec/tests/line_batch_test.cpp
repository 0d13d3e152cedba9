// The batch line coder with each coder this processor runs (the tables and
// the AVX2 shuffles) against the line coder, and the group coder of streams
// against the six-bit grouping bit by bit: every byte value at
// every place of a line, every method and line end, any number of lines at
// any alignment, read and written exactly within the blocks and the lines
// (the memory behind both is a page that cannot be touched), and the sums
// stepped as the line coder steps them.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "codec/alphabets.h"
#include "codec/checksums.h"
#include "codec/line_coding.h"
#include "guarded_memory.h"

namespace codec {
void PrintTo(LineCoder coder, std::ostream* out);
}

namespace {

using codec::CodeMethod;
using codec::LineCoder;

constexpr CodeMethod LINE_METHODS[] = {CodeMethod::UU, CodeMethod::XX, CodeMethod::MIME};
constexpr LineCoder CODERS[] = {LineCoder::TABLES, LineCoder::AVX2};
const char* const LINE_ENDS[] = {"\r\n", "\n"};

const char* NameOf(LineCoder coder) {
    switch (coder) {
        case LineCoder::TABLES:
            return "tables";
        case LineCoder::AVX2:
            return "AVX2";
    }
    return "?";
}

}  // namespace

void codec::PrintTo(LineCoder coder, std::ostream* out) {
    *out << NameOf(coder);
}

namespace {

// The lines as the line coder writes them, one call each, with its sums.
std::string ByTheLineCoder(CodeMethod method, const uint8_t* in, int lines, const char* eol,
                           codec::EncodeSums& sums) {
    std::string text;
    for (int line = 0; line < lines; ++line) {
        char out[codec::LINE_BUFFER_SIZE];
        const int length = codec::EncodeLine(method, in + codec::BLOCK_SIZE * line,
                                             codec::BLOCK_SIZE, eol, out, sums);
        text.append(out, static_cast<size_t>(length));
    }
    return text;
}

class LineBatch : public ::testing::TestWithParam<LineCoder> {
  protected:
    void SetUp() override {
        if (!codec::LineCoderRuns(GetParam())) {
            GTEST_SKIP() << "this processor does not run " << NameOf(GetParam());
        }
        codec::UseLineCoder(GetParam());
    }
    void TearDown() override { codec::UseLineCoder(codec::BestLineCoder()); }
};

// Codes `lines` blocks at `in` into guarded memory of exactly the expected
// length and checks the text; without the sums, which stay untouched.
void ExpectSameAsTheLineCoder(CodeMethod method, const uint8_t* in, int lines, const char* eol) {
    codec::EncodeSums expectedSums;
    const std::string expected = ByTheLineCoder(method, in, lines, eol, expectedSums);
    Guarded out(expected.size());
    codec::EncodeSums sums;
    sums.sectionSum = 0x1234;
    const int32_t length =
        codec::EncodeFullLines(method, in, lines, eol, static_cast<int>(std::strlen(eol)),
                               reinterpret_cast<char*>(out.data()), sums, false);
    ASSERT_EQ(length, static_cast<int32_t>(expected.size()));
    ASSERT_EQ(std::string(reinterpret_cast<char*>(out.data()), expected.size()), expected);
    ASSERT_EQ(sums.sectionSum, 0x1234);
    ASSERT_EQ(sums.entireSum, 0);
    ASSERT_EQ(sums.sectionSize, 0);
}

// Each line holds one byte value at one place, the rest at random: all 256
// values at all 45 places, in blocks that end where the memory ends.
TEST_P(LineBatch, EveryByteValueAtEveryPlace) {
    std::mt19937 random(45);
    const int lines = codec::BLOCK_SIZE;
    for (const CodeMethod method : LINE_METHODS) {
        for (const char* eol : LINE_ENDS) {
            for (int value = 0; value < 256; ++value) {
                Guarded in(static_cast<size_t>(lines) * codec::BLOCK_SIZE);
                for (int line = 0; line < lines; ++line) {
                    uint8_t* block = in.data() + codec::BLOCK_SIZE * line;
                    for (int i = 0; i < codec::BLOCK_SIZE; ++i) {
                        block[i] = static_cast<uint8_t>(random());
                    }
                    block[line] = static_cast<uint8_t>(value);
                }
                ExpectSameAsTheLineCoder(method, in.data(), lines, eol);
                if (HasFatalFailure()) {
                    FAIL() << "value " << value << ", method " << static_cast<int>(method);
                }
            }
        }
    }
}

// Any number of lines, the input and the output at every alignment: the
// coder neither reads nor writes a byte outside them.
TEST_P(LineBatch, AnyNumberOfLinesAtAnyAlignment) {
    std::mt19937 random(46);
    for (const CodeMethod method : LINE_METHODS) {
        for (const char* eol : LINE_ENDS) {
            for (int lines = 1; lines <= 9; ++lines) {
                for (int shift = 0; shift < 32; ++shift) {
                    const size_t bytes = static_cast<size_t>(lines) * codec::BLOCK_SIZE;
                    Guarded in(bytes + static_cast<size_t>(shift));
                    for (size_t i = 0; i < bytes + static_cast<size_t>(shift); ++i) {
                        in.data()[i] = static_cast<uint8_t>(random());
                    }
                    // The blocks start `shift` bytes into the memory; the
                    // output is placed by the text's own length.
                    ExpectSameAsTheLineCoder(method, in.data() + shift, lines, eol);
                    if (HasFatalFailure()) {
                        FAIL() << "lines " << lines << ", shift " << shift;
                    }
                }
            }
        }
    }
}

// With the sums, whatever the coder: the text and the sums of the line coder.
TEST_P(LineBatch, TheSumsAsTheLineCoderStepsThem) {
    std::mt19937 random(47);
    for (const CodeMethod method : LINE_METHODS) {
        for (const char* eol : LINE_ENDS) {
            const int lines = 40;
            std::vector<uint8_t> in(static_cast<size_t>(lines) * codec::BLOCK_SIZE +
                                    codec::FULL_LINES_SLACK);
            for (uint8_t& byte : in) {
                byte = static_cast<uint8_t>(random());
            }
            codec::EncodeSums start;
            start.sectionSum = static_cast<uint16_t>(random());
            start.sectionSize = static_cast<int32_t>(random() % 100000);
            start.entireSum = static_cast<uint16_t>(random());
            codec::EncodeSums expectedSums = start;
            const std::string expected =
                ByTheLineCoder(method, in.data(), lines, eol, expectedSums);
            codec::EncodeSums sums = start;
            std::string text(static_cast<size_t>(lines) * (codec::LINE_CHARS_MAX + 2), '\0');
            text.resize(static_cast<size_t>(codec::EncodeFullLines(
                method, in.data(), lines, eol, static_cast<int>(std::strlen(eol)), text.data(),
                sums, true)));
            EXPECT_EQ(text, expected);
            EXPECT_EQ(sums.sectionSum, expectedSums.sectionSum);
            EXPECT_EQ(sums.sectionSize, expectedSums.sectionSize);
            EXPECT_EQ(sums.entireSum, expectedSums.entireSum);
        }
    }
}

// Sums that start at their largest value, 0xFFFF, step as SumRStep does,
// in the line coder and in the batch (a rotation done in int would overflow).
TEST_P(LineBatch, SumsFromTheLargestValue) {
    std::vector<uint8_t> in(2 * codec::BLOCK_SIZE + codec::FULL_LINES_SLACK, 0xFF);
    for (const CodeMethod method : LINE_METHODS) {
        for (const int count : {codec::BLOCK_SIZE, 7}) {
            codec::EncodeSums sums;
            sums.sectionSum = 0xFFFF;
            sums.entireSum = 0xFFFF;
            char out[codec::LINE_BUFFER_SIZE];
            const int length = codec::EncodeLine(method, in.data(), count, "\n", out, sums);
            ASSERT_GT(length, 1);
            uint16_t section = 0xFFFF;
            for (int i = 0; i < length; ++i) {
                section = codec::SumRStep(static_cast<uint8_t>(out[i]), section);
            }
            EXPECT_EQ(sums.sectionSum, section);
            EXPECT_EQ(sums.entireSum,
                      codec::SumRSteps(in.data(), static_cast<size_t>(count), 0xFFFF));
        }
        codec::EncodeSums batch;
        batch.sectionSum = 0xFFFF;
        batch.entireSum = 0xFFFF;
        codec::EncodeSums lines = batch;
        const std::string expected = ByTheLineCoder(method, in.data(), 2, "\n", lines);
        std::string text(2 * (codec::LINE_CHARS_MAX + 1), '\0');
        text.resize(static_cast<size_t>(
            codec::EncodeFullLines(method, in.data(), 2, "\n", 1, text.data(), batch, true)));
        EXPECT_EQ(text, expected);
        EXPECT_EQ(batch.sectionSum, lines.sectionSum);
        EXPECT_EQ(batch.entireSum, lines.entireSum);
    }
}

// The groups of a stream, the six-bit values taken bit by bit.
std::string ReferenceGroups(CodeMethod method, const uint8_t* in, int groups) {
    const char* alphabet = codec::Alphabet(method);
    std::string text;
    for (int value = 0; value < 4 * groups; ++value) {
        int bits = 0;
        for (int bit = 6 * value; bit < 6 * value + 6; ++bit) {
            bits = bits << 1 | ((in[bit / 8] >> (7 - bit % 8)) & 1);
        }
        text += alphabet[bits];
    }
    return text;
}

// Codes `groups` groups at `in` into `out`, guarded memory of exactly their
// length.
void ExpectTheGroupsBitByBit(CodeMethod method, const uint8_t* in, int groups, Guarded& out) {
    const std::string expected = ReferenceGroups(method, in, groups);
    char* text = reinterpret_cast<char*>(out.data());
    ASSERT_EQ(codec::EncodeGroups(method, in, groups, text), 4 * groups);
    ASSERT_EQ(std::string(text, expected.size()), expected) << groups << " groups";
}

constexpr CodeMethod GROUP_METHODS[] = {CodeMethod::UU, CodeMethod::XX, CodeMethod::MIME,
                                        CodeMethod::BinHex};

// Every byte value at every place of a stream long enough for several
// steps of eight groups and a tail, which ends where the memory ends.
TEST_P(LineBatch, StreamGroupsEveryByteValueAtEveryPlace) {
    std::mt19937 random(48);
    constexpr int GROUPS = 8 + 8 + 8 + 3;
    constexpr int BYTES = 3 * GROUPS;
    for (const CodeMethod method : GROUP_METHODS) {
        Guarded in(BYTES);
        Guarded out(4 * GROUPS);
        for (int i = 0; i < BYTES; ++i) {
            in.data()[i] = static_cast<uint8_t>(random());
        }
        for (int place = 0; place < BYTES; ++place) {
            for (int value = 0; value < 256; ++value) {
                in.data()[place] = static_cast<uint8_t>(value);
                ExpectTheGroupsBitByBit(method, in.data(), GROUPS, out);
                if (HasFatalFailure()) {
                    FAIL() << "value " << value << " at " << place << ", method "
                           << static_cast<int>(method);
                }
            }
        }
    }
}

// Every count of groups from none to past five steps, at every alignment of
// the input: nothing read or written outside the groups and their text.
TEST_P(LineBatch, StreamGroupsOfEveryCountAtEveryAlignment) {
    std::mt19937 random(49);
    for (const CodeMethod method : GROUP_METHODS) {
        for (int groups = 0; groups <= 44; ++groups) {
            for (int shift = 0; shift < 32; ++shift) {
                const size_t bytes = 3 * static_cast<size_t>(groups) + static_cast<size_t>(shift);
                Guarded in(bytes);
                Guarded out(4 * static_cast<size_t>(groups));
                for (size_t i = 0; i < bytes; ++i) {
                    in.data()[i] = static_cast<uint8_t>(random());
                }
                ExpectTheGroupsBitByBit(method, in.data() + shift, groups, out);
                if (HasFatalFailure()) {
                    FAIL() << "shift " << shift << ", method " << static_cast<int>(method);
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Coders, LineBatch, ::testing::ValuesIn(CODERS),
                         [](const ::testing::TestParamInfo<LineCoder>& info) {
                             return std::string(NameOf(info.param));
                         });

TEST(LineCoders, TheBestRunsAndAnUnknownChoiceFallsBackToIt) {
    EXPECT_TRUE(codec::LineCoderRuns(LineCoder::TABLES));
    EXPECT_TRUE(codec::LineCoderRuns(codec::BestLineCoder()));
    EXPECT_EQ(codec::ActiveLineCoder(), codec::BestLineCoder());
    for (const LineCoder coder : CODERS) {
        codec::UseLineCoder(coder);
        EXPECT_EQ(codec::ActiveLineCoder(),
                  codec::LineCoderRuns(coder) ? coder : codec::BestLineCoder());
    }
    codec::UseLineCoder(codec::BestLineCoder());
}

TEST(LineCoders, BinHexAndAutoHaveNoLines) {
    codec::EncodeSums sums;
    char text[64];
    const uint8_t block[64] = {};
    EXPECT_EQ(codec::EncodeFullLines(CodeMethod::BinHex, block, 1, "\n", 1, text, sums, false), -1);
    EXPECT_EQ(codec::EncodeFullLines(CodeMethod::Auto, block, 1, "\n", 1, text, sums, true), -1);
    EXPECT_EQ(codec::EncodeGroups(CodeMethod::Auto, block, 1, text), -1);
    EXPECT_EQ(codec::EncodeGroups(CodeMethod::BinHex, block, -1, text), -1);
}

}  // namespace
