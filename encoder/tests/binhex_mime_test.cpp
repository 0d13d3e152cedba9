// The MIME message and the BinHex stream: the byte stage and its 0x90
// escape, the character stage wherever the block boundaries fall, the
// header, whole jobs read back by a slow reference decoder, and batches.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>

#include "codec/line_coding.h"
#include "encode_context.h"
#include "encoder/encoder.h"
#include "jobcore/jobstate.h"
#include "kavril3.h"
#include "mime_binhex.h"
#include "support.h"
#include "testsupport/files.h"
#include "testsupport/random_bytes.h"

namespace encoder_test {
namespace {

using codec::CodeMethod;
using encoder::EncodeContext;
using testsupport::RandomBytes;
using testsupport::ReadFile;
using testsupport::ScratchDirectory;
using testsupport::WriteFile;

// The text that `write` puts through an encoder context, read back from a file.
std::string Capture(const std::function<void(EncodeContext&)>& write, const char* eol = "\r\n") {
    // The file goes into a scratch directory that lives until the function returns. The returned
    // string is read before the directory object is destroyed.
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    const int16_t handle = KVLOPEN("captured", OF_CREATE, 4);
    EXPECT_GE(handle, 0);
    auto writer = std::make_unique<encoder::OutputWriter>();
    encoder::AttachOutput(*writer, handle);
    EncodeContext ctx;
    // The context is filled by hand instead of by a job: the method, the line end with its length,
    // and the writer. Callers set what else their stage reads, such as binhex.lineCount.
    ctx.method = CodeMethod::BinHex;
    ctx.eol = eol;
    ctx.eolLength = static_cast<int>(std::strlen(eol));
    ctx.out = writer.get();
    write(ctx);
    // Committed text may still wait in the writer's buffer, so the flush has to come before the
    // close, and the close before the file is read back. The checks are EXPECT because ASSERT
    // can't be used in a function that returns a value.
    EXPECT_EQ(encoder::Flush(*writer), 0);
    EXPECT_EQ(KVCLOSE(handle), 0);
    return ReadFile("captured");
}

// Six-bit coding of a BinHex byte stream with its lines: 64 characters a
// line, of which the first line's first is ":" (not part of the result).
std::string ReferenceBinHexChars(const std::string& stream, const std::string& eol) {
    std::string characters = SixBits(stream, AlphabetOf(CodeMethod::BinHex));
    // A stream whose length is no multiple of three leaves the last group short. It is filled up
    // with the alphabet's first character, which stands for six zero bits: one byte takes two
    // characters, and two more complete the group.
    while (characters.size() % 4 != 0) {
        characters += AlphabetOf(CodeMethod::BinHex)[0];
    }
    std::string text;
    // The count starts at 1 for the ":" that already stands on the line, so the first line end
    // comes after 63 characters and the later ones after 64 more. The characters number a multiple
    // of four while line ends fall after 63, 127, 191 and so on, so the text never stops right
    // behind a line end.
    size_t onLine = 1;
    for (const char c : characters) {
        text += c;
        if (++onLine == 64) {
            text += eol;
            onLine = 0;
        }
    }
    return text;
}

// What the reference reader found in a stream. Each stored CRC of the header and data has a
// partner computed from the bytes read, so a test can compare the two. The resource fields start
// at values other than the expected zero, so that a reader that failed to fill them would not
// pass.
struct BinHexFile {
    std::string name;
    std::string type;
    std::string creator;
    std::string data;
    uint16_t headerCrc = 0;
    uint16_t headerCrcComputed = 0;
    uint16_t dataCrc = 0;
    uint16_t dataCrcComputed = 0;
    uint16_t resourceCrc = 0xFFFF;
    uint32_t resourceLength = 0xFFFFFFFF;
    std::vector<size_t> lineLengths;
};

// A slow BinHex 4.0 reader: the characters between the two ":", six bits
// each, the 0x90 runs undone, then the header, the forks and the CRCs.
BinHexFile ReadBinHex(const std::string& text) {
    BinHexFile file;
    // The message's header lines hold colons too, so the stream is found by a ":" at the start of
    // a line.
    const size_t open = text.find("\n:");
    EXPECT_NE(open, std::string::npos);
    // The search starts behind the opening ":". The colon is not in the BinHex alphabet, so the
    // next one closes the stream.
    const size_t close = text.find(':', open + 2);
    EXPECT_NE(close, std::string::npos);
    const std::string alphabet = AlphabetOf(CodeMethod::BinHex);
    std::vector<int> bits;
    // Starts at 1 to count the opening ":", as the encoder does; later lines start from 0.
    size_t lineLength = 1;
    for (size_t i = open + 2; i < close; ++i) {
        const char c = text[i];
        // A line is closed at the "\n" and a "\r" is skipped, so both kinds of line end give the
        // same lengths.
        if (c == '\r' || c == '\n') {
            if (c == '\n') {
                file.lineLengths.push_back(lineLength);
                lineLength = 0;
            }
            continue;
        }
        ++lineLength;
        const size_t value = alphabet.find(c);
        EXPECT_NE(value, std::string::npos) << "character " << c;
        // Highest bit first, since the stream's bits run on from one character to the next without
        // regard to byte borders.
        for (int k = 5; k >= 0; --k) {
            bits.push_back(static_cast<int>((value >> k) & 1));
        }
    }
    file.lineLengths.push_back(lineLength + 1);  // the closing ":"
    std::string coded;
    // Eight bits make a byte, and a rest of fewer is dropped. Filling the last group to four
    // characters can leave up to two zero bytes at the end; they do no harm, because the fields
    // below are taken by position and by the lengths in the header.
    for (size_t i = 0; i + 8 <= bits.size(); i += 8) {
        int byte = 0;
        for (size_t k = 0; k < 8; ++k) {
            byte = byte * 2 + bits[i + k];
        }
        coded += static_cast<char>(byte);
    }
    std::string bytes;
    for (size_t i = 0; i < coded.size(); ++i) {
        // After a 0x90 comes a count: zero means a plain 0x90. The count is consumed here, so a
        // 0x90 in the count's place is not taken for another escape.
        if (static_cast<unsigned char>(coded[i]) == 0x90 && i + 1 < coded.size()) {
            const int count = static_cast<unsigned char>(coded[++i]);
            if (count == 0) {
                bytes += '\x90';
            } else {
                // The count includes the byte already written, so one fewer is added: 41 90 05
                // reads as five times 41, of which four are appended here.
                bytes.append(static_cast<size_t>(count - 1), bytes.back());
            }
        } else {
            bytes += coded[i];
        }
    }
    // at() throws beyond the end, so a stream that is too short fails the test instead of reading
    // foreign memory. The cast through unsigned char keeps bytes from 0x80 up from turning
    // negative.
    auto u8 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<unsigned char>(bytes.at(at)));
    };
    // Numbers are stored with the high byte first. u8 returns an unsigned 32-bit value, so the
    // shift by 24 below can't run into a sign bit.
    auto u16 = [&](size_t at) { return static_cast<uint16_t>(u8(at) << 8 | u8(at + 1)); };
    auto u32 = [&](size_t at) {
        return u8(at) << 24 | u8(at + 1) << 16 | u8(at + 2) << 8 | u8(at + 3);
    };
    const size_t nameLength = u8(0);
    file.name = bytes.substr(1, nameLength);
    // Skips the length byte, the name and one byte behind it. For "NAME.ZIP" that gives 1 + 8 + 1
    // = 10, where the type starts.
    size_t at = 1 + nameLength + 1;
    file.type = bytes.substr(at, 4);
    file.creator = bytes.substr(at + 4, 4);
    // From the type on: four bytes of type, four of creator, two of flags, then the two lengths at
    // 10 and 14. The header ends at 18, which is offset 28 for "NAME.ZIP", with its CRC there and
    // the data from 30.
    const uint32_t dataLength = u32(at + 10);
    file.resourceLength = u32(at + 14);
    const size_t headerEnd = at + 18;
    file.headerCrc = u16(headerEnd);
    // The header's CRC covers the header from the name's length byte through the resource length,
    // and not the CRC itself.
    file.headerCrcComputed = ReferenceCrc(bytes.substr(0, headerEnd));
    file.data = bytes.substr(headerEnd + 2, dataLength);
    file.dataCrc = u16(headerEnd + 2 + dataLength);
    file.dataCrcComputed = ReferenceCrc(file.data);
    // The resource CRC is looked for directly behind the data CRC, which holds for an empty
    // resource fork, the kind these tests expect.
    file.resourceCrc = u16(headerEnd + 4 + dataLength);
    return file;
}

