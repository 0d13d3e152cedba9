/*
 * Exercises the private profile calls on real INI files in a scratch directory, mostly by writing
 * a file, making a call and comparing the value read or the bytes left on the disk. One base
 * fixture holds the directory, the file's path and a checked read; the fixtures for write cases,
 * failing system calls and held reads build on it. Failures and open counts come from a copy of
 * the system call table with one entry replaced, in force only while its scope object lives. Held
 * reads span a begin and an end call, and each begin needs its end before later reads see the disk
 * again.
 */
#include "platform/profile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/syscalls.h"
#include "testsupport/files.h"

namespace {

using testsupport::ReadFile;
using testsupport::ScratchDirectory;
using testsupport::WriteFile;

// Only the directory is made beforehand; the file does not exist until a test writes it, which the
// tests for a missing file rely on.
class Profile : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }

    // Reads one value and checks on the way that the returned count is the length of the text.
    // That holds for single values only: a list of names has NULs inside it, so the list test
    // calls the function directly.
    std::string Get(const char* section, const char* key, const char* fallback = "") {
        char buffer[256];
        int count =
            GetPrivateProfileString(section, key, fallback, buffer, sizeof buffer, file_.c_str());
        EXPECT_EQ(count, static_cast<int>(std::strlen(buffer)));
        return buffer;
    }

    // Declared before file_, whose initializer uses it; members are built in this order.
    ScratchDirectory dir_;
    std::string file_ = dir_.path() + "/TRESSIL.INI";
};

TEST_F(Profile, MissingFileGivesTheDefaultAndItsLength) {
    // Filled beforehand, so that the empty text below shows that the call wrote to the buffer.
    char buffer[256] = "untouched";
    EXPECT_EQ(
        GetPrivateProfileString("TRESSIL", "encodetype", "", buffer, sizeof buffer, file_.c_str()),
        0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(GetPrivateProfileString("TRESSIL", "encodetype", "abc", buffer, sizeof buffer,
                                      file_.c_str()),
              3);
    EXPECT_STREQ(buffer, "abc");
    // A null default counts as an empty one.
    EXPECT_EQ(GetPrivateProfileString("TRESSIL", "encodetype", nullptr, buffer, sizeof buffer,
                                      file_.c_str()),
              0);
}

// Blanks are dropped around the section name, the key and the value, but not inside quotes, which
// are taken off themselves. The same key stands earlier under [Other], so a search that ignored
// sections would answer 9 for TRESSIL.
TEST_F(Profile, NamesMatchWithoutRegardToCaseOrBlanks) {
    WriteFile(file_,
              "; settings\n"
              "[Other]\n"
              "encodetype=9\n"
              "  [ TreSSil ]  \n"
              "  EncodeType =  12  \n"
              "empty=\n"
              "quoted=\" spaced \"\n");
    EXPECT_EQ(Get("TRESSIL", "encodetype"), "12");
    EXPECT_EQ(Get("tressil", "ENCODETYPE"), "12");
    EXPECT_EQ(Get("other", "EncodeType"), "9");
    EXPECT_EQ(Get("TRESSIL", "quoted"), " spaced ");
    // A key that is there with an empty value reads as empty, not as missing.
    EXPECT_EQ(Get("TRESSIL", "empty", "dflt"), "");
    EXPECT_EQ(Get("TRESSIL", "absent", "dflt"), "dflt");
    EXPECT_EQ(Get("absent", "encodetype", "dflt"), "dflt");
}

// Three lines that look like the key: one before the first header, one commented out, one without
// '='. Asking for the key with its semicolon must not bring the comment line back either.
TEST_F(Profile, CommentsAndLinesOutsideSectionsNeverMatch) {
    WriteFile(file_,
              "encodetype=1\n"
              "[TRESSIL]\n"
              ";encodetype=2\n"
              "encodetype\n");
    EXPECT_EQ(Get("TRESSIL", "encodetype", "none"), "none");
    EXPECT_EQ(Get("TRESSIL", ";encodetype", "none"), "none");
}

TEST_F(Profile, ValueIsCutToTheBuffer) {
    WriteFile(file_, "[S]\nk=abcdefghij\n");
    for (int size = 1; size <= 12; ++size) {
        // Four bytes more than the call is told of, filled with '#' to show a write past the end.
        std::vector<char> buffer(static_cast<size_t>(size) + 4, '#');
        int count = GetPrivateProfileString("S", "k", "", buffer.data(), size, file_.c_str());
        // One byte goes to the NUL: size 5 gives "abcd" and 4, size 11 is the first to hold all
        // ten characters, and 12 changes nothing more.
        int expected = std::min(size - 1, 10);
        EXPECT_EQ(count, expected) << "size " << size;
        EXPECT_EQ(std::string(buffer.data()), std::string("abcdefghij").substr(0, expected));
        // Nothing beyond the buffer is touched.
        for (size_t i = static_cast<size_t>(size); i < buffer.size(); ++i) {
            EXPECT_EQ(buffer[i], '#') << "size " << size;
        }
    }
    char byte = '#';
    // With size 0 there is no room even for the NUL, so the byte has to stay as it was.
    EXPECT_EQ(GetPrivateProfileString("S", "k", "", &byte, 0, file_.c_str()), 0);
    EXPECT_EQ(byte, '#');
}

TEST_F(Profile, ListsKeysAndSections) {
    WriteFile(file_, "[A]\nx=1\ny=2\n[B]\nz=3\n");
    char buffer[64];
    // A null key lists the keys of the section. Each name ends in a NUL and one more ends the
    // list; the count leaves that last one out, so "x" and "y" give 4, and count + 1 bytes are
    // compared.
    int count = GetPrivateProfileString("a", nullptr, "", buffer, sizeof buffer, file_.c_str());
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(count) + 1), std::string("x\0y\0\0", 5));
    count = GetPrivateProfileString(nullptr, nullptr, "", buffer, sizeof buffer, file_.c_str());
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(count) + 1), std::string("A\0B\0\0", 5));
    // A list that does not fit is cut and still ends in two NULs.
    char small[4] = {'#', '#', '#', '#'};
    // Of the three bytes two go to the closing NULs, which leaves one for text: "x" and a count of
    // 1. The fourth byte lies beyond the given size and keeps its '#'.
    count = GetPrivateProfileString("A", nullptr, "", small, 3, file_.c_str());
    EXPECT_EQ(count, 1);
    EXPECT_EQ(std::string(small, 4), std::string("x\0\0#", 4));
}

