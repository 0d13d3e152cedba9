/*
 * Checks the state that a job's code shares, and the small helpers around it: the job record,
 * bounded text fields, the file queue, the table of parts, temporary names and the program's own
 * paths. The record, the queue and the table are reached through global accessors, so what one
 * test leaves there is seen by the next in the same process; the fixture for part files clears the
 * table before and after each test for that reason. Tests that need files work in a scratch
 * directory, and those for temporary names also enter it, because the names are made in the
 * current directory.
 */
#include "jobcore/jobstate.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "jobcore/program.h"
#include "kavril3.h"
#include "platform/syscalls.h"
#include "testsupport/files.h"

namespace {

using testsupport::ScratchDirectory;
using testsupport::WriteFile;

TEST(JobState, StartsEmptyWithAskUserSet) {
    // These fields get values other than their starting ones, so a reset that left one alone would
    // show. askUser is set to false because it starts as true.
    SetText(TheJob().inputPath, "x");
    TheJob().busy = true;
    TheJob().askUser = false;
    TheJob().partCount = 3;
    ResetJobState();
    EXPECT_STREQ(TheJob().inputPath, "");
    EXPECT_STREQ(TheJob().outputPath, "");
    EXPECT_STREQ(TheJob().outputOverride, "");
    EXPECT_STREQ(TheJob().resultNote, "");
    EXPECT_EQ(TheJob().operation, codec::Operation::None);
    EXPECT_EQ(TheJob().codeMethod, codec::CodeMethod::Auto);
    EXPECT_EQ(TheJob().partCount, 0);
    EXPECT_FALSE(TheJob().busy);
    EXPECT_TRUE(TheJob().askUser);
}

TEST(TextFields, CopiesNeverPassTheField) {
    // Two char arrays lie side by side without padding, so a write past the eighth byte of the
    // field changes a '#' of the guard.
    struct Guarded {
        char field[8];
        char guard[8];
    } g;
    std::fill(std::begin(g.guard), std::end(g.guard), '#');
    // The lengths run across the limit of 7 characters and a terminator. SetText keeps 7
    // characters whole and drops the last of 8; behind "abc" only 4 more fit, so a length of 5
    // gives "abcaaaa".
    for (int length = 0; length < 20; ++length) {
        std::string text(static_cast<size_t>(length), 'a');
        SetText(g.field, text.c_str());
        EXPECT_EQ(std::string(g.field), text.substr(0, 7));
        SetText(g.field, "abc");
        AppendText(g.field, text.c_str());
        EXPECT_EQ(std::string(g.field), ("abc" + text).substr(0, 7));
        EXPECT_EQ(std::string(g.guard, 8), "########");
    }
    SetText(g.field, nullptr);
    EXPECT_STREQ(g.field, "");
    SetText(g.field, "abcdef");
    // A copy that filled the field with zeros before reading its source would leave nothing here.
    SetText(g.field, g.field + 2);  // overlapping source
    EXPECT_STREQ(g.field, "cdef");
}

TEST(FileQueue, HoldsAnyNumberOfNames) {
    // A set from the command line may be larger than the 128 slots the queue
    // once had: none of it is left out.
    QueueClear();
    constexpr int NAMES = 1000;
    for (int i = 0; i < NAMES; ++i) {
        QueueAppend(("file" + std::to_string(i)).c_str());
    }
    EXPECT_EQ(TheFileQueue().count, NAMES);
    ASSERT_EQ(TheFileQueue().slots.size(), static_cast<size_t>(NAMES));
    // Slots count from 0, so 127 holds the 128th name and 128 the one after it: the two sides of
    // the number named above.
    EXPECT_EQ(TheFileQueue().slots[127], "file127");
    EXPECT_EQ(TheFileQueue().slots[128], "file128");
    EXPECT_EQ(TheFileQueue().slots[NAMES - 1], "file999");
    // Moved off 0, so that the clear has something to put back.
    TheFileQueue().current = 5;
    QueueClear();
    EXPECT_EQ(TheFileQueue().count, 0);
    EXPECT_EQ(TheFileQueue().current, 0);
    EXPECT_TRUE(TheFileQueue().slots.empty());
    QueueAppend("again");
    EXPECT_EQ(TheFileQueue().count, 1);
    EXPECT_EQ(TheFileQueue().slots[0], "again");
    QueueClear();
}

// Gives the fields that the next test reads values other than zero or empty, so that a field
// passed over by the clear would show. It leaves partCount alone, which is why the test sets that
// itself.
void FillRecord(int k) {
    PartRecord& r = PartAt(k);
    r.part = static_cast<std::int16_t>(k);
    r.expectedSum = 1;
    r.actualSum = 2;
    r.expectedSize = 3;
    r.actualSize = 4;
    SetText(r.path, ("part" + std::to_string(k)).c_str());
}

TEST(PartTable, ClearEmptiesEveryRecordAndMakesRecordOneCurrent) {
    for (int k = 1; k <= MAX_PARTS; ++k) {
        FillRecord(k);
    }
    TheJob().partCount = 17;
    ASSERT_TRUE(SetCurrentPart(42));
    // The addresses are compared because the current record is the table's own entry and no copy:
    // what is written through one is read through the other.
    EXPECT_EQ(&CurrentPart(), &PartAt(42));
    ClearPartTable();
    for (int k = 1; k <= MAX_PARTS; ++k) {
        const PartRecord& r = PartAt(k);
        EXPECT_EQ(r.part, 0);
        EXPECT_EQ(r.expectedSum, 0);
        EXPECT_EQ(r.actualSum, 0);
        EXPECT_EQ(r.expectedSize, 0);
        EXPECT_EQ(r.actualSize, 0);
        EXPECT_STREQ(r.path, "");
    }
    EXPECT_EQ(TheJob().partCount, 0);
    EXPECT_EQ(CurrentPartNumber(), 1);
    EXPECT_EQ(&CurrentPart(), &PartAt(1));
}

// Records written in one job, each reached one way only (as the current
// record, or by number after a clear of a smaller table), are empty after
// the next clear, however many jobs came between.
TEST(PartTable, ClearEmptiesRecordsHowEverTheyWereReached) {
    ClearPartTable();
    ASSERT_TRUE(SetCurrentPart(MAX_PARTS));
    SetText(CurrentPart().path, "last");
    CurrentPart().part = MAX_PARTS;
    ClearPartTable();
    SetText(PartAt(3).path, "third");
    ClearPartTable();
    ASSERT_TRUE(SetCurrentPart(60));
    CurrentPart().actualSize = 60;
    // The second clear finds nothing written since the first and must still leave the table empty.
    ClearPartTable();
    ClearPartTable();
    for (int k = 1; k <= MAX_PARTS; ++k) {
        // Reading through SetCurrentPart moves the current record along to the last one; the clear
        // at the end makes record 1 current again.
        ASSERT_TRUE(SetCurrentPart(k));
        const PartRecord& r = CurrentPart();
        EXPECT_EQ(r.part, 0) << k;
        EXPECT_EQ(r.actualSize, 0) << k;
        EXPECT_STREQ(r.path, "") << k;
    }
    ClearPartTable();
}

TEST(PartTable, NumbersOutsideTheTableNeverReachIt) {
    ClearPartTable();
    // 0 and MAX_PARTS + 1 lie just outside the two ends of the table, -1 and 1000 further off.
    for (int k : {-1, 0, MAX_PARTS + 1, 1000}) {
        EXPECT_FALSE(IsPartNumber(k));
        // PartAt returns a reference and so must give some record even for a wrong number. It
        // gives one that is no part of the table, where a write does no harm to a real part.
        PartRecord& outside = PartAt(k);
        for (int j = 1; j <= MAX_PARTS; ++j) {
            EXPECT_NE(&outside, &PartAt(j));
        }
        SetText(PartAt(k).path, "lost");
        EXPECT_STREQ(PartAt(k).path, "");  // emptied on the next such call
        // A refused number leaves the current record as it was, here record 1 from the clear.
        EXPECT_FALSE(SetCurrentPart(k));
        EXPECT_EQ(CurrentPartNumber(), 1);
    }
    for (int j = 1; j <= MAX_PARTS; ++j) {
        EXPECT_STREQ(PartAt(j).path, "");
    }
    EXPECT_TRUE(IsPartNumber(1));
    EXPECT_TRUE(IsPartNumber(MAX_PARTS));
}

class PartFiles : public ::testing::Test {
  protected:
    void SetUp() override { ClearPartTable(); }
    void TearDown() override { ClearPartTable(); }

