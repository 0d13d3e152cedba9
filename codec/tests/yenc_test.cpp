// yEnc coding, with each coder the processor runs: against a slow coder
// that follows the rules one byte at a time, every byte value at the start,
// inside and at the end of a line, the critical bytes at every place of a
// line and of the coders' chunks, any split of the input or of the text into
// blocks, and the decoder's handling of line ends, doubled dots and the
// keyword lines that end the data, against the coder of single bytes.
#include "codec/yenc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace codec {
namespace {

std::vector<uint8_t> RandomBytes(size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes) {
        b = static_cast<uint8_t>(random());
    }
    return bytes;
}

// The rules, plainly: NUL, LF, CR and "=" always escaped; TAB, space and "."
// first on a line, TAB and space last on a line or last of all.
std::string SlowEncode(const std::vector<uint8_t>& bytes, const std::string& eol) {
    std::string text;
    int column = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<uint8_t>(bytes[i] + 42);
        bool escape = c == 0 || c == '\n' || c == '\r' || c == '=';
        if (column == 0 && (c == '\t' || c == ' ' || c == '.')) {
            escape = true;
        }
        if ((c == '\t' || c == ' ') && (column + 1 >= 128 || i + 1 == bytes.size())) {
            escape = true;
        }
        if (escape) {
            text += '=';
            text += static_cast<char>(c + 64);
            column += 2;
        } else {
            text += static_cast<char>(c);
            column += 1;
        }
        if (column >= 128) {
            text += eol;
            column = 0;
        }
    }
    if (column > 0) {
        text += eol;
    }
    return text;
}

// Each piece is coded from memory of its own size into room of exactly
// YEncEncodedMax, so that the sanitizer sees any read or write beyond them.
std::string Encode(const std::vector<uint8_t>& bytes, const std::string& eol, size_t piece) {
    std::string text;
    YEncLines lines;
    for (size_t at = 0; at < bytes.size() || at == 0; at += piece) {
        const size_t n = std::min(piece, bytes.size() - at);
        const bool last = at + n >= bytes.size();
        const std::vector<uint8_t> in(bytes.begin() + static_cast<long>(at),
                                      bytes.begin() + static_cast<long>(at + n));
        std::vector<char> out(YEncEncodedMax(n, static_cast<int>(eol.size())));
        const size_t made = YEncEncode(in.data(), n, out.data(), lines, eol.c_str(),
                                       static_cast<int>(eol.size()), last);
        text.append(out.data(), made);
        if (bytes.empty()) {
            break;
        }
    }
    return text;
}

// What Decode answers: the bytes, where the data stopped, and whether a
// keyword line stopped them.
struct Decoding {
    std::vector<uint8_t> bytes;
    size_t stop = 0;
    bool keyword = false;
    bool operator==(const Decoding&) const = default;
};

// Decodes `text` handed over in blocks of `block` characters, each block
// holding what the last one left and as much new text as fits.
std::vector<uint8_t> Decode(const std::string& text, size_t block, size_t* stoppedAt = nullptr,
                            bool* byKeyword = nullptr) {
    std::vector<uint8_t> bytes;
    YEncReading reading;
    size_t at = 0;
    while (true) {
        const size_t n = std::min(block, text.size() - at);
        const bool final = at + n >= text.size();
        const std::vector<char> in(text.begin() + static_cast<long>(at),
                                   text.begin() + static_cast<long>(at + n));
        std::vector<uint8_t> out(std::max<size_t>(n, 1));
        const YEncDecoded d = YEncDecode(in.data(), n, out.data(), reading, final);
        bytes.insert(bytes.end(), out.begin(), out.begin() + static_cast<long>(d.produced));
        at += d.consumed;
        if (d.keyword || (final && d.consumed == n)) {
            if (stoppedAt != nullptr) {
                *stoppedAt = at;
            }
            if (byKeyword != nullptr) {
                *byKeyword = d.keyword;
            }
            return bytes;
        }
        if (d.consumed == 0 && block < 2) {
            block = 2;  // a block of one cannot tell what a leading "=" begins
        }
    }
}

Decoding DecodeAll(const std::string& text, size_t block) {
    Decoding d;
    d.bytes = Decode(text, block, &d.stop, &d.keyword);
    return d;
}

const char* NameOf(YEncCoder coder) {
    switch (coder) {
        case YEncCoder::BYTES:
            return "bytes";
        case YEncCoder::SSSE3:
            return "SSSE3";
        case YEncCoder::AVX2:
            return "AVX2";
    }
    return "?";
}

// The bytes that code to the characters the rules look at: NUL, LF, CR,
// "=", TAB, space and ".".
constexpr uint8_t CRITICAL_BYTES[] = {214, 224, 227, 19, 223, 246, 4};