// Blanks in front are skipped and reading stops at the first character that is no digit, so " 42x"
// is 42. Text without a number gives the default, as a missing key does.
TEST_F(Profile, IntegerReading) {
    WriteFile(file_, "[S]\na= 42x\nb=-7\nc=none\n");
    EXPECT_EQ(GetPrivateProfileInt("S", "a", 5, file_.c_str()), 42u);
    // The result is unsigned; a negative value comes back in its bit pattern and needs the cast.
    EXPECT_EQ(static_cast<int>(GetPrivateProfileInt("S", "b", 5, file_.c_str())), -7);
    EXPECT_EQ(GetPrivateProfileInt("S", "c", 5, file_.c_str()), 5u);
    EXPECT_EQ(GetPrivateProfileInt("S", "d", 5, file_.c_str()), 5u);
}

TEST_F(Profile, WriteCreatesFileAndSection) {
    ASSERT_TRUE(WritePrivateProfileString("TRESSIL", "encodetype", "3", file_.c_str()));
    EXPECT_EQ(ReadFile(file_), "[TRESSIL]\nencodetype=3\n");
    // The section exists by now, so the key joins it and no second header appears.
    ASSERT_TRUE(WritePrivateProfileString("TRESSIL", "encodecrlf", "175", file_.c_str()));
    EXPECT_EQ(ReadFile(file_), "[TRESSIL]\nencodetype=3\nencodecrlf=175\n");
    EXPECT_EQ(Get("TRESSIL", "ENCODECRLF"), "175");
}

// The whole file before and after one write. A null `text` removes the key, a null `key` the whole
// section.
struct WriteCase {
    const char* name;
    const char* before;
    const char* section;
    const char* key;
    const char* text;
    const char* after;
};

