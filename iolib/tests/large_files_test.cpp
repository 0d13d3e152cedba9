// Files beyond a handle's first 64 KiB. There the library reads and writes
// large blocks at aligned places in the file and moves a caller's large
// block straight between the file and the caller's memory; what every call
// delivers, stores, answers and leaves in the file stays what the rules give,
// whatever the buffer size and wherever a call meets a block, a window of the
// byte count or a step back.
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kv_reference.h"
#include "kv_test_support.h"

namespace kvtest {
namespace {

// A handle's first bytes move in pieces of the buffer size.
constexpr int64_t kStartBytes = 65536;
// Blocks beyond them end on multiples of this in the file.
constexpr int64_t kAlignment = 4096;
// The smallest block that a read or write beyond the start moves through the
// buffer (a block less what lies before the next aligned place).
constexpr size_t kSmallestBlock = 65536 - 4096;
// A block written this large goes straight from the caller's memory.
constexpr size_t kStraightWrite = 16384;
// The most that the byte count stands for at a time.
constexpr int kWindow = 32768;

// Text of every kind: lines of assorted lengths (some longer than a line
// read) with every line end, runs where CR, LF and NUL come close together,
// and binary stretches.
std::string MixedText(std::mt19937& random, size_t length) {
    static const char* const kEnds[] = {"\n", "\r\n", "\r", "\r\n\n", "\n\r"};
    static const char kDense[] = {'a', '\r', '\n', '\n', '\0', '\r'};
    std::string text;
    while (text.size() < length) {
        switch (random() % 8) {
            case 0:
                for (int i = 0; i < 200; ++i) {
                    text += kDense[random() % sizeof kDense];
                }
                break;
            case 1:
                for (int i = 0; i < 3000; ++i) {
                    text += static_cast<char>(random());
                }
                break;
            default:
                text += std::string(random() % 320, static_cast<char>('a' + random() % 26));
                text += kEnds[random() % 5];
        }
    }
    text.resize(length);
    return text;
}

bool Within(const void* at, const void* start, size_t length) {
    const auto* p = static_cast<const char*>(at);
    const auto* s = static_cast<const char*>(start);
    return p >= s && p < s + length;
}

struct ReadCase {
    int mode;
    const char* startup;
};

void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << "mode " << c.mode << ", buffer " << c.startup;
}

class LargeReads : public KvTest, public ::testing::WithParamInterface<ReadCase> {};

// Lines, small and large blocks, steps back over what was just read, seeks
// from every origin and position queries (32-bit and 64-bit), at random, each checked against
// the plain model of the rules.
TEST_P(LargeReads, EveryCallAsTheRulesSay) {
    const ReadCase& c = GetParam();
    LIBMAIN(c.startup);
    std::mt19937 random(static_cast<unsigned>(c.mode * 100 + std::strlen(c.startup)));
    const std::string data = MixedText(random, 1300000);
    WriteFile("in.txt", data);
    const int16_t handle = OpenRead("in.txt", c.mode);
    ASSERT_GE(handle, 0);
    ReferenceReader reference(data, c.mode);
    std::vector<char> buffer(2 * 700000 + 2);
    static const int kLineSizes[] = {2, 40, 256, 300};
    static const int32_t kLargeCounts[] = {70000, 262144, 300000, 700000};
    for (int call = 0; call < 6000; ++call) {
        const unsigned pick = random() % 100;
        SCOPED_TRACE(testing::Message()
                     << "call " << call << ", pick " << pick << ", at " << reference.Position());
        if (pick < 55) {
            const int n = kLineSizes[random() % 4];
            const LineRead expected = reference.GetLine(n);
            const LineRead got = ReadLine(handle, n, c.mode);
            ASSERT_EQ(got, expected);
            ASSERT_EQ(KVISEOF(handle), reference.AtEnd() ? 1 : 0);
            if (got.result > 0 && random() % 3 == 0) {
                // Stepping back over the line just read gives it again.
                const int32_t back = static_cast<int32_t>(reference.Position()) - got.result;
                ASSERT_EQ(KVSEEK(handle, -got.result, 1), back);
                reference.Seek(static_cast<size_t>(back));
                ASSERT_EQ(ReadLine(handle, n, c.mode), reference.GetLine(n));
            }
        } else if (pick < 85) {
            const int32_t count =
                pick < 80 ? static_cast<int32_t>(random() % 5000) : kLargeCounts[random() % 4];
            const LineRead expected = reference.GetBlock(count);
            std::fill(buffer.begin(), buffer.end(), '#');
            const int32_t got = KVGETBL(handle, buffer.data(), count);
            ASSERT_EQ(got, expected.result);
            ASSERT_EQ(std::string(buffer.data(), expected.stored.size()), expected.stored);
            if (c.mode & KV_FTYPE_TEXT) {
                ASSERT_EQ(buffer[expected.stored.size()], '\0');
            }
            ASSERT_EQ(KVISEOF(handle), reference.AtEnd() ? 1 : 0);
        } else if (pick < 95) {
            const size_t target = random() % (data.size() + 1);
            const int origin = static_cast<int>(random() % 3);
            const int64_t offset =
                origin == 0 ? static_cast<int64_t>(target)
                : origin == 1
                    ? static_cast<int64_t>(target) - static_cast<int64_t>(reference.Position())
                    : static_cast<int64_t>(target) - static_cast<int64_t>(data.size());
            if (pick % 2 == 0) {
                ASSERT_EQ(
                    KVSEEK(handle, static_cast<int32_t>(offset), static_cast<int16_t>(origin)),
                    static_cast<int32_t>(target));
            } else {
                ASSERT_EQ(KVSEEK64(handle, offset, static_cast<int16_t>(origin)),
                          static_cast<int64_t>(target));
            }
            reference.Seek(target);
        } else if (pick % 2 == 0) {
            ASSERT_EQ(KVTELL(handle), static_cast<int32_t>(reference.Position()));
        } else {
            ASSERT_EQ(KVTELL64(handle), static_cast<int64_t>(reference.Position()));
        }
        ASSERT_EQ(KVISERROR(handle), 0);
        ASSERT_LE(KVTEST()[handle].byteCount, kWindow);
    }
    EXPECT_EQ(KVCLOSE(handle), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, LargeReads,
                         ::testing::Values(ReadCase{0, "8192"}, ReadCase{12, "8192"},
                                           ReadCase{13, "512"}, ReadCase{5, "32768"},
                                           ReadCase{4, "1000"}, ReadCase{1, "8192"},
                                           ReadCase{12, "32768"}),
                         [](const ::testing::TestParamInfo<ReadCase>& info) {
                             return "Mode" + std::to_string(info.param.mode) + "Buffer" +
                                    info.param.startup;
                         });

class LargeFiles : public KvTest {};

// Reads beyond the start ask for a large block each and end where a block
// of the file ends; before it, each asks for the buffer size.
TEST_F(LargeFiles, ReadsBeyondTheStartAreLargeAndAligned) {
    for (const int size : {8192, 1000}) {
        LIBMAIN(std::to_string(size).c_str());
        std::mt19937 random(static_cast<unsigned>(size));
        const std::string data = MixedText(random, 2000000);
        WriteFile("in.txt", data);
        FakeSystemScope fake;
        const int16_t handle = OpenRead("in.txt", 12);
        std::string read;
        for (LineRead line = ReadLine(handle, 256, 12); line.result > 0;
             line = ReadLine(handle, 256, 12)) {
            read += line.stored;
        }
        EXPECT_EQ(KVCLOSE(handle), 0);
        ASSERT_EQ(FakeSystem::readSizes.size(), FakeSystem::readOffsets.size());
        size_t beyond = 0;
        for (size_t i = 0; i < FakeSystem::readSizes.size(); ++i) {
            const int64_t at = FakeSystem::readOffsets[i];
            const size_t asked = FakeSystem::readSizes[i];
            if (at < kStartBytes) {
                EXPECT_EQ(asked, static_cast<size_t>(size)) << "read at " << at;
                continue;
            }
            ++beyond;
            EXPECT_GE(asked, kSmallestBlock) << "read at " << at;
            EXPECT_EQ((at + static_cast<int64_t>(asked)) % kAlignment, 0) << "read at " << at;
        }
        // About 2 MB in blocks of at least 60 KiB, and the read that finds
        // the end.
        EXPECT_GE(beyond, 2u);
        EXPECT_LE(beyond, 2000000 / kSmallestBlock + 2);
    }
}

// A block read of at least a block goes straight into the caller's memory;
// a smaller one is taken from the library's buffer.
TEST_F(LargeFiles, ALargeBlockIsReadStraightIntoTheCallersMemory) {
    std::mt19937 random(21);
    const std::string data = MixedText(random, 1500000);
    WriteFile("in.bin", data);
    const int16_t handle = OpenRead("in.bin", 0);
    std::vector<char> start(kStartBytes + 5);
    ASSERT_EQ(KVGETBL(handle, start.data(), static_cast<int32_t>(start.size())),
              static_cast<int32_t>(start.size()));
    FakeSystemScope fake;
    std::vector<char> small(100000);
    ASSERT_EQ(KVGETBL(handle, small.data(), 100000), 100000);
    for (const void* target : FakeSystem::readTargets) {
        EXPECT_FALSE(Within(target, small.data(), small.size()));
    }
    const size_t large = 1000000;
    std::vector<char> block(large);
    FakeSystem::Reset();
    ASSERT_EQ(KVGETBL(handle, block.data(), static_cast<int32_t>(large)),
              static_cast<int32_t>(large));
    EXPECT_TRUE(std::any_of(FakeSystem::readTargets.begin(), FakeSystem::readTargets.end(),
                            [&](const void* t) { return Within(t, block.data(), large); }));
    const size_t at = start.size() + small.size();
    EXPECT_EQ(std::string(small.data(), small.size()), data.substr(start.size(), small.size()));
    EXPECT_EQ(std::string(block.data(), large), data.substr(at, large));
    // What is left comes as usual, and then the end.
    std::vector<char> rest(data.size());
    EXPECT_EQ(KVGETBL(handle, rest.data(), static_cast<int32_t>(rest.size())),
              static_cast<int32_t>(data.size() - at - large));
    EXPECT_EQ(std::string(rest.data(), data.size() - at - large), data.substr(at + large));
    EXPECT_EQ(KVISEOF(handle), 1);
    EXPECT_EQ(KVCLOSE(handle), 0);
}

// The decoder's step back over the line it has just read costs no system
// call when the line came from the buffer; the line comes again all the
// same when it did not.
TEST_F(LargeFiles, AStepBackWithinTheBufferReadsNothingAgain) {
    std::mt19937 random(22);
    const std::string data = MixedText(random, 900000);
    WriteFile("in.txt", data);
    FakeSystemScope fake;
    const int16_t handle = OpenRead("in.txt", 12);
    ReferenceReader reference(data, 12);
    int fromTheBuffer = 0;
    for (;;) {
        const size_t readsBefore = FakeSystem::readSizes.size();
        const LineRead line = ReadLine(handle, 256, 12);
        ASSERT_EQ(line, reference.GetLine(256));
        if (line.result == 0) {
            break;
        }
        const bool buffered = FakeSystem::readSizes.size() == readsBefore;
        const auto back = static_cast<int32_t>(reference.Position()) - line.result;
        ASSERT_EQ(KVSEEK(handle, -line.result, 1), back);
        reference.Seek(static_cast<size_t>(back));
        ASSERT_EQ(ReadLine(handle, 256, 12), reference.GetLine(256));
        if (buffered) {
            ++fromTheBuffer;
            ASSERT_EQ(FakeSystem::readSizes.size(), readsBefore) << "at " << reference.Position();
        }
    }
    EXPECT_GT(fromTheBuffer, 1000);
    EXPECT_EQ(KVCLOSE(handle), 0);
}

// A seek leaves the status as it was, also one within the buffer; the next
// read then clears it as a fill does.
TEST_F(LargeFiles, ASeekBackFromTheEndKeepsTheStatusUntilTheNextRead) {
    const std::string data = std::string(kStartBytes + 5000, 'e') + "\nlast line\n";
    WriteFile("in.txt", data);
    const int16_t handle = OpenRead("in.txt", 0);
    std::vector<char> all(data.size() + 1);
    ASSERT_EQ(KVGETBL(handle, all.data(), static_cast<int32_t>(all.size())),
              static_cast<int32_t>(data.size()));
    EXPECT_EQ(KVISEOF(handle), 1);
    EXPECT_EQ(KVSEEK(handle, -10, 1), static_cast<int32_t>(data.size()) - 10);
    EXPECT_EQ(KVISEOF(handle), 1);
    EXPECT_EQ(ReadLine(handle, 256, 0), (LineRead{10, "last line\n"}));
    EXPECT_EQ(KVISEOF(handle), 0);
    EXPECT_EQ(ReadLine(handle, 256, 0), (LineRead{0, ""}));
    EXPECT_EQ(KVISEOF(handle), 1);
    EXPECT_EQ(KVCLOSE(handle), 0);
}

struct WriteCase {
    int mode;
    const char* startup;
};

void PrintTo(const WriteCase& c, std::ostream* out) {
    *out << "mode " << c.mode << ", buffer " << c.startup;
}

class LargeWrites : public KvTest, public ::testing::WithParamInterface<WriteCase> {};

// Texts, small and large blocks, flushes and position queries at random:
// the file holds every byte put, translated as the mode says.
TEST_P(LargeWrites, EveryPutAsTheRulesSay) {
    const WriteCase& c = GetParam();
    LIBMAIN(c.startup);
    std::mt19937 random(static_cast<unsigned>(c.mode * 1000 + std::strlen(c.startup)));
    const bool translate = (c.mode & 6) == 6;
    const int16_t handle = OpenWrite("out.txt", c.mode);
    ASSERT_GE(handle, 0);
    std::string expected;
    char last = static_cast<char>(0xFF);
    auto expect = [&](const std::string& bytes) {
        for (const char ch : bytes) {
            if (translate && ch == '\n' && last != '\r') {
                expected += '\r';
            }
            expected += ch;
            last = ch;
        }
    };
    while (expected.size() < 2500000) {
        const unsigned pick = random() % 100;
        SCOPED_TRACE(testing::Message() << "pick " << pick << " at " << expected.size());
        if (pick < 40) {
            std::string text = MixedText(random, random() % 400);
            text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
            ASSERT_EQ(KVPUTS(handle, text.c_str()), static_cast<int16_t>(text.size()));
            expect(text);
        } else if (pick < 75) {
            const std::string block = MixedText(random, random() % 32768);
            ASSERT_EQ(KVPUTB(handle, block.data(), static_cast<int16_t>(block.size())),
                      static_cast<int16_t>(block.size()));
            expect(block);
        } else if (pick < 92) {
            const std::string block = MixedText(random, random() % 300000);
            ASSERT_EQ(KVPUTBL(handle, block.data(), static_cast<int32_t>(block.size())),
                      static_cast<int32_t>(block.size()));
            expect(block);
        } else if (pick < 96) {
            ASSERT_GE(KVFLUSH(handle), 0);
        } else {
            ASSERT_EQ(KVTELL(handle), static_cast<int32_t>(expected.size()));
        }
        ASSERT_EQ(KVISERROR(handle), 0);
        ASSERT_LE(KVTEST()[handle].byteCount, kWindow + 1);
    }
    EXPECT_EQ(KVCLOSE(handle), 0);
    const std::string file = ReadFile("out.txt");
    ASSERT_EQ(file.size(), expected.size());
    EXPECT_TRUE(file == expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, LargeWrites,
                         ::testing::Values(WriteCase{0, "8192"}, WriteCase{4, "512"},
                                           WriteCase{6, "8192"}, WriteCase{6, "513"},
                                           WriteCase{0, "32768"}, WriteCase{6, "32768"}),
                         [](const ::testing::TestParamInfo<WriteCase>& info) {
                             return "Mode" + std::to_string(info.param.mode) + "Buffer" +
                                    info.param.startup;
                         });

// Lines put one at a time reach the file in pieces of the buffer size less
// one at the start, and beyond it in large blocks that end where a block of
// the file ends (the last, at the close, excepted).
TEST_F(LargeFiles, BufferedWritesBeyondTheStartAreLargeAndAligned) {
    for (const int mode : {0, 6}) {
        FakeSystemScope fake;
        const int16_t handle = OpenWrite("out.txt", mode);
        const std::string line = std::string(62, 'l') + "\n";
        for (int i = 0; i < 20000; ++i) {
            ASSERT_EQ(KVPUTB(handle, line.data(), static_cast<int16_t>(line.size())), 63);
        }
        EXPECT_EQ(KVCLOSE(handle), 0);
        const size_t writes = FakeSystem::writeSizes.size();
        ASSERT_GE(writes, 3u);
        for (size_t i = 0; i + 1 < writes; ++i) {
            const int64_t at = FakeSystem::writeOffsets[i];
            const size_t size = FakeSystem::writeSizes[i];
            if (at < kStartBytes) {
                // 8191, or 8192 when the last LF came with its CR.
                EXPECT_TRUE(size == 8191u || (mode == 6 && size == 8192u)) << "write at " << at;
            } else {
                EXPECT_GE(size, kSmallestBlock) << "write at " << at;
                EXPECT_EQ((at + static_cast<int64_t>(size)) % kAlignment, 0) << "write at " << at;
            }
        }
        std::string expected;
        for (int i = 0; i < 20000; ++i) {
            expected += mode == 6 ? std::string(62, 'l') + "\r\n" : line;
        }
        EXPECT_TRUE(ReadFile("out.txt") == expected) << "mode " << mode;
    }
}

// A large untranslated block goes to the file from the caller's memory: the
// bytes that wait before it are first topped up to the next aligned place
// and written, and what is left of the block goes straight behind them. A
// block that needs translation goes through the buffer.
TEST_F(LargeFiles, ALargeBlockIsWrittenStraightFromTheCallersMemory) {
    std::mt19937 random(23);
    const int16_t handle = OpenWrite("out.bin", 4);
    // Beyond the start, and a few bytes waiting.
    std::string expected = MixedText(random, 2 * kStartBytes);
    ASSERT_EQ(KVPUTBL(handle, expected.data(), static_cast<int32_t>(expected.size())),
              static_cast<int32_t>(expected.size()));
    ASSERT_EQ(KVPUTB(handle, "pending", 7), 7);
    expected += "pending";
    FakeSystemScope fake;
    const std::string block = MixedText(random, 1000000);
    ASSERT_EQ(KVPUTBL(handle, block.data(), 1000000), 1000000);
    ASSERT_EQ(FakeSystem::writeSizes.size(), 2u);
    const size_t pending = expected.size() - static_cast<size_t>(FakeSystem::writeOffsets[0]);
    const size_t topped = FakeSystem::writeSizes[0] - pending;
    EXPECT_LT(topped, static_cast<size_t>(kAlignment));
    EXPECT_FALSE(Within(FakeSystem::writeSources[0], block.data(), block.size()));
    EXPECT_EQ((static_cast<int64_t>(expected.size() + topped)) % kAlignment, 0);
    EXPECT_EQ(FakeSystem::writeSources[1], block.data() + topped);
    EXPECT_EQ(FakeSystem::writeSizes[1], block.size() - topped);
    expected += block;
    // With nothing pending, the whole block in one write.
    FakeSystem::Reset();
    const std::string second = MixedText(random, kStraightWrite);
    ASSERT_EQ(KVPUTBL(handle, second.data(), static_cast<int32_t>(second.size())),
              static_cast<int32_t>(second.size()));
    EXPECT_EQ(FakeSystem::writeSources, (std::vector<const void*>{second.data()}));
    EXPECT_EQ(FakeSystem::writeSizes, (std::vector<size_t>{second.size()}));
    expected += second;
    // Translated: through the buffer.
    EXPECT_EQ(KVSETCRLF(handle, KV_CRLF_WRITE), 0);
    FakeSystem::Reset();
    const std::string text(500000, 't');
    ASSERT_EQ(KVPUTBL(handle, text.data(), static_cast<int32_t>(text.size())),
              static_cast<int32_t>(text.size()));
    for (const void* source : FakeSystem::writeSources) {
        EXPECT_FALSE(Within(source, text.data(), text.size()));
    }
    expected += text;
    EXPECT_EQ(KVCLOSE(handle), 0);
    EXPECT_TRUE(ReadFile("out.bin") == expected);
}

// A full disk beyond the start: a block flushed by a put and a block
// written straight each fail their put, and the close reports it.
TEST_F(LargeFiles, AFullDiskBeyondTheStartIsAFailureOfThePut) {
    const std::string head(kStartBytes + 10, 'h');
    const std::string line(63, 'l');
    for (const size_t room : {20u, 50000u}) {
        SCOPED_TRACE(room);
        // Lines through the buffer: the put whose block cannot be written
        // stops there.
        {
            FakeSystemScope fake;
            const int16_t handle = OpenWrite("lines.txt", 0);
            ASSERT_EQ(KVPUTBL(handle, head.data(), static_cast<int32_t>(head.size())),
                      static_cast<int32_t>(head.size()));
            ASSERT_GT(KVFLUSH(handle), 0);
            FakeSystem::diskRoom = room;
            int16_t put = 63;
            int lines = 0;
            for (; lines < 10000 && put == 63; ++lines) {
                put = KVPUTB(handle, line.data(), 63);
            }
            EXPECT_LT(put, 63);
            EXPECT_LT(lines, 2000);
            EXPECT_EQ(KVISERROR(handle), 1);
            EXPECT_EQ(KVCLOSE(handle), -1);
            EXPECT_EQ(ReadFile("lines.txt").size(), head.size() + room);
        }
        // A block straight from the caller: nothing of it is accepted.
        {
            FakeSystemScope fake;
            const int16_t handle = OpenWrite("block.bin", 0);
            ASSERT_EQ(KVPUTBL(handle, head.data(), static_cast<int32_t>(head.size())),
                      static_cast<int32_t>(head.size()));
            ASSERT_GT(KVFLUSH(handle), 0);
            FakeSystem::diskRoom = room;
            const std::string block(200000, 'b');
            EXPECT_EQ(KVPUTBL(handle, block.data(), 200000), 0);
            EXPECT_EQ(KVISERROR(handle), 1);
            EXPECT_EQ(KVCLOSE(handle), -1);
            EXPECT_EQ(ReadFile("block.bin").size(), head.size() + room);
        }
    }
}

// A read that fails beyond the start answers -1 and sets the error.
TEST_F(LargeFiles, AFailedReadBeyondTheStartIsAnError) {
    std::mt19937 random(24);
    WriteFile("in.txt", MixedText(random, 400000));
    FakeSystemScope fake;
    FakeSystem::readsBeforeFailure = 9;  // the start's eight pieces and one block
    const int16_t handle = OpenRead("in.txt", 12);
    int result = 1;
    while (result > 0) {
        result = ReadLine(handle, 256, 12).result;
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(KVISERROR(handle), 1);
    EXPECT_EQ(FakeSystem::readSizes.size(), 10u);
    EXPECT_EQ(KVCLOSE(handle), 0);
}

}  // namespace
}  // namespace kvtest
