// The decoder's many-at-a-time pieces against the plain rules they stand in
// for: sum -r and CRC runs against single steps, runs of groups against the
// six-bit grouping written bit by bit, and sound data lines against
// DecodeTextLine on every kind of line, with every group coder the processor
// runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "binhex.h"
#include "codec/alphabets.h"
#include "codec/checksums.h"
#include "decoder/decoder.h"
#include "decoder_test_support.h"
#include "group_coding.h"
#include "jobcore/jobstate.h"
#include "kavril3.h"
#include "line_decoding.h"
#include "platform/files.h"
#include "postings.h"
#include "progress.h"
#include "sound_lines.h"
#include "sum_runs.h"
#include "testsupport/files.h"

namespace decoder {
namespace {

using codec::CodeMethod;
using decoder_test::Fill;

std::vector<GroupCoder> Coders() {
    std::vector<GroupCoder> coders;
    for (GroupCoder coder : {GroupCoder::TABLES, GroupCoder::SSSE3, GroupCoder::AVX2}) {
        if (GroupCoderRuns(coder)) {
            coders.push_back(coder);
        }
    }
    return coders;
}

const char* CoderName(GroupCoder coder) {
    switch (coder) {
        case GroupCoder::TABLES:
            return "tables";
        case GroupCoder::SSSE3:
            return "SSSE3";
        case GroupCoder::AVX2:
            return "AVX2";
    }
    return "?";
}

TEST(GroupCoders, TheBestRunsAndTablesAlwaysRun) {
    EXPECT_TRUE(GroupCoderRuns(GroupCoder::TABLES));
    EXPECT_TRUE(GroupCoderRuns(BestGroupCoder()));
    EXPECT_EQ(ActiveGroupCoder(), BestGroupCoder());
    for (GroupCoder coder : Coders()) {
        UseGroupCoder(coder);
        EXPECT_EQ(ActiveGroupCoder(), coder);
    }
    UseGroupCoder(BestGroupCoder());
}

// Puts the best coder back after a test chose another.
class CoderTest : public ::testing::Test {
  protected:
    ~CoderTest() override { UseGroupCoder(BestGroupCoder()); }
};

std::vector<uint8_t> RandomBytes(size_t size, std::mt19937& random) {
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) {
        b = static_cast<uint8_t>(random());
    }
    return bytes;
}

// --- Sum and CRC runs ----------------------------------------------------------

// The stream reader keeps the BinHex CRC in its direct form, whose value is
// the stepped register's after its two zero steps: a run from the register
// `start` that steps to `stepped` gives, from CrcFinish(start), the
// CrcFinish(stepped), with every coder of codec::DirectCrcBy and with
// codec::DirectCrc.
void ExpectDirectCrc(const uint8_t* data, int count, uint16_t start, uint16_t stepped) {
    const auto size = static_cast<size_t>(count);
    const uint16_t from = codec::CrcFinish(start);
    const uint16_t crc = codec::CrcFinish(stepped);
    ASSERT_EQ(codec::DirectCrc(data, size, from), crc) << count;
    for (codec::CrcCoder coder : {codec::CrcCoder::TABLES, codec::CrcCoder::CLMUL}) {
        if (codec::CrcCoderRuns(coder)) {
            ASSERT_EQ(codec::DirectCrcBy(coder, data, size, from), crc) << count;
        }
    }
    uint16_t single = from;
    for (int i = 0; i < count; ++i) {
        single = codec::DirectCrcStep(data[i], single);
    }
    ASSERT_EQ(single, crc) << count;
}

TEST(SumRuns, EqualSingleStepsForEveryLengthAndStart) {
    std::mt19937 random(1);
    const std::vector<uint8_t> data = RandomBytes(400, random);
    for (int count = 0; count <= 300; ++count) {
        for (int offset : {0, 1, 7}) {
            const auto start = static_cast<uint16_t>(random());
            uint16_t sum = start;
            uint16_t crc = start;
            for (int i = 0; i < count; ++i) {
                sum = codec::SumRStep(data[static_cast<size_t>(offset + i)], sum);
                crc = codec::CrcStep(data[static_cast<size_t>(offset + i)], crc);
            }
            ASSERT_EQ(SumRun(data.data() + offset, count, start), sum) << count;
            ASSERT_NO_FATAL_FAILURE(ExpectDirectCrc(data.data() + offset, count, start, crc));
        }
    }
}

TEST(SumRuns, EveryByteValueAtEveryPlaceOfARun) {
    std::vector<uint8_t> data(37, 0x55);
    for (size_t at = 0; at < data.size(); ++at) {
        for (int value = 0; value < 256; ++value) {
            data[at] = static_cast<uint8_t>(value);
            uint16_t sum = 0xFFFF;
            uint16_t crc = 0x1234;
            for (uint8_t b : data) {
                sum = codec::SumRStep(b, sum);
                crc = codec::CrcStep(b, crc);
            }
            const int size = static_cast<int>(data.size());
            ASSERT_EQ(SumRun(data.data(), size, 0xFFFF), sum);
            ASSERT_NO_FATAL_FAILURE(ExpectDirectCrc(data.data(), size, 0x1234, crc));
        }
        data[at] = 0x55;
    }
}

TEST(SumRuns, EveryStartOfTheCrcRegister) {
    std::mt19937 random(7);
    const std::vector<uint8_t> data = RandomBytes(100, random);
    for (unsigned start = 0; start < 0x10000; start += 7) {
        uint16_t crc = static_cast<uint16_t>(start);
        for (uint8_t b : data) {
            crc = codec::CrcStep(b, crc);
        }
        ASSERT_NO_FATAL_FAILURE(
            ExpectDirectCrc(data.data(), 100, static_cast<uint16_t>(start), crc))
            << start;
    }
}

// --- Progress spans -------------------------------------------------------------

TEST(ProgressSpans, HoldExactlyTheBytesThatGiveTheirPercentage) {
    for (int32_t size :
         {1, 2, 3, 7, 99, 100, 101, 199, 1000, 12345, 1 << 20, 184922230, INT32_MAX}) {
        // Around every change of the percentage within reach, and far out.
        std::vector<int32_t> bytes;
        for (int64_t percent = 0; percent <= 102; ++percent) {
            const PercentSpan span = SpanOfPercent(percent, size);
            for (int64_t b = span.from - 2; b <= span.from + 2; ++b) {
                if (b >= 0 && b <= INT32_MAX) {
                    bytes.push_back(static_cast<int32_t>(b));
                }
            }
        }
        for (int32_t b : {0, 1, 2, 1000, 1 << 24, INT32_MAX - 1, INT32_MAX}) {
            bytes.push_back(b);
        }
        for (int32_t b : bytes) {
            const int64_t percent = ProgressPercent(b, size);
            const PercentSpan span = SpanOfPercent(percent, size);
            ASSERT_TRUE(b >= span.from && b < span.to) << size << " " << b;
            // The bytes just outside give other percentages.
            if (span.from > 0) {
                ASSERT_NE(ProgressPercent(static_cast<int32_t>(span.from - 1), size), percent);
            }
            if (span.to <= INT32_MAX) {
                ASSERT_NE(ProgressPercent(static_cast<int32_t>(span.to), size), percent);
            }
            ASSERT_EQ(ProgressPercent(static_cast<int32_t>(span.from), size), percent);
            ASSERT_EQ(ProgressPercent(
                          static_cast<int32_t>(std::min<int64_t>(span.to - 1, INT32_MAX)), size),
                      percent);
        }
    }
}

// --- Runs of groups ---------------------------------------------------------------

struct AlphabetCase {
    GroupAlphabet alphabet;
    CodeMethod method;
    const char* name;
};

const AlphabetCase ALPHABETS[] = {
    {GroupAlphabet::UU, CodeMethod::UU, "UU"},
    {GroupAlphabet::XX, CodeMethod::XX, "XX"},
    {GroupAlphabet::MIME, CodeMethod::MIME, "MIME"},
    {GroupAlphabet::BINHEX, CodeMethod::BinHex, "BinHex"},
};

// Whether a character belongs to a run's alphabet: the codec's table, less
// the MIME pad.
bool InRunAlphabet(const AlphabetCase& a, unsigned char c) {
    if (a.alphabet == GroupAlphabet::MIME && c == '=') {
        return false;
    }
    return codec::DecodeTable(a.method)[c] >= 0;
}

// The six-bit values, bit by bit, highest bit first, into bytes.
std::vector<uint8_t> GroupBitByBit(const AlphabetCase& a, const std::vector<unsigned char>& text) {
    std::vector<uint8_t> bytes;
    unsigned held = 0;
    int bits = 0;
    for (unsigned char c : text) {
        const int value = codec::DecodeTable(a.method)[c];
        for (int bit = 5; bit >= 0; --bit) {
            held = held << 1 | ((static_cast<unsigned>(value) >> bit) & 1);
            if (++bits == 8) {
                bytes.push_back(static_cast<uint8_t>(held));
                held = 0;
                bits = 0;
            }
        }
    }
    return bytes;
}

// Characters of the alphabet that the run accepts.
std::vector<unsigned char> Accepted(const AlphabetCase& a) {
    std::vector<unsigned char> chars;
    for (int c = 0; c < 256; ++c) {
        if (InRunAlphabet(a, static_cast<unsigned char>(c))) {
            chars.push_back(static_cast<unsigned char>(c));
        }
    }
    return chars;
}

class GroupRuns : public CoderTest {};

TEST_F(GroupRuns, DecodeLikeTheBitByBitGroupingForEveryRunLength) {
    std::mt19937 random(2);
    for (GroupCoder coder : Coders()) {
        UseGroupCoder(coder);
        for (const AlphabetCase& a : ALPHABETS) {
            const std::vector<unsigned char> chars = Accepted(a);
            // Each value of the alphabet, and the UU space beside the backquote.
            EXPECT_EQ(chars.size(), a.alphabet == GroupAlphabet::UU ? 65u : 64u) << a.name;
            for (int groups = 0; groups <= 70; ++groups) {
                std::vector<unsigned char> text(static_cast<size_t>(4 * groups));
                for (unsigned char& c : text) {
                    c = chars[random() % chars.size()];
                }
                std::vector<uint8_t> out(static_cast<size_t>(3 * groups + GROUP_SPARE));
                ASSERT_TRUE(DecodeGroupRun(a.alphabet, text.data(), groups, out.data()))
                    << a.name << " " << CoderName(coder) << " " << groups;
                out.resize(static_cast<size_t>(3 * groups));
                ASSERT_EQ(out, GroupBitByBit(a, text))
                    << a.name << " " << CoderName(coder) << " " << groups;
            }
        }
    }
}

TEST_F(GroupRuns, EveryByteValueAtEveryPlaceIsTakenOrRefused) {
    for (GroupCoder coder : Coders()) {
        UseGroupCoder(coder);
        for (const AlphabetCase& a : ALPHABETS) {
            const std::vector<unsigned char> chars = Accepted(a);
            for (int groups : {1, 3, 4, 5, 8, 9, 17}) {
                std::vector<unsigned char> text(static_cast<size_t>(4 * groups));
                for (size_t i = 0; i < text.size(); ++i) {
                    text[i] = chars[(i * 7 + 3) % chars.size()];
                }
                for (size_t at = 0; at < text.size(); ++at) {
                    const unsigned char kept = text[at];
                    for (int value = 0; value < 256; ++value) {
                        text[at] = static_cast<unsigned char>(value);
                        std::vector<uint8_t> out(static_cast<size_t>(3 * groups + GROUP_SPARE));
                        const bool taken =
                            DecodeGroupRun(a.alphabet, text.data(), groups, out.data());
                        const bool belongs = InRunAlphabet(a, static_cast<unsigned char>(value));
                        ASSERT_EQ(taken, belongs) << a.name << " " << CoderName(coder) << " "
                                                  << groups << " at " << at << " value " << value;
                        if (taken) {
                            out.resize(static_cast<size_t>(3 * groups));
                            ASSERT_EQ(out, GroupBitByBit(a, text)) << a.name << " " << value;
                        }
                    }
                    text[at] = kept;
                }
            }
        }
    }
}

TEST_F(GroupRuns, RunLengthStopsAtTheFirstCharacterOutsideTheAlphabet) {
    for (GroupCoder coder : Coders()) {
        UseGroupCoder(coder);
        for (const AlphabetCase& a : ALPHABETS) {
            const std::vector<unsigned char> chars = Accepted(a);
            std::vector<unsigned char> text(40 + RUN_READ_SPARE);
            for (size_t i = 0; i < text.size(); ++i) {
                text[i] = chars[(i * 5 + 1) % chars.size()];
            }
            for (int limit : {0, 1, 15, 16, 17, 33, 40}) {
                ASSERT_EQ(AlphabetRunLength(a.alphabet, text.data(), limit), limit) << a.name;
            }
            for (size_t at = 0; at < 40; ++at) {
                const unsigned char kept = text[at];
                for (int value = 0; value < 256; ++value) {
                    text[at] = static_cast<unsigned char>(value);
                    const int expected = InRunAlphabet(a, static_cast<unsigned char>(value))
                                             ? 40
                                             : static_cast<int>(at);
                    ASSERT_EQ(AlphabetRunLength(a.alphabet, text.data(), 40), expected)
                        << a.name << " " << CoderName(coder) << " at " << at << " value " << value;
                    // A limit before the character never sees it.
                    ASSERT_EQ(AlphabetRunLength(a.alphabet, text.data(), static_cast<int>(at)),
                              static_cast<int>(at));
                }
                text[at] = kept;
            }
        }
    }
}

// --- Sound lines ---------------------------------------------------------------------

// What decoding a line leaves behind.
struct Left {
    int result = 0;
    std::vector<uint8_t> bytes;
    uint16_t sectionSum = 0;
    int32_t sectionSize = 0;
    uint16_t fileSum = 0;
    bool operator==(const Left&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Left& l) {
    return out << "result " << l.result << ", " << l.bytes.size() << " bytes, section "
               << l.sectionSum << "/" << l.sectionSize << ", file " << l.fileSum;
}

constexpr uint16_t START_SECTION = 0x8001;
constexpr int32_t START_SIZE = 17;
constexpr uint16_t START_FILE = 0x7FFE;

// The line's length as the line reader tells it: its characters less a
// final CR or LF.
int ReaderLength(const std::string& text) {
    const std::string cut = text.substr(0, LINE_BUFFER_SIZE - 1);
    const bool ends = !cut.empty() && (cut.back() == '\r' || cut.back() == '\n');
    return static_cast<int>(cut.size()) - (ends ? 1 : 0);
}

Left Slow(CodeMethod method, const std::string& text, bool force) {
    TheJob().codeMethod = method;
    DecodeContext context;
    context.fileSumActual = START_FILE;
    PartRecord record;
    record.actualSum = START_SECTION;
    record.actualSize = START_SIZE;
    LineBuffer line;
    Fill(line, text);
    uint8_t out[DECODED_LINE_MAX];
    Left left;
    left.result = DecodeTextLine(context, line, out, record, force);
    if (left.result > 0) {
        left.bytes.assign(out, out + left.result);
    }
    left.sectionSum = record.actualSum;
    left.sectionSize = record.actualSize;
    left.fileSum = context.fileSumActual;
    return left;
}

Left Fast(CodeMethod method, const std::string& text, LineSums sums, int length) {
    DecodeContext context;
    context.fileSumActual = START_FILE;
    PartRecord record;
    record.actualSum = START_SECTION;
    record.actualSize = START_SIZE;
    LineBuffer line;
    Fill(line, text);
    uint8_t out[SOUND_LINE_OUT_SIZE];
    Left left;
    left.result = DecodeSoundLine(context, line, length, method, out, record, sums);
    if (left.result > 0) {
        left.bytes.assign(out, out + left.result);
    }
    left.sectionSum = record.actualSum;
    left.sectionSize = record.actualSize;
    left.fileSum = context.fileSumActual;
    return left;
}

// The fast decoder either leaves everything as it was, or leaves what the
// character rules leave, with and without force, less the sums it was told
// not to step; answers whether it decoded.
bool CheckSound(CodeMethod method, const std::string& text, int length) {
    const Left untouched{-1, {}, START_SECTION, START_SIZE, START_FILE};
    const Left fast = Fast(method, text, {true, true}, length);
    if (fast.result < 0) {
        EXPECT_EQ(fast, untouched) << text;
        EXPECT_EQ(Fast(method, text, {false, false}, length), untouched) << text;
        return false;
    }
    EXPECT_EQ(fast, Slow(method, text, false)) << text;
    EXPECT_EQ(fast, Slow(method, text, true)) << text;
    for (const LineSums sums :
         {LineSums{false, true}, LineSums{true, false}, LineSums{false, false}}) {
        Left expected = fast;
        if (!sums.section) {
            expected.sectionSum = START_SECTION;
        }
        if (!sums.file) {
            expected.fileSum = START_FILE;
        }
        EXPECT_EQ(Fast(method, text, sums, length), expected) << text;
    }
    return true;
}

bool CheckSound(CodeMethod method, const std::string& text) {
    return CheckSound(method, text, ReaderLength(text));
}

// A data line as the encoders write it: length character and groups for
// UU and XX; groups with their pads for MIME.
std::string DataLine(CodeMethod method, const std::vector<uint8_t>& bytes) {
    const char* alphabet = codec::Alphabet(method);
    std::string text;
    if (method != CodeMethod::MIME) {
        text += alphabet[bytes.size()];
    }
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        uint32_t group = 0;
        for (size_t k = 0; k < 3; ++k) {
            group = group << 8 | (k < n ? bytes[i + k] : 0u);
        }
        for (size_t k = 0; k < 4; ++k) {
            const bool pad = method == CodeMethod::MIME && k > n;
            text += pad ? '=' : alphabet[(group >> (18 - 6 * k)) & 63];
        }
    }
    return text;
}

const CodeMethod LINE_METHODS[] = {CodeMethod::UU, CodeMethod::XX, CodeMethod::MIME};

class SoundLines : public CoderTest {};

TEST_F(SoundLines, EveryLengthWithEveryLineEndIsDecodedAsTheRulesDecodeIt) {
    std::mt19937 random(3);
    for (GroupCoder coder : Coders()) {
        UseGroupCoder(coder);
        for (CodeMethod method : LINE_METHODS) {
            const size_t most = method == CodeMethod::MIME ? DECODED_LINE_MAX : 63;
            for (size_t size = 0; size <= most; ++size) {
                const std::string data = DataLine(method, RandomBytes(size, random));
                for (const char* end : {"\n", "\r", ""}) {
                    const std::string text = data + end;
                    if (text.size() >= LINE_BUFFER_SIZE) {
                        continue;
                    }
                    const bool decoded = CheckSound(method, text);
                    // Every line the encoders write takes the fast way.
                    EXPECT_TRUE(decoded || (method == CodeMethod::MIME && size == 0))
                        << codec::MethodName(method) << " " << CoderName(coder) << " " << size
                        << " [" << text << "]";
                }
            }
        }
    }
}

TEST_F(SoundLines, PaddingBehindTheGroupsIsDecodedAsTheRulesDecodeIt) {
    std::mt19937 random(4);
    for (CodeMethod method : {CodeMethod::UU, CodeMethod::XX}) {
        const char* alphabet = codec::Alphabet(method);
        for (size_t size = 0; size <= 63; ++size) {
            const std::string data = DataLine(method, RandomBytes(size, random));
            for (int extra = 0; extra <= 6; ++extra) {
                std::string text = data;
                for (int i = 0; i < extra; ++i) {
                    text += alphabet[random() % 64];
                }
                // Up to three bytes' worth of padding is accepted.
                const bool decoded = CheckSound(method, text + "\n");
                const int carried = (3 * static_cast<int>(text.size()) - 3) / 4;
                EXPECT_EQ(decoded, carried <= static_cast<int>(size) + 2) << text;
                // Padding outside the alphabet only enters the section sum.
                CheckSound(method, text + "\x01\x7F\xE9\n");
                CheckSound(method, text + " \t\n");
            }
        }
    }
}

TEST_F(SoundLines, EveryByteValueAtEveryPlaceOfALine) {
    std::mt19937 random(5);
    for (GroupCoder coder : Coders()) {
        UseGroupCoder(coder);
        for (CodeMethod method : LINE_METHODS) {
            for (size_t size : {1u, 2u, 3u, 13u, 45u, 57u}) {
                // UU and XX lines carry one character of padding.
                const std::string data = DataLine(method, RandomBytes(size, random)) +
                                         (method == CodeMethod::MIME ? "\n" : "=\n");
                for (size_t at = 0; at + 1 < data.size(); ++at) {
                    for (int value = 1; value < 256; ++value) {
                        std::string text = data;
                        text[at] = static_cast<char>(value);
                        CheckSound(method, text);
                    }
                    // A NUL ends the text where the line reader did not.
                    std::string text = data;
                    text[at] = '\0';
                    CheckSound(method, text, ReaderLength(data));
                }
            }
        }
    }
}

TEST_F(SoundLines, MimePadsAndBlanksAreDecodedAsTheRulesDecodeThem) {
    const char* lines[] = {
        "YQ==\n",
        "YWI=\n",
        "YWJj\n",
        "YQ=x\n",
        "YQ= \n",
        "YWJjYQ==\n",
        "YW==YWJj\n",
        "==YWJj\n",
        "YWJj==\n",
        "YWJj YWJj\n",
        "YWJjYWJj  \n",
        "YWJj\tx\n",
        "====\n",
        "Y===\n",
        "=QYW\n",
        "YWJjYWJjYWJjYWJjYWJj=QYW\n",
        "YWJjYWJjYWJjYWJjYWJjYW==\n",
        "YWJjYWJjYWJjYWJjYW=jYWJj\n",
    };
    for (GroupCoder coder : Coders()) {
        UseGroupCoder(coder);
        for (const char* line : lines) {
            CheckSound(CodeMethod::MIME, line);
        }
    }
    EXPECT_TRUE(CheckSound(CodeMethod::MIME, "YQ==\n"));
    EXPECT_TRUE(CheckSound(CodeMethod::MIME, "YQ=x\n"));
    EXPECT_TRUE(CheckSound(CodeMethod::MIME, "YWJjYW==\n"));
}

TEST_F(SoundLines, RandomAndCorruptedLinesAreDecodedAsTheRulesDecodeThem) {
    std::mt19937 random(6);
    const std::string noise = "`!M 09AZaz+-/=\t\r\n\x01\x7F\x80\xE9";
    for (GroupCoder coder : Coders()) {
        UseGroupCoder(coder);
        for (int round = 0; round < 4000; ++round) {
            const CodeMethod method = LINE_METHODS[round % 3];
            std::string text =
                DataLine(method, RandomBytes(static_cast<size_t>(random() % 64), random));
            for (int k = text.empty() ? 0 : static_cast<int>(random() % 3); k > 0; --k) {
                text[random() % text.size()] = noise[random() % noise.size()];
            }
            text += round % 5 == 0 ? "\r" : "\n";
            const size_t cut = text.find_first_of("\r\n");
            CheckSound(method, text.substr(0, cut + 1));
        }
    }
}

TEST(SoundLinesHint, ALengthThatIsNotTheLinesIsRefused) {
    const std::string text = DataLine(CodeMethod::UU, std::vector<uint8_t>(45, 7)) + "\n";
    const int length = ReaderLength(text);
    EXPECT_TRUE(CheckSound(CodeMethod::UU, text, length));
    for (int wrong : {-1, 0, 1, length - 1, length + 1, LINE_BUFFER_SIZE}) {
        EXPECT_FALSE(CheckSound(CodeMethod::UU, text, wrong)) << wrong;
    }
    EXPECT_EQ(Fast(CodeMethod::BinHex, text, {}, length).result, -1);
}

// --- The BinHex stream, chunk by chunk ---------------------------------------------------

// A BinHex stream: a header for `data` (and an empty resource fork), the
// run-length stage (runs of three and more, 0x90 written as 0x90 0x00), six-bit
// characters in lines of `width`.
std::string BinHexChars(const std::string& data, size_t width) {
    return decoder_test::BinHexChars(
        decoder_test::RunLengths(decoder_test::BinHexStream("a.b", data)), width);
}

// What the stream reader leaves after each chunk (its CRC register is only
// read when a fork ends: the data fork's CRC is compared at the end).
struct Chunk {
    int n = 0;
    std::string bytes;
    int next = 0;
    int64_t bytesRead = 0;
    std::string error;
    bool operator==(const Chunk&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Chunk& c) {
    return out << "n " << c.n << ", next " << c.next << ", read " << c.bytesRead << ", error ["
               << c.error << "]";
}

struct Stream {
    int start = 0;
    std::vector<Chunk> chunks;
    uint16_t fileSum = 0;
    uint16_t fileSumExpected = 0;
    int32_t position = 0;  // of the input, once the stream is handed back
    bool operator==(const Stream&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Stream& s) {
    out << "start " << s.start << ", " << s.chunks.size() << " chunks, sum " << s.fileSum << "/"
        << s.fileSumExpected << ", at " << s.position;
    for (const Chunk& c : s.chunks) {
        out << "\n  " << c;
    }
    return out;
}

// A run of chunks as DecodeBinHexChunkRun decoded it: where its first chunk
// stands among the chunks, how many it decoded, and what it was given.
struct ChunkRun {
    size_t first = 0;
    int chunks = 0;
    int most = 0;
    int64_t readFrom = 0;  // bytesRead before the run
    int64_t readTo = 0;
    bool stayed = false;
};

// The bytesRead of a chunk inside a run, which only the run's last one tells.
constexpr int64_t READ_IN_RUN = -1;

// Reads the stream in `input` as the decode job does when no one is asked:
// the header, then chunks until the stream ends, an invalid character being
// decoded anyway (the chunk is decoded again with force). With `runs`, each
// chunk is first asked of DecodeBinHexChunkRun, given at most 1 to 8 chunks
// and a limit of 1 to 700 characters on, chosen at random; the runs it
// decodes are told in `runs`.
Stream ReadStream(int16_t input, bool fast, std::vector<ChunkRun>* runs = nullptr) {
    KVSEEK(input, 0, FILE_BEGIN);
    UseDecodeFastPaths(fast);
    auto reader = std::make_unique<BinHexReader>();
    DecodeContext context;
    PartRecord record;
    Stream seen;
    StartBinHexStream(*reader, input);
    int condition = 0;
    seen.start =
        static_cast<int>(ReadBinHexHeader(*reader, context, nullptr, false, record, condition));
    if (seen.start == static_cast<int>(BinHexStart::READ)) {
        bool force = false;
        // A chunk's bytes stay where they are until the next chunk.
        uint8_t out[8 * BINHEX_CHUNK_MAX];
        std::mt19937 pick(5);
        for (int guard = 0; guard < 100000; ++guard) {
            if (runs != nullptr) {
                ChunkRun run;
                run.first = seen.chunks.size();
                run.most = static_cast<int>(1 + pick() % 8);
                run.readFrom = context.bytesRead;
                run.readTo = context.bytesRead + static_cast<int64_t>(1 + pick() % 700);
                run.chunks = DecodeBinHexChunkRun(*reader, context, out, force, run.most,
                                                  run.readTo, run.stayed);
                for (int k = 0; k < run.chunks; ++k) {
                    seen.chunks.push_back(
                        {BINHEX_CHUNK_MAX,
                         std::string(reinterpret_cast<char*>(out) + BINHEX_CHUNK_MAX * k,
                                     BINHEX_CHUNK_MAX),
                         DECODELINES, k + 1 == run.chunks ? context.bytesRead : READ_IN_RUN, ""});
                }
                if (run.chunks > 0) {
                    runs->push_back(run);
                    continue;
                }
            }
            DecodeState next = DECODELINES;
            context.errorText[0] = '\0';
            int n = DecodeBinHexChunk(*reader, context, out, force, next);
            if (n < 0 && !force) {
                force = true;
                n = DecodeBinHexChunk(*reader, context, out, force, next);
            }
            Chunk chunk{
                n, n > 0 ? std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n)) : "",
                next, context.bytesRead, context.errorText};
            seen.chunks.push_back(chunk);
            if (n < 0 || next != DECODELINES) {
                break;
            }
        }
    }
    seen.fileSum = context.fileSumActual;
    seen.fileSumExpected = context.fileSumExpected;
    EndBinHexStream(*reader);
    seen.position = KVTELL(input);
    UseDecodeFastPaths(true);
    return seen;
}

class BinHexChunks : public CoderTest {
  protected:
    // Reads the stream of the open input with and without the fast paths,
    // with every coder; answers the stream as read without them.
    Stream ExpectSameFrom(int16_t input, const std::string& text) {
        const Stream slow = ReadStream(input, false);
        for (GroupCoder coder : Coders()) {
            UseGroupCoder(coder);
            const Stream fast = ReadStream(input, true);
            EXPECT_EQ(fast, slow) << CoderName(coder) << "\n" << text;
            ExpectSameInRuns(input, slow);
            if (HasFailure()) {
                ADD_FAILURE() << CoderName(coder) << "\n" << text;
                break;
            }
        }
        UseGroupCoder(BestGroupCoder());
        return slow;
    }

