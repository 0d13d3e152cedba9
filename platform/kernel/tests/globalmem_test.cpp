/*
 * Tests the Global memory calls: GlobalAlloc gives a handle, GlobalLock turns it into an address
 * and counts the lock, GlobalUnlock counts back, and GlobalFree ends the handle. No block is
 * shared between tests. The failure test replaces calloc in the system call table for its own
 * scope.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/memory.h"
#include "platform/syscalls.h"

namespace {

void* NoMemory(size_t, size_t) {
    return nullptr;
}

TEST(GlobalMemory, BlockIsZeroFilledAndKeepsWhatIsWritten) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 512);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 512u);
    auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
    ASSERT_NE(bytes, nullptr);
    for (int i = 0; i < 512; ++i) {
        ASSERT_EQ(bytes[i], 0) << i;
    }
    // Seven bytes take the terminating NUL along, which the string comparison below needs.
    std::memcpy(bytes, "voltan", 7);
    EXPECT_FALSE(GlobalUnlock(block));
    auto* again = static_cast<char*>(GlobalLock(block));
    EXPECT_STREQ(again, "voltan");
    GlobalUnlock(block);
    EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(GlobalMemory, LocksAreCounted) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16);
    ASSERT_NE(block, nullptr);
    void* first = GlobalLock(block);
    void* second = GlobalLock(block);
    EXPECT_EQ(first, second);
    // The result tells whether the block is still locked: the count goes from 2 to 1 (true), then
    // to 0 (false), so false is no failure there.
    EXPECT_TRUE(GlobalUnlock(block));
    EXPECT_FALSE(GlobalUnlock(block));
    // One unlock too many is refused, not counted below zero.
    EXPECT_FALSE(GlobalUnlock(block));
    GlobalFree(block);
}

TEST(GlobalMemory, StaleAndForeignHandlesAreRefused) {
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, 8);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(GlobalFree(block), nullptr);
    EXPECT_EQ(GlobalLock(block), nullptr);
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GlobalSize(block), 0u);
    // GlobalFree returns null on success and hands the handle back on failure.
    EXPECT_EQ(GlobalFree(block), block);
    EXPECT_EQ(GlobalLock(nullptr), nullptr);
}

TEST(GlobalMemory, FailedAllocationGivesNull) {
    platform::SysCalls calls = platform::RealSysCalls();
    calls.calloc = NoMemory;
    platform::ScopedSysCalls scoped(calls);
    EXPECT_EQ(GlobalAlloc(GHND, 512), nullptr);
}

TEST(GlobalMemory, EmptyBlockLocksToAnAddress) {
    HGLOBAL block = GlobalAlloc(GHND, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_NE(GlobalLock(block), nullptr);
    EXPECT_EQ(GlobalSize(block), 0u);
    GlobalFree(block);
}

}  // namespace
