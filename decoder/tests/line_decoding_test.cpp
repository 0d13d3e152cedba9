// Decoding one data line: the examples, the length rule, forced decoding, the
// sums it feeds, and a character-at-a-time reference that the decoder must
// match on any line.
#include "line_decoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "codec/alphabets.h"
#include "codec/checksums.h"
#include "codec/line_coding.h"
#include "decoder_test_support.h"
#include "input_lines.h"
#include "jobcore/jobstate.h"

namespace decoder {
namespace {

using codec::CodeMethod;
using decoder_test::DecoderTest;
using decoder_test::Fill;

// Runs DecodeTextLine on single lines and compares what it leaves behind with fixed values or with
// a second reading of the same line. Decode puts the method into the job state, fills a line
// buffer, calls the decoder and gathers bytes, sums, error text and buffer text into an Outcome.
// Reference builds the same Outcome by its own rules, so the corruption and random tests compare
// the two with one equality. BitByBit checks accepted bytes by a third route, and Encoded supplies
// good lines to damage. A deliberate change to the decoder's rules must be repeated in Reference.
const char* const LENGTH_BELOW_ZERO = "# of chars per line indicated as < 0.";
const char* const LENGTH_MISMATCH =
    "# of indicated chars in line does not match actual data present.";
const char* const NOT_MULTIPLE_OF_4 = "# of chars in line not an integral multiple of 4.";

// Everything a decoded line leaves behind.
struct Outcome {
    // The number of decoded bytes, or -1 for a rejected line. 0 is an accepted line without data,
    // so callers must test for below zero, not for zero.
    int result = 0;
    std::vector<uint8_t> bytes;
    uint16_t sectionSum = 0;
    int32_t sectionSize = 0;
    uint16_t fileSum = 0;
    // Stays empty on success and also when the method itself is one that line decoding does not
    // handle.
    std::string error;
    std::string lineAfter;  // the line buffer's text up to its first NUL