    // The tests of this fixture go by the path returned here, not by the bare name, since the
    // fixture does not enter its directory.
    std::string Make(const std::string& name, const std::string& text = "data") {
        std::string path = dir_.File(name);
        WriteFile(path, text);
        return path;
    }

    ScratchDirectory dir_;
};

TEST_F(PartFiles, RemovePartFilesDeletesExactlyTheNamedFilesOnce) {
    // A cancelled three-part run: records 1, 2 and 5 name files; other files
    // of the directory are not the table's.
    SetText(PartAt(1).path, Make("part1").c_str());
    SetText(PartAt(2).path, Make("part2").c_str());
    // Records 3 and 4 stay empty, so a walk that stopped at the first empty path would leave part5
    // behind.
    SetText(PartAt(5).path, Make("part5").c_str());
    Make("input.uue");
    Make("other");
    RemovePartFiles();
    EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"input.uue", "other"}));
    // The emptied paths are what keeps the second call below from deleting new files that bear the
    // old names.
    for (int k = 1; k <= MAX_PARTS; ++k) {
        EXPECT_STREQ(PartAt(k).path, "");
    }
    // The same names again: a second call must not touch them.
    Make("part1");
    Make("part2");
    RemovePartFiles();
    EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"input.uue", "other", "part1", "part2"}));
}

