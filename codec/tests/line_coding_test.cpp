/*
 * Tests codec::EncodeLine, which codes one block of bytes into one UU, XX or MIME text line and
 * updates running sums. Expected results come from Reference, a slow coder that works bit by bit,
 * and from ReferenceSumR, a rotating 16-bit sum; ExpectLikeReference compares text, return value,
 * terminator and sums in one go. The sums carry over from call to call, so the reference must be
 * taken from their state before the encoder changes them. Fixed examples, refused arguments and a
 * round trip through DecodeTable check the encoder without relying on that reference coder.
 */
#include "codec/line_coding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "codec/alphabets.h"

namespace {

using codec::CodeMethod;

constexpr CodeMethod LINE_METHODS[] = {CodeMethod::UU, CodeMethod::XX, CodeMethod::MIME};

// Rotates the 16-bit sum right by one bit, then adds the next character. From 0, "a" gives 0x61;
// that is odd, so for "b" it rotates to 0x8030 and ends at 0x8092. Passing an earlier result as
// sum continues it over further text.
uint16_t ReferenceSumR(const std::string& text, uint16_t sum) {
    for (unsigned char c : text) {
        // The bit shifted out at the bottom comes back as bit 15; adding 0x8000 cannot carry,
        // because sum >> 1 is below 0x8000.
        const unsigned rotated = (sum & 1) ? (sum >> 1) + 0x8000 : sum >> 1;
        sum = static_cast<uint16_t>((rotated + c) & 0xFFFF);
    }
    return sum;
}

// What one line should look like and where the three sums should stand after it, not the amounts
// that the line adds.
struct ReferenceLine {
    std::string text;  // without the line end
    // Runs over the coded text and a single LF, whichever line end was really written.
    uint16_t sectionSum;
    int64_t sectionSize;
    // Runs over the input bytes before coding, so it is the same for the three methods.
    uint16_t entireSum;
};

// The line written out slowly: the bytes as one string of bits, highest bit
// first, cut into six-bit values, zero bits after the last byte.
ReferenceLine Reference(CodeMethod method, const std::vector<uint8_t>& bytes,
                        const codec::EncodeSums& before) {
    std::vector<int> bits;
    for (uint8_t byte : bytes) {
        for (int bit = 7; bit >= 0; --bit) {
            bits.push_back((byte >> bit) & 1);
        }
    }
    const char* alphabet = codec::Alphabet(method);
    std::string text;
    // UU and XX lines open with a character for the byte count: 3 bytes give '#' in UU and '1' in
    // XX. MIME has no such character and shows its length by pads.
    if (method != CodeMethod::MIME) {
        text += alphabet[bytes.size() % 64];
    }
    // Rounds up, so leftover bits still get a character: 1 byte has 8 bits and needs 2 values, 10
    // bytes have 80 bits and need 14.
    const size_t values = (bits.size() + 5) / 6;
    for (size_t v = 0; v < values; ++v) {
        int value = 0;
        for (size_t k = 6 * v; k < 6 * v + 6; ++k) {
            // Bits past the input count as zero. "a" is 01100001, cut into 011000 and 010000,
            // which is 24 and 16, or "YQ" in MIME.
            value = value * 2 + (k < bits.size() ? bits[k] : 0);
        }
        text += alphabet[value];
    }
    // Only MIME is filled up to a multiple of four; UU and XX keep a short last group.
    if (method == CodeMethod::MIME) {
        while (text.size() % 4 != 0) {
            text += '=';
        }
    }
    const std::string input(bytes.begin(), bytes.end());
    return {text, ReferenceSumR(text + "\n", before.sectionSum),
            before.sectionSize + static_cast<int64_t>(text.size()) + 1,
            ReferenceSumR(input, before.entireSum)};
}

// Takes the generator by reference, so successive calls go on in its sequence instead of repeating
// the same bytes.
std::vector<uint8_t> RandomBytes(std::mt19937& generator, size_t count) {
    std::vector<uint8_t> bytes(count);
    for (uint8_t& byte : bytes) {
        byte = static_cast<uint8_t>(generator());
    }
    return bytes;
}

// Checks one EncodeLine call against the reference, sums included.
void ExpectLikeReference(CodeMethod method, const std::vector<uint8_t>& bytes,
                         codec::EncodeSums& sums, const char* eol = "\n") {
    // Must come before EncodeLine, which updates sums in place; afterwards the starting values
    // would be gone.
    const ReferenceLine expected = Reference(method, bytes, sums);
    // The extra room keeps out[stored + 1] inside the array even when the longest line and its NUL
    // fill LINE_BUFFER_SIZE.
    char out[codec::LINE_BUFFER_SIZE + 8];
    std::memset(out, '#', sizeof out);
    const int stored =
        codec::EncodeLine(method, bytes.data(), static_cast<int>(bytes.size()), eol, out, sums);
    const std::string line = expected.text + eol;
    // Checked before the string is built, because a refusal returns -1, which would be a huge
    // length there.
    ASSERT_EQ(stored, static_cast<int>(line.size())) << codec::MethodName(method);
    ASSERT_EQ(std::string(out, stored), line) << codec::MethodName(method);
    ASSERT_EQ(out[stored], '\0');
    ASSERT_EQ(out[stored + 1], '#') << "wrote past the NUL";
    ASSERT_EQ(sums.sectionSum, expected.sectionSum);
    ASSERT_EQ(sums.sectionSize, expected.sectionSize);
    ASSERT_EQ(sums.entireSum, expected.entireSum);
}

struct Example {
    const char* name;
    CodeMethod method;
    std::string input;
    std::string line;  // before the line end
};

// GoogleTest finds this by argument type and prints the name instead of the raw strings, some of
// which hold 45 NUL bytes.
void PrintTo(const Example& example, std::ostream* os) {
    *os << example.name;
}

class WorkedExampleTest : public testing::TestWithParam<Example> {};

TEST_P(WorkedExampleTest, CodesAsShown) {
    const Example& example = GetParam();
    codec::EncodeSums sums;
    char out[codec::LINE_BUFFER_SIZE];
    const int stored =
        codec::EncodeLine(example.method, reinterpret_cast<const uint8_t*>(example.input.data()),
                          static_cast<int>(example.input.size()), "\n", out, sums);
    // Building the string without a length stops at the NUL, so this also checks that the line is
    // terminated.
    EXPECT_EQ(std::string(out), example.line + "\n");
    EXPECT_EQ(stored, static_cast<int>(example.line.size()) + 1);
}

// "abc" cuts into the values 24, 22, 9 and 35, which the three alphabets show as "86)C", "MK7X"
// and "YWJj". A line of 45 bytes has 360 bits and so 60 characters, and its zeros show the first
// character of each alphabet; for UU that is a backtick, not a space.
INSTANTIATE_TEST_SUITE_P(Examples, WorkedExampleTest,
                         testing::Values(Example{"UuAbc", CodeMethod::UU, "abc", "#86)C"},
                                         Example{"XxAbc", CodeMethod::XX, "abc", "1MK7X"},
                                         Example{"MimeAbc", CodeMethod::MIME, "abc", "YWJj"},
                                         Example{"UuOneByte", CodeMethod::UU, "a", "!80"},
                                         Example{"MimeOneByte", CodeMethod::MIME, "a", "YQ=="},
                                         Example{"MimeTwoBytes", CodeMethod::MIME, "ab", "YWI="},
                                         Example{"UuFullLineOfZeros", CodeMethod::UU,
                                                 std::string(45, '\0'), "M" + std::string(60, '`')},
                                         Example{"XxFullLineOfZeros", CodeMethod::XX,
                                                 std::string(45, '\0'), "h" + std::string(60, '+')},
                                         Example{"MimeFullLineOfZeros", CodeMethod::MIME,
                                                 std::string(45, '\0'), std::string(60, 'A')}),
                         [](const testing::TestParamInfo<Example>& info) {
                             // The name becomes part of the test's name, so it must be unique here
                             // and hold only letters, digits or underscores.
                             return std::string(info.param.name);
                         });

TEST(EncodeLine, AShortLastGroupIsNotFilledUp) {
    const uint8_t ten[] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    for (CodeMethod method : {CodeMethod::UU, CodeMethod::XX}) {
        codec::EncodeSums sums;
        char out[codec::LINE_BUFFER_SIZE];
        // One length character, 14 values for 80 bits and the LF; filling the last group would
        // make it 16 values.
        EXPECT_EQ(codec::EncodeLine(method, ten, 10, "\n", out, sums), 1 + 14 + 1);
        EXPECT_EQ(out[0], codec::Alphabet(method)[10]);
    }
}

TEST(EncodeLine, TheLineEndDoesNotChangeTheSums) {
    const uint8_t a[] = {'a'};
    codec::EncodeSums withCrLf;
    codec::EncodeSums withLf;
    char crlfLine[codec::LINE_BUFFER_SIZE];
    char lfLine[codec::LINE_BUFFER_SIZE];
    EXPECT_EQ(codec::EncodeLine(CodeMethod::UU, a, 1, "\r\n", crlfLine, withCrLf), 5);
    EXPECT_STREQ(crlfLine, "!80\r\n");
    EXPECT_EQ(codec::EncodeLine(CodeMethod::UU, a, 1, "\n", lfLine, withLf), 4);
    EXPECT_STREQ(lfLine, "!80\n");
    for (const codec::EncodeSums& sums : {withCrLf, withLf}) {
        // Three characters and one for the line end, even for the CRLF line, where EncodeLine
        // returned 5.
        EXPECT_EQ(sums.sectionSize, 4);
        EXPECT_EQ(sums.sectionSum, ReferenceSumR("!80\n", 0));
        EXPECT_EQ(sums.entireSum, 0x61);
        // EncodeLine leaves inputSize and binhexCrc as they were; here they keep their initial
        // zeros.
        EXPECT_EQ(sums.inputSize, 0);
        EXPECT_EQ(sums.binhexCrc, 0);
    }
}

TEST(EncodeLine, RefusesWhatItCannotCodeAndTouchesNothing) {
    // One byte longer than a block, so the row with BLOCK_SIZE + 1 names memory that exists and is
    // refused for its count alone.
    const uint8_t block[codec::BLOCK_SIZE + 1] = {1, 2, 3};
    struct Refusal {
        CodeMethod method;
        const uint8_t* block;
        int count;
        const char* eol;
    } refusals[] = {
        {CodeMethod::BinHex, block, 3, "\n"},
        {CodeMethod::BinHex, block, codec::BLOCK_SIZE, "\r\n"},
        {CodeMethod::Auto, block, 3, "\n"},
        {static_cast<CodeMethod>(7), block, 3, "\n"},
        {CodeMethod::UU, block, 0, "\n"},
        {CodeMethod::UU, block, -1, "\n"},
        {CodeMethod::MIME, block, codec::BLOCK_SIZE + 1, "\n"},
        {CodeMethod::XX, nullptr, 3, "\n"},
        {CodeMethod::UU, block, 3, nullptr},
    };
    for (const Refusal& refusal : refusals) {
        // Five different nonzero values, so that a field which is reset, changed or swapped shows
        // up below.
        codec::EncodeSums sums{1, 2, 3, 4, 5};
        char out[codec::LINE_BUFFER_SIZE];
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(
            codec::EncodeLine(refusal.method, refusal.block, refusal.count, refusal.eol, out, sums),
            -1);
        EXPECT_EQ(std::string(out, sizeof out), std::string(sizeof out, '#'));
        EXPECT_EQ(sums.sectionSum, 1);
        EXPECT_EQ(sums.sectionSize, 2);
        EXPECT_EQ(sums.entireSum, 3);
        EXPECT_EQ(sums.inputSize, 4);
        EXPECT_EQ(sums.binhexCrc, 5);
    }
    // A null output buffer needs its own call, since the loop checks the buffer's contents
    // afterwards.
    codec::EncodeSums sums;
    EXPECT_EQ(codec::EncodeLine(CodeMethod::UU, block, 3, "\n", nullptr, sums), -1);
    EXPECT_EQ(sums.sectionSize, 0);
}

TEST(EncodeLine, EveryByteValueAtEveryOffset) {
    // A fixed seed gives the same blocks on every run, so a reported offset and value can be
    // reproduced.
    std::mt19937 generator(45);
    for (CodeMethod method : LINE_METHODS) {
        const std::vector<uint8_t> background = RandomBytes(generator, codec::BLOCK_SIZE);
        for (int offset = 0; offset < codec::BLOCK_SIZE; ++offset) {
            for (int value = 0; value < 256; ++value) {
                // The value stands once among zeros, where bits that spill into neighbouring
                // characters are easy to see, and once among random bytes.
                std::vector<uint8_t> full(codec::BLOCK_SIZE, 0);
                full[offset] = static_cast<uint8_t>(value);
                std::vector<uint8_t> busy = background;
                busy[offset] = static_cast<uint8_t>(value);
                // The byte as the last of a shorter line, in every group position.
                const std::vector<uint8_t> tail(busy.begin(), busy.begin() + offset + 1);
                const std::vector<uint8_t>* const blocks[] = {&full, &busy, &tail};
                for (const std::vector<uint8_t>* bytes : blocks) {
                    // Multiplying by 257 puts the value in both halves of the sum, from 0 to
                    // 0xFFFF, so the rotation starts from odd and even sums alike.
                    codec::EncodeSums sums{static_cast<uint16_t>(value * 257), offset, 0x1234, 0,
                                           0};
                    ExpectLikeReference(method, *bytes, sums);
                    // A failed ASSERT in the helper leaves only the helper; this stops the test
                    // and adds where it happened.
                    if (testing::Test::HasFatalFailure()) {
                        FAIL() << codec::MethodName(method) << " offset " << offset << " value "
                               << value << " count " << bytes->size();
                    }
                }
            }
        }
    }
}

TEST(EncodeLine, ManyLinesKeepRunningSums) {
    std::mt19937 generator(2024);
    for (CodeMethod method : LINE_METHODS) {
        for (const char* eol : {"\n", "\r\n"}) {
            codec::EncodeSums sums;
            std::string input;
            std::string text;
            for (int line = 0; line < 200; ++line) {
                // Every seventh line gets a random length from 1 to BLOCK_SIZE, so full lines also
                // follow short ones while the sums run on.
                const size_t count =
                    line % 7 == 6 ? 1 + generator() % codec::BLOCK_SIZE : codec::BLOCK_SIZE;
                const std::vector<uint8_t> bytes = RandomBytes(generator, count);
                input.append(bytes.begin(), bytes.end());
                text += Reference(method, bytes, codec::EncodeSums{}).text + "\n";
                ExpectLikeReference(method, bytes, sums, eol);
                ASSERT_FALSE(testing::Test::HasFatalFailure());
            }
            // One pass over the joined input must equal the sum carried line by line; the next two
            // checks do the same for the text, with LF as line end in both rounds.
            EXPECT_EQ(sums.entireSum, ReferenceSumR(input, 0));
            EXPECT_EQ(sums.sectionSum, ReferenceSumR(text, 0));
            EXPECT_EQ(sums.sectionSize, static_cast<int32_t>(text.size()));
        }
    }
}

// Reads a line back with the decode table: UU and XX take their byte count
// from the length character, MIME from its pads.
std::vector<uint8_t> DecodeWithTable(CodeMethod method, const std::string& line) {
    const codec::DecodeTableData& table = codec::DecodeTable(method);
    auto value = [&](char c) {
        // The cast keeps characters above 127 from becoming negative indexes. A negative entry
        // marks a character outside the coding; it is reported and read as 0 so that decoding can
        // go on.
        const int entry = table[static_cast<unsigned char>(c)];
        EXPECT_GE(entry, 0) << "character " << int{c} << " outside the coding";
        return entry < 0 ? 0 : entry;
    };
    std::string groups = line;
    size_t count = 0;
    if (method == CodeMethod::MIME) {
        // For "YQ==" the last other character is at 1, so there are 4 - 1 - 1 = 2 pads and 3 - 2 =
        // 1 byte. The pads stay in groups and are looked up too, so the table needs an entry for
        // '=' that is not negative.
        const size_t pads = groups.size() - groups.find_last_not_of('=') - 1;
        count = groups.size() / 4 * 3 - pads;
    } else {
        count = static_cast<size_t>(value(groups[0]));
        groups.erase(0, 1);
    }
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < groups.size(); i += 4) {
        int s[4] = {0, 0, 0, 0};
        for (size_t k = 0; k < 4 && i + k < groups.size(); ++k) {
            s[k] = value(groups[i + k]);
        }
        // For "YQ==" this is 24 << 2 | 16 >> 4, which is 97, the letter "a".
        bytes.push_back(static_cast<uint8_t>(s[0] << 2 | s[1] >> 4));
        bytes.push_back(static_cast<uint8_t>((s[1] & 0x0F) << 4 | s[2] >> 2));
        bytes.push_back(static_cast<uint8_t>((s[2] & 0x03) << 6 | s[3]));
    }
    EXPECT_GE(bytes.size(), count);
    // Each group yields three bytes, even a short or padded one; the surplus is cut off here.
    bytes.resize(count);
    return bytes;
}