TEST(EncoderBinHexBytes, A90IsStoredAs90ThenZeroAndTheCrcTakesTheByteOnce) {
    // The length is given because the text holds a zero byte, at which a plain literal would be
    // cut off.
    const std::string input("\x41\x90\x90\x00\x7f", 5);
    EncodeContext ctx;
    // Room for twice the input, the size it takes if every byte is a 0x90.
    uint8_t out[10];
    ctx.sums.binhexCrc = 0;
    const int stored =
        encoder::BinHexPutBytes(ctx, reinterpret_cast<const uint8_t*>(input.data()), 5, out);
    ASSERT_EQ(stored, 7);
    // The first two zeros belong to the escapes; the third is the input's own zero byte and is
    // stored once.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 7),
              std::string("\x41\x90\x00\x90\x00\x00\x7f", 7));
    EXPECT_EQ(ctx.sums.binhexCrc, ReferenceCrc(input));  // the register is the CRC so far
}

TEST(EncoderBinHexBytes, RunsOfEqualBytesStayAsTheyAre) {
    EncodeContext ctx;
    const std::string input(40, 'x');
    uint8_t out[80];
    // A reader would accept the run form 78 90 28 for these forty bytes as well, so the round
    // trips elsewhere would not notice a change; this check does.
    EXPECT_EQ(encoder::BinHexPutBytes(ctx, reinterpret_cast<const uint8_t*>(input.data()), 40, out),
              40);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 40), input);
}