// The last record, written as the current one, names a file like any other.
TEST_F(PartFiles, RemovePartFilesReachesTheLastRecord) {
    ASSERT_TRUE(SetCurrentPart(MAX_PARTS));
    SetText(CurrentPart().path, Make("part99").c_str());
    SetText(PartAt(MAX_PARTS - 1).path, Make("part98").c_str());
    RemovePartFiles();
    EXPECT_TRUE(dir_.Entries().empty());
    EXPECT_STREQ(PartAt(MAX_PARTS).path, "");
}

TEST_F(PartFiles, RemovePartFilesIgnoresFilesThatAreGone) {
    // The missing file comes first, so this also shows that the walk goes on to record 2 after a
    // removal that fails.
    SetText(PartAt(1).path, dir_.File("never-made").c_str());
    SetText(PartAt(2).path, Make("part2").c_str());
    RemovePartFiles();
    EXPECT_TRUE(dir_.Entries().empty());
    EXPECT_STREQ(PartAt(1).path, "");
}

TEST_F(PartFiles, CloseAndCleanClosesTheHandlesAndRemovesTheParts) {
    std::string input = Make("input.uue", "begin 644 x\n");
    int in = KVLOPEN(input.c_str(), OF_READ, 12);
    SetText(PartAt(1).path, Make("part1").c_str());
    int out = KVLOPEN(PartAt(1).path, OF_CREATE, 4);
    ASSERT_GE(in, 0);
    ASSERT_GE(out, 0);
    ASSERT_EQ(KVPUTS(static_cast<int16_t>(out), "abc"), 3);
    CloseAndClean(in, out);
    EXPECT_EQ(KVCLOSE(static_cast<int16_t>(in)), -1);  // already closed
    EXPECT_EQ(KVCLOSE(static_cast<int16_t>(out)), -1);
    // The input is closed but kept, because no record of the table names it.
    EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"input.uue"});
}

TEST_F(PartFiles, CloseAndCleanWithoutHandlesStillRemovesTheParts) {
    SetText(PartAt(3).path, Make("part3").c_str());
    CloseAndClean(-1, -1);
    EXPECT_TRUE(dir_.Entries().empty());
}

TEST_F(PartFiles, FileSizes) {
    // 70000 does not fit 16 bits: a size cut to them would come out as 70000 - 65536 = 4464.
    std::string file = Make("sized", std::string(70000, 'z'));
    EXPECT_EQ(FileSizeOfName(file.c_str()), 70000);
    // By name, a missing file gives -1; by handle, as below, a wrong handle gives 1. The two marks
    // must not be mixed up.
    EXPECT_EQ(FileSizeOfName(dir_.File("missing").c_str()), -1);
    int h = KVLOPEN(file.c_str(), OF_READ, 0);
    ASSERT_GE(h, 0);
    EXPECT_EQ(FileSizeOfHandle(h), 70000);
    KVCLOSE(static_cast<int16_t>(h));
    // A handle that names no open file: 1, never 0.
    EXPECT_EQ(FileSizeOfHandle(h), 1);
    EXPECT_EQ(FileSizeOfHandle(-1), 1);
    EXPECT_EQ(FileSizeOfHandle(KV_MAX_HANDLES), 1);
    // An open file without bytes does give 0, so a caller can tell an empty input from a wrong
    // handle.
    std::string empty = Make("empty", "");
    h = KVLOPEN(empty.c_str(), OF_READ, 0);
    EXPECT_EQ(FileSizeOfHandle(h), 0);
    KVCLOSE(static_cast<int16_t>(h));
}

