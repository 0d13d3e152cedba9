/*
 * Checks that ScopedSysCalls swaps the table that Sys() returns and puts the previous one back
 * when its scope ends, by comparing function pointers with those of RealSysCalls().
 */
#include "platform/syscalls.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

ssize_t FailingRead(int, void*, size_t) {
    errno = EIO;
    return -1;
}

TEST(SysCallSeam, ReplacementHoldsForItsScopeOnly) {
    EXPECT_EQ(platform::Sys().read, platform::RealSysCalls().read);
    {
        platform::SysCalls calls = platform::RealSysCalls();
        calls.read = FailingRead;
        platform::ScopedSysCalls scoped(calls);
        char byte = 0;
        EXPECT_EQ(platform::Sys().read(0, &byte, 1), -1);
        EXPECT_EQ(errno, EIO);
        // The other entries stay real.
        EXPECT_EQ(platform::Sys().write, platform::RealSysCalls().write);
    }
    EXPECT_EQ(platform::Sys().read, platform::RealSysCalls().read);
}

TEST(SysCallSeam, NestedReplacementsUnwindInOrder) {
    platform::SysCalls outer = platform::RealSysCalls();
    outer.read = FailingRead;
    platform::ScopedSysCalls first(outer);
    {
        // Installs the real table over the failing one, so finding FailingRead afterwards proves
        // that the outer replacement came back, not simply the real calls.
        platform::ScopedSysCalls second(platform::RealSysCalls());
        EXPECT_EQ(platform::Sys().read, platform::RealSysCalls().read);
    }
    EXPECT_EQ(platform::Sys().read, FailingRead);
}

}  // namespace