TEST(EncodeLine, RandomBlocksOfEveryLengthDecodeBack) {
    std::mt19937 generator(7);
    for (CodeMethod method : LINE_METHODS) {
        for (int count = 1; count <= codec::BLOCK_SIZE; ++count) {
            for (int round = 0; round < 20; ++round) {
                const std::vector<uint8_t> bytes = RandomBytes(generator, count);
                codec::EncodeSums sums;
                char out[codec::LINE_BUFFER_SIZE];
                const int stored =
                    codec::EncodeLine(method, bytes.data(), count, "\r\n", out, sums);
                // Guards the subtraction below, which takes off the CRLF.
                ASSERT_GT(stored, 2);
                const std::string line(out, stored - 2);
                EXPECT_EQ(DecodeWithTable(method, line), bytes)
                    << codec::MethodName(method) << " count " << count;
                // One byte gives 4 characters in MIME and 1 + 2 in UU and XX; 45 bytes give 60 and
                // 1 + 60.
                EXPECT_EQ(line.size(), method == CodeMethod::MIME ? (count + 2) / 3 * 4
                                                                  : 1 + (8 * count + 5) / 6);
            }
        }
    }
}

TEST(EncodeLine, FullLinesFillTheLongestLine) {
    // All bits set makes every value 63, the last character of the alphabet.
    const std::vector<uint8_t> ones(codec::BLOCK_SIZE, 0xFF);
    for (CodeMethod method : LINE_METHODS) {
        codec::EncodeSums sums;
        char out[codec::LINE_BUFFER_SIZE];
        const int stored =
            codec::EncodeLine(method, ones.data(), codec::BLOCK_SIZE, "\r\n", out, sums);
        const int expected = method == CodeMethod::MIME ? 60 : codec::LINE_CHARS_MAX;
        EXPECT_EQ(stored, expected + 2);
        // The added one is the NUL, so the buffer must hold the longest line, a CRLF and the
        // terminator.
        EXPECT_LE(stored + 1, codec::LINE_BUFFER_SIZE);
        EXPECT_EQ(sums.sectionSize, expected + 1);
    }
}

}  // namespace
