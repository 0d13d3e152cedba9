// Directories, free space in 64 bits, mount points, the platform's version
// and directories, file times and the one-copy lock.
#include "platform/disk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/files.h"
#include "platform/filetime.h"
#include "platform/instance.h"
#include "platform/syscalls.h"
#include "platform/system.h"
#include "testsupport/files.h"

namespace {

using testsupport::WriteFile;

// Sets an environment variable for a while, and puts the old value back.
class ScopedVariable {
  public:
    // The name is kept as a pointer, so it must outlive this object. A null value unsets the
    // variable instead of setting it.
    ScopedVariable(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_) {
            // Copied at once, because the setenv or unsetenv below may invalidate the pointer that
            // getenv returned.
            old_ = old;
        }
        if (value == nullptr) {
            unsetenv(name);
        } else {
            setenv(name, value, 1);
        }
    }
    ~ScopedVariable() {
        if (had_) {
            setenv(name_, old_.c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
    const char* name_;
    // Tells a variable that was unset from one set to an empty text, which the destructor must
    // restore differently.
    bool had_ = false;
    std::string old_;
};

TEST(DiskFree, IsThatOfTheFileSystemOfTheNearestExistingAncestor) {
    testsupport::ScratchDirectory scratch;
    struct statvfs fs {};
    ASSERT_EQ(statvfs(scratch.path().c_str(), &fs), 0);
    for (const std::string& path : {scratch.path(), scratch.File("not/yet/made")}) {
        DISKFREE info{};
        ASSERT_EQ(GetDiskFree(path.c_str(), &info), 0) << path;
        // The split into sectors and clusters is left open; only the product must equal the block
        // size. The free count is not compared, since other programs can change it between the two
        // calls.
        EXPECT_EQ(uint64_t{info.sectorsPerCluster} * info.bytesPerSector, fs.f_frsize);
        EXPECT_EQ(info.totalClusters, fs.f_blocks);
    }
    DISKFREE info{};
    EXPECT_EQ(GetDiskFree(nullptr, &info), -1);
}

TEST(DiskFree, CountsBeyondFourGibibytesStayWhole) {
    platform::SysCalls calls = platform::RealSysCalls();
    calls.statvfs = [](const char*, struct statvfs* fs) {
        *fs = {};
        fs->f_frsize = 2048;
        fs->f_bsize = 2048;
        fs->f_bavail = 3'000'000'000ull;  // 6 TB
        fs->f_blocks = 4'000'000'000ull;
        return 0;
    };
    platform::ScopedSysCalls scoped(calls);
    DISKFREE info{};
    ASSERT_EQ(GetDiskFree("/", &info), 0);
    EXPECT_EQ(info.availableClusters, 3'000'000'000ull);
    EXPECT_EQ(info.sectorsPerCluster, 4u);
    EXPECT_EQ(info.bytesPerSector, 512u);
    // Multiplied from the left, 3,000,000,000 times 4 already passes 2^32, so the product is right
    // only if availableClusters is a 64-bit value.
    EXPECT_EQ(info.availableClusters * info.sectorsPerCluster * info.bytesPerSector,
              6'144'000'000'000ull);
}

TEST(MountPoint, IsWhereTheFileSystemBegins) {
    char buffer[256];
    EXPECT_EQ(GetMountPoint("/proc/self/fd", buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "/proc");
    // A missing path is answered from an ancestor that exists. Which mount point that is depends
    // on the machine, so only the leading slash is checked.
    EXPECT_GT(GetMountPoint("/no/such/place", buffer, sizeof buffer), 0);
    EXPECT_EQ(buffer[0], '/');
    EXPECT_EQ(GetMountPoint("/proc/self", buffer, 3), -1) << "does not fit";
    EXPECT_STREQ(buffer, "");
}

TEST(Directories, AreMadeTestedAndComparedByTheFileSystem) {
    testsupport::ScratchDirectory scratch;
    const std::string dir = scratch.File("Dest");
    EXPECT_FALSE(DirectoryExists(dir.c_str()));
    EXPECT_EQ(MakeDirectory(dir.c_str()), 0);
    EXPECT_TRUE(DirectoryExists(dir.c_str()));
    EXPECT_EQ(MakeDirectory(dir.c_str()), -1) << "exists";
    EXPECT_EQ(MakeDirectory(scratch.File("a/b").c_str()), -1) << "one level only";
    EXPECT_FALSE(DirectoryExists(scratch.File("dest").c_str())) << "case counts";
    WriteFile(scratch.File("file"), "x");
    EXPECT_FALSE(DirectoryExists(scratch.File("file").c_str()));

    // These spellings differ from dir as text, so the comparison has to go by the file's identity.
    // The link below is followed for the same reason.
    EXPECT_TRUE(SameFile(dir.c_str(), (dir + "/").c_str()));
    EXPECT_TRUE(SameFile(dir.c_str(), (dir + "/../Dest/.").c_str()));
    EXPECT_FALSE(SameFile(dir.c_str(), scratch.path().c_str()));
    EXPECT_FALSE(SameFile(dir.c_str(), scratch.File("missing").c_str()));
    ASSERT_EQ(symlink(dir.c_str(), scratch.File("link").c_str()), 0);
    EXPECT_TRUE(SameFile(dir.c_str(), scratch.File("link").c_str()));

    char before[4096];
    // The current directory belongs to the whole process, so it is saved here and restored at the
    // end for the tests that follow.
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    EXPECT_EQ(SetCurrentDir(dir.c_str()), 0);
    char now[4096];
    ASSERT_NE(getcwd(now, sizeof now), nullptr);
    EXPECT_TRUE(SameFile(now, dir.c_str()));
    EXPECT_EQ(SetCurrentDir(scratch.File("missing").c_str()), -1);
    EXPECT_EQ(SetCurrentDir(before), 0);
}

TEST(Version, Answers395UnlessTheEnvironmentSaysOtherwise) {
    {
        ScopedVariable unset(TRESSIL_WINDOWS_VERSION_VARIABLE, nullptr);
        // The major number is in the low byte and the minor in the high byte: 3.95 gives 0x5F03,
        // because 95 is 0x5F, and 3.10 gives 0x0A03.
        EXPECT_EQ(GetVersion(), 0x5F03u);
    }
    {
        ScopedVariable older(TRESSIL_WINDOWS_VERSION_VARIABLE, "3.10");
        EXPECT_EQ(GetVersion(), 0x0A03u);
    }
    // 300 does not fit the byte that holds the major number; the other texts are not two numbers
    // around one dot. Each falls back to 3.95.
    for (const char* bad : {"", "3", "x.y", "3.95.1", "300.1"}) {
        ScopedVariable garbage(TRESSIL_WINDOWS_VERSION_VARIABLE, bad);
        EXPECT_EQ(GetVersion(), 0x5F03u) << bad;
    }
}

TEST(SystemDirectories, AreTheUsersDataAndLibraryFolders) {
    // The trailing slash must not survive: "/home/someone" counts 13 characters, and
    // "/.local/share" adds 13 more to make the 26 below.
    ScopedVariable home("HOME", "/home/someone/");
    char buffer[150];
    {
        ScopedVariable data("XDG_DATA_HOME", nullptr);
        EXPECT_EQ(GetWindowsDirectory(buffer, sizeof buffer), 26u);
        EXPECT_STREQ(buffer, "/home/someone/.local/share");
    }
    {
        ScopedVariable data("XDG_DATA_HOME", "/data/here/");
        GetWindowsDirectory(buffer, sizeof buffer);
        EXPECT_STREQ(buffer, "/data/here");
    }
    EXPECT_EQ(GetSystemDirectory(buffer, sizeof buffer), 24u);
    EXPECT_STREQ(buffer, "/home/someone/.local/lib");
    EXPECT_EQ(GetHomeDirectory(buffer, sizeof buffer), 13u);
    EXPECT_STREQ(buffer, "/home/someone");
    EXPECT_EQ(GetSystemDirectory(buffer, 10), 0u) << "a cut path names another folder";
    EXPECT_STREQ(buffer, "");
}

TEST(FileTime, IsReadInTheDosEncodingAndCopiedExactly) {
    testsupport::ScratchDirectory scratch;
    WriteFile(scratch.File("source"), "s");
    WriteFile(scratch.File("target"), "t");
    // 14 March 2021, 15:26:54 local time, and a fraction of a second.
    struct tm local {};
    local.tm_year = 121;
    local.tm_mon = 2;
    local.tm_mday = 14;
    local.tm_hour = 15;
    local.tm_min = 26;
    local.tm_sec = 54;
    // A negative value lets mktime work out whether daylight saving applies on that day.
    local.tm_isdst = -1;
    // Access time comes first, then modification time. Their different fractions show below that
    // the modification time was copied, with its nanoseconds intact.
    const struct timespec times[2] = {{mktime(&local), 250'000'000}, {mktime(&local), 750'000'000}};
    ASSERT_EQ(utimensat(AT_FDCWD, scratch.File("source").c_str(), times, 0), 0);
    chmod(scratch.File("source").c_str(), 0751);

    const HFILE source = _lopen(scratch.File("source").c_str(), OF_READ);
    const HFILE target = _lopen(scratch.File("target").c_str(), OF_WRITE);
    WORD date = 0;
    WORD time = 0;
    ASSERT_EQ(GetFileDateTime(source, &date, &time), 0);
    EXPECT_EQ(date, ((2021 - 1980) << 9) | (3 << 5) | 14);
    // DOS time stores seconds in steps of two, so 54 is kept as 27, and the fraction is lost here
    // though CopyFileDateTime keeps it.
    EXPECT_EQ(time, (15 << 11) | (26 << 5) | (54 / 2));
    EXPECT_EQ(CopyFileDateTime(source, target), 0);
    EXPECT_EQ(CopyFilePermissions(source, target), 0);
    struct stat status {};
    ASSERT_EQ(fstat(target, &status), 0);
    EXPECT_EQ(status.st_mtim.tv_sec, times[1].tv_sec);
    EXPECT_EQ(status.st_mtim.tv_nsec, times[1].tv_nsec);
    EXPECT_EQ(status.st_mode & 07777, 0751u);
    EXPECT_EQ(GetFileDateTime(-1, &date, &time), -1);
    _lclose(source);
    _lclose(target);
}

TEST(InstanceLock, OneCopyAtATimeAndNoneLeftByACrash) {
    testsupport::ScratchDirectory scratch;
    ScopedVariable runtime("XDG_RUNTIME_DIR", scratch.path().c_str());
    const int first = AcquireInstanceLock("tressil-setup");
    ASSERT_GE(first, 0);
    EXPECT_EQ(AcquireInstanceLock("tressil-setup"), INSTANCE_RUNNING);
    EXPECT_EQ(AcquireInstanceLock("../x"), INSTANCE_NO_LOCK) << "a name, not a path";
    // Released before the fork, so that the child can take the lock itself.
    ReleaseInstanceLock(first);

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int held = AcquireInstanceLock("tressil-setup");
        const char answer = held >= 0 ? 'y' : 'n';
        [[maybe_unused]] ssize_t put = write(ready[1], &answer, 1);
        pause();
        _exit(0);
    }
    char answer = 0;
    // Waits until the child has tried for the lock; without this the next check could run before
    // the child holds it.
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'y');
    EXPECT_EQ(AcquireInstanceLock("tressil-setup"), INSTANCE_RUNNING);
    kill(child, SIGKILL);
    // The kernel closes the child's descriptors before it reports the exit, so after this wait the
    // lock can be tried without a race.
    waitpid(child, nullptr, 0);
    const int after = AcquireInstanceLock("tressil-setup");
    EXPECT_GE(after, 0) << "the crash gave the lock back";
    ReleaseInstanceLock(after);
    close(ready[0]);
    close(ready[1]);
}

}  // namespace