// The byte stage copies sixteen bytes at a time where none is a 0x90: each
// byte value at each place of blocks of every length up to three windows
// and a tail, and blocks thick with 0x90, against the byte-by-byte escape.
TEST(EncoderBinHexBytes, EveryByteValueAtEveryPlaceOfEveryLength) {
    std::mt19937 generator(12);
    auto escaped = [](const std::string& block) {
        std::string out;
        for (const char c : block) {
            out += c;
            if (static_cast<uint8_t>(c) == 0x90) {
                out += '\0';
            }
        }
        return out;
    };
    auto expectEscaped = [&](const std::string& block) {
        EncodeContext ctx;
        ctx.sums.binhexCrc = 0;
        // One byte more than the worst case, filled with a marker, so that even a block of nothing
        // but 0x90 leaves a byte to check behind the result.
        std::vector<uint8_t> out(2 * block.size() + 1, 0xEE);
        const int stored =
            encoder::BinHexPutBytes(ctx, reinterpret_cast<const uint8_t*>(block.data()),
                                    static_cast<int>(block.size()), out.data());
        const std::string expected = escaped(block);
        ASSERT_EQ(stored, static_cast<int>(expected.size()));
        ASSERT_EQ(std::string(reinterpret_cast<char*>(out.data()), expected.size()), expected);
        ASSERT_EQ(out[expected.size()], 0xEE);               // nothing stored beyond
        ASSERT_EQ(ctx.sums.binhexCrc, ReferenceCrc(block));  // over the unescaped bytes
    };
    // Lengths 1 to 53: up to three whole windows of sixteen and a tail of five. The length is also
    // the seed, so a failure can be repeated.
    for (size_t length = 1; length <= 3 * 16 + 5; ++length) {
        std::string block = RandomBytes(length, static_cast<uint32_t>(length));
        for (size_t place = 0; place < length; ++place) {
            // The byte is put back after its 256 values, so that a block differs from its random
            // start in one place at a time.
            const char kept = block[place];
            for (int value = 0; value < 256; ++value) {
                block[place] = static_cast<char>(value);
                expectEscaped(block);
                // An ASSERT inside the lambda leaves just the lambda. Without this check the loops
                // would go on and report the same failure many times over.
                if (HasFatalFailure()) {
                    FAIL() << "value " << value << " at " << place << " of " << length;
                }
            }
            block[place] = kept;
        }
    }
    for (int round = 0; round < 50; ++round) {
        std::string block(1 + generator() % 3000, '\0');
        // One byte in `density` is made a 0x90, besides those the random bytes bring: with 1 the
        // whole block is escapes, with 8 about an eighth of it.
        const unsigned density = 1 + generator() % 8;
        for (char& c : block) {
            c = generator() % density == 0 ? '\x90' : static_cast<char>(generator());
        }
        expectEscaped(block);
        ASSERT_FALSE(HasFatalFailure()) << "round " << round;
    }
}