TEST_F(PartFiles, ExistsAndRemove) {
    std::string file = Make("here");
    EXPECT_TRUE(FileExists(file.c_str()));
    EXPECT_FALSE(FileExists(dir_.File("absent").c_str()));
    EXPECT_FALSE(FileExists(dir_.path().c_str()));  // a directory is no file
    EXPECT_FALSE(FileExists(""));
    EXPECT_FALSE(FileExists(nullptr));
    RemoveFile(file.c_str());
    EXPECT_FALSE(FileExists(file.c_str()));
    RemoveFile(file.c_str());  // gone already: ignored
    RemoveFile(nullptr);
    RemoveFile("");
    EXPECT_TRUE(dir_.Entries().empty());
}

TEST(BaseName, AcceptsBothSeparators) {
    struct Case {
        const char* path;
        const char* base;
    } cases[] = {
        {"C:\\DIR\\SUB/FILE.UUE", "FILE.UUE"},
        {"FILE.UUE", "FILE.UUE"},
        {"/home/user/file.uue", "file.uue"},
        {"dir/", ""},
        {"a\\b", "b"},
        {"", ""},
    };
    // The last separator of either kind decides: in the first case the slash stands behind both
    // backslashes, so only what follows it is the base. A path that ends in a separator has an
    // empty base.
    for (const Case& c : cases) {
        EXPECT_STREQ(BaseName(c.path), c.base) << c.path;
    }
    // Null gives an empty string and not null, so the result can be used as text without a check.
    EXPECT_STREQ(BaseName(nullptr), "");
}

class TempPaths : public ::testing::Test {
  protected:
    ScratchDirectory dir_{ScratchDirectory::Enter::Yes};
};

TEST_F(TempPaths, EveryNameIsNewAndInTheCurrentDirectory) {
    char cwd[PATH_TEXT_SIZE];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // Some files with names of the same form are already there.
    for (int i = 0; i < 20; ++i) {
        WriteFile(dir_.File(".~TR" + std::to_string(i) + ".TMP"), "old");
    }
    std::set<std::string> before;
    // The set starts with the 20 old names and takes in each new one, so every name is checked
    // against the old files and against all names given before it.
    for (const std::string& name : dir_.Entries()) {
        before.insert(name);
    }
    for (int i = 0; i < 400; ++i) {
        char path[PATH_TEXT_SIZE];
        ASSERT_EQ(MakeTempPath(path), 0);
        std::string name = path;
        ASSERT_EQ(name.rfind(std::string(cwd) + "/", 0), 0u) << name;
        std::string base = BaseName(path);
        EXPECT_EQ(before.count(base), 0u) << base;
        // A missing file would give -1, so 0 shows that the call itself made the file. That is
        // what holds the name against another process looking for one.
        EXPECT_EQ(FileSizeOfName(path), 0) << "created empty";
        before.insert(base);
    }
    // 20 old files and 400 new ones: none was replaced, and nothing else was left behind.
    EXPECT_EQ(dir_.Entries().size(), 420u);
}