// Found by googletest through the argument's type; without it a failure would print the struct as
// raw bytes.
void PrintTo(const WriteCase& c, std::ostream* out) {
    *out << c.name;
}

// Profile is a test fixture already, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class ProfileWrite : public Profile, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(ProfileWrite, ChangesOnlyWhatItMust) {
    const WriteCase& c = GetParam();
    WriteFile(file_, c.before);
    ASSERT_TRUE(WritePrivateProfileString(c.section, c.key, c.text, file_.c_str()));
    // The whole file is compared, so a lost comment, blank line or foreign section fails the test
    // as surely as a wrong value.
    EXPECT_EQ(ReadFile(file_), c.after);
}

// A replaced value keeps the key's spelling and the blanks around '=', but not those after the old
// value: "EncodeType = 4   " becomes "EncodeType = 12". A new key goes straight after the last
// key, before comments and blank lines that follow it. Added lines take the file's own line end,
// CR LF included. Removing a key that is not there still succeeds.
const WriteCase WRITE_CASES[] = {
    {"ReplacesValueInPlaceKeepingSpellingAndBlanks",
     "; my settings\n[TRESSIL]\nminimizewhenrun=0\nEncodeType = 4   \n\n; end\n[Other]\nx=1\n",
     "tressil", "ENCODETYPE", "12",
     "; my settings\n[TRESSIL]\nminimizewhenrun=0\nEncodeType = 12\n\n; end\n[Other]\nx=1\n"},
    {"NewKeyFollowsTheLastKeyOfItsSection", "[TRESSIL]\na=1\n; note\n\n[Other]\nb=2\n", "TRESSIL",
     "c", "3", "[TRESSIL]\na=1\nc=3\n; note\n\n[Other]\nb=2\n"},
    {"NewKeyInEmptySectionFollowsTheHeader", "[TRESSIL]\n\n[Other]\nb=2\n", "TRESSIL", "c", "3",
     "[TRESSIL]\nc=3\n\n[Other]\nb=2\n"},
    {"NewSectionGoesAtTheEndAfterABlankLine", "[Other]\nb=2\n", "TRESSIL", "c", "3",
     "[Other]\nb=2\n\n[TRESSIL]\nc=3\n"},
    {"LastLineWithoutLineEndGetsOne", "[TRESSIL]\na=1", "TRESSIL", "b", "2",
     "[TRESSIL]\na=1\nb=2\n"},
    {"ReplacedLastLineKeepsHavingNoLineEnd", "[TRESSIL]\na=1", "TRESSIL", "a", "2",
     "[TRESSIL]\na=2"},
    {"CrLfFileKeepsCrLf", "[Other]\r\nb=2\r\n", "TRESSIL", "c", "3",
     "[Other]\r\nb=2\r\n\r\n[TRESSIL]\r\nc=3\r\n"},
    {"OnlyTheFirstOfTwoEqualKeysChanges", "[S]\nk=1\nk=2\n", "S", "k", "9", "[S]\nk=9\nk=2\n"},
    {"EmptyTextIsAValue", "[S]\nk=1\n", "S", "k", "", "[S]\nk=\n"},
    {"NullTextRemovesTheKey", "[S]\nj=0\nk=1\n; c\n", "S", "K", nullptr, "[S]\nj=0\n; c\n"},
    {"NullKeyRemovesTheSection", "[A]\na=1\n[S]\nk=1\n[B]\nb=2\n", "s", nullptr, nullptr,
     "[A]\na=1\n[B]\nb=2\n"},
    {"RemovingWhatIsNotThereChangesNothing", "[S]\nk=1\n", "S", "x", nullptr, "[S]\nk=1\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ProfileWrite, ::testing::ValuesIn(WRITE_CASES),
                         [](const ::testing::TestParamInfo<WriteCase>& info) {
                             // The case names serve as test name suffixes, so they must be unique
                             // and hold only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

// Each of these would read back as something else. A line end starts another line, "a=b" with 1
// would be key "a" with "b=1", a leading ';' makes a comment and a leading '[' a header, and a ']'
// ends the section name early. Names that are empty or only blanks could not be found again.
TEST_F(Profile, RefusesTextsThatWouldBreakTheLines) {
    const std::string before = "[S]\nk=1\n";
    WriteFile(file_, before);
    struct Refused {
        const char* section;
        const char* key;
        const char* text;
    } refused[] = {
        {"S", "k", "1\nother=2"}, {"S", "k", "1\r"},   {"S", "a=b", "1"}, {"S", "a\nb", "1"},
        {"S", ";k", "1"},         {"S", "[k", "1"},    {"S", "", "1"},    {"S]", "k", "1"},
        {"S\n", "k", "1"},        {nullptr, "k", "1"}, {"", "k", "1"},    {"  ", "k", "1"},
    };
    for (const Refused& r : refused) {
        EXPECT_FALSE(WritePrivateProfileString(r.section, r.key, r.text, file_.c_str()))
            << (r.key ? r.key : "(null)");
    }
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "1", nullptr));
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "1", ""));
    // The refusal has to come before the file is touched.
    EXPECT_EQ(ReadFile(file_), before);
}