class YEncCoders : public ::testing::TestWithParam<YEncCoder> {
  protected:
    void SetUp() override {
        if (!YEncCoderRuns(GetParam())) {
            GTEST_SKIP() << "the processor does not run " << NameOf(GetParam());
        }
        UseYEncCoder(GetParam());
    }
    void TearDown() override { UseYEncCoder(BestYEncCoder()); }
};

INSTANTIATE_TEST_SUITE_P(Coders, YEncCoders,
                         ::testing::Values(YEncCoder::BYTES, YEncCoder::SSSE3, YEncCoder::AVX2),
                         [](const ::testing::TestParamInfo<YEncCoder>& info) {
                             return std::string(NameOf(info.param));
                         });

TEST(YEncCoder, TheBestRunsAndIsInForce) {
    EXPECT_TRUE(YEncCoderRuns(BestYEncCoder()));
    EXPECT_TRUE(YEncCoderRuns(YEncCoder::BYTES));
    EXPECT_EQ(ActiveYEncCoder(), BestYEncCoder());
}

TEST(Crc32, KnownValues) {
    EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Crc32("", 0), 0u);
    // Continued over pieces, the same as at once.
    const std::vector<uint8_t> bytes = RandomBytes(10000, 1);
    uint32_t crc = 0;
    for (size_t at = 0; at < bytes.size(); at += 777) {
        crc = Crc32(bytes.data() + at, std::min<size_t>(777, bytes.size() - at), crc);
    }
    EXPECT_EQ(crc, Crc32(bytes.data(), bytes.size()));
}

// Every byte value first on a line, inside it, last on it and last of all.
TEST_P(YEncCoders, EncodeEveryByteValueInEveryPlaceFollowsTheRules) {
    for (int value = 0; value < 256; ++value) {
        for (const size_t at : {size_t{0}, size_t{1}, size_t{60}, size_t{126}, size_t{127},
                                size_t{128}, size_t{200}}) {
            std::vector<uint8_t> bytes = RandomBytes(256, static_cast<unsigned>(value));
            bytes[at] = static_cast<uint8_t>(value);
            for (const size_t size : {at + 1, bytes.size()}) {
                const std::vector<uint8_t> input(bytes.begin(),
                                                 bytes.begin() + static_cast<long>(size));
                ASSERT_EQ(Encode(input, "\r\n", input.size()), SlowEncode(input, "\r\n"))
                    << "value " << value << " at " << at << " of " << size;
                ASSERT_EQ(Decode(SlowEncode(input, "\n"), 1 << 20), input)
                    << "value " << value << " at " << at << " of " << size;
            }
        }
    }
}

// Every byte value at every place of the first lines, and so at every
// column and at every place of the coders' chunks of 8, 16 and 32 bytes,
// with lines that begin anywhere in a chunk; in one piece and in pieces
// that end inside the chunks, with either line end.
TEST_P(YEncCoders, EncodeEveryByteValueAtEveryColumn) {
    const std::vector<uint8_t> base = RandomBytes(300, 9);
    for (int value = 0; value < 256; ++value) {
        for (size_t at = 0; at < base.size(); ++at) {
            std::vector<uint8_t> bytes = base;
            bytes[at] = static_cast<uint8_t>(value);
            for (const auto& [piece, eol] : {std::pair<size_t, const char*>{bytes.size(), "\r\n"},
                                             std::pair<size_t, const char*>{97, "\n"}}) {
                ASSERT_EQ(Encode(bytes, eol, piece), SlowEncode(bytes, eol))
                    << "value " << value << " at " << at << ", pieces of " << piece;
            }
        }
    }
}

TEST_P(YEncCoders, EncodePiecesOfAnySizeGiveTheSameText) {
    const std::vector<uint8_t> bytes = RandomBytes(5000, 2);
    const std::string whole = SlowEncode(bytes, "\r\n");
    for (const size_t piece : {1, 2, 15, 16, 17, 45, 127, 128, 129, 1000, 4999, 5000}) {
        EXPECT_EQ(Encode(bytes, "\r\n", piece), whole) << piece;
    }
}