TEST_F(TempPaths, TwoProcessesAtOnceGetDifferentNames) {
    constexpr int PER_PROCESS = 300;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    std::vector<pid_t> children;
    for (int child = 0; child < 2; ++child) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child must close its copy of the write end, or its own read below would wait for
            // an end of file that cannot come.
            close(ready[1]);
            // Nothing is written to the pipe. The read returns 0 at the end of file, and this byte
            // stays unset.
            char go;
            // Both start together when the parent closes the pipe.
            if (read(ready[0], &go, 1) < 0) {
                // The child is a copy of the whole test process. _exit ends it at once, so it
                // neither goes on with other tests nor writes out buffered output inherited from
                // the parent.
                _exit(2);
            }
            std::string names;
            int failures = 0;
            for (int i = 0; i < PER_PROCESS; ++i) {
                char path[PATH_TEXT_SIZE];
                if (MakeTempPath(path) != 0) {
                    ++failures;
                } else {
                    names += std::string(path) + "\n";
                }
            }
            // The child's memory is its own, so the names reach the parent through a file, list0
            // or list1. It is written after the loop, so that it does not slow the children while
            // they compete for names.
            FILE* out = std::fopen(("list" + std::to_string(child)).c_str(), "w");
            if (out == nullptr) {
                _exit(3);
            }
            std::fputs(names.c_str(), out);
            // The file must be closed here, because _exit does not write out what stdio still
            // holds.
            std::fclose(out);
            _exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    close(ready[0]);
    // This is the last open write end once the children have closed theirs, and closing it lets
    // both reads return.
    close(ready[1]);
    for (pid_t pid : children) {
        int status = 0;
        // A list is complete only when its child has ended, so both are waited for before any is
        // read.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::set<std::string> names;
    for (int child = 0; child < 2; ++child) {
        std::ifstream in(dir_.File("list" + std::to_string(child)));
        for (std::string line; std::getline(in, line);) {
            // One set takes the names of both lists, so second is false for a name given twice,
            // whether within one process or across the two.
            EXPECT_TRUE(names.insert(line).second) << "given twice: " << line;
            EXPECT_EQ(FileSizeOfName(line.c_str()), 0);
        }
    }
    EXPECT_EQ(names.size(), 2u * PER_PROCESS);
}

TEST_F(TempPaths, FailsWithAnEmptyName) {
    // The old text shows that a failed call empties the field; a name left in it could be taken
    // for a new file.
    char path[PATH_TEXT_SIZE] = "stale";
    {
        platform::SysCalls calls = platform::RealSysCalls();
        // Every open fails here, whatever the name, as in a directory where no file may be made.
        // The other calls stay real.
        calls.open = [](const char*, int, mode_t) -> int {
            errno = EACCES;
            return -1;
        };
        platform::ScopedSysCalls scoped(calls);
        EXPECT_EQ(MakeTempPath(path), -1);
        EXPECT_STREQ(path, "");
    }
    // A current directory whose name leaves no room for a file name.
    std::string deep = dir_.path();
    while (deep.size() < PATH_TEXT_SIZE - 4) {
        // A single directory name has a limit of its own, commonly 255 bytes, so the path grows by
        // pieces of at most 200. It ends 4 or 3 characters short of PATH_TEXT_SIZE: after the
        // terminator and a slash, one or two characters are left for a name.
        deep += "/" + std::string(std::min<size_t>(200, PATH_TEXT_SIZE - 4 - deep.size()), 'd');
        ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    }
    ASSERT_EQ(chdir(deep.c_str()), 0);
    SetText(path, "stale");
    EXPECT_EQ(MakeTempPath(path), -1);
    EXPECT_STREQ(path, "");
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
}

TEST(ProgramPaths, AreBesideTheModule) {
    ASSERT_EQ(SetProgramPaths("/opt/tressil/bin/tressil"), 0);
    EXPECT_STREQ(TheProgram().modulePath, "/opt/tressil/bin/tressil");
    EXPECT_STREQ(TheProgram().configPath, "/opt/tressil/bin/TRESSIL.INI");
    EXPECT_STREQ(TheProgram().helpPath, "/opt/tressil/bin/TRESSIL.HLP");
    // Without a slash there is no directory part, so the two names stand alone and are relative to
    // the current directory.
    ASSERT_EQ(SetProgramPaths("tressil"), 0);
    EXPECT_STREQ(TheProgram().configPath, "TRESSIL.INI");
    EXPECT_STREQ(TheProgram().helpPath, "TRESSIL.HLP");
    // A directory too long for TRESSIL.INI behind it: nothing is cut.
    // The module path fits 128 characters, "TRESSIL.INI" in its place does not.
    std::string longPath = "/" + std::string(117, 'd') + "/tressil";
    // The path has 1 + 117 + 8 = 126 characters. Its directory part, with both slashes, has 119,
    // and the 11 of TRESSIL.INI behind it make 130.
    ASSERT_LE(longPath.size(), 128u);
    EXPECT_EQ(SetProgramPaths(longPath.c_str()), -1);
    // All three are emptied, even the module path, which would have fitted, so the paths set by
    // the call before do not stay in force.
    EXPECT_STREQ(TheProgram().modulePath, "");
    EXPECT_STREQ(TheProgram().configPath, "");
    EXPECT_STREQ(TheProgram().helpPath, "");
}

}  // namespace
