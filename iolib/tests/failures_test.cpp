// Failures made through the system call seam: a failed read, a failed
// allocation, a write that fails or comes up short (a full disk), a failed
// position query. A full disk must never pass for success.
#include <cstring>
#include <string>
#include <vector>

#include "kv_test_support.h"

namespace kvtest {
namespace {

class Failures : public KvTest {
  protected:
    void SetUp() override {
        KvTest::SetUp();
        LIBMAIN("512");
    }
};

TEST_F(Failures, AFailedReadEndsTheLineWithMinusOneAndKeepsWhatWasStored) {
    // The first buffer ends inside a line; the read behind it fails.
    std::string data = std::string(500, 'a') + "\n" + std::string(100, 'b') + "\n";
    WriteFile("r.txt", data);
    FakeSystemScope fake;
    FakeSystem::readsBeforeFailure = 1;
    const int16_t handle = OpenRead("r.txt", 12);
    EXPECT_EQ(ReadLine(handle, 256, 12), (LineRead{255, std::string(255, 'a')}));
    EXPECT_EQ(ReadLine(handle, 256, 12), (LineRead{246, std::string(245, 'a') + "\n"}));
    EXPECT_EQ(ReadLine(handle, 256, 12), (LineRead{-1, std::string(11, 'b')}));
    EXPECT_EQ(KVISERROR(handle), 1);
    EXPECT_EQ(KVISEOF(handle), 0);
    char buffer[16];
    EXPECT_EQ(KVGETB(handle, buffer, 4), -1);
    EXPECT_EQ(KVGETBL(handle, buffer, 4), -1);
    EXPECT_EQ(KVCLOSE(handle), 0);
}

TEST_F(Failures, ABlockReadThatFailsMidwayAnswersMinusOne) {
    WriteFile("r.bin", std::string(600, 'c'));
    FakeSystemScope fake;
    FakeSystem::readsBeforeFailure = 1;
    const int16_t handle = OpenRead("r.bin", 4);
    std::vector<char> buffer(601, '#');
    EXPECT_EQ(KVGETB(handle, buffer.data(), 600), -1);
    EXPECT_EQ(std::string(buffer.data(), 512), std::string(512, 'c'));
    EXPECT_EQ(buffer[512], '\0');  // the text type's NUL behind what was stored
    EXPECT_EQ(KVISERROR(handle), 1);
    EXPECT_EQ(KVCLOSE(handle), 0);
}

TEST_F(Failures, ANoBufferOnReadIsAnError) {
    WriteFile("r.txt", "line\n");
    FakeSystemScope fake;
    FakeSystem::allocationsBeforeFailure = 0;
    const int16_t handle = OpenRead("r.txt", 12);
    EXPECT_EQ(ReadLine(handle, 256, 12), (LineRead{-1, ""}));
    EXPECT_EQ(KVISERROR(handle), 1);
    char buffer[8];
    EXPECT_EQ(KVGETB(handle, buffer, 2), -1);
    EXPECT_TRUE(FakeSystem::readSizes.empty());
    // Once memory is there again, reading goes on and the status recovers.
    FakeSystem::allocationsBeforeFailure = -1;
    EXPECT_EQ(ReadLine(handle, 256, 12), (LineRead{5, "line\n"}));
    EXPECT_EQ(KVISERROR(handle), 0);
    EXPECT_EQ(KVCLOSE(handle), 0);
}

TEST_F(Failures, ANoBufferOnWriteFailsThePutsAndTheClose) {
    FakeSystemScope fake;
    FakeSystem::allocationsBeforeFailure = 0;
    const int16_t handle = OpenWrite("w.txt", 0);
    EXPECT_EQ(KVPUTS(handle, "text"), -1);
    EXPECT_EQ(KVISERROR(handle), 1);
    EXPECT_EQ(KVPUTB(handle, "data", 4), -1);
    EXPECT_EQ(KVPUTBL(handle, "data", 4), -1);
    EXPECT_EQ(KVFLUSH(handle), -1);
    FakeSystem::allocationsBeforeFailure = -1;
    // The lost text makes the close fail, though the close itself went well.
    EXPECT_EQ(KVCLOSE(handle), -1);
    EXPECT_EQ(KVTEST()[handle].systemHandle, -1);  // reset as usual
    EXPECT_EQ(ReadFile("w.txt"), "");
}

TEST_F(Failures, AFailedWriteDuringAPutStopsItShort) {
    FakeSystemScope fake;
    FakeSystem::diskRoom = 0;
    const int16_t handle = OpenWrite("w.bin", 0);
    const std::string data(1500, 'd');
    // The first full buffer cannot be written: the call stops there.
    EXPECT_EQ(KVPUTB(handle, data.data(), 1500), 511);
    EXPECT_EQ(KVISERROR(handle), 1);
    EXPECT_EQ(KVCLOSE(handle), -1);
}

TEST_F(Failures, AShortWriteInAPutIsAFailure) {
    FakeSystemScope fake;
    FakeSystem::diskRoom = 300;  // less than one piece of 511
    const int16_t handle = OpenWrite("w.bin", 0);
    const std::string data(1500, 'e');
    EXPECT_EQ(KVPUTB(handle, data.data(), 1500), 511);
    EXPECT_EQ(KVISERROR(handle), 1);
    EXPECT_EQ(KVCLOSE(handle), -1);
    EXPECT_EQ(ReadFile("w.bin").size(), 300u);
}

TEST_F(Failures, AShortWriteInAFlushIsAFailure) {
    FakeSystemScope fake;
    const int16_t handle = OpenWrite("w.txt", 0);
    EXPECT_EQ(KVPUTS(handle, "0123456789"), 10);
    FakeSystem::diskRoom = 4;
    EXPECT_EQ(KVFLUSH(handle), -1);
    EXPECT_EQ(KVISERROR(handle), 1);
    EXPECT_EQ(KVCLOSE(handle), -1);
    EXPECT_EQ(ReadFile("w.txt"), "0123");
}

TEST_F(Failures, AFullDiskAtTheCloseFailsTheClose) {
    FakeSystemScope fake;
    const int16_t handle = OpenWrite("w.txt", 0);
    EXPECT_EQ(KVPUTS(handle, "pending bytes"), 13);
    FakeSystem::diskRoom = 5;
    EXPECT_EQ(KVCLOSE(handle), -1);
    EXPECT_EQ(KVTEST()[handle].systemHandle, -1);
    EXPECT_EQ(KVCLOSE(handle), -1);
    // The system handle was closed all the same: the next open gets slot 0.
    EXPECT_EQ(OpenWrite("x.txt", 0), handle);
    EXPECT_EQ(KVCLOSE(handle), 0);
}

// A failure whose bytes were dropped long before, with nothing pending at
// the close, still shows at the close.
TEST_F(Failures, AnEarlierLostWriteShowsAtTheClose) {
    FakeSystemScope fake;
    const int16_t handle = OpenWrite("w.txt", 0);
    EXPECT_EQ(KVPUTS(handle, "lost"), 4);
    FakeSystem::diskRoom = 0;
    EXPECT_EQ(KVFLUSH(handle), -1);
    FakeSystem::diskRoom = SIZE_MAX;  // room again
    EXPECT_EQ(KVPUTS(handle, "kept"), 4);
    EXPECT_EQ(KVFLUSH(handle), 4);
    EXPECT_EQ(KVISERROR(handle), 0);  // each flush starts afresh
    EXPECT_EQ(KVCLOSE(handle), -1);
    EXPECT_EQ(ReadFile("w.txt"), "kept");
}

TEST_F(Failures, AWriteThatArrivesInPiecesIsNoFailure) {
    FakeSystemScope fake;
    const int16_t handle = OpenWrite("w.bin", 0);
    const std::string data(1200, 'f');
    EXPECT_EQ(KVPUTB(handle, data.data(), 1200), 1200);
    EXPECT_EQ(KVCLOSE(handle), 0);
    EXPECT_EQ(ReadFile("w.bin"), data);
}

TEST_F(Failures, AFailedPositionQueryAnswersNegative) {
    WriteFile("r.txt", "abc");
    const int16_t handle = OpenRead("r.txt", 0);
    FakeSystemScope fake;
    FakeSystem::seekFails = true;
    EXPECT_LT(KVTELL(handle), 0);
    EXPECT_EQ(KVSEEK(handle, 1, 0), -1);
    FakeSystem::seekFails = false;
    EXPECT_EQ(KVTELL(handle), 0);
    EXPECT_EQ(KVCLOSE(handle), 0);
}

TEST_F(Failures, ClosingAnUnwrittenHandleNeedsNoMemory) {
    FakeSystemScope fake;
    FakeSystem::allocationsBeforeFailure = 0;
    const int16_t handle = OpenWrite("empty.txt", 0);
    EXPECT_EQ(KVCLOSE(handle), 0);
    EXPECT_EQ(ReadFile("empty.txt"), "");
}

TEST_F(Failures, ALineReadOfSizeOneTakesNothingFromTheFile) {
    WriteFile("r.txt", "abc\n");
    FakeSystemScope fake;
    const int16_t handle = OpenRead("r.txt", 12);
    char buffer[2] = {'#', '#'};
    EXPECT_EQ(KVGETS(handle, buffer, 1), 0);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_TRUE(FakeSystem::readSizes.empty());
    EXPECT_EQ(KVTEST()[handle].buffer, nullptr);
    EXPECT_EQ(KVCLOSE(handle), 0);
}

}  // namespace
}  // namespace kvtest