// Lines of 128 characters, 129 where an escape ends them; no line begins
// with a blank or a dot, none ends with a blank.
TEST_P(YEncCoders, EncodeLinesKeepTheirLengthAndEdges) {
    std::vector<uint8_t> bytes = RandomBytes(100000, 3);
    // Runs of the bytes that code to the critical characters.
    for (size_t i = 0; i < 3000; ++i) {
        bytes[i] = static_cast<uint8_t>(std::vector<int>{214, 224, 227, 19, 223, 246, 4}[i % 7]);
    }
    const std::string text = Encode(bytes, "\n", 4096);
    size_t start = 0;
    size_t lines = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        const std::string line = text.substr(start, end - start);
        const bool lastLine = end + 1 == text.size();
        if (!lastLine) {
            EXPECT_TRUE(line.size() == 128 || (line.size() == 129 && line[127] == '='))
                << line.size();
        }
        EXPECT_NE(line[0], ' ');
        EXPECT_NE(line[0], '\t');
        EXPECT_NE(line[0], '.');
        EXPECT_NE(line.back(), ' ');
        EXPECT_NE(line.back(), '\t');
        EXPECT_EQ(line.find('\r'), std::string::npos);
        EXPECT_EQ(line.find('\0'), std::string::npos);
        start = end + 1;
        ++lines;
    }
    EXPECT_GT(lines, 700u);
    EXPECT_EQ(Decode(text, 1 << 20), bytes);
}

// The critical bytes, alone and in pairs, at every place of the first lines
// and so of the coders' chunks of 8, 16 and 32 bytes, the line's last
// places included, in one piece and in pieces that end near the chunks.
TEST_P(YEncCoders, EncodeCriticalBytesAtEveryPlace) {
    const std::vector<uint8_t> base = RandomBytes(420, 6);
    for (size_t at = 0; at + 2 < base.size(); ++at) {
        for (const uint8_t first : CRITICAL_BYTES) {
            for (const uint8_t second : CRITICAL_BYTES) {
                std::vector<uint8_t> bytes = base;
                bytes[at] = first;
                bytes[at + 1] = second;
                const std::string expected = SlowEncode(bytes, "\r\n");
                for (const size_t piece : {bytes.size(), size_t{33}, size_t{161}}) {
                    ASSERT_EQ(Encode(bytes, "\r\n", piece), expected)
                        << int{first} << "," << int{second} << " at " << at << ", pieces of "
                        << piece;
                }
            }
        }
    }
}

// Text as dense with escapes as it gets: every other byte critical, runs of
// them, the data ending anywhere; every mix of escapes and line ends the
// chunks can meet.
TEST_P(YEncCoders, EncodeDenseEscapesAsTheRulesSay) {
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        const size_t size = 1 + random() % 3000;
        const unsigned density = 1 + random() % 8;  // in eighths
        std::vector<uint8_t> bytes(size);
        for (uint8_t& b : bytes) {
            b = random() % 8 < density ? CRITICAL_BYTES[random() % 7]
                                       : static_cast<uint8_t>(random());
        }
        const std::string eol = round % 2 == 0 ? "\r\n" : "\n";
        const size_t piece = 1 + random() % (size + 40);
        const std::string text = Encode(bytes, eol, piece);
        ASSERT_EQ(text, SlowEncode(bytes, eol)) << "round " << round;
        ASSERT_EQ(Decode(text, 1 + random() % 400), bytes) << "round " << round;
    }
}

// Text that no encoder writes, with all the characters the decoder looks at
// (escapes, "==", an escape before a line end, CR, LF, dots and "=y" at a
// line's start) thick among ordinary ones: the same bytes, the same stop and
// the same end as the coder of single bytes gives, in blocks of any size.
TEST_P(YEncCoders, DecodeAnyTextAsTheCoderOfSingleBytes) {
    std::mt19937 random(8);
    const char specials[] = {'=', '=', '\r', '\n', '\n', '.', 'y', '\0', ' '};
    for (int round = 0; round < 400; ++round) {
        const size_t size = 1 + random() % 2000;
        const unsigned density = random() % 64;  // in 256ths
        std::string text(size, ' ');
        for (char& c : text) {
            c = random() % 256 < density ? specials[random() % sizeof specials]
                                         : static_cast<char>(random());
        }
        // Long runs without line ends, as encoders write, now and then.
        if (round % 3 == 0) {
            for (size_t i = 0; i < size; i += 1 + random() % 200) {
                text[i] = '\n';
            }
        }
        const size_t block = 1 + random() % 300;
        UseYEncCoder(YEncCoder::BYTES);
        const Decoding expected = DecodeAll(text, block);
        UseYEncCoder(GetParam());
        ASSERT_EQ(DecodeAll(text, block), expected) << "round " << round;
    }
}