    // Runs of chunks decode what the chunks one at a time decode, and each
    // run ends where it must: at its most chunks, behind a chunk that
    // consumes no character, behind the chunk that reaches its limit.
    void ExpectSameInRuns(int16_t input, const Stream& slow) {
        std::vector<ChunkRun> runs;
        Stream fast = ReadStream(input, true, &runs);
        for (const ChunkRun& run : runs) {
            runChunks_ += static_cast<size_t>(run.chunks);
            ASSERT_LE(run.chunks, run.most);
            ASSERT_LE(run.first + static_cast<size_t>(run.chunks), slow.chunks.size());
            int64_t before = run.readFrom;
            for (int k = 0; k < run.chunks; ++k) {
                const int64_t read = slow.chunks[run.first + static_cast<size_t>(k)].bytesRead;
                if (k + 1 < run.chunks) {
                    EXPECT_NE(read, before) << "a run went on behind a chunk that stayed";
                    EXPECT_LT(read, run.readTo) << "a run went on behind its limit";
                } else {
                    EXPECT_EQ(run.stayed, read == before);
                }
                before = read;
            }
        }
        for (size_t i = 0; i < fast.chunks.size() && i < slow.chunks.size(); ++i) {
            if (fast.chunks[i].bytesRead == READ_IN_RUN) {
                fast.chunks[i].bytesRead = slow.chunks[i].bytesRead;
            }
        }
        EXPECT_EQ(fast, slow) << "in runs";
    }