    // Compares all members, so a field added here joins the comparison with Reference and has to
    // be set in both functions.
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    out << "result " << o.result << ", " << o.bytes.size() << " bytes, section " << o.sectionSum
        << "/" << o.sectionSize << ", file " << o.fileSum << ", error \"" << o.error
        << "\", line \"" << o.lineAfter << "\"";
    return out;
}

// The starting sums of a line.
struct Start {
    uint16_t sectionSum = 0;
    int32_t sectionSize = 0;
    uint16_t fileSum = 0;
};

// The starting sums go in through the context and the record and come out again through the same
// two, because the decoder steps them in place. The job's codeMethod keeps the given value after
// the call.
Outcome Decode(CodeMethod method, const std::string& text, bool force, Start start = {}) {
    // DecodeTextLine has no method parameter and takes it from the job, so this must come before
    // the call.
    TheJob().codeMethod = method;
    DecodeContext context;
    context.fileSumActual = start.fileSum;
    PartRecord record;
    record.actualSum = start.sectionSum;
    record.actualSize = start.sectionSize;
    LineBuffer line;
    Fill(line, text);
    // Left unset on purpose of the result: only the first `result` bytes are read below.
    uint8_t out[DECODED_LINE_MAX];
    Outcome o;
    o.result = DecodeTextLine(context, line, out, record, force);
    // A rejected line may have stored some bytes before its bad character; they are left out, as
    // Reference leaves them out too.
    if (o.result > 0) {
        o.bytes.assign(out, out + o.result);
    }
    o.sectionSum = record.actualSum;
    o.sectionSize = record.actualSize;
    o.fileSum = context.fileSumActual;
    o.error = context.errorText;
    o.lineAfter = line;
    return o;
}

// The rules one character at a time, as plainly as they can be written.
Outcome Reference(CodeMethod method, const std::string& text, bool force, Start start = {}) {
    const codec::DecodeTableData& table = codec::DecodeTable(method);
    LineBuffer buffer;
    Fill(buffer, text);
    // Unsigned, so that characters from 0x80 on index the table from 128 up and not below its
    // start. It points into the buffer itself, so what the filling writes through it shows in
    // lineAfter.
    auto* s = reinterpret_cast<unsigned char*>(buffer);
    Outcome o;
    o.sectionSum = start.sectionSum;
    o.sectionSize = start.sectionSize;
    o.fileSum = start.fileSum;
    // Copies the buffer only at the moment of returning, after a forced line was filled or cut.
    auto finish = [&](int result) {
        o.result = result;
        o.lineAfter = buffer;
        return o;
    };
    auto isEnd = [](unsigned char c) { return c == 0 || c == '\r' || c == '\n'; };
    // The sums are not put back: a rejected line keeps what was stepped before the failure, and
    // the decoder has to leave the same partial sums.
    auto fail = [&](const std::string& why) {
        o.error = why;
        o.bytes.clear();  // what a rejected line stored is no result
        return finish(-1);
    };
    const bool mime = method == CodeMethod::MIME;
    // Other methods are refused without a reason and before a sum or the size is touched.
    if (!mime && method != CodeMethod::UU && method != CodeMethod::XX) {
        return finish(-1);
    }

    int n = 0;
    int p = 0;
    if (!mime) {
        // The first character of a UU or XX line is its byte count, coded like a data character:
        // "M" in UU is 45.
        n = table[s[0]];
        if (n < 0) {
            if (!force) {
                return fail(LENGTH_BELOW_ZERO);
            }
            n = 0;
        }
        // Stepped before the length rule, so a line rejected for a mismatch has its length
        // character in the sum, while one rejected for a negative count has nothing in it.
        o.sectionSum = codec::SumRStep(s[0], o.sectionSum);
        int c = 0;
        while (!isEnd(s[c])) {
            ++c;
        }
        // c includes the length character, and the one added stands for the line end, whether that
        // is CR, LF or only the NUL.
        o.sectionSize += c + 1;
        // The bytes that the c - 1 data characters can carry, rounded down. For 60 of them c is 61
        // and a is 180 / 4 = 45; for 59 it is 44, one short of what "M" announces. The rule below
        // tolerates up to two bytes more than announced.
        const int a = (3 * c - 3) / 4;
        if (!(n <= a && a <= n + 2)) {
            if (!force) {
                return fail(LENGTH_MISMATCH);
            }
            // The length character and whole groups of four. For n = 40 that is 1 + 4 * 14 = 57,
            // though the last byte needs only two characters of its group.
            const int need = 1 + 4 * ((n + 2) / 3);
            // Starts at the line end and overwrites it with the alphabet's zero character. A line
            // that is already long enough is not filled.
            for (int i = c; i < need; ++i) {
                s[i] = static_cast<unsigned char>(codec::Alphabet(method)[0]);
            }
            // For a filled line the NUL goes behind the filling. For a line that is too long it
            // replaces just the line end, so the surplus characters stay and are still summed
            // below.
            s[std::max(c, need)] = 0;
        }
        p = 1;
    } else {
        int c = 0;
        // A blank ends the data of a MIME line as a line end does; what stands behind it is not
        // decoded and not part of the size, but is summed at the end.
        while (!isEnd(s[c]) && s[c] != ' ' && s[c] != '\t') {
            ++c;
        }
        o.sectionSize += c + 1;
        // Pads are counted as characters here, so "YQ==" starts with n = 3 and it is the pad check
        // in the loop that stops after one byte.
        n = (3 * c) / 4;
        if (c % 4 != 0 && !force) {
            return fail(NOT_MULTIPLE_OF_4);
        }
    }

    char error[64] = "";
    // Looks one character up and steps the section sum with it. The character that makes a line
    // fail is not stepped, since the return comes first.
    auto take = [&](int at, unsigned& v) {
        const int t = table[s[at]];
        if (t < 0 && !force) {
            std::snprintf(error, sizeof error, "Invalid encoded data byte (0x%x).", s[at]);
            return false;
        }
        // A negative value taken by force becomes a 16-bit pattern whose upper ones reach into the
        // neighbouring bits. With 0xFFFF as v1, v1 >> 4 is 0xFFF and the first byte is 0xFF
        // whatever v0 was.
        v = static_cast<uint16_t>(t);
        o.sectionSum = codec::SumRStep(s[at], o.sectionSum);
        return true;
    };
    // Keeps the low eight bits, which drops what the shifts carried above the byte, and steps the
    // file sum with the stored byte rather than with the coded character.
    auto store = [&](unsigned bits) {
        o.bytes.push_back(static_cast<uint8_t>(bits & 0xFF));
        o.fileSum = codec::SumRStep(static_cast<uint8_t>(bits & 0xFF), o.fileSum);
    };
    // n is the number of bytes still to come and p the next character to read. A last group for
    // one or two bytes reads only two or three characters, and the tail loop sums what remains.
    while (n > 0) {
        unsigned v0 = 0, v1 = 0, v2 = 0, v3 = 0;
        // The order matters: v0 is looked up and summed first, and a failure there keeps v1 out of
        // the sum and names the first bad character.
        if (!take(p, v0) || !take(p + 1, v1)) {
            return fail(error);
        }
        store((v0 << 2) | (v1 >> 4));
        if (n >= 3) {
            // Tested before the lookup, so that a pad is neither an invalid character nor data. p
            // stops on the pad and the tail loop sums it: in "YQ==" both pads get into the sum
            // that way.
            if (mime && s[p + 2] == '=') {
                p += 2;
                break;
            }
            if (!take(p + 2, v2)) {
                return fail(error);
            }
            store((v1 << 4) | (v2 >> 2));
            if (mime && s[p + 3] == '=') {
                p += 3;
                break;
            }
            if (!take(p + 3, v3)) {
                return fail(error);
            }
            store((v2 << 6) | v3);
            p += 4;
            n -= 3;
        } else if (n == 2) {
            // Reached only by a forced MIME line whose character count is no multiple of 4, for
            // example 7 characters, where n goes 5, then 2.
            if (mime && s[p + 2] == '=') {
                p += 2;
                break;
            }
            if (!take(p + 2, v2)) {
                return fail(error);
            }
            store((v1 << 4) | (v2 >> 2));
            p += 3;
            n = 0;
        } else {
            p += 2;
            n = 0;
        }
    }
    // The rest of the line; a p beyond the line's end means the forced rules
    // took the NUL that ends a cut line, and the line has no end left.
    int end = 0;
    // Searched anew because filling or cutting may have moved the end since c was counted.
    while (!isEnd(s[end])) {
        ++end;
    }
    // With n = 0 and the line end at index 0, p is 1 and end is 0, and the sum stays as it is.
    if (p <= end) {
        for (int i = p; i < end; ++i) {
            o.sectionSum = codec::SumRStep(s[i], o.sectionSum);
        }
        // CR and LF both enter the sum as one LF, which makes it independent of the line end's
        // style. A line ending in NUL adds nothing.
        if (s[end] != 0) {
            o.sectionSum = codec::SumRStep('\n', o.sectionSum);
        }
    }
    return finish(static_cast<int>(o.bytes.size()));
}

// `count` bytes from the six-bit values of the characters of `line` from
// `first` on, taken one bit at a time.
std::vector<uint8_t> BitByBit(CodeMethod method, const std::string& line, int first, int count) {
    std::vector<bool> bits;
    for (size_t i = static_cast<size_t>(first); i < line.size(); ++i) {
        const int value = codec::DecodeTable(method)[static_cast<uint8_t>(line[i])];
        // Stops at the first character outside the alphabet, such as the CR or a pad, so bytes
        // behind it are never made up.
        if (value < 0) {
            break;
        }
        // Highest bit first, the order in which the codings cut bytes into six-bit values.
        for (int bit = 5; bit >= 0; --bit) {
            bits.push_back(((value >> bit) & 1) != 0);
        }
    }
    std::vector<uint8_t> bytes;
    // Only whole bytes are given: the two characters "80" are 12 bits, which make one byte and
    // leave four bits unused.
    for (int k = 0; k < count && static_cast<size_t>(8 * k + 8) <= bits.size(); ++k) {
        int byte = 0;
        for (int bit = 0; bit < 8; ++bit) {
            byte = byte << 1 | (bits[static_cast<size_t>(8 * k + bit)] ? 1 : 0);
        }
        bytes.push_back(static_cast<uint8_t>(byte));
    }
    return bytes;
}

// A coded line of `bytes` as the encoder writes it, without its line end.
std::string Encoded(CodeMethod method, const std::vector<uint8_t>& bytes) {
    char out[codec::LINE_BUFFER_SIZE];
    codec::EncodeSums sums;
    // The empty line end keeps CR and LF out of the text; the sums are required by the call and
    // dropped.
    const int length =
        codec::EncodeLine(method, bytes.data(), static_cast<int>(bytes.size()), "", out, sums);
    // A negative length would turn into a huge size_t, so it gives an empty string instead.
    return std::string(out, static_cast<size_t>(std::max(length, 0)));
}

std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(DecodeTextLine, ExamplesOfTheCodings) {
    // "!" is a count of 1, "8" is 24 and "0" is 16: (24 << 2) | (16 >> 4) = 97, which is "a".
    EXPECT_EQ(Decode(CodeMethod::UU, "!80\n", false).bytes, Bytes("a"));
    EXPECT_EQ(Decode(CodeMethod::UU, "#86)C\r", false).bytes, Bytes("abc"));
    EXPECT_EQ(Decode(CodeMethod::XX, "1MK7X\n", false).bytes, Bytes("abc"));
    EXPECT_EQ(Decode(CodeMethod::UU, "M" + std::string(60, '`') + "\n", false).bytes,
              std::vector<uint8_t>(45, 0));
    // Old encoders wrote zero values as spaces.
    EXPECT_EQ(Decode(CodeMethod::UU, "M" + std::string(60, ' ') + "\n", false).bytes,
              std::vector<uint8_t>(45, 0));
    EXPECT_EQ(Decode(CodeMethod::MIME, "YWJj\n", false).bytes, Bytes("abc"));
    EXPECT_EQ(Decode(CodeMethod::MIME, "YWI=\n", false).bytes, Bytes("ab"));
    EXPECT_EQ(Decode(CodeMethod::MIME, "YQ==\r", false).bytes, Bytes("a"));
}

// A count of zero gives result 0 and not -1. The line has c = 1 and a = 0, passes the length rule
// and never enters the decoding loop, with or without a line end.
TEST(DecodeTextLine, ZeroLengthLinesAreAccepted) {
    for (const char* line : {"`\n", " \n", "`", "+\n"}) {
        const CodeMethod method = line[0] == '+' ? CodeMethod::XX : CodeMethod::UU;
        const Outcome o = Decode(method, line, false);
        EXPECT_EQ(o.result, 0) << line;
        EXPECT_EQ(o.error, "") << line;
    }
}

// A number of characters behind the length character and whether a line that announces 45 bytes
// may have so many.
struct LengthCase {
    int dataCharacters;
    bool accepted;
};

class LengthRuleTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(LengthRuleTest, FullLineOf45Bytes) {
    const std::string line = "M" + std::string(GetParam().dataCharacters, '!') + "\r";
    const Outcome o = Decode(CodeMethod::UU, line, false);
    if (GetParam().accepted) {
        EXPECT_EQ(o.result, 45);
        // The extra characters only enter the section sum.
        PartRecord all;
        // Steps the same line as plain section text, without decoding. Equal sums and sizes show
        // that surplus characters are counted exactly as the section check counts them.
        StepSectionLine(all, line.c_str());
        EXPECT_EQ(o.sectionSum, all.actualSum);
        EXPECT_EQ(o.sectionSize, all.actualSize);
    } else {
        EXPECT_EQ(o.result, -1);
        EXPECT_EQ(o.error, LENGTH_MISMATCH);
    }
}

// The bytes these counts can carry are 44, 45, 45, 46, 47 and 48, so both edges of the range from
// 45 to 47 are tested.
INSTANTIATE_TEST_SUITE_P(DataCharacters, LengthRuleTest,
                         ::testing::Values(LengthCase{59, false}, LengthCase{60, true},
                                           LengthCase{61, true}, LengthCase{62, true},
                                           LengthCase{63, true}, LengthCase{64, false}));

TEST(DecodeTextLine, RejectionsSayWhy) {
    Outcome o = Decode(CodeMethod::UU, "a123\n", false);
    EXPECT_EQ(o.result, -1);
    EXPECT_EQ(o.error, LENGTH_BELOW_ZERO);
    // By force the count becomes 0. Four characters could carry (12 - 3) / 4 = 2 bytes, which is
    // still within the rule, so the line is neither filled nor decoded.
    o = Decode(CodeMethod::UU, "a123\n", true);
    EXPECT_EQ(o.result, 0);

    // Five characters fit the count of 3, so the line passes the length rule and fails only at the
    // bad character.
    o = Decode(CodeMethod::UU, "#8\xE9)C\n", false);
    EXPECT_EQ(o.result, -1);
    EXPECT_EQ(o.error, "Invalid encoded data byte (0xe9).");

    o = Decode(CodeMethod::MIME, "YWJjYW\n", false);
    EXPECT_EQ(o.result, -1);
    EXPECT_EQ(o.error, NOT_MULTIPLE_OF_4);
    // Six characters give n = 18 / 4 = 4: "YWJj" makes three bytes, and "YW" makes the fourth.
    o = Decode(CodeMethod::MIME, "YWJjYW\n", true);
    EXPECT_EQ(o.result, 4);
    EXPECT_EQ(o.bytes, Bytes("abca"));

    o = Decode(CodeMethod::MIME, "YW!j\n", false);
    EXPECT_EQ(o.error, "Invalid encoded data byte (0x21).");

    EXPECT_EQ(Decode(CodeMethod::BinHex, "abcd\n", false).result, -1);
    EXPECT_EQ(Decode(CodeMethod::BinHex, "abcd\n", false).error, "");
    EXPECT_EQ(Decode(CodeMethod::Auto, "abcd\n", false).result, -1);
}

// A line of 40 zero bytes written with blanks for zero, whose blanks a
// server stripped, is filled up to the whole line its count asks for; the
// last byte was 0xFF when one character too few was filled in.
TEST(DecodeTextLine, ForcedLineStrippedOfItsBlanksGivesItsZeros) {
    // "H" in UU and "c" in XX both stand for 40.
    for (const auto& [method, length] :
         {std::pair{CodeMethod::UU, "H"}, std::pair{CodeMethod::XX, "c"}}) {
        const Outcome o = Decode(method, std::string(length) + "\n", true);
        EXPECT_EQ(o.result, 40) << codec::MethodName(method);
        EXPECT_EQ(o.bytes, std::vector<uint8_t>(40, 0)) << codec::MethodName(method);
        // 40 bytes take 14 groups, thus 56 filled characters; stopping at the 54 that carry data
        // would leave the group unfinished.
        EXPECT_EQ(o.lineAfter, length + std::string(56, codec::Alphabet(method)[0]));
    }
    // Bytes before the stripped zeros keep their values.
    const Outcome o = Decode(CodeMethod::UU, "%86)C\n", true);
    // "%" is 5, so the line needs 9 characters and has 5. Four are added behind "86)C", and the
    // second group gives two zero bytes.
    EXPECT_EQ(o.bytes, (std::vector<uint8_t>{'a', 'b', 'c', 0, 0}));
}

TEST(DecodeTextLine, ForcedShortLineIsFilledWithBackquotes) {
    const Outcome o = Decode(CodeMethod::UU, "#\n", true);
    EXPECT_EQ(o.result, 3);
    EXPECT_EQ(o.bytes, std::vector<uint8_t>(3, 0));
    EXPECT_EQ(o.lineAfter, "#````");
    // The length character and four backquotes; the line end was dropped.
    uint16_t sum = 0;
    for (char c : std::string("#````")) {
        sum = codec::SumRStep(static_cast<uint8_t>(c), sum);
    }
    EXPECT_EQ(o.sectionSum, sum);
    // The size is counted before the filling: one character and its line end. The sum above, in
    // contrast, contains the filled characters.
    EXPECT_EQ(o.sectionSize, 2);
}

TEST(DecodeTextLine, ForcedLongLineIsCutAfterWhatItsLengthNeeds) {
    const Outcome o = Decode(CodeMethod::UU, "!80000000\r", true);
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.bytes, Bytes("a"));
    // The count of 1 needs 5 characters and the line has 9. The cut falls at the larger of the
    // two, so only the CR is gone.
    EXPECT_EQ(o.lineAfter, "!80000000");
}

TEST(DecodeTextLine, ForcedInvalidCharactersSupplyOneBits) {
    // "~" is no UU character: as 0xFFFF its bits come out as ones.
    const Outcome o = Decode(CodeMethod::UU, "#~~~~\n", true);
    EXPECT_EQ(o.result, 3);
    EXPECT_EQ(o.bytes, std::vector<uint8_t>(3, 0xFF));
}

TEST(DecodeTextLine, MimeSumsCoverPadsAndTextBehindABlank) {
    const Outcome o = Decode(CodeMethod::MIME, "YQ==\r", false);
    uint16_t sum = 0;
    // The LF here stands for the CR of the line, which is summed as LF.
    for (char c : std::string("YQ==\n")) {
        sum = codec::SumRStep(static_cast<uint8_t>(c), sum);
    }
    EXPECT_EQ(o.sectionSum, sum);
    EXPECT_EQ(o.sectionSize, 5);

    const Outcome spaced = Decode(CodeMethod::MIME, "YWJj x\n", false);
    EXPECT_EQ(spaced.bytes, Bytes("abc"));
    sum = 0;
    for (char c : std::string("YWJj x\n")) {
        sum = codec::SumRStep(static_cast<uint8_t>(c), sum);
    }
    EXPECT_EQ(spaced.sectionSum, sum);
    // Four characters and one for the end: the size stops at the blank, although the sum runs on
    // to the end of the line.
    EXPECT_EQ(spaced.sectionSize, 5);
}

TEST(DecodeTextLine, MimeLineOf76CharactersGives57Bytes) {
    std::vector<uint8_t> data(57);
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<uint8_t>(i * 37 + 11);
    }
    // Two encoder lines joined: 45 + 12 bytes, the first without pads.
    const std::string line =
        Encoded(CodeMethod::MIME, std::vector<uint8_t>(data.begin(), data.begin() + 45)) +
        Encoded(CodeMethod::MIME, std::vector<uint8_t>(data.begin() + 45, data.end()));
    // 60 characters for 45 bytes and 16 for 12. Both parts are multiples of three bytes, because a
    // pad in the middle would end the decoding there.
    ASSERT_EQ(line.size(), 76u);
    EXPECT_EQ(Decode(CodeMethod::MIME, line + "\r", false).bytes, data);
}

