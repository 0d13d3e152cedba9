/*
 * Checks the runtime's file helpers against real files: making uniquely named files, telling
 * lengths, seeking past 32 bits and naming the current directory. The file tests share a fixture
 * that gives each test its own scratch directory, so they can count its entries exactly. Where a
 * failure is hard to bring about, a test copies the real system call table, replaces open and
 * installs the copy through ScopedSysCalls for one scope.
 */
#include "platform/runtime.h"

#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/syscalls.h"
#include "testsupport/files.h"

namespace {

class RuntimeDirectory : public ::testing::Test {
  protected:
    // With an empty dir_, a name such as dir_ + "/data" would lie in the root directory. A fatal
    // failure here makes GoogleTest skip the test body.
    void SetUp() override { ASSERT_FALSE(dir_.empty()); }

    testsupport::ScratchDirectory scratch_;
    // Must stay below scratch_: members are built in the order they are declared, and this one
    // reads scratch_.
    const std::string dir_ = scratch_.path();
};

TEST_F(RuntimeDirectory, UniqueFilesAreNewEmptyAndInTheDirectory) {
    std::set<std::string> seen;
    for (int i = 0; i < 500; ++i) {
        char path[129];
        ASSERT_EQ(CreateUniqueFile(dir_.c_str(), "~TR", path, sizeof path), 0);
        std::string name = path;
        // Searching backwards from position 0 can only match at the start, so this asks whether
        // the name begins with the directory and prefix.
        ASSERT_EQ(name.rfind(dir_ + "/~TR", 0), 0u) << name;
        // The search starts just after the slash that follows the directory, so a further slash
        // would mean a subdirectory.
        EXPECT_EQ(name.find('/', dir_.size() + 1), std::string::npos) << name;
        EXPECT_EQ(FileLengthOfName(path), 0);
        EXPECT_TRUE(seen.insert(name).second) << name;
    }
    // Exactly one entry for each call shows that no extra files stay behind.
    EXPECT_EQ(scratch_.Entries().size(), 500u);
}

TEST_F(RuntimeDirectory, TrailingSlashIsNotDoubled) {
    char path[129];
    ASSERT_EQ(CreateUniqueFile((dir_ + "/").c_str(), "x", path, sizeof path), 0);
    EXPECT_EQ(std::string(path).find("//"), std::string::npos) << path;
}

TEST_F(RuntimeDirectory, NeverTakesTheNameOfAFileThatExists) {
    // Every open that would create is refused as "exists" a few times before
    // one is let through: the name handed back must be the one that was made.
    static int refusals;
    // The counter is static because a lambda that becomes a plain function pointer cannot capture.
    // It is set back here so that a repeated run in the same process starts from zero.
    refusals = 0;
    platform::SysCalls calls = platform::RealSysCalls();
    calls.open = [](const char* path, int flags, mode_t mode) -> int {
        if ((flags & O_EXCL) && refusals < 5) {
            ++refusals;
            errno = EEXIST;
            return -1;
        }
        // Goes to the real table by name: Sys() would give this same replacement while it is
        // installed, and the call would never end.
        return platform::RealSysCalls().open(path, flags, mode);
    };
    platform::ScopedSysCalls scoped(calls);
    char path[129];
    ASSERT_EQ(CreateUniqueFile(dir_.c_str(), "~TR", path, sizeof path), 0);
    EXPECT_EQ(refusals, 5);
    // Five refusals and then one success must leave one file, the one that path names.
    EXPECT_EQ(scratch_.Entries().size(), 1u);
    EXPECT_EQ(FileLengthOfName(path), 0);
}

TEST_F(RuntimeDirectory, FailureLeavesAnEmptyName) {
    // Filled beforehand so that an empty string afterwards proves the function cleared it.
    char path[129] = "stale";
    EXPECT_EQ(CreateUniqueFile((dir_ + "/missing").c_str(), "~TR", path, sizeof path), -1);
    EXPECT_STREQ(path, "");
    {
        platform::SysCalls calls = platform::RealSysCalls();
        // Every attempt meets a taken name, so the search has to give up with -1 and not go on
        // forever.
        calls.open = [](const char*, int, mode_t) -> int {
            errno = EEXIST;
            return -1;
        };
        platform::ScopedSysCalls scoped(calls);
        std::strcpy(path, "stale");
        EXPECT_EQ(CreateUniqueFile(dir_.c_str(), "~TR", path, sizeof path), -1);
        EXPECT_STREQ(path, "");
    }
    // A name that does not fit the caller's buffer is neither cut nor left on disk.
    char small[8] = "stale";
    EXPECT_EQ(CreateUniqueFile(dir_.c_str(), "~TR", small, sizeof small), -1);
    EXPECT_STREQ(small, "");
    // Covers all the failures above: none of them may leave a file behind.
    EXPECT_TRUE(scratch_.Entries().empty());
}

TEST_F(RuntimeDirectory, TwoProcessesAtOnceNeverShareAName) {
    constexpr int PER_PROCESS = 300;
    std::vector<pid_t> children;
    for (int child = 0; child < 2; ++child) {
        // Both children are started before either is waited for, so their calls can overlap. A
        // GoogleTest failure in a child would not reach the parent, hence the exit status and the
        // list files.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::string list = dir_ + "/list" + std::to_string(child);
            FILE* out = std::fopen(list.c_str(), "w");
            int failures = 0;
            for (int i = 0; i < PER_PROCESS; ++i) {
                char path[129];
                if (CreateUniqueFile(dir_.c_str(), "~TR", path, sizeof path) != 0) {
                    ++failures;
                } else if (out) {
                    std::fprintf(out, "%s\n", path);
                }
            }
            if (out) {
                // Needed before _exit, which does not flush stdio buffers; names still in the
                // buffer would be lost.
                std::fclose(out);
            }
            // _exit runs no destructors, so the child's copy of the fixture does not touch the
            // directory that the parent still uses.
            _exit(failures == 0 && out ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::set<std::string> names;
    for (int child = 0; child < 2; ++child) {
        std::ifstream in(dir_ + "/list" + std::to_string(child));
        for (std::string line; std::getline(in, line);) {
            EXPECT_TRUE(names.insert(line).second) << line;
        }
    }
    EXPECT_EQ(names.size(), 2u * PER_PROCESS);
    // 600 unique files and the two lists make 602 entries.
    EXPECT_EQ(scratch_.Entries().size(), 2u * PER_PROCESS + 2);
}

TEST_F(RuntimeDirectory, FileLengths) {
    std::string file = dir_ + "/data";
    {
        std::ofstream out(file, std::ios::binary);
        out << std::string(12345, 'x');
    }
    EXPECT_EQ(FileLengthOfName(file.c_str()), 12345);
    int fd = open(file.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(FileLengthOfHandle(fd), 12345);
    close(fd);
    // The number is kept after close, so this asks about a handle that was valid a moment ago.
    EXPECT_EQ(FileLengthOfHandle(fd), -1);
    EXPECT_EQ(FileLengthOfHandle(-1), -1);
    EXPECT_EQ(FileLengthOfName((dir_ + "/none").c_str()), -1);
    EXPECT_EQ(FileLengthOfName(nullptr), -1);
}

// Sizes of 2 GiB, 4 GiB and beyond are told as they are (sparse files), and
// _llseeki64 reaches every place of them.
TEST_F(RuntimeDirectory, FileLengthsAndSeeksBeyondThirtyTwoBits) {
    const std::string file = dir_ + "/sparse";
    // 2147483648 is one more than a signed 32-bit value holds, and 4294967297 cut to 32 bits would
    // read as 1.
    for (const int64_t size : {int64_t{1} << 31, (int64_t{1} << 32) + 1, (int64_t{5} << 30) + 3}) {
        const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
        EXPECT_EQ(FileLengthOfName(file.c_str()), size);
        EXPECT_EQ(FileLengthOfHandle(fd), size);
        EXPECT_EQ(_llseeki64(fd, 0, FILE_END), size);
        EXPECT_EQ(_llseeki64(fd, -1, FILE_CURRENT), size - 1);
        EXPECT_EQ(_llseeki64(fd, size - 7, FILE_BEGIN), size - 7);
        // The 32-bit seek refuses what it cannot say and stays where it was.
        EXPECT_EQ(_llseek(fd, 10, FILE_CURRENT), HFILE_ERROR);
        // A move by 0 tells the position. In the first round the refused seek would have gone from
        // 2147483641 to 2147483651, past the 32-bit limit of 2147483647.
        EXPECT_EQ(_llseeki64(fd, 0, FILE_CURRENT), size - 7);
        EXPECT_EQ(_llseeki64(fd, -1, FILE_BEGIN), -1);
        EXPECT_EQ(_llseeki64(fd, 0, 3), -1);
        close(fd);
    }
    EXPECT_EQ(_llseeki64(-1, 0, FILE_BEGIN), -1);
}

TEST(Runtime, CurrentDirectory) {
    char buffer[4096];
    int length = GetCurrentDir(buffer, sizeof buffer);
    ASSERT_GT(length, 0);
    EXPECT_EQ(length, static_cast<int>(std::strlen(buffer)));
    EXPECT_EQ(buffer[0], '/');
    char tiny[2] = "x";
    // A length of 1 means the root directory, and "/" with its terminator fits in two bytes.
    if (length >= 2) {
        EXPECT_EQ(GetCurrentDir(tiny, sizeof tiny), -1);
        EXPECT_STREQ(tiny, "");
    }
}

}  // namespace