TEST_F(Profile, KeepsThePermissionsOfTheFile) {
    WriteFile(file_, "[S]\nk=1\n");
    // A write replaces the file through a rename, as the failure cases below show, so the new file
    // has to be given the old one's mode. 0600 is a mode that a newly created file does not
    // normally get.
    ASSERT_EQ(chmod(file_.c_str(), 0600), 0);
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "2", file_.c_str()));
    struct stat status {};
    ASSERT_EQ(stat(file_.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

// A write creates the file when needed, but not the directory it should lie in.
TEST_F(Profile, DirectoryThatDoesNotExistRefusesTheWrite) {
    std::string path = dir_.path() + "/missing/TRESSIL.INI";
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "1", path.c_str()));
}

// Each failing system call in turn: the write is refused, the old file stays
// byte for byte, and no temporary file is left beside it.
ssize_t FailWrite(int, const void*, size_t) {
    errno = ENOSPC;
    return -1;
}
// Odd calls write a single byte, even ones fail. A writer that goes on after a short write meets
// the error on its second call; one that takes the short write as done would put a one-byte file
// in place. The counter lives on between saves, and as each save stops at its first error after
// two calls, the next begins on an odd one again.
ssize_t ShortThenFailWrite(int fd, const void* data, size_t count) {
    static int calls = 0;
    if (++calls % 2 == 1 && count > 1) {
        return platform::RealSysCalls().write(fd, data, 1);
    }
    errno = ENOSPC;
    return -1;
}
// Neither progress nor an error: a writer that simply tried again with the rest would never end.
ssize_t ZeroWrite(int, const void*, size_t) {
    return 0;
}
int FailFsync(int) {
    errno = EIO;
    return -1;
}
// The last step fails when the new text is already complete on the disk, so the temporary file has
// to be removed at this point too.
int FailRename(const char*, const char*) {
    errno = EXDEV;
    return -1;
}
// Closes the descriptor for real before it reports the error, so the test leaks none.
int FailClose(int fd) {
    platform::RealSysCalls().close(fd);
    errno = EIO;
    return -1;
}
// A read error must not pass for an empty file, or the write would replace all other settings with
// the one new key.
ssize_t FailRead(int, void*, size_t) {
    errno = EIO;
    return -1;
}
// Only opens that may create a file fail. The old file can still be opened for reading, so the
// failure lands on the temporary one.
int FailCreate(const char* path, int flags, mode_t mode) {
    if (flags & O_CREAT) {
        errno = EACCES;
        return -1;
    }
    return platform::RealSysCalls().open(path, flags, mode);
}

// `apply` replaces one entry in a copy of the call table. It is a plain function pointer, which
// the lambdas below can become because they capture nothing.
struct FailureCase {
    const char* name;
    void (*apply)(platform::SysCalls&);
};