// The character stage with each group coder of the codec, at every place on
// a line and every state of a started group that a call begins in, for calls
// that code from none to several slices of groups.
TEST(EncoderBinHexCharacters, LargeCallsAtEveryLinePlaceWithEachGroupCoder) {
    // Long enough for the largest lead and size together: 48 + 6600 = 6648 of 6664 bytes.
    const std::string stream = RandomBytes(64 + 6600, 13);
    for (const codec::LineCoder coder : {codec::LineCoder::TABLES, codec::LineCoder::AVX2}) {
        // A machine without the instructions skips that coder, so there the loop tests the tables
        // alone.
        if (!codec::LineCoderRuns(coder)) {
            continue;
        }
        codec::UseLineCoder(coder);
        // The lead sets the state the second call begins in. Its remainder by three says how much
        // of a group is started, and its size how far the line has got: 48 bytes make 64
        // characters, which after the ":" fill the first line and put one character on the second.
        for (const size_t lead : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 11u, 16u, 23u, 31u, 46u, 47u, 48u}) {
            // The sizes step by one around 24, 48 and 3072 bytes, which are 8, 16 and 1024 whole
            // groups, so that a call ends just before, on and just after such a border.
            for (const size_t size : {0u, 1u, 2u, 3u, 4u, 5u, 23u, 24u, 25u, 26u, 47u, 48u, 49u,
                                      100u, 3071u, 3072u, 3073u, 3074u, 6600u}) {
                const std::string part = stream.substr(0, lead + size);
                const std::string expected = ReferenceBinHexChars(part, "\r\n");
                const std::string text = Capture([&](EncodeContext& ctx) {
                    // Stands for the ":" that a job writes before the stream. It takes a place on
                    // the first line but is not in the captured text, as in the reference.
                    ctx.binhex.lineCount = 1;
                    // With lead 0 this call has a count of zero, which codes nothing and must
                    // leave the state alone; it is not the end of the stream.
                    encoder::BinHexWriteChars(ctx, reinterpret_cast<const uint8_t*>(part.data()),
                                              static_cast<int>(lead));
                    encoder::BinHexWriteChars(ctx,
                                              reinterpret_cast<const uint8_t*>(part.data() + lead),
                                              static_cast<int>(size));
                    // A count of -1 ends the stream: it completes a started group, and no bytes
                    // are read.
                    encoder::BinHexWriteChars(ctx, nullptr, -1);
                });
                ASSERT_EQ(text, expected) << "lead " << lead << ", size " << size;
            }
        }
    }
    // The chosen coder outlasts the test, so the usual choice is put back for those that follow.
    codec::UseLineCoder(codec::BestLineCoder());
}