// A MIME line may fill the whole line buffer: 252 characters carry 189 bytes,
// more than any UU or XX line, and all of them arrive.
TEST(DecodeTextLine, LongMimeLinesFitTheOutputBuffer) {
    std::vector<uint8_t> data;
    std::string line;
    for (int block = 0; block < 5; ++block) {
        // Four blocks of 45 and one of 9 make 189 bytes, again without a pad between them.
        std::vector<uint8_t> part(block < 4 ? 45 : 9);
        for (size_t i = 0; i < part.size(); ++i) {
            part[i] = static_cast<uint8_t>(block * 45 + i);
        }
        line += Encoded(CodeMethod::MIME, part);
        data.insert(data.end(), part.begin(), part.end());
    }
    ASSERT_EQ(line.size(), 252u);
    EXPECT_EQ(Decode(CodeMethod::MIME, line, false).bytes, data);
    // Forced, two characters more still fit.
    EXPECT_EQ(Decode(CodeMethod::MIME, line + "QU", true).result, 190);
}

// The section sum and size that the decoder finds for a line are the ones the
// encoder counted when it wrote the line, whatever its line end; the file sum
// is that of the bytes.
TEST(DecodeTextLine, SumsEqualWhatTheEncoderStepped) {
    std::mt19937 random(7);
    for (CodeMethod method : {CodeMethod::UU, CodeMethod::XX, CodeMethod::MIME}) {
        // Running through the counts one by one covers last groups of one, two and three bytes.
        for (int count = 1; count <= codec::BLOCK_SIZE; ++count) {
            std::vector<uint8_t> block(static_cast<size_t>(count));
            for (uint8_t& b : block) {
                b = static_cast<uint8_t>(random());
            }
            for (const char* eol : {"\r\n", "\n"}) {
                codec::EncodeSums sums;
                // Sums that do not start at zero show that both sides continue a running sum
                // instead of beginning anew with the line.
                sums.sectionSum = 999;
                sums.entireSum = 4321;
                char text[codec::LINE_BUFFER_SIZE];
                const int length = codec::EncodeLine(method, block.data(), count, eol, text, sums);
                ASSERT_GT(length, 0);
                // The reader hands a CR LF line over with its CR only.
                std::string line(text, static_cast<size_t>(length));
                // A line that ends in LF alone has a coded character in this place, which is never
                // a CR, and is left whole.
                if (line.size() >= 2 && line[line.size() - 2] == '\r') {
                    line.pop_back();
                }
                const Outcome o = Decode(method, line, false, Start{999, 0, 4321});
                EXPECT_EQ(o.bytes, block) << codec::MethodName(method) << " " << count;
                EXPECT_EQ(o.sectionSum, sums.sectionSum);
                EXPECT_EQ(o.sectionSize, sums.sectionSize);
                EXPECT_EQ(o.fileSum, sums.entireSum);
            }
        }
    }
}