    Stream ExpectSame(const std::string& text) {
        testsupport::WriteFile(path_, text);
        const int16_t input = KVLOPEN(path_.c_str(), OF_READ, decoder_test::INPUT_MODE);
        EXPECT_GE(input, 0);
        const Stream slow = ExpectSameFrom(input, text);
        KVCLOSE(input);
        return slow;
    }

    testsupport::ScratchDirectory directory_;
    const std::string path_ = directory_.File("s.hqx");
    // The chunks that runs decoded.
    size_t runChunks_ = 0;
};

TEST_F(BinHexChunks, EveryByteValueAtEveryPlaceOfAStream) {
    std::string data = "AAAAAAB";
    data += '\x90';
    data +=
        "CCCDDDDDDDDDDDDDE\x90\x90\x90"
        "FGHIJK";
    const std::string text = BinHexChars(data, 20);
    const Stream clean = ExpectSame(text);
    ASSERT_FALSE(clean.chunks.empty());
    EXPECT_EQ(clean.chunks[0].bytes, data);
    EXPECT_EQ(clean.fileSum, clean.fileSumExpected);
    // One file, one character changed in place at a time.
    testsupport::WriteFile(path_, text);
    FILE* file = std::fopen(path_.c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    const int16_t input = KVLOPEN(path_.c_str(), OF_READ, decoder_test::INPUT_MODE);
    ASSERT_GE(input, 0);
    for (size_t at = 1; at + 2 < text.size() && !HasFailure(); ++at) {
        std::string damaged = text;
        for (int value = 0; value < 256 && !HasFailure(); ++value) {
            damaged[at] = static_cast<char>(value);
            std::fseek(file, static_cast<long>(at), SEEK_SET);
            std::fputc(value, file);
            std::fflush(file);
            ExpectSameFrom(input, damaged);
            if (HasFailure()) {
                ADD_FAILURE() << "at " << at << " value " << value;
            }
        }
        std::fseek(file, static_cast<long>(at), SEEK_SET);
        std::fputc(static_cast<unsigned char>(text[at]), file);
        std::fflush(file);
    }
    KVCLOSE(input);
    std::fclose(file);
}

TEST_F(BinHexChunks, EveryByteValueAtEveryPlaceOfAChunkInRuns) {
    // Byte k of the data fork is k + k / 90: every value stands at every
    // place of a chunk, the run mark among them.
    std::string data;
    for (int k = 0; k < 256 * BINHEX_CHUNK_MAX; ++k) {
        data += static_cast<char>(k + k / BINHEX_CHUNK_MAX);
    }
    // And runs of every length up to 300 of every value, which the
    // run-length stage writes as marks and counts across chunk ends.
    std::mt19937 random(9);
    std::string runny;
    for (int value = 0; value < 256; ++value) {
        runny.append(1 + random() % 300, static_cast<char>(value));
        runny += static_cast<char>(random());
    }
    for (const std::string& fork : {data, runny, runny + data}) {
        const std::string rle = decoder_test::RunLengths(decoder_test::BinHexStream("a.b", fork));
        for (const char* eol : {"\n", "\r\n"}) {
            const size_t before = runChunks_;
            const Stream clean = ExpectSame(decoder_test::BinHexChars(rle, 64, eol));
            ASSERT_FALSE(clean.chunks.empty());
            // Most chunks were decoded in runs.
            EXPECT_GT(runChunks_ - before, clean.chunks.size() / 2);
            EXPECT_EQ(clean.fileSum, clean.fileSumExpected);
            std::string joined;
            for (const Chunk& chunk : clean.chunks) {
                joined += chunk.bytes;
            }
            EXPECT_EQ(joined, fork);
        }
        // A blank inside the lines, and a character outside the alphabet
        // in one of the later blocks.
        ExpectSame(decoder_test::BinHexChars(rle, 64, "\n", 50));
        std::string damaged = decoder_test::BinHexChars(rle, 64, "\n");
        damaged[damaged.size() * 3 / 4] = '!';
        ExpectSame(damaged);
    }
}

TEST_F(BinHexChunks, LinesOfEveryWidthAndBlocksCutAnywhere) {
    std::mt19937 random(8);
    std::string data;
    for (int i = 0; i < 700; ++i) {
        const char c = random() % 4 == 0 ? '\x90' : static_cast<char>(random());
        data.append(random() % 5 == 0 ? 1 + random() % 40 : 1, c);
    }
    for (size_t width = 1; width <= 80; ++width) {
        ExpectSame(BinHexChars(data, width));
    }
    // Blank lines before the stream move each of its characters across the
    // end of a block of the reader in turn.
    const std::string text = BinHexChars(data, 64);
    for (size_t blank = 4096 - 1300; blank <= 4096 + 5; ++blank) {
        ExpectSame(std::string(blank, '\n') + text);
    }
}

}  // namespace
}  // namespace decoder