// The character stage codes one stream: where the calls split it never shows.
TEST(EncoderBinHexCharacters, BlocksOneAfterAnotherEqualTheStreamAtOnce) {
    std::mt19937 generator(11);
    for (const size_t size : {0u, 1u, 2u, 3u, 4u, 62u, 63u, 64u, 200u, 5000u}) {
        const std::string stream = RandomBytes(size, static_cast<uint32_t>(size) + 1);
        for (const char* eol : {"\r\n", "\n"}) {
            // One reference for both ways of calling: first the whole stream in one call, then
            // twenty random splits of it.
            const std::string expected = ReferenceBinHexChars(stream, eol);
            const std::string whole = Capture(
                [&](EncodeContext& ctx) {
                    ctx.binhex.lineCount = 1;
                    encoder::BinHexWriteChars(ctx, reinterpret_cast<const uint8_t*>(stream.data()),
                                              static_cast<int>(stream.size()));
                    encoder::BinHexWriteChars(ctx, nullptr, -1);
                },
                eol);
            EXPECT_EQ(whole, expected) << size;
            for (int round = 0; round < 20; ++round) {
                const std::string pieces = Capture(
                    [&](EncodeContext& ctx) {
                        ctx.binhex.lineCount = 1;
                        size_t at = 0;
                        while (at < stream.size()) {
                            // The first ten rounds use steps of 1 to 4 bytes, which keep breaking
                            // the groups of three; the others go up to 90 bytes, more than a
                            // line's worth. For the empty stream the loop does not run, and the
                            // ending call alone must write nothing.
                            const size_t step = std::min<size_t>(
                                stream.size() - at, 1 + generator() % (round < 10 ? 4 : 90));
                            encoder::BinHexWriteChars(
                                ctx, reinterpret_cast<const uint8_t*>(stream.data() + at),
                                static_cast<int>(step));
                            at += step;
                        }
                        encoder::BinHexWriteChars(ctx, nullptr, -1);
                    },
                    eol);
                ASSERT_EQ(pieces, expected) << size << " round " << round;
            }
        }
    }
}

TEST(EncoderBinHexCharacters, ResultCountsTheCharactersAndLineEndsOfTheCall) {
    const std::string stream = RandomBytes(100, 4);
    int32_t total = 0;
    const std::string text = Capture([&](EncodeContext& ctx) {
        ctx.binhex.lineCount = 1;
        for (size_t at = 0; at < stream.size(); at += 7) {
            total += encoder::BinHexWriteChars(
                ctx, reinterpret_cast<const uint8_t*>(stream.data() + at),
                static_cast<int>(std::min<size_t>(7, stream.size() - at)));
        }
        total += encoder::BinHexWriteChars(ctx, nullptr, -1);
        EXPECT_EQ(encoder::BinHexWriteChars(ctx, nullptr, -1), 0);  // nothing left to complete
    });
    // A hundred bytes are 34 groups, the last one filled up, so 136 characters. Line ends follow
    // the 63rd and the 127th, two characters each, which makes 140.
    EXPECT_EQ(static_cast<size_t>(total), text.size());
}

// The type is a std::string because short extensions are filled up with zero bytes, which a C
// string could not carry through the comparison.
struct TypeCase {
    const char* name;
    std::string type;
};

// The type is the first four characters behind the last dot: "A.B.LONGER" gives "LONG", and "X.Y"
// gives "Y" and three zeros. Without a dot, or with nothing behind it, the type is "Data".
TEST(EncoderBinHexHeader, TypeComesFromTheExtension) {
    for (const TypeCase& c :
         {TypeCase{"NAME.ZIP", std::string("ZIP\0", 4)}, TypeCase{"NAME", "Data"},
          TypeCase{"NAME.", "Data"}, TypeCase{"A.B.LONGER", "LONG"},
          TypeCase{"X.Y", std::string("Y\0\0\0", 4)}}) {
        encoder::BinHexHeader header;
        encoder::FillBinHexHeader(header, c.name, 1234);
        // Type and creator are compared as exactly four bytes, since they have no terminator to
        // stop at.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(header.type), 4), c.type) << c.name;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(header.creator), 4), "TRSL");
        EXPECT_STREQ(header.name, c.name);
        EXPECT_EQ(header.dataLength, 1234u);
        EXPECT_EQ(header.resourceLength, 0u);
        EXPECT_EQ(header.flags, 0);
    }
    encoder::BinHexHeader header;
    const std::string longName(100, 'n');
    encoder::FillBinHexHeader(header, longName.c_str(), 0);
    // The name is cut to 63 characters, and reading it as a C string also shows that a terminator
    // follows them.
    EXPECT_EQ(std::string(header.name), longName.substr(0, 63));
}

// --- Whole jobs -------------------------------------------------------------------