TEST(DecodeTextLine, SectionSumOfBang80WithCrLf) {
    codec::EncodeSums sums;
    char text[codec::LINE_BUFFER_SIZE];
    const uint8_t a = 'a';
    ASSERT_EQ(codec::EncodeLine(CodeMethod::UU, &a, 1, "\r\n", text, sums), 5);
    const Outcome o = Decode(CodeMethod::UU, "!80\r", false);
    // The encoder wrote five characters, but CR LF counts as one: "!", "8", "0" and the line end.
    EXPECT_EQ(o.sectionSize, 4);
    EXPECT_EQ(o.sectionSize, sums.sectionSize);
    EXPECT_EQ(o.sectionSum, sums.sectionSum);
    uint16_t expected = 0;
    for (uint8_t c : {'!', '8', '0', '\n'}) {
        expected = codec::SumRStep(c, expected);
    }
    EXPECT_EQ(o.sectionSum, expected);
}

// Every position of a data line corrupted in turn with every byte value: the
// line is either rejected with a reason, or it is read as what it now says.
TEST(DecodeTextLine, CorruptedLinesAreRejectedOrDecodedConsistently) {
    std::vector<uint8_t> block(45);
    for (size_t i = 0; i < block.size(); ++i) {
        block[i] = static_cast<uint8_t>(i * 73 + 5);
    }
    for (CodeMethod method : {CodeMethod::UU, CodeMethod::XX, CodeMethod::MIME}) {
        // 45 ends on a whole group, 13 leaves one byte for the last group and 2 leaves two.
        for (size_t length : {size_t{45}, size_t{13}, size_t{2}}) {
            const std::vector<uint8_t> data(block.begin(), block.begin() + length);
            const std::string clean = Encoded(method, data) + "\r";
            // Leaves out the closing CR. The values include CR, LF, NUL and the original
            // character, so lines cut short and the undamaged line are tried as well.
            for (size_t position = 0; position + 1 < clean.size(); ++position) {
                for (int value = 0; value < 256; ++value) {
                    std::string line = clean;
                    line[position] = static_cast<char>(value);
                    const Outcome o = Decode(method, line, false);
                    ASSERT_EQ(o, Reference(method, line, false))
                        << codec::MethodName(method) << " position " << position << " value "
                        << value;
                    if (o.result < 0) {
                        EXPECT_NE(o.error, "");
                        continue;
                    }
                    // Accepted: the bytes are the line's six-bit values read bit by
                    // bit, as many as its length says.
                    const int first = method == CodeMethod::MIME ? 0 : 1;
                    if (method != CodeMethod::MIME) {
                        // Without force an accepted line yields exactly the count that its first
                        // character now states, even if that character is the damaged one.
                        EXPECT_EQ(o.result,
                                  codec::DecodeTable(method)[static_cast<uint8_t>(line[0])]);
                    }
                    EXPECT_EQ(o.bytes, BitByBit(method, line, first, o.result))
                        << codec::MethodName(method) << " position " << position << " value "
                        << value;
                }
            }
        }
    }
}