// What a line may begin with (an escape, a single or doubled dot, "=y"),
// "==", an escape before a line end and blank lines, at each of the first
// 140 places (every place of the coders' chunks of 16 and 32 characters, of
// 64 and of a line of 128) and across their ends: the same bytes, stop and
// end as the coder of single bytes gives, whole and in blocks of sizes near
// the chunks.
TEST_P(YEncCoders, DecodeLineStartsAtEveryPlaceOfAChunk) {
    const std::string starts[] = {"=}",  "..a", ".a", "=yend", "==a",   "a=\r\n", "\r\n\r\n",
                                  "=\n", ".",   "..", "=J",    "\n.\n", "=y",     "=}=y"};
    const std::string plain = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (const std::string& start : starts) {
        for (size_t at = 0; at < 140; ++at) {
            for (const std::string& eol : {std::string("\r\n"), std::string("\n")}) {
                std::string text;
                while (text.size() < at) {
                    text += plain.substr(0, at - text.size());
                }
                text += eol + start + plain + eol + start + eol + plain + plain + eol;
                for (const size_t block :
                     {text.size(), size_t{31}, size_t{33}, size_t{64}, size_t{65}, size_t{127}}) {
                    UseYEncCoder(YEncCoder::BYTES);
                    const Decoding expected = DecodeAll(text, block);
                    UseYEncCoder(GetParam());
                    ASSERT_EQ(DecodeAll(text, block), expected)
                        << "\"" << start << "\" after " << at << " characters, blocks of " << block;
                }
            }
        }
    }
}

// Line by line, the bytes and characters of the text the encoder writes,
// for random data and for data thick with escapes, ending anywhere.
TEST_P(YEncCoders, NextLineMeasuresWhatTheEncoderWrites) {
    std::mt19937 random(4);
    for (int round = 0; round < 40; ++round) {
        std::vector<uint8_t> bytes =
            RandomBytes(1 + random() % 20000, static_cast<unsigned>(round));
        const unsigned density = round % 2 == 0 ? 0 : 1 + random() % 8;  // in eighths
        for (uint8_t& b : bytes) {
            if (random() % 8 < density) {
                b = CRITICAL_BYTES[random() % 7];
            }
        }
        const std::string text = Encode(bytes, "\r\n", bytes.size());
        size_t at = 0;
        size_t chars = 0;
        while (at < bytes.size()) {
            const YEncLine line = YEncNextLine(bytes.data() + at, bytes.size() - at, 2, true);
            ASSERT_GT(line.bytes, 0u);
            const size_t end = text.find("\r\n", chars) + 2;
            ASSERT_EQ(line.chars, end - chars) << "round " << round << ", byte " << at;
            chars = end;
            at += line.bytes;
        }
        EXPECT_EQ(chars, text.size());
    }
}

// The text split into blocks at every size decodes the same; the blocks may
// end inside an escape, between CR and LF, or after a "=" or "." that begins
// a line.
TEST_P(YEncCoders, DecodeBlocksOfAnySizeGiveTheSameBytes) {
    std::vector<uint8_t> bytes = RandomBytes(3000, 5);
    for (size_t i = 0; i < bytes.size(); i += 128) {
        bytes[i] = 4;  // "." first on a line
    }
    const std::string text = SlowEncode(bytes, "\r\n");
    for (size_t block = 1; block <= 300; ++block) {
        ASSERT_EQ(Decode(text, block), bytes) << block;
    }
}

TEST_P(YEncCoders, DecodeDoubledDotsLineEndsAndKeywordLines) {
    struct Case {
        std::string text;
        std::vector<uint8_t> bytes;
        size_t stop;
    };
    const uint8_t dot = '.' - 42;
    const uint8_t a = 'a' - 42;
    const std::vector<Case> cases = {
        {"..a\r\n", {dot, a}, 5},                            // a doubled dot
        {".a\n", {dot, a}, 3},                               // a single dot stays
        {"a..\n", {a, dot, dot}, 4},                         // dots inside a line are characters
        {"a\r\n\r\n\na", {a, a}, 7},                         // blank lines give nothing
        {"aa\n=yend size=2\n", {a, a}, 3},                   // the end line stops the data
        {"a=y\n", {a, static_cast<uint8_t>('y' - 106)}, 4},  // "=y" inside a line is an escape
        {"=}a\n", {'}' - 106, a}, 4},                        // an escape that begins a line
        {"a=\nb\n", {a, 'b' - 42}, 5},  // an escape that ends a line escapes nothing
        {"aaa", {a, a, a}, 3},          // no line end at all
    };
    for (const Case& c : cases) {
        for (size_t block : {size_t{1}, size_t{2}, size_t{3}, size_t{64}}) {
            size_t stop = 0;
            EXPECT_EQ(Decode(c.text, block, &stop), c.bytes) << c.text << " in blocks of " << block;
            EXPECT_EQ(stop, c.stop) << c.text;
        }
    }
}

}  // namespace
}  // namespace codec
