// The handle table: opening into the lowest free slot, the 65th open, closing
// twice, kept slots, mode accessors, and calls on handles that own nothing.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kv_test_support.h"

namespace kvtest {
namespace {

// The tests name the slot numbers they expect, 0 for a first open, so each needs an empty table
// when it starts.
class Slots : public KvTest {};

TEST_F(Slots, TheSixtyFifthOpenFailsAndAClosedSlotIsTakenNext) {
    WriteFile("f.txt", "x");
    std::vector<int16_t> handles;
    for (int i = 0; i < KV_MAX_HANDLES; ++i) {
        handles.push_back(OpenRead("f.txt", 0));
        ASSERT_EQ(handles.back(), i);
    }
    EXPECT_EQ(OpenRead("f.txt", 0), -1);
    EXPECT_EQ(KVCLOSE(handles[37]), 0);
    EXPECT_EQ(OpenRead("f.txt", 0), 37);
    EXPECT_EQ(OpenRead("f.txt", 0), -1);
    // Slot 37 was opened again under its old number, so the list still names each open slot
    // exactly once.
    for (const int16_t handle : handles) {
        EXPECT_EQ(KVCLOSE(handle), 0);
    }
}

TEST_F(Slots, ASecondCloseFails) {
    WriteFile("f.txt", "x");
    const int16_t handle = OpenRead("f.txt", 0);
    EXPECT_EQ(KVCLOSE(handle), 0);
    EXPECT_EQ(KVCLOSE(handle), -1);
}

TEST_F(Slots, RefusedAndFailedOpensTakeNoSlot) {
    WriteFile("f.txt", "x");
    OFSTRUCT record{};
    // Reading and writing through one handle is refused by all three opens. With OF_CREATE the
    // refusal must come before the system is asked, or the file would already be empty.
    EXPECT_EQ(KVLOPEN(Path("f.txt").c_str(), OF_READWRITE, 0), -1);
    EXPECT_EQ(KVOPEN(Path("f.txt").c_str(), &record, OF_READWRITE), -1);
    EXPECT_EQ(KVFOPEN(Path("f.txt").c_str(), &record, OF_READWRITE | OF_CREATE, 0), -1);
    EXPECT_EQ(ReadFile("f.txt"), "x");  // nothing was opened, nothing truncated
    EXPECT_EQ(KVLOPEN(Path("missing.txt").c_str(), OF_READ, 0), -1);
    EXPECT_EQ(KVOPEN(Path("missing.txt").c_str(), &record, OF_READ), -1);
    EXPECT_EQ(record.nErrCode, OF_ERR_FILE_NOT_FOUND);
    // An open style that opens no file (a test, a delete) gives no handle.
    EXPECT_EQ(KVOPEN(Path("f.txt").c_str(), &record, OF_EXIST), -1);
    EXPECT_EQ(KVFOPEN(Path("f.txt").c_str(), &record, OF_PARSE, 0), -1);
    // Slot 0 is the one a first open would take, so finding it unowned, and then handed out below,
    // shows that no call above kept it.
    EXPECT_EQ(KVTEST()[0].systemHandle, -1);
    EXPECT_EQ(OpenRead("f.txt", 0), 0);
    EXPECT_EQ(KVCLOSE(0), 0);
}

TEST_F(Slots, OpenFillsTheSlot) {
    WriteFile("f.txt", "x");
    OFSTRUCT record{};
    // The style names only a sharing rule and no access, and that opens for reading. 0xFD is 1111
    // 1101 in binary; its low four bits, 1101, give 0x0D.
    const int16_t reader = KVFOPEN(Path("f.txt").c_str(), &record, OF_SHARE_DENY_WRITE, 0xFD);
    ASSERT_EQ(reader, 0);
    EXPECT_STREQ(record.szPathName, Path("f.txt").c_str());
    const KvSlot& slot = KVTEST()[reader];
    EXPECT_EQ(slot.access, KV_ACCESS_READ);
    EXPECT_EQ(slot.mode, 0x0D);  // the low four bits of the mode
    EXPECT_EQ(slot.status, KV_STATUS_OK);
    EXPECT_EQ(slot.lastOperation, KV_LAST_NONE);
    EXPECT_EQ(slot.byteCount, 0);
    EXPECT_EQ(slot.buffer, nullptr);  // an open costs no memory
    // 0xFF is neither CR nor LF, so a fresh handle does not look as if a CR had just gone by.
    EXPECT_EQ(slot.lastRead, 0xFF);
    EXPECT_EQ(slot.lastWritten, 0xFF);
    EXPECT_EQ(KVFDTONORMFD(reader), slot.systemHandle);
    EXPECT_GE(slot.systemHandle, 0);

    const int16_t writer = KVOPEN(Path("g.txt").c_str(), &record, OF_CREATE);
    ASSERT_EQ(writer, 1);
    // OF_CREATE alone is enough for write access. KVOPEN has no mode parameter, and this slot
    // starts with mode 0.
    EXPECT_EQ(KVTEST()[writer].access, KV_ACCESS_WRITE);
    EXPECT_EQ(KVTEST()[writer].mode, 0);
    const int16_t alsoWriter = KVLOPEN(Path("g.txt").c_str(), OF_WRITE, 4);
    EXPECT_EQ(KVTEST()[alsoWriter].access, KV_ACCESS_WRITE);
    EXPECT_EQ(KVCLOSE(reader), 0);
    EXPECT_EQ(KVCLOSE(writer), 0);
    EXPECT_EQ(KVCLOSE(alsoWriter), 0);
    const KvSlot& freed = KVTEST()[reader];
    EXPECT_EQ(freed.systemHandle, -1);
    EXPECT_EQ(freed.access, KV_ACCESS_NONE);
    EXPECT_EQ(freed.mode, 0);
}

TEST_F(Slots, LowLevelOpenWithCreateMakesOrTruncates) {
    WriteFile("t.txt", "old old old");
    const int16_t handle = OpenWrite("t.txt", 4);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(ReadFile("t.txt"), "");
    EXPECT_EQ(KVPUTS(handle, "new"), 3);
    EXPECT_EQ(KVCLOSE(handle), 0);
    EXPECT_EQ(ReadFile("t.txt"), "new");
    EXPECT_EQ(KVLOPEN(Path("no/dir/t.txt").c_str(), OF_CREATE, 0), -1);
}

TEST_F(Slots, ModeAccessorsTouchOnlyTheirBits) {
    WriteFile("f.txt", "x");
    const int16_t handle = OpenRead("f.txt", 12 | 1);
    EXPECT_EQ(KVGETCRLF(handle), 1);
    // Only the low two bits of the argument are taken, 7 & 3 = 3, and the setter answers the value
    // it replaces, 1. The mode goes from 13 to 12 | 3 = 15.
    EXPECT_EQ(KVSETCRLF(handle, 7), 1);
    EXPECT_EQ(KVGETCRLF(handle), 3);
    EXPECT_EQ(KVTEST()[handle].mode, 15);
    EXPECT_EQ(KVSETCRLF(handle, 0), 3);
    EXPECT_EQ(KVTEST()[handle].mode, 12);
    EXPECT_EQ(KVGETFTYPE(handle), 4);
    // 0xFB has every bit but 4 set, so a setter that let other bits through would show in the
    // mode, which goes from 12 to 8.
    EXPECT_EQ(KVSETFTYPE(handle, 0xFB), 4);  // bit 4 clear
    EXPECT_EQ(KVGETFTYPE(handle), 0);
    EXPECT_EQ(KVTEST()[handle].mode, 8);
    EXPECT_EQ(KVSETFTYPE(handle, 4), 0);
    EXPECT_EQ(KVTEST()[handle].mode, 12);
    EXPECT_EQ(KVCLOSE(handle), 0);
}

TEST_F(Slots, FixedAnswers) {
    EXPECT_EQ(KVGETVERSION(), 304);
    EXPECT_EQ(KVIOINIT(5, 7), 0);
    EXPECT_EQ(KVIOEND(), 0);
    EXPECT_EQ(WEP(0), 1);
    EXPECT_EQ(LIBMAIN(nullptr), 1);
    EXPECT_NE(KVTEST(), nullptr);
}

// Every call that takes a handle, as one uniform call that answers its result.
struct HandleCall {
    const char* name;
    // int32_t is wide enough for KVTELL and KVSEEK, and a 16-bit -1 is still -1 when widened.
    std::function<int32_t(int16_t)> call;
};

std::vector<HandleCall> EveryHandleCall() {
    // Static because the lambdas capture nothing and run after this function has returned; its 300
    // bytes leave room for the 256 asked for.
    static char buffer[300];
    return {
        {"KVCLOSE", [](int16_t h) { return KVCLOSE(h); }},
        {"KVISEOF", [](int16_t h) { return KVISEOF(h); }},
        {"KVISERROR", [](int16_t h) { return KVISERROR(h); }},
        {"KVGETS", [](int16_t h) { return KVGETS(h, buffer, 256); }},
        {"KVGETB", [](int16_t h) { return KVGETB(h, buffer, 256); }},
        {"KVPUTS", [](int16_t h) { return KVPUTS(h, "text"); }},
        {"KVPUTB", [](int16_t h) { return KVPUTB(h, "data", 4); }},
        {"KVTELL", [](int16_t h) { return KVTELL(h); }},
        {"KVSEEK", [](int16_t h) { return KVSEEK(h, 0, 0); }},
        {"KVGETBL", [](int16_t h) { return KVGETBL(h, buffer, 256); }},
        {"KVPUTBL", [](int16_t h) { return KVPUTBL(h, "data", 4); }},
        {"KVSETCRLF", [](int16_t h) { return KVSETCRLF(h, 3); }},
        {"KVGETCRLF", [](int16_t h) { return KVGETCRLF(h); }},
        {"KVSETFTYPE", [](int16_t h) { return KVSETFTYPE(h, 4); }},
        {"KVGETFTYPE", [](int16_t h) { return KVGETFTYPE(h); }},
        {"KVFDTONORMFD", [](int16_t h) { return KVFDTONORMFD(h); }},
        {"KVFLUSH", [](int16_t h) { return KVFLUSH(h); }},
    };
}

TEST_F(Slots, HandlesThatOwnNoFileAnswerMinusOneEverywhere) {
    WriteFile("f.txt", "x");
    const int16_t open = OpenRead("f.txt", 0);  // slot 0 taken, the rest free
    ASSERT_EQ(open, 0);
    // A copy, not a reference: a reference into the table would change along with the slot and
    // compare equal to itself.
    const KvSlot before = KVTEST()[1];
    // The values cover both ends of int16_t, free slots inside the table (1 and 63) and the first
    // numbers past it (64 and 65).
    for (const int16_t handle : {-1, -2, -32768, 1, 63, 64, 65, 1000, 32767}) {
        for (const HandleCall& entry : EveryHandleCall()) {
            EXPECT_EQ(entry.call(handle), -1) << entry.name << "(" << handle << ")";
        }
    }
    // Nothing of the free slots was touched.
    EXPECT_EQ(KVTEST()[1].systemHandle, before.systemHandle);
    // KVSETCRLF with 3 and KVSETFTYPE with 4 would show here if they wrote to a slot that owns no
    // file.
    EXPECT_EQ(KVTEST()[1].mode, before.mode);
    EXPECT_EQ(KVTEST()[1].buffer, nullptr);
    EXPECT_EQ(KVCLOSE(open), 0);
}

TEST_F(Slots, CallsOfTheWrongDirectionAreRefused) {
    WriteFile("f.txt", "abc");
    const int16_t reader = OpenRead("f.txt", 0);
    const int16_t writer = OpenWrite("g.txt", 0);
    char buffer[8];
    EXPECT_EQ(KVPUTS(reader, "x"), -1);
    EXPECT_EQ(KVPUTB(reader, "x", 1), -1);
    EXPECT_EQ(KVPUTBL(reader, "x", 1), -1);
    EXPECT_EQ(KVGETS(writer, buffer, 8), -1);
    EXPECT_EQ(KVGETB(writer, buffer, 8), -1);
    EXPECT_EQ(KVGETBL(writer, buffer, 8), -1);
    // The refused writes leave the reader usable and its position at the start: all three bytes
    // are still there to read.
    EXPECT_EQ(KVGETB(reader, buffer, 3), 3);
    EXPECT_EQ(KVCLOSE(reader), 0);
    EXPECT_EQ(KVCLOSE(writer), 0);
    EXPECT_EQ(ReadFile("f.txt"), "abc");
}

// A kept slot stays taken after its close, and its second close must not
// reach the system handle that the first close gave back.
TEST_F(Slots, AKeptSlotIsNeitherReusedNorClosedTwice) {
    WriteFile("kept.txt", "kept");
    WriteFile("other.txt", "other");
    OFSTRUCT record{};
    std::strcpy(record.szPathName, Path("kept.txt").c_str());
    // With OF_REOPEN the path argument is null and the name comes from record.szPathName, so the
    // record must be filled first.
    const int16_t kept = KVOPEN(nullptr, &record, OF_REOPEN);
    ASSERT_EQ(kept, 0);
    EXPECT_TRUE(KVTEST()[kept].mode & KV_KEEP_SLOT);
    char buffer[8] = {};
    EXPECT_EQ(KVGETB(kept, buffer, 4), 4);
    // Taken before the close, since afterwards KVFDTONORMFD answers -1 for this slot.
    const int oldHandle = KVFDTONORMFD(kept);
    EXPECT_EQ(KVCLOSE(kept), 0);
    EXPECT_NE(KVTEST()[kept].buffer, nullptr);  // keeps its buffer

    // The system hands the same descriptor to the next file.
    const int16_t other = OpenRead("other.txt", 0);
    EXPECT_EQ(other, 1);  // the kept slot is not taken again
    // POSIX open gives the lowest free descriptor, so the number just closed comes back. The
    // checks below depend on it: with another number, a wrong second close would not touch this
    // file and would go unseen.
    EXPECT_EQ(KVFDTONORMFD(other), oldHandle);
    EXPECT_EQ(KVCLOSE(kept), -1);
    EXPECT_EQ(KVFDTONORMFD(kept), -1);
    EXPECT_EQ(KVGETB(kept, buffer, 4), -1);
    EXPECT_EQ(KVGETB(other, buffer, 5), 5);  // still open
    EXPECT_EQ(std::string(buffer, 5), "other");
    EXPECT_EQ(KVCLOSE(other), 0);

    // KVLOPEN knows no OF_REOPEN: its slots are never kept.
    const int16_t plain = KVLOPEN(Path("other.txt").c_str(), OF_REOPEN, 0);
    EXPECT_EQ(KVTEST()[plain].mode & KV_KEEP_SLOT, 0);
    EXPECT_EQ(KVCLOSE(plain), 0);
}

TEST_F(Slots, ReinitialisingClosesAndFreesEverything) {
    WriteFile("f.txt", "abc");
    const int16_t handle = OpenRead("f.txt", 0);
    char buffer[4];
    // A fresh handle has no buffer, so this read is what gives LIBMAIN one to free.
    EXPECT_EQ(KVGETB(handle, buffer, 1), 1);
    const int fd = KVFDTONORMFD(handle);
    LIBMAIN(nullptr);
    EXPECT_EQ(KVTEST()[handle].systemHandle, -1);
    EXPECT_EQ(KVTEST()[handle].buffer, nullptr);
    // F_GETFD fails on a closed descriptor. It has to be asked before anything else opens a file,
    // which could be given the same number.
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);  // closed
}

}  // namespace
}  // namespace kvtest