class BinHexJob : public ::testing::TestWithParam<size_t> {};

TEST_P(BinHexJob, StreamReadsBackWithItsHeaderAndCrcs) {
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    Apply({codec::FORMAT_SINGLE_FILE, CodeMethod::BinHex, true, false, 60000});
    std::string input = RandomBytes(GetParam(), 21);
    // 97 is no multiple of 3 or 16, so the escapes fall at changing places of the groups and of
    // the byte stage's windows. Byte 0 is among them, so the one-byte input is a lone 0x90.
    for (size_t i = 0; i < input.size(); i += 97) {
        input[i] = '\x90';  // escapes all over the stream
    }
    WriteFile("NAME.ZIP", input);
    ASSERT_EQ(RunEncode("NAME.ZIP"), 0);
    const std::string text = ReadFile("NAME.hqx");
    const BinHexFile file = ReadBinHex(text);
    EXPECT_EQ(file.name, "NAME.ZIP");
    EXPECT_EQ(file.type, std::string("ZIP\0", 4));
    EXPECT_EQ(file.creator, "TRSL");
    EXPECT_TRUE(SameBytes(file.data, input));
    EXPECT_EQ(file.headerCrc, file.headerCrcComputed);
    EXPECT_EQ(file.dataCrc, file.dataCrcComputed);
    EXPECT_EQ(file.resourceLength, 0u);
    EXPECT_EQ(file.resourceCrc, 0);
    // The last line is left out, as it may be shorter. The first counts its ":" and so has the
    // same 64 characters as the others.
    for (size_t i = 0; i + 1 < file.lineLengths.size(); ++i) {
        EXPECT_EQ(file.lineLengths[i], 64u) << "line " << i;
    }
    // The stream's lines, a blank line, and the closing boundary; no sum -r.
    EXPECT_EQ(text.find("sum -r"), std::string::npos);
    const std::string boundary = std::to_string(input.size()) + "_boundary_";
    EXPECT_NE(text.find(":\r\n\r\n--" + boundary), std::string::npos);
    // Nothing follows the closing boundary, not even a line end.
    EXPECT_EQ(text.substr(text.size() - 2), "--");
}

INSTANTIATE_TEST_SUITE_P(EncoderSizes, BinHexJob,
                         ::testing::Values(0, 1, 2, 3, 44, 45, 46, 1000, 70000));

TEST(EncoderBinHexJobs, EmptyInputHoldsHeaderAndZeroCrcs) {
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    Apply({codec::FORMAT_SINGLE_FILE, CodeMethod::BinHex, true, false, 60000});
    WriteFile("NAME", "");
    ASSERT_EQ(RunEncode("NAME"), 0);
    const BinHexFile file = ReadBinHex(ReadFile("NAME.hqx"));
    EXPECT_EQ(file.type, "Data");
    EXPECT_EQ(file.data, "");
    EXPECT_EQ(file.headerCrc, file.headerCrcComputed);
    // The CRC over no bytes is zero, so both forks store zero, while the header still has a CRC of
    // its own to match.
    EXPECT_EQ(file.dataCrc, 0);
    EXPECT_EQ(file.resourceCrc, 0);
}

TEST(EncoderMimeJobs, BoundaryOfAThousandBytes) {
    char boundary[encoder::BOUNDARY_SIZE];
    // The name joins the size in decimal and 1 minus the size as 32 bits in hex, without leading
    // zeros: 1 - 1000 = -999 is fffffc19, and 1 - 0 is 1.
    encoder::MakeBoundary(1000, boundary);
    EXPECT_STREQ(boundary, "1000_boundary_fffffc19");
    encoder::MakeBoundary(0, boundary);
    EXPECT_STREQ(boundary, "0_boundary_1");
    encoder::MakeBoundary(2147483647, boundary);
    EXPECT_STREQ(boundary, "2147483647_boundary_80000002");
}

// MIME and BinHex are whole messages: under another format they are written
// as Single File, in one file whatever the limit, and without sum -r lines.
class MessageUnderOtherFormat : public ::testing::TestWithParam<std::tuple<CodeMethod, int16_t>> {};