const FailureCase FAILURE_CASES[] = {
    {"Write", [](platform::SysCalls& s) { s.write = FailWrite; }},
    {"ShortWriteThenFailure", [](platform::SysCalls& s) { s.write = ShortThenFailWrite; }},
    {"WriteOfNothing", [](platform::SysCalls& s) { s.write = ZeroWrite; }},
    {"Fsync", [](platform::SysCalls& s) { s.fsync = FailFsync; }},
    {"Close", [](platform::SysCalls& s) { s.close = FailClose; }},
    {"Rename", [](platform::SysCalls& s) { s.rename = FailRename; }},
    {"ReadOfTheOldFile", [](platform::SysCalls& s) { s.read = FailRead; }},
    {"CreateOfTheTemporaryFile", [](platform::SysCalls& s) { s.open = FailCreate; }},
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class ProfileFailure : public Profile, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ProfileFailure, RefusedWriteLeavesTheOldFileWhole) {
    const std::string before = "; keep me\n[TRESSIL]\nencodetype=4\n[Other]\nx=1\n";
    WriteFile(file_, before);
    {
        // The copy gets its failing entry before the scope object takes it, and the block ends
        // before the checks below, so the file and the directory are looked at with the real
        // calls.
        platform::SysCalls calls = platform::RealSysCalls();
        GetParam().apply(calls);
        platform::ScopedSysCalls scoped(calls);
        // The three writes differ in what they change: a value replaced, a key added to a section,
        // a section added at the end.
        EXPECT_FALSE(WritePrivateProfileString("TRESSIL", "encodetype", "12", file_.c_str()));
        EXPECT_FALSE(WritePrivateProfileString("TRESSIL", "newkey", "1", file_.c_str()));
        EXPECT_FALSE(WritePrivateProfileString("New", "k", "1", file_.c_str()));
    }
    EXPECT_EQ(ReadFile(file_), before);
    // The directory may hold the one file only; a temporary file left behind would show as a
    // second entry.
    EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"TRESSIL.INI"});
    // With the real calls back the same write succeeds.
    EXPECT_TRUE(WritePrivateProfileString("TRESSIL", "encodetype", "12", file_.c_str()));
    EXPECT_EQ(Get("TRESSIL", "encodetype"), "12");
}

INSTANTIATE_TEST_SUITE_P(Calls, ProfileFailure, ::testing::ValuesIn(FAILURE_CASES),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                             return std::string(info.param.name);
                         });

// Opens of files by the profile calls, counted through the system call seam.
int opensSeen = 0;
// Counts attempts, including those that fail, so a look for a missing file is seen too. The
// counter is a global because the call table holds plain function pointers, which cannot carry
// state.
int CountedOpen(const char* path, int flags, mode_t mode) {
    ++opensSeen;
    return platform::RealSysCalls().open(path, flags, mode);
}

// Counts the begins still open, so that a test stopped early by a failed ASSERT does not leave its
// reads held for the tests after it.
class ProfileHeldReads : public Profile {
  protected:
    // EndProfileReads takes no path, so a hold is not bound to this object and has to be ended by
    // hand.
    void TearDown() override {
        while (depth_ > 0) {
            End();
        }
    }
    void Begin() {
        BeginProfileReads(file_.c_str());
        ++depth_;
    }
    void End() {
        EndProfileReads();
        --depth_;
    }
    // The opens that `reads` makes.
    template <typename Reads>
    int OpensOf(Reads reads) {
        // The count starts at 0 once the counting table is in place, and only the opens made by
        // `reads` fall into it.
        platform::SysCalls calls = platform::RealSysCalls();
        calls.open = CountedOpen;
        platform::ScopedSysCalls scoped(calls);
        opensSeen = 0;
        reads();
        return opensSeen;
    }

    int depth_ = 0;
};