// Random lines and lines close to good ones, forced and not: the decoder and
// the reference agree in everything.
TEST(DecodeTextLine, MatchesTheReferenceOnAnyLine) {
    std::mt19937 random(99);
    // Pad, zero characters, blanks, line ends, NUL and bytes from 0x7F up are the ones with rules
    // of their own; damage with them is made more likely than chance would make it.
    const std::string specials = std::string("=` \t\r\n\x7f\x80\xff", 10) + std::string(1, '\0');
    for (int round = 0; round < 30000; ++round) {
        const CodeMethod method =
            std::array{CodeMethod::UU, CodeMethod::XX, CodeMethod::MIME}[random() % 3];
        std::string line;
        // A quarter of the lines is pure noise of up to 99 bytes. The others start as good lines,
        // since noise alone would seldom get past the length rule.
        if (random() % 4 == 0) {
            const size_t length = random() % 100;
            for (size_t i = 0; i < length; ++i) {
                line += static_cast<char>(random() % 256);
            }
        } else {
            std::vector<uint8_t> data(1 + random() % codec::BLOCK_SIZE);
            for (uint8_t& b : data) {
                b = static_cast<uint8_t>(random());
            }
            line = Encoded(method, data);
            const int changes = static_cast<int>(random() % 4);
            // Erasing can empty the line, and a remainder by its size of zero would be undefined.
            for (int i = 0; i < changes && !line.empty(); ++i) {
                const size_t at = random() % line.size();
                switch (random() % 4) {
                    case 0:
                        line[at] = specials[random() % specials.size()];
                        break;
                    case 1:
                        line[at] = static_cast<char>(random() % 256);
                        break;
                    case 2:
                        // May ask for more characters than are left; erase then stops at the end
                        // of the string.
                        line.erase(at, 1 + random() % 3);
                        break;
                    default:
                        // One to three copies of one visible character, from 0x21 to 0x7E.
                        line.insert(at, 1 + random() % 3, static_cast<char>(0x21 + random() % 94));
                        break;
                }
            }
            if (random() % 2) {
                line += random() % 2 ? "\r" : "\n";
            }
        }
        const bool force = random() % 2 == 0;
        // The braces fix the order in which the three random numbers are drawn.
        const Start start{static_cast<uint16_t>(random()), static_cast<int32_t>(random() % 1000),
                          static_cast<uint16_t>(random())};
        ASSERT_EQ(Decode(method, line, force, start), Reference(method, line, force, start))
            << codec::MethodName(method) << (force ? " forced" : "") << " round " << round;
    }
}