TEST_P(MessageUnderOtherFormat, IsWrittenAsSingleFile) {
    const auto [method, format] = GetParam();
    const std::string input = RandomBytes(30000, 31);
    std::string expected;
    {
        ScratchDirectory dir(ScratchDirectory::Enter::Yes);
        // The limit of 4500 is far below the 30000 bytes of input, so a method that could be split
        // would need several parts here.
        Apply({codec::FORMAT_SINGLE_FILE, method, true, false, 4500});
        WriteFile("NAME.EXT", input);
        ASSERT_EQ(RunEncode("NAME.EXT"), 0);
        expected = ReadFile(method == CodeMethod::MIME ? "NAME.mme" : "NAME.hqx");
    }
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    // The same job under another format and with the fourth setting turned on; neither may change
    // a byte of the output.
    Apply({format, method, true, true, 4500});
    WriteFile("NAME.EXT", input);
    ASSERT_EQ(RunEncode("NAME.EXT"), 0);
    const std::string output = method == CodeMethod::MIME ? "NAME.mme" : "NAME.hqx";
    // The directory's full list shows that no second part and no file under another name was
    // written.
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"NAME.EXT", output}));
    EXPECT_EQ(ReadFile(output), expected);
    // The job's own state has to show the change of format too, not just the text written.
    EXPECT_EQ(TheJob().fileFormat, codec::FORMAT_SINGLE_FILE);
    EXPECT_EQ(TheJob().partCount, 1);
    EXPECT_EQ(expected.find("sum -r"), std::string::npos);
    // rfind from position 0 can match only there, so this tests how the text starts. BinHex passes
    // as well because its stream is wrapped in a message.
    EXPECT_EQ(expected.rfind("MIME-Version: 1.0\r\n", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    EncoderFormats, MessageUnderOtherFormat,
    ::testing::Combine(::testing::Values(CodeMethod::MIME, CodeMethod::BinHex),
                       ::testing::Values(codec::FORMAT_SIMTEL, codec::FORMAT_SHAR,
                                         codec::FORMAT_BITFTP, codec::FORMAT_POST_201)));

// --- Batches ------------------------------------------------------------------------

// Runs a batch of files through the jobs as the shell does, into one output.
void RunBatch(const std::vector<std::string>& names) {
    // The queue is filled before the first job runs, because a job has to know whether more files
    // follow: that decides between keeping the output open and closing it.
    QueueClear();
    for (const std::string& name : names) {
        QueueAppend(name.c_str());
    }
    for (size_t i = 0; i < names.size(); ++i) {
        // Set before the job starts, so that it finds its own place in the queue.
        TheFileQueue().current = static_cast<int>(i);
        ASSERT_EQ(RunEncode(names[i]), 0) << names[i];
    }
    // Emptied again, so that a later test's single job is not taken for part of this batch.
    QueueClear();
}

TEST(EncoderMimeBatch, TwoFilesShareOneMessage) {
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    Apply({codec::FORMAT_SINGLE_FILE, CodeMethod::MIME, true, false, 60000});
    const std::string first = RandomBytes(100, 1);
    const std::string second = RandomBytes(50, 2);
    WriteFile("ONE.BIN", first);
    WriteFile("TWO.BIN", second);
    RunBatch({"ONE.BIN", "TWO.BIN"});
    // The output is named after the first file, and the second gets none of its own.
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"ONE.BIN", "ONE.mme", "TWO.BIN"}));
    auto lines = [](const std::string& bytes) {
        std::string text;
        for (const std::string& line : ReferenceLines(CodeMethod::MIME, bytes)) {
            text += line + "\r\n";
        }
        return text;
    };
    // The boundary comes from the first file's 100 bytes, 1 - 100 = -99 being ffffff9d. The second
    // file has 50 bytes but must use the same one, or a mail reader would not find its part.
    const std::string b = "100_boundary_ffffff9d";
    // The message's header comes once, and each file has its own part header. Between the files
    // stand three line ends and then the one that belongs to the boundary; behind the last file
    // there is just the boundary's own.
    EXPECT_EQ(ReadFile("ONE.mme"),
              "MIME-Version: 1.0\r\n"
              "Content-Type: multipart/mixed; boundary=\"" +
                  b +
                  "\"\r\n"
                  "\r\n--" +
                  b +
                  "\r\n"
                  "Content-Type: Application/octet-stream; name=\"ONE.BIN\"\r\n"
                  "Content-Description: \"ONE.BIN base64 encoded by TRESSIL\"\r\n"
                  "Content-Transfer-Encoding: BASE64\r\n"
                  "Content-Disposition: attachment; filename=\"ONE.BIN\"\r\n\r\n" +
                  lines(first) +
                  "\r\n\r\n\r\n"
                  "\r\n--" +
                  b +
                  "\r\n"
                  "Content-Type: Application/octet-stream; name=\"TWO.BIN\"\r\n"
                  "Content-Description: \"TWO.BIN base64 encoded by TRESSIL\"\r\n"
                  "Content-Transfer-Encoding: BASE64\r\n"
                  "Content-Disposition: attachment; filename=\"TWO.BIN\"\r\n\r\n" +
                  lines(second) + "\r\n--" + b + "--");
    EXPECT_FALSE(encoder::TheEncoderBatch().outputOpen);
}

