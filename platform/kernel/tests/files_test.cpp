/*
 * Exercises OpenFile and the _l calls on real files in a scratch directory that each fixture
 * object makes for itself, comparing returned handles, OFSTRUCT records and what the disk holds
 * afterwards. A table of names drives the path parsing cases. The seam tests swap in their own
 * read or write through ScopedSysCalls. ScantWrite obeys file-level counters, which
 * FilesSeamTest::SetUp resets, and passes what it accepts to the real write, so short writes and a
 * full disk leave true file contents to check.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/syscalls.h"
#include "testsupport/files.h"

// The function is compiled as C, so it needs C linkage here; otherwise the linker would look for a
// mangled C++ name and not find it.
extern "C" int FilesHeaderRoundTrip(const char* path);

namespace {

namespace fs = std::filesystem;

using testsupport::ReadFile;
using testsupport::WriteFile;

// The iterator's own descriptor is counted too. That cancels out as long as one count is compared
// with another and not with a fixed number.
int OpenDescriptorCount() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

class FilesTest : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running. With an empty dir_, Path("out.txt")
    // would be "/out.txt", in the root directory.
    void SetUp() override { ASSERT_FALSE(dir_.empty()); }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    testsupport::ScratchDirectory scratch_;
    // Must stay below scratch_: members are initialised in the order of declaration, and this one
    // reads it.
    const std::string dir_ = scratch_.path();
};

TEST_F(FilesTest, CreateMakesOrTruncatesAndFillsTheRecord) {
    const std::string path = Path("out.txt");
    WriteFile(path, "old content");
    OFSTRUCT record;
    // Junk in the record shows that the fields checked below were written by the call, not left
    // from an initialisation.
    std::memset(&record, 0x55, sizeof record);
    const HFILE file = OpenFile(path.c_str(), &record, OF_CREATE | OF_WRITE);
    ASSERT_GE(file, 0);
    EXPECT_EQ(record.cBytes, sizeof(OFSTRUCT));
    EXPECT_NE(record.fFixedDisk, 0);
    EXPECT_EQ(record.nErrCode, 0);
    EXPECT_STREQ(record.szPathName, path.c_str());
    EXPECT_EQ(ReadFile(path), "");
    EXPECT_EQ(_lwrite(file, "new", 3), 3u);
    EXPECT_EQ(_lclose(file), 0);
    EXPECT_EQ(ReadFile(path), "new");

    const std::string fresh = Path("fresh.txt");
    const HFILE created = OpenFile(fresh.c_str(), &record, OF_CREATE);
    ASSERT_GE(created, 0);
    EXPECT_EQ(_lclose(created), 0);
    EXPECT_TRUE(fs::exists(fresh));
}

TEST_F(FilesTest, ExistTestsAndClosesAgain) {
    const std::string path = Path("here.txt");
    WriteFile(path, "x");
    OFSTRUCT record{};
    const int before = OpenDescriptorCount();
    EXPECT_EQ(OpenFile(path.c_str(), &record, OF_EXIST), 1);
    // OF_EXIST returns 1 and not a handle, so a descriptor left open could never be closed by the
    // caller.
    EXPECT_EQ(OpenDescriptorCount(), before);
    EXPECT_STREQ(record.szPathName, path.c_str());

    EXPECT_EQ(OpenFile(Path("missing.txt").c_str(), &record, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(record.nErrCode, OF_ERR_FILE_NOT_FOUND);
    EXPECT_EQ(OpenFile(Path("no/such/dir.txt").c_str(), &record, OF_EXIST), HFILE_ERROR);
    // A directory is not a file.
    EXPECT_EQ(OpenFile(dir_.c_str(), &record, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(record.nErrCode, OF_ERR_ACCESS_DENIED);
    EXPECT_EQ(OpenDescriptorCount(), before);
}

TEST_F(FilesTest, DeleteRemovesTheFile) {
    const std::string path = Path("gone.txt");
    WriteFile(path, "x");
    OFSTRUCT record{};
    EXPECT_EQ(OpenFile(path.c_str(), &record, OF_DELETE), 1);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(OpenFile(path.c_str(), &record, OF_DELETE), HFILE_ERROR);
    EXPECT_EQ(record.nErrCode, OF_ERR_FILE_NOT_FOUND);
    EXPECT_EQ(OpenFile(dir_.c_str(), &record, OF_DELETE), HFILE_ERROR);
    EXPECT_TRUE(fs::exists(dir_));
}

struct ParseCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* label;
    const char* name;
    const char* full;  // with "@" for the current directory
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be shown as
// the raw bytes of its pointers.
void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << c.name;
}

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, MakesAFullNormalisedPath) {
    const std::string cwd = fs::current_path().string();
    std::string expected = GetParam().full;
    if (expected[0] == '@') {
        expected = cwd + expected.substr(1);
    }
    if (expected.size() >= OFS_MAXPATHNAME) {
        GTEST_SKIP() << "current directory too deep for this case";
    }
    OFSTRUCT record{};
    EXPECT_EQ(OpenFile(GetParam().name, &record, OF_PARSE), 0);
    EXPECT_STREQ(record.szPathName, expected.c_str());
    EXPECT_EQ(record.nErrCode, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ParseTest,
    ::testing::Values(ParseCase{"Absolute", "/a/b/c", "/a/b/c"},
                      ParseCase{"RepeatedSlashes", "/a//b///c/", "/a/b/c"},
                      ParseCase{"Dots", "/a/./b/.", "/a/b"},
                      ParseCase{"DotDot", "/a/b/../c", "/a/c"},
                      ParseCase{"DotDotAtRoot", "/../../x", "/x"}, ParseCase{"Root", "/", "/"},
                      ParseCase{"BackToRoot", "/a/..", "/"},
                      ParseCase{"Relative", "name.txt", "@/name.txt"},
                      ParseCase{"RelativeWithDots", "./sub/../name", "@/name"},
                      ParseCase{"Nonexistent", "no/such/thing", "@/no/such/thing"}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.label); });

TEST_F(FilesTest, ParseTouchesNoDisk) {
    OFSTRUCT record{};
    const std::string path = Path("never/made.txt");
    // OF_PARSE wins over OF_CREATE: the path is worked out, but neither the file nor its missing
    // parent is made.
    EXPECT_EQ(OpenFile(path.c_str(), &record, OF_PARSE | OF_CREATE), 0);
    EXPECT_STREQ(record.szPathName, path.c_str());
    EXPECT_FALSE(fs::exists(Path("never")));
    EXPECT_EQ(OpenFile("", &record, OF_PARSE), HFILE_ERROR);
    EXPECT_EQ(OpenFile(nullptr, &record, OF_PARSE), HFILE_ERROR);
}

// A record with guard bytes behind it, to see that no path runs over its end.
struct GuardedRecord {
    OFSTRUCT record;
    unsigned char guard[64];
};

TEST_F(FilesTest, LongPathsNeverOverflowTheRecord) {
    const std::string longName = "/" + std::string(200, 'd') + "/" + std::string(50, 'f');
    GuardedRecord guarded;
    std::memset(&guarded, 0x5A, sizeof guarded);
    EXPECT_EQ(OpenFile(longName.c_str(), &guarded.record, OF_PARSE), HFILE_ERROR);
    EXPECT_EQ(guarded.record.nErrCode, OF_ERR_PATH_TOO_LONG);
    EXPECT_STREQ(guarded.record.szPathName, "");
    for (unsigned char byte : guarded.guard) {
        ASSERT_EQ(byte, 0x5A);
    }

    // A real file under a long path still opens; its record leaves the path out.
    std::string deep = dir_;
    // Each step adds 21 characters, until the path is longer than the 127 a record can hold while
    // every single name stays short.
    while (deep.size() < 160) {
        deep += "/" + std::string(20, 'q');
    }
    fs::create_directories(deep);
    const std::string file = deep + "/data.bin";
    std::memset(&guarded, 0x5A, sizeof guarded);
    const HFILE handle = OpenFile(file.c_str(), &guarded.record, OF_CREATE | OF_WRITE);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(guarded.record.nErrCode, 0);
    EXPECT_STREQ(guarded.record.szPathName, "");
    EXPECT_EQ(_lclose(handle), 0);
    for (unsigned char byte : guarded.guard) {
        ASSERT_EQ(byte, 0x5A);
    }

    // A path of exactly 127 characters fits with its NUL.
    std::string exact = dir_ + "/";
    // The fill brings the path to 127 characters whatever the scratch directory is called: a start
    // of 20 gets 107 more. It needs a start no longer than 127.
    exact += std::string(OFS_MAXPATHNAME - 1 - exact.size(), 'e');
    ASSERT_EQ(exact.size(), OFS_MAXPATHNAME - 1u);
    EXPECT_EQ(OpenFile(exact.c_str(), &guarded.record, OF_PARSE), 0);
    EXPECT_STREQ(guarded.record.szPathName, exact.c_str());
    EXPECT_EQ(OpenFile((exact + "x").c_str(), &guarded.record, OF_PARSE), HFILE_ERROR);
}

TEST_F(FilesTest, ReadAndWriteStylesGiveThatAccessOnly) {
    const std::string path = Path("styles.txt");
    WriteFile(path, "0123456789");
    char buffer[16] = {};

    const HFILE reader = _lopen(path.c_str(), OF_READ);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(_lread(reader, buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    // _lwrite and _lread return an unsigned count, so the error value has to be compared in its
    // unsigned form.
    EXPECT_EQ(_lwrite(reader, "x", 1), static_cast<UINT>(HFILE_ERROR));
    EXPECT_EQ(_lclose(reader), 0);

    const HFILE writer = _lopen(path.c_str(), OF_WRITE);
    ASSERT_GE(writer, 0);
    EXPECT_EQ(_lread(writer, buffer, 4), static_cast<UINT>(HFILE_ERROR));
    EXPECT_EQ(_lwrite(writer, "ab", 2), 2u);
    EXPECT_EQ(_lclose(writer), 0);
    EXPECT_EQ(ReadFile(path), "ab23456789");  // _lopen never truncates

    const HFILE both = _lopen(path.c_str(), OF_READWRITE);
    ASSERT_GE(both, 0);
    // Seeking to the end gives the size, 10. The "Z" becomes the eleventh byte, so the read from
    // the start returns 11 although 16 were asked for.
    EXPECT_EQ(_llseek(both, 0, FILE_END), 10);
    EXPECT_EQ(_lwrite(both, "Z", 1), 1u);
    EXPECT_EQ(_llseek(both, 0, FILE_BEGIN), 0);
    EXPECT_EQ(_lread(both, buffer, sizeof buffer), 11u);
    EXPECT_EQ(_lread(both, buffer, sizeof buffer), 0u);  // end of file
    EXPECT_EQ(_lclose(both), 0);

    EXPECT_EQ(_lopen(Path("missing").c_str(), OF_READ), HFILE_ERROR);
    EXPECT_EQ(_lopen(path.c_str(), 3), HFILE_ERROR);  // no such access
    EXPECT_EQ(_lopen(dir_.c_str(), OF_READ), HFILE_ERROR);
    EXPECT_EQ(_lclose(-1), HFILE_ERROR);
    EXPECT_EQ(_lread(-1, buffer, 1), static_cast<UINT>(HFILE_ERROR));
}

TEST_F(FilesTest, ReopenOpensTheRecordsFileAndVerifyNoticesAChange) {
    const std::string path = Path("again.txt");
    WriteFile(path, "abc");
    OFSTRUCT record{};
    HFILE file = OpenFile(path.c_str(), &record, OF_READ);
    ASSERT_GE(file, 0);
    EXPECT_EQ(_lclose(file), 0);

    // With OF_REOPEN the path comes from the record, so the name passed here is not used, and may
    // even be null as below.
    file = OpenFile("ignored-name", &record, OF_REOPEN | OF_VERIFY);
    ASSERT_GE(file, 0);
    char buffer[4] = {};
    EXPECT_EQ(_lread(file, buffer, 3), 3u);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(_lclose(file), 0);

    // Move the modification time a day back: the file is no longer the one seen.
    struct timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) - 86400, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(OpenFile(nullptr, &record, OF_REOPEN | OF_VERIFY), HFILE_ERROR);
}

TEST_F(FilesTest, SeekAnswersIn32BitsAndLeavesTheFileWhereItWas) {
    const std::string path = Path("big.bin");
    WriteFile(path, "");
    // 3 GiB is 3,221,225,472 bytes, beyond INT32_MAX at 2,147,483,647, so the end of this file has
    // no 32-bit answer.
    fs::resize_file(path, 3ull << 30);  // sparse
    const HFILE file = _lopen(path.c_str(), OF_READ);
    ASSERT_GE(file, 0);

    EXPECT_EQ(_llseek(file, 100, FILE_BEGIN), 100);
    EXPECT_EQ(_llseek(file, 0, FILE_END), HFILE_ERROR);
    EXPECT_EQ(errno, EOVERFLOW);
    // The seek to the end failed, so the position must still be the 100 set before it; the same is
    // checked at INT32_MAX below.
    EXPECT_EQ(_llseek(file, 0, FILE_CURRENT), 100);

    EXPECT_EQ(_llseek(file, INT32_MAX, FILE_BEGIN), INT32_MAX);
    EXPECT_EQ(_llseek(file, 1, FILE_CURRENT), HFILE_ERROR);
    EXPECT_EQ(_llseek(file, 0, FILE_CURRENT), INT32_MAX);
    EXPECT_EQ(_llseek(file, -10, FILE_CURRENT), INT32_MAX - 10);

    EXPECT_EQ(_llseek(file, -1, FILE_BEGIN), HFILE_ERROR);
    EXPECT_EQ(_llseek(file, 0, 3), HFILE_ERROR);
    EXPECT_EQ(_lclose(file), 0);
}

TEST_F(FilesTest, ShareModesMapToAdvisoryLocks) {
    const std::string path = Path("shared.txt");
    WriteFile(path, "content");
    OFSTRUCT record{};

    // The opens that collide here all come from one process, so the lock has to belong to the open
    // file and not to the process. Record locks owned by a process, as fcntl's F_SETLK takes them,
    // would not collide.
    const HFILE exclusive = OpenFile(path.c_str(), &record, OF_READ | OF_SHARE_EXCLUSIVE);
    ASSERT_GE(exclusive, 0);
    EXPECT_EQ(OpenFile(path.c_str(), &record, OF_READ | OF_SHARE_DENY_WRITE), HFILE_ERROR);
    EXPECT_EQ(record.nErrCode, OF_ERR_SHARING_VIOLATION);
    EXPECT_EQ(_lopen(path.c_str(), OF_READ | OF_SHARE_EXCLUSIVE), HFILE_ERROR);
    // Creating over an exclusively held file fails and leaves it whole.
    EXPECT_EQ(OpenFile(path.c_str(), &record, OF_CREATE | OF_SHARE_DENY_READ), HFILE_ERROR);
    // The text survives only if the file is truncated after the lock is won; truncating as part of
    // the open would have emptied it.
    EXPECT_EQ(ReadFile(path), "content");
    // Opens that name no share mode take no lock.
    const HFILE compat = _lopen(path.c_str(), OF_READ);
    EXPECT_GE(compat, 0);
    EXPECT_EQ(_lclose(compat), 0);
    EXPECT_EQ(_lclose(exclusive), 0);

    // Two holders that deny writing can share the file, while an exclusive open has to wait until
    // both are closed.
    const HFILE first = _lopen(path.c_str(), OF_READ | OF_SHARE_DENY_WRITE);
    const HFILE second = _lopen(path.c_str(), OF_READ | OF_SHARE_DENY_WRITE);
    EXPECT_GE(first, 0);
    EXPECT_GE(second, 0);
    EXPECT_EQ(_lopen(path.c_str(), OF_WRITE | OF_SHARE_EXCLUSIVE), HFILE_ERROR);
    EXPECT_EQ(_lclose(first), 0);
    EXPECT_EQ(_lclose(second), 0);
    const HFILE afterwards = _lopen(path.c_str(), OF_WRITE | OF_SHARE_EXCLUSIVE);
    EXPECT_GE(afterwards, 0);
    EXPECT_EQ(_lclose(afterwards), 0);
    EXPECT_EQ(_lopen(path.c_str(), OF_READ | 0x50), HFILE_ERROR);  // no such share mode
}

// Stand-ins for the system, steered by these counters.
int gReadCalls = 0;
// One entry for each call that was not interrupted, holding the size asked for, not the size
// taken.
std::vector<size_t> gWriteSizes;
size_t gDiskRoom = 0;      // bytes the disk still takes
size_t gMostPerWrite = 0;  // a write takes at most this many
bool gInterruptOnce = false;

ssize_t FailingRead(int, void*, size_t) {
    ++gReadCalls;
    errno = EIO;
    return -1;
}

// Writes for real, but no more than the room left and the limit per call, and takes what was
// written off the room. With 150 bytes of room, a request for 500 writes 150, and the next call
// fails with ENOSPC.
ssize_t ScantWrite(int fd, const void* buffer, size_t count) {
    if (gInterruptOnce) {
        // Cleared before returning, or a caller that retries on EINTR would never get past it.
        gInterruptOnce = false;
        errno = EINTR;
        return -1;
    }
    gWriteSizes.push_back(count);
    if (gDiskRoom == 0) {
        errno = ENOSPC;
        return -1;
    }
    size_t take = std::min(count, gDiskRoom);
    if (gMostPerWrite != 0) {
        take = std::min(take, gMostPerWrite);
    }
    // Calls the real table directly; going through the one in force would lead back into this
    // function.
    const ssize_t put = platform::RealSysCalls().write(fd, buffer, take);
    if (put > 0) {
        gDiskRoom -= static_cast<size_t>(put);
    }
    return put;
}

class FilesSeamTest : public FilesTest {
  protected:
    void SetUp() override {
        FilesTest::SetUp();
        gReadCalls = 0;
        gWriteSizes.clear();
        gDiskRoom = SIZE_MAX;
        gMostPerWrite = 0;
        gInterruptOnce = false;
        // Starts as a full copy, so the calls that are not replaced still work. Nothing changes
        // until a test puts calls_ in force with a ScopedSysCalls.
        calls_ = platform::RealSysCalls();
        calls_.write = ScantWrite;
    }
    HFILE CreateForWriting(const std::string& name) {
        return OpenFile(Path(name).c_str(), nullptr, OF_CREATE | OF_WRITE);
    }
    platform::SysCalls calls_{};
};

TEST_F(FilesSeamTest, AFailedReadIsAnError) {
    WriteFile(Path("r.txt"), "abc");
    const HFILE file = _lopen(Path("r.txt").c_str(), OF_READ);
    ASSERT_GE(file, 0);
    calls_.read = FailingRead;
    {
        platform::ScopedSysCalls scoped(calls_);
        char buffer[4];
        EXPECT_EQ(_lread(file, buffer, 3), static_cast<UINT>(HFILE_ERROR));
        EXPECT_EQ(gReadCalls, 1);
    }
    EXPECT_EQ(_lclose(file), 0);
}

TEST_F(FilesSeamTest, AShortWriteIsCarriedOnUntilAllIsWritten) {
    const HFILE file = CreateForWriting("w.txt");
    ASSERT_GE(file, 0);
    const std::string data(1000, 'k');
    gMostPerWrite = 300;
    gInterruptOnce = true;
    {
        platform::ScopedSysCalls scoped(calls_);
        EXPECT_EQ(_lwrite(file, data.data(), 1000), 1000u);
    }
    // Each call asks for all that remains: 1000, then 700, 400 and 100 after 300 bytes were taken
    // each time. The interrupted call was repeated at full size and left no entry.
    EXPECT_EQ(gWriteSizes, (std::vector<size_t>{1000, 700, 400, 100}));
    EXPECT_EQ(_lclose(file), 0);
    EXPECT_EQ(ReadFile(Path("w.txt")), data);
}

TEST_F(FilesSeamTest, AFullDiskReportsWhatReachedTheFile) {
    const HFILE file = CreateForWriting("full.txt");
    ASSERT_GE(file, 0);
    const std::string data(500, 'z');
    gDiskRoom = 150;
    {
        platform::ScopedSysCalls scoped(calls_);
        // A write that got some bytes out returns their number, 150, even though the disk filled
        // up. The second call gets nothing out, so it returns the error and leaves the cause in
        // errno.
        EXPECT_EQ(_lwrite(file, data.data(), 500), 150u);
        EXPECT_EQ(_lwrite(file, data.data(), 500), static_cast<UINT>(HFILE_ERROR));
        EXPECT_EQ(errno, ENOSPC);
    }
    EXPECT_EQ(_lclose(file), 0);
    EXPECT_EQ(ReadFile(Path("full.txt")).size(), 150u);
}

TEST_F(FilesTest, TheHeaderServesCallersWrittenInC) {
    EXPECT_EQ(FilesHeaderRoundTrip(Path("from-c.txt").c_str()), 0);
    EXPECT_FALSE(fs::exists(Path("from-c.txt")));
}

}  // namespace