TEST(IsSoundDataLine, IsWhatDecodingAcceptsWithoutForce) {
    std::mt19937 random(5);
    for (int round = 0; round < 20000; ++round) {
        const CodeMethod method = random() % 2 ? CodeMethod::UU : CodeMethod::XX;
        std::vector<uint8_t> data(1 + random() % codec::BLOCK_SIZE);
        for (uint8_t& b : data) {
            b = static_cast<uint8_t>(random());
        }
        std::string line = Encoded(method, data);
        if (random() % 2) {
            // Any position may be hit, the length character included.
            line[random() % line.size()] = static_cast<char>(random() % 256);
        }
        if (random() % 3 == 0) {
            // Cuts to a random length from nothing to the whole line, before the line end is
            // added.
            line.resize(random() % (line.size() + 1));
        }
        line += "\n";
        LineBuffer buffer;
        Fill(buffer, line);
        // A result of 0 counts as sound too. The decoding runs on its own copy of the line, so it
        // cannot influence the check.
        EXPECT_EQ(IsSoundDataLine(buffer, method), Decode(method, line, false).result >= 0) << line;
    }
    // The same line decodes well as MIME; the check answers yes for UU and XX lines only.
    EXPECT_FALSE(IsSoundDataLine("YWJj\n", CodeMethod::MIME));
}