TEST(EncoderUuBatch, ThreeFilesOneOutputThreeLineEndsBetween) {
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    Apply({codec::FORMAT_SINGLE_FILE, CodeMethod::UU, false, false, 60000});
    WriteFile("A.BIN", "abc");
    WriteFile("B.BIN", "abc");
    WriteFile("C.BIN", "abc");
    RunBatch({"A.BIN", "B.BIN", "C.BIN"});
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"A.BIN", "A.uue", "B.BIN", "C.BIN"}));
    // "#" is the count of 3 (32 + 3), and "86)C" holds the bits of "abc" as 24, 22, 9 and 35, each
    // plus 32. The "`" line holds no bytes. The three line ends stand between files and not after
    // the last.
    EXPECT_EQ(ReadFile("A.uue"),
              "begin 644 A.BIN\n#86)C\n`\nend\n\n\n\n"
              "begin 644 B.BIN\n#86)C\n`\nend\n\n\n\n"
              "begin 644 C.BIN\n#86)C\n`\nend\n");
    EXPECT_FALSE(encoder::TheEncoderBatch().outputOpen);
    // Nothing stays open: every handle of the library is free again.
    for (int h = 0; h < KV_MAX_HANDLES; ++h) {
        EXPECT_EQ(KVTEST()[h].systemHandle, -1) << h;
    }
}

TEST(EncoderMimeBatch, ABatchThatEndsEarlyStillGetsItsClosingBoundary) {
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    Apply({codec::FORMAT_SINGLE_FILE, CodeMethod::MIME, true, false, 60000});
    WriteFile("ONE.BIN", "abc");
    QueueAppend("ONE.BIN");
    QueueAppend("TWO.BIN");
    TheFileQueue().current = 0;
    ASSERT_EQ(RunEncode("ONE.BIN"), 0);
    // One of two queued files is done, so the output waits for the next one, and the closing
    // boundary is not yet written.
    EXPECT_TRUE(encoder::TheEncoderBatch().outputOpen);
    // Takes the place of the second job: it writes the closing boundary and closes the output.
    EXPECT_EQ(encoder::EndEncodeBatch(), 0);
    EXPECT_FALSE(encoder::TheEncoderBatch().outputOpen);
    const std::string text = ReadFile("ONE.mme");
    // Five line ends: one for the data line, three that the first job wrote for a file to follow,
    // and one that starts the boundary. For 3 bytes the hex part is 1 - 3 = -2, fffffffe.
    const std::string ending = "YWJj\r\n\r\n\r\n\r\n\r\n--3_boundary_fffffffe--";
    // Checked first because the sizes are unsigned, and the subtraction below would wrap around
    // for a shorter text.
    ASSERT_GE(text.size(), ending.size());
    EXPECT_EQ(text.substr(text.size() - ending.size()), ending);
    QueueClear();
}

}  // namespace
}  // namespace encoder_test