TEST_F(ProfileHeldReads, ManyReadsOpenTheFileOnceAndAgreeWithSingleReads) {
    WriteFile(file_, "[TRESSIL]\nencodetype=4\ndecodemethod=181\n[Other]\nx=1\n");
    // Read singly before anything is held, as the reference for the held answers.
    const std::vector<std::string> alone = {Get("TRESSIL", "encodetype"),
                                            Get("TRESSIL", "decodemethod"), Get("other", "X"),
                                            Get("TRESSIL", "absent", "dflt")};
    std::vector<std::string> held;
    // Begins outside the counted part, so the one open found there belongs to the first read:
    // beginning alone does not fetch the file.
    Begin();
    EXPECT_EQ(OpensOf([&] {
                  held = {Get("TRESSIL", "encodetype"), Get("TRESSIL", "decodemethod"),
                          Get("other", "X"), Get("TRESSIL", "absent", "dflt")};
              }),
              1);
    End();
    EXPECT_EQ(held, alone);
    // A missing file is looked for once too, and gives the defaults.
    ASSERT_EQ(::unlink(file_.c_str()), 0);
    Begin();
    // The missing file is remembered as well; without that each of the two reads would try the
    // open again.
    EXPECT_EQ(OpensOf([&] {
                  EXPECT_EQ(Get("TRESSIL", "encodetype", "3"), "3");
                  EXPECT_EQ(Get("TRESSIL", "decodemethod", "181"), "181");
              }),
              1);
    End();
    // Outside held reads every read opens the file.
    EXPECT_EQ(OpensOf([&] {
                  Get("TRESSIL", "encodetype");
                  Get("TRESSIL", "decodemethod");
              }),
              2);
}