// The answer says whether a character decided, and the method found is written to the job. The
// calls build on one another: each success replaces the method of the one before, so an earlier
// finding does not bind.
TEST_F(DecoderTest, DetectLineMethodDecidesByTheFirstTellingCharacter) {
    EXPECT_TRUE(DetectLineMethod("M86)C\n"));  // ")" is UU only
    EXPECT_EQ(TheJob().codeMethod, CodeMethod::UU);
    EXPECT_TRUE(DetectLineMethod("h0aB\n"));  // "a" is XX only
    EXPECT_EQ(TheJob().codeMethod, CodeMethod::XX);
    EXPECT_TRUE(DetectLineMethod("M  \n"));  // a space is UU only
    EXPECT_EQ(TheJob().codeMethod, CodeMethod::UU);

    // Set back to Auto so that the last check can show that undecided lines leave the job's method
    // alone.
    TheJob().codeMethod = CodeMethod::Auto;
    EXPECT_FALSE(DetectLineMethod("-++\n"));      // valid in both up to the line end
    EXPECT_FALSE(DetectLineMethod("M0\xE9)\n"));  // 0xE9 is in neither
    EXPECT_FALSE(DetectLineMethod(""));
    EXPECT_EQ(TheJob().codeMethod, CodeMethod::Auto);
}

}  // namespace
}  // namespace decoder
