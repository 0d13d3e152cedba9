// The job's batch line coder against the codec's line coder: the same text
// and the same sums for every method, line end, run length and start state.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "codec/line_coding.h"
#include "line_batch.h"
#include "support.h"
#include "testsupport/random_bytes.h"

namespace encoder_test {
namespace {

using codec::CodeMethod;
using testsupport::RandomBytes;

// The same random input is coded twice, once by a codec::EncodeLine call for each 45-byte block
// and once by a single encoder::EncodeFullLines call, and text and sums must agree. Both coders
// update an EncodeSums in place, so each gets its own copy of one start state. A further call with
// the last argument false must give the same text and leave its sums alone. The tests below then
// vary one byte at a time within a line, and check that BinHex is answered with -1.
TEST(EncoderLineBatch, EqualsTheLineCoderLineByLine) {
    std::mt19937 generator(5);
    for (const CodeMethod method : {CodeMethod::UU, CodeMethod::XX, CodeMethod::MIME}) {
        for (const char* eol : {"\r\n", "\n"}) {
            const int eolLength = static_cast<int>(std::strlen(eol));
            for (const int lines : {1, 2, 7, 32}) {
                // For 2 lines this makes 106 bytes, of which 90 are coded. The 16 bytes behind
                // them are random too, so letting them into the text or the sums would show as a
                // difference.
                const std::string input = RandomBytes(45 * lines + 16, generator());
                codec::EncodeSums start;
                // Starting from arbitrary sums proves that the batch carries on from the state it
                // is given; with zeros, a coder that began afresh would pass as well.
                start.sectionSum = static_cast<uint16_t>(generator());
                start.sectionSize = static_cast<int32_t>(generator() % 100000);
                start.entireSum = static_cast<uint16_t>(generator());
                codec::EncodeSums expectedSums = start;
                std::string expected;
                for (int line = 0; line < lines; ++line) {
                    char text[codec::LINE_BUFFER_SIZE];
                    const int length = codec::EncodeLine(
                        method, reinterpret_cast<const uint8_t*>(input.data()) + 45 * line, 45, eol,
                        text, expectedSums);
                    expected.append(text, static_cast<size_t>(length));
                }
                codec::EncodeSums sums = start;
                // A full UU line takes 61 characters, one for the count and 60 for the 45 bytes,
                // and CR LF adds two: 63 a line. With LF alone the text is shorter, and the resize
                // below cuts off the rest.
                std::string text(static_cast<size_t>(lines) * 63, '\0');
                const int32_t length =
                    encoder::EncodeFullLines(method, reinterpret_cast<const uint8_t*>(input.data()),
                                             lines, eol, eolLength, text.data(), sums, true);
                // This must come before the resize, as a negative length cast to size_t would ask
                // for an enormous string.
                ASSERT_GE(length, 0);
                text.resize(static_cast<size_t>(length));
                EXPECT_EQ(text, expected);
                EXPECT_EQ(sums.sectionSum, expectedSums.sectionSum);
                EXPECT_EQ(sums.sectionSize, expectedSums.sectionSize);
                EXPECT_EQ(sums.entireSum, expectedSums.entireSum);
                // Without the sums: the same text, the sums untouched.
                codec::EncodeSums untouched = start;
                std::string plain(static_cast<size_t>(lines) * 63, '\0');
                plain.resize(static_cast<size_t>(encoder::EncodeFullLines(
                    method, reinterpret_cast<const uint8_t*>(input.data()), lines, eol, eolLength,
                    plain.data(), untouched, false)));
                EXPECT_EQ(plain, expected);
                EXPECT_EQ(untouched.sectionSum, start.sectionSum);
                EXPECT_EQ(untouched.sectionSize, start.sectionSize);
                EXPECT_EQ(untouched.entireSum, start.entireSum);
            }
        }
    }
}

TEST(EncoderLineBatch, EveryByteValueAtEveryOffset) {
    for (const CodeMethod method : {CodeMethod::UU, CodeMethod::XX, CodeMethod::MIME}) {
        for (int value = 0; value < 256; ++value) {
            for (int offset = 0; offset < 45; offset += 1) {
                // The other bytes keep one fixed value, so a mismatch can come only from this
                // value at this offset.
                std::string input(45 + 16, '\x55');
                input[static_cast<size_t>(offset)] = static_cast<char>(value);
                codec::EncodeSums expectedSums;
                char line[codec::LINE_BUFFER_SIZE];
                const int length =
                    codec::EncodeLine(method, reinterpret_cast<const uint8_t*>(input.data()), 45,
                                      "\n", line, expectedSums);
                codec::EncodeSums sums;
                // One UU line with LF needs 62 characters, so 64 are enough.
                char text[64];
                ASSERT_EQ(
                    encoder::EncodeFullLines(method, reinterpret_cast<const uint8_t*>(input.data()),
                                             1, "\n", 1, text, sums, true),
                    length);
                ASSERT_EQ(std::string(text, static_cast<size_t>(length)),
                          std::string(line, static_cast<size_t>(length)));
                ASSERT_EQ(sums.sectionSum, expectedSums.sectionSum);
                ASSERT_EQ(sums.entireSum, expectedSums.entireSum);
            }
        }
    }
}

TEST(EncoderLineBatch, BinHexHasNoLines) {
    codec::EncodeSums sums;
    char text[64];
    const uint8_t block[64] = {};
    EXPECT_EQ(encoder::EncodeFullLines(CodeMethod::BinHex, block, 1, "\n", 1, text, sums, true),
              -1);
}

}  // namespace
}  // namespace encoder_test
