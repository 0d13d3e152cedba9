// KVTELL and KVSEEK: positions corrected for the bytes in the buffer, and
// stepping back over a line just read.
#include <random>
#include <string>
#include <vector>

#include "kv_reference.h"
#include "kv_test_support.h"

namespace kvtest {
namespace {

class StepBack : public KvTest, public ::testing::WithParamInterface<int> {};

// The decoder's way of reading a line twice: seek back by what KVGETS
// returned, relative to the current position.
TEST_P(StepBack, TheNextReadDeliversTheSameLineAgain) {
    const int mode = GetParam();
    LIBMAIN("512");
    std::mt19937 random(11);
    static const char* const kEnds[] = {"\n", "\r\n", "\r", "\r\n\n"};
    std::string data;
    while (data.size() < 3000) {
        data += std::string(random() % 120, 'v');
        data += kEnds[random() % 4];
    }
    WriteFile("lines.txt", data);
    const int16_t handle = OpenRead("lines.txt", mode);
    ReferenceReader reference(data, mode);
    for (int line = 0;; ++line) {
        const LineRead expected = reference.GetLine(256);
        const LineRead first = ReadLine(handle, 256, mode);
        ASSERT_EQ(first, expected) << "line " << line;
        if (first.result == 0) {
            break;
        }
        const int32_t back = KVSEEK(handle, -first.result, 1);
        ASSERT_GE(back, 0);
        ASSERT_EQ(KVTELL(handle), back);
        ASSERT_EQ(ReadLine(handle, 256, mode), first) << "line " << line;
        // The same with the length of the stored line.
        ASSERT_GE(KVSEEK(handle, -static_cast<int32_t>(first.stored.size()), 1), 0);
        ASSERT_EQ(ReadLine(handle, 256, mode), first) << "line " << line;
    }
    EXPECT_EQ(KVCLOSE(handle), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, StepBack, ::testing::Values(0, 12),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Mode" + std::to_string(info.param);
                         });

class Positions : public KvTest {};

TEST_F(Positions, TellAnswersThePositionOfTheNextCharacter) {
    WriteFile("digits.txt", "0123456789\nabcdef\n");
    const int16_t handle = OpenRead("digits.txt", 12);
    EXPECT_EQ(KVTELL(handle), 0);
    char line[256];
    EXPECT_EQ(KVGETS(handle, line, 256), 11);
    EXPECT_EQ(KVTELL(handle), 11);
    EXPECT_EQ(KVGETB(handle, line, 3), 3);
    EXPECT_EQ(KVTELL(handle), 14);
    EXPECT_EQ(KVCLOSE(handle), 0);
}

TEST_F(Positions, TellAndSeekOfAWriteHandleFlushFirst) {
    const int16_t handle = OpenWrite("w.txt", 0);
    EXPECT_EQ(KVPUTS(handle, "hello"), 5);
    EXPECT_EQ(KVTELL(handle), 5);
    EXPECT_EQ(ReadFile("w.txt"), "hello");
    EXPECT_EQ(KVPUTS(handle, " world"), 6);
    EXPECT_EQ(KVSEEK(handle, 0, 0), 0);
    EXPECT_EQ(ReadFile("w.txt"), "hello world");
    EXPECT_EQ(KVPUTS(handle, "J"), 1);
    EXPECT_EQ(KVSEEK(handle, 0, 2), 11);
    EXPECT_EQ(KVCLOSE(handle), 0);
    EXPECT_EQ(ReadFile("w.txt"), "Jello world");
}

TEST_F(Positions, SeekFromEachOriginAndTheEndFlagStaysUntilTheNextRead) {
    WriteFile("s.txt", "abcdefghij");
    const int16_t handle = OpenRead("s.txt", 0);
    char buffer[16];
    EXPECT_EQ(KVGETB(handle, buffer, 16), 10);
    EXPECT_EQ(KVGETB(handle, buffer, 16), 0);
    EXPECT_EQ(KVISEOF(handle), 1);
    EXPECT_EQ(KVSEEK(handle, 3, 0), 3);
    EXPECT_EQ(KVISEOF(handle), 1);  // a seek leaves the status alone
    EXPECT_EQ(KVGETB(handle, buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "de");
    EXPECT_EQ(KVISEOF(handle), 0);
    EXPECT_EQ(KVSEEK(handle, 2, 1), 7);  // relative to the logical position
    EXPECT_EQ(KVGETB(handle, buffer, 1), 1);
    EXPECT_EQ(buffer[0], 'h');
    EXPECT_EQ(KVSEEK(handle, -4, 2), 6);
    EXPECT_EQ(KVGETB(handle, buffer, 1), 1);
    EXPECT_EQ(buffer[0], 'g');
    EXPECT_EQ(KVCLOSE(handle), 0);
}

TEST_F(Positions, SeekForgetsTheLastCharacterRead) {
    WriteFile("crlf.txt", "a\r\nb");
    const int16_t handle = OpenRead("crlf.txt", 1);
    EXPECT_EQ(ReadLine(handle, 3, 1), (LineRead{2, "a\r"}));
    EXPECT_EQ(KVSEEK(handle, 0, 1), 2);
    // The CR before is forgotten, so this LF comes as CR LF.
    EXPECT_EQ(ReadLine(handle, 256, 1), (LineRead{1, "\r\n"}));
    EXPECT_EQ(KVCLOSE(handle), 0);
}

TEST_F(Positions, AFailedSeekDiscardsTheBuffer) {
    LIBMAIN("512");
    std::string data;
    for (int i = 0; i < 1000; ++i) {
        data += static_cast<char>('a' + i % 26);
    }
    WriteFile("f.txt", data);
    const int16_t handle = OpenRead("f.txt", 0);
    char buffer[4];
    EXPECT_EQ(KVGETB(handle, buffer, 4), 4);
    EXPECT_EQ(KVSEEK(handle, -100, 0), -1);
    EXPECT_EQ(KVSEEK(handle, INT32_MIN, 1), -1);  // beyond the 32-bit range
    // The next read starts where the system's position is: behind the buffer.
    EXPECT_EQ(KVGETB(handle, buffer, 1), 1);
    EXPECT_EQ(buffer[0], data[512]);
    EXPECT_EQ(KVCLOSE(handle), 0);
}

// Beyond 2 GiB and 4 GiB: KVTELL64 and KVSEEK64 give and take the whole
// position, from every origin, and a line read there is stepped back over as
// anywhere else; KVTELL and KVSEEK, which answer in 32 bits, refuse such a
// place and leave the handle where it was. A sparse file: nothing of it but
// its last lines is on the disk.
TEST_F(Positions, PlacesBeyondTwoAndFourGiBTakeTheSixtyFourBitEntryPoints) {
    const int64_t far = (int64_t{5} << 30) + 123;  // 5 GiB and a little
    const std::string tail = "line one\nline two\n";
    {
        const int16_t out = OpenWrite("sparse.txt", 0);
        ASSERT_EQ(KVSEEK64(out, far, 0), far);
        ASSERT_EQ(KVPUTS(out, tail.c_str()), static_cast<int16_t>(tail.size()));
        EXPECT_EQ(KVTELL64(out), far + static_cast<int64_t>(tail.size()));
        EXPECT_EQ(KVTELL(out), -1);
        EXPECT_EQ(KVCLOSE(out), 0);
    }
    const int64_t size = far + static_cast<int64_t>(tail.size());
    const int16_t handle = OpenRead("sparse.txt", 12);
    char line[256];
    for (const int64_t place : {int64_t{1} << 31, int64_t{1} << 32, far}) {
        ASSERT_EQ(KVSEEK64(handle, place, 0), place);
        EXPECT_EQ(KVTELL64(handle), place);
    }
    EXPECT_EQ(KVGETS(handle, line, 256), 9);
    EXPECT_STREQ(line, "line one\n");
    EXPECT_EQ(KVTELL64(handle), far + 9);
    // The decoder's step back over the line just read, from the current
    // position, far beyond what 32 bits hold.
    EXPECT_EQ(KVSEEK64(handle, -9, 1), far);
    EXPECT_EQ(KVGETS(handle, line, 256), 9);
    EXPECT_STREQ(line, "line one\n");
    EXPECT_EQ(KVSEEK64(handle, -9, 2), size - 9);
    EXPECT_EQ(KVGETS(handle, line, 256), 9);
    EXPECT_STREQ(line, "line two\n");
    EXPECT_EQ(KVGETS(handle, line, 256), 0);
    EXPECT_EQ(KVISEOF(handle), 1);
    // The 32-bit entry points: a place they cannot say is refused, and the
    // next read starts where the handle was.
    ASSERT_EQ(KVSEEK64(handle, far, 0), far);
    EXPECT_EQ(KVTELL(handle), -1);
    EXPECT_EQ(KVSEEK(handle, 9, 1), -1);
    EXPECT_EQ(KVSEEK(handle, -9, 2), -1);
    EXPECT_EQ(KVTELL64(handle), far);
    EXPECT_EQ(KVGETS(handle, line, 256), 9);
    EXPECT_STREQ(line, "line one\n");
    // From the start, 32 bits reach as far as they ever did.
    EXPECT_EQ(KVSEEK(handle, 1000, 0), 1000);
    EXPECT_EQ(KVTELL(handle), 1000);
    EXPECT_EQ(KVSEEK64(handle, -1, 0), -1);
    EXPECT_EQ(KVSEEK64(64, 0, 0), -1);
    EXPECT_EQ(KVTELL64(-1), -1);
    EXPECT_EQ(KVCLOSE(handle), 0);
}

}  // namespace
}  // namespace kvtest