TEST_F(ProfileHeldReads, WhatTheProgramWritesIsReadBackAtOnce) {
    Begin();
    // The file is missing when the reads begin; the program creates it.
    EXPECT_EQ(Get("TRESSIL", "encodetype", "<missing>"), "<missing>");
    // The write has to drop what is held, here the knowledge that there is no file, or the next
    // read would still give the default.
    ASSERT_TRUE(WritePrivateProfileString("TRESSIL", "encodetype", "12", file_.c_str()));
    EXPECT_EQ(Get("TRESSIL", "encodetype", "<missing>"), "12");
    ASSERT_TRUE(WritePrivateProfileString("TRESSIL", "encodetype", "13", file_.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("New", "k", "v", file_.c_str()));
    EXPECT_EQ(Get("TRESSIL", "encodetype"), "13");
    EXPECT_EQ(Get("new", "K"), "v");
    // A key removed reads as missing.
    ASSERT_TRUE(WritePrivateProfileString("TRESSIL", "encodetype", nullptr, file_.c_str()));
    EXPECT_EQ(Get("TRESSIL", "encodetype", "<missing>"), "<missing>");
    // The same file under another spelling of its path drops what is held too.
    const std::string other = dir_.path() + "/./TRESSIL.INI";
    // The path differs as text but leads to the same file, so comparing the strings would leave
    // the old value in place.
    ASSERT_TRUE(WritePrivateProfileString("TRESSIL", "encodetype", "14", other.c_str()));
    EXPECT_EQ(Get("TRESSIL", "encodetype"), "14");
    End();
    EXPECT_EQ(Get("TRESSIL", "encodetype"), "14");
}

// WriteFile goes around the profile calls and so stands for another program: nothing tells the
// held text that the file has changed.
TEST_F(ProfileHeldReads, AnotherWriterIsSeenByTheNextReads) {
    WriteFile(file_, "[TRESSIL]\nencodetype=4\n");
    Begin();
    EXPECT_EQ(Get("TRESSIL", "encodetype"), "4");
    End();
    // Another program changes the file between two runs of reads.
    WriteFile(file_, "[TRESSIL]\nencodetype=5\n");
    Begin();
    // This read fetches the text that stays in force until End(), whatever happens to the file
    // after it.
    EXPECT_EQ(Get("TRESSIL", "encodetype"), "5");
    // ... and while reads are held: these reads keep the text they began
    // with, the reads after them see the change.
    WriteFile(file_, "[TRESSIL]\nencodetype=6\n");
    EXPECT_EQ(Get("TRESSIL", "encodetype"), "5");
    End();
    EXPECT_EQ(Get("TRESSIL", "encodetype"), "6");
    // The file removed by another program reads as missing again.
    ASSERT_EQ(::unlink(file_.c_str()), 0);
    Begin();
    EXPECT_EQ(Get("TRESSIL", "encodetype", "<missing>"), "<missing>");
    End();
}

TEST_F(ProfileHeldReads, HeldReadsNestAndLeaveOtherFilesAlone) {
    const std::string second = dir_.path() + "/OTHER.INI";
    WriteFile(file_, "[TRESSIL]\nencodetype=4\n");
    WriteFile(second, "[TRESSIL]\nencodetype=8\n");
    // Two begins for the same file: the text may be let go only at the second end.
    Begin();
    Begin();
    EXPECT_EQ(Get("TRESSIL", "encodetype"), "4");
    End();
    // Still held: the inner end does not end the outer reads.
    WriteFile(file_, "[TRESSIL]\nencodetype=5\n");
    EXPECT_EQ(Get("TRESSIL", "encodetype"), "4");
    // Another file is read as it is now, every time.
    char buffer[64];
    // Get() always uses file_, so the second file is read by a direct call. The hold names one
    // path and leaves this one out.
    GetPrivateProfileString("TRESSIL", "encodetype", "", buffer, sizeof buffer, second.c_str());
    EXPECT_STREQ(buffer, "8");
    WriteFile(second, "[TRESSIL]\nencodetype=9\n");
    GetPrivateProfileString("TRESSIL", "encodetype", "", buffer, sizeof buffer, second.c_str());
    EXPECT_STREQ(buffer, "9");
    End();
    EXPECT_EQ(Get("TRESSIL", "encodetype"), "5");
    // An end without a begin changes nothing.
    EndProfileReads();
    // The call above goes past End(), which would take depth_ to -1 with no begin to match.
    EXPECT_EQ(Get("TRESSIL", "encodetype"), "5");
}

// Random writes in random letter case against a plain map as the reference:
// every key reads back as last written and appears exactly once in the file.
TEST_F(Profile, RandomWritesAgreeWithAMap) {
    // A fixed seed gives the same writes in every run, so a failure can be repeated.
    std::mt19937 random(1234);
    const char* sections[] = {"alpha", "Beta", "GAMMA"};
    const char* keys[] = {"one", "two", "three", "four"};
    // Section to key to value, with both names in lower case, because the file treats spellings
    // that differ only in case as one name.
    std::map<std::string, std::map<std::string, std::string>> model;
    // Draws the case of each letter anew, so the same key is written and looked up as "oNe", "ONE"
    // and so on.
    auto randomCase = [&](std::string text) {
        for (char& c : text) {
            if (random() % 2) {
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            } else {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
        }
        return text;
    };
    auto lower = [](std::string text) {
        for (char& c : text) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return text;
    };
    for (int step = 0; step < 300; ++step) {
        std::string section = sections[random() % 3];
        std::string key = keys[random() % 4];
        std::string value = std::to_string(random() % 100000);
        // About one step in ten removes the key. It may not be there, and the call has to succeed
        // all the same.
        if (random() % 10 == 0) {
            ASSERT_TRUE(WritePrivateProfileString(randomCase(section).c_str(),
                                                  randomCase(key).c_str(), nullptr, file_.c_str()));
            model[lower(section)].erase(lower(key));
        } else {
            ASSERT_TRUE(WritePrivateProfileString(randomCase(section).c_str(),
                                                  randomCase(key).c_str(), value.c_str(),
                                                  file_.c_str()));
            model[lower(section)][lower(key)] = value;
        }
    }
    for (const char* section : sections) {
        for (const char* key : keys) {
            auto s = model.find(lower(section));
            std::string expected = "<missing>";
            // A section may be absent from the model or may have lost this key again; both are
            // expected to read as missing. The key names are in lower case already, unlike the
            // section names.
            if (s != model.end() && s->second.count(key)) {
                expected = s->second.at(key);
            }
            EXPECT_EQ(Get(randomCase(section).c_str(), randomCase(key).c_str(), "<missing>"),
                      expected);
        }
    }
    // In lower case throughout, so that headers written in different spellings compare equal.
    std::string text = lower(ReadFile(file_));
    for (const char* section : sections) {
        std::string header = "[" + lower(section) + "]";
        size_t first = text.find(header);
        EXPECT_NE(first, std::string::npos);
        // A second "[beta]" would mean that a write in another letter case missed the section
        // already there and added a new one.
        EXPECT_EQ(text.find(header, first + 1), std::string::npos);
    }
}

}  // namespace
