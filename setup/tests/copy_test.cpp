// The copy engine offscreen: the destination tree, expansion under the
// expanded name, the time check, the disk prompt, and failures that leave
// nothing half-written.
#include "setup/copy_engine.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/syscalls.h"
#include "progressbar/barcontrol.h"
#include "setup/ids.h"
#include "setup/progress.h"
#include "setup/run.h"
#include "setup/script.h"
#include "support.h"
#include "testsupport/random_bytes.h"

namespace {

using platform::automation::ClickButton;
using platform::automation::ScopedDialogHandler;
using setuptest::Compressed;
using setuptest::MessageBoxRequest;
using testsupport::ListDirectory;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Runs the copy engine inside the test process with small scripts and generated disk files.
// CopyEngine sets up the state behind setup::Run() and the progress dialog, Files parses a script
// and makes the destination, and CopyFiles or CreateDestinationTree is then called directly.
// Message boxes are answered through answer_ and recorded in boxes_, while a ScopedDialogHandler
// answers the disk prompt. The failure tests replace system calls for a limited scope, and then
// check that the destination holds no partial file.
constexpr time_t SOURCE_TIME = 1'600'000'000;  // September 2020

// Sets access and modification time alike. A failed assertion leaves only this helper, and the
// test itself goes on.
void SetTime(const std::string& path, time_t seconds, long nanoseconds = 0) {
    const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// If stat fails, the failure is recorded and the zeroed structure is returned, so the caller's
// comparisons still have defined values.
struct stat StatusOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status;
}

// Reads the position from the window word at offset 2 of the bar, so the tests see what the
// control itself holds.
WORD BarPosition(int id) {
    return GetWindowWord(GetDlgItem(setup::Run().progressDialog, id), 2);
}

class CopyEngine : public setuptest::SetupTest {
  protected:
    void SetUp() override {
        SetupTest::SetUp();
        // The window class of the bars has to exist before the dialog that contains them is
        // created.
        ASSERT_TRUE(progressbar::RegisterBlueBar(GetProgramInstance()));
        // Clears what the previous test left in the shared run state, so the fields have to be
        // filled in after it.
        setup::ResetRun();
        setup::Run().caption = "Tressil Setup Program";
        // The source directory carries its trailing slash, while the destination is given without
        // one; later checks compare these exact strings.
        setup::Run().sourceDirectory = Disk() + "/";
        setup::Run().destinationDirectory = Destination();
        ASSERT_NE(setup::CreateProgressDialog(), nullptr);
        setup::ShowProgressDialog();
    }
    void TearDown() override {
        // The dialog goes first, because a window class cannot be unregistered while windows of it
        // exist.
        setup::DestroyProgressDialog();
        progressbar::UnregisterBlueBar(GetProgramInstance());
        SetupTest::TearDown();
    }

    // Parses the script with these [Files] lines (disk 1 "Disk One", disk
    // 2 "Disk Two", directory 1 the destination) and makes the destination.
    void Files(const std::vector<std::string>& files, bool makeDestination = true) {
        std::vector<std::string> lines = {"[Application]", "AppName=Tressil", "[Disks]",
                                          "1=Disk One",    "2=Disk Two",      "[Dirs]",
                                          "1=.",           "[Files]"};
        lines.insert(lines.end(), files.begin(), files.end());
        lines.push_back("[Options]");
        lines.push_back("1=Extras");
        lines.push_back("[End]");
        ASSERT_TRUE(setup::ParseScript(setuptest::ScriptText(lines).c_str()));
        // With the destination in place, a test of the file copy is not interrupted by the
        // question about creating it.
        if (makeDestination) {
            ASSERT_EQ(mkdir(Destination().c_str(), 0755), 0);
        }
    }

    std::vector<std::string> Installed() const { return ListDirectory(Destination()); }
};

TEST_F(CopyEngine, ACompressedFileGoesInUnderItsExpandedName) {
    Files({"Tressil program,tressi_,1,1,90000,c", "Read me,README,1,1,6"});
    WriteDiskFile("tressi_", Compressed(setuptest::ProgramBytes(), 'l'));
    WriteDiskFile("README", "hello\n");
    ASSERT_TRUE(setup::CopyFiles(setup::Run().progressDialog));
    EXPECT_EQ(Installed(), (std::vector<std::string>{"README", "tressil"}));
    EXPECT_TRUE(ReadFile(Destination("tressil")) == setuptest::ProgramBytes());
    EXPECT_EQ(ReadFile(Destination("README")), "hello\n");
    // The script's entry has the expanded name now, so an item finds it.
    char name[setup::SCRIPT_TEXT_SIZE] = "tressil";
    // The lookup uses the installed name, although the script was parsed with tressi_, so it
    // depends on the copy having run first.
    EXPECT_EQ(setup::ScriptRequest(setup::REQ_DIR_OF_NAME, 0, name), 0);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(BarPosition(setup::IDC_FILEBAR), 0) << "set to 0 after each file";
}

TEST_F(CopyEngine, TheInstalledFileCarriesTheSourcesDateTimeAndPermissions) {
    // The entry has no c flag here, yet tressi_ is still expected to arrive as tressil.
    Files({"Tressil program,tressi_,1,1,90000", "Read me,README,1,1,6"});
    WriteDiskFile("tressi_", Compressed(setuptest::ProgramBytes(), 'l'));
    WriteDiskFile("README", "hello\n");
    // The two files get different modes, so that one fixed mode for all installed files would fail
    // the test.
    chmod(Disk("tressi_").c_str(), 0755);
    chmod(Disk("README").c_str(), 0640);
    // The nanoseconds are there to catch a copy that keeps whole seconds only.
    SetTime(Disk("tressi_"), SOURCE_TIME, 123'456'789);
    SetTime(Disk("README"), SOURCE_TIME - 86400);
    ASSERT_TRUE(setup::CopyFiles(setup::Run().progressDialog));
    const struct stat program = StatusOf(Destination("tressil"));
    EXPECT_EQ(program.st_mtim.tv_sec, SOURCE_TIME);
    EXPECT_EQ(program.st_mtim.tv_nsec, 123'456'789);
    // The mask removes the file type bits and leaves the permissions.
    EXPECT_EQ(program.st_mode & 0777, 0755u);
    const struct stat readme = StatusOf(Destination("README"));
    EXPECT_EQ(readme.st_mtim.tv_sec, SOURCE_TIME - 86400);
    EXPECT_EQ(readme.st_mode & 0777, 0640u);
}

// One row of the time check: the file on the disk, the age of the installed one, and the outcome.
// Only a newer installed file under the s flag brings the question; asked and copied are separate
// because the answer then decides about the copy.
struct TimeCase {
    const char* name;
    // Chooses between data.bi_ and data.bin on the disk; the installed name is data.bin in both
    // cases.
    bool compressed;
    // The s turns the time check on. Rows without it expect a replacement whatever the times are.
    const char* flags;
    long installedOffset;  // the installed file's time against the source's
    int answer;            // to the question, if it comes
    bool asked;
    bool copied;
};

// GoogleTest finds this function by argument lookup and prints the row's name instead of its raw
// bytes.
void PrintTo(const TimeCase& c, std::ostream* out) {
    *out << c.name;
}

// WithParamInterface adds only the parameter. TestWithParam would bring a second ::testing::Test
// base beside the one CopyEngine already has.
class TimeCheck : public CopyEngine, public ::testing::WithParamInterface<TimeCase> {};

TEST_P(TimeCheck, DecidesWhetherTheInstalledFileIsReplaced) {
    const TimeCase& c = GetParam();
    const std::string onDisk = c.compressed ? "data.bi_" : "data.bin";
    Files({"Data," + onDisk + ",1,1,20000," + c.flags});
    const std::string data = testsupport::RandomBytes(20000, 3);
    WriteDiskFile(onDisk, c.compressed ? Compressed(data, 'n') : data);
    SetTime(Disk(onDisk), SOURCE_TIME);
    WriteFile(Destination("data.bin"), "what was installed before");
    // Set after the write, which would otherwise replace the stamp with the current time. With an
    // offset of 3600 the installed file is stamped 1,600,003,600, one hour newer than the source.
    SetTime(Destination("data.bin"), SOURCE_TIME + c.installedOffset);
    // The text alone could not show that the old file was written again with the same contents, so
    // its inode is remembered too.
    const ino_t before = StatusOf(Destination("data.bin")).st_ino;
    answer_ = [&](const MessageBoxRequest&) { return c.answer; };

    ASSERT_TRUE(setup::CopyFiles(setup::Run().progressDialog));
    EXPECT_EQ(boxes_.size(), c.asked ? 1u : 0u);
    // EXPECT_EQ does not end the test, so the access to boxes_[0] needs its own guard.
    if (c.asked && !boxes_.empty()) {
        EXPECT_EQ(boxes_[0].text, "Destination File " + Destination("data.bin") +
                                      " Exists\r\nand is Newer. Overwrite Anyway?");
        // The style packs buttons, icon and default button into one number; each mask picks out
        // one of them.
        EXPECT_EQ(boxes_[0].style & MB_TYPEMASK, MB_YESNOCANCEL);
        EXPECT_EQ(boxes_[0].style & MB_ICONMASK, MB_ICONQUESTION);
        EXPECT_EQ(boxes_[0].style & MB_DEFMASK, MB_DEFBUTTON2) << "No is the default";
    }
    if (c.copied) {
        EXPECT_TRUE(ReadFile(Destination("data.bin")) == data);
        // The new file takes the time of the source even where it replaces a newer one.
        EXPECT_EQ(StatusOf(Destination("data.bin")).st_mtim.tv_sec, SOURCE_TIME);
    } else {
        EXPECT_EQ(ReadFile(Destination("data.bin")), "what was installed before");
        EXPECT_EQ(StatusOf(Destination("data.bin")).st_ino, before) << "not even rewritten";
    }
    // No file under the compressed name or a temporary one may remain beside it.
    EXPECT_EQ(Installed(), std::vector<std::string>{"data.bin"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimeCheck,
    ::testing::Values(
        TimeCase{"SameStampIsNotCopied", false, "s", 0, 0, false, false},
        TimeCase{"SameStampOfACompressedFileIsNotCopied", true, "c s", 0, 0, false, false},
        TimeCase{"NewerInstalledFileIsKeptWhenTheAnswerIsNo", false, "s", 3600, IDNO, true, false},
        TimeCase{"NewerInstalledFileIsKeptByDefault", true, "s", 3600, 0, true, false},
        TimeCase{"NewerInstalledFileIsReplacedWhenTheAnswerIsYes", false, "s", 3600, IDYES, true,
                 true},
        TimeCase{"OlderInstalledFileIsReplacedWithoutAQuestion", false, "s", -3600, 0, false, true},
        TimeCase{"WithoutTheFlagANewerFileIsReplaced", false, "", 3600, 0, false, true},
        TimeCase{"WithoutTheFlagTheSameStampIsCopiedAgain", false, "", 0, 0, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CopyEngine, AFileTheTimeCheckSkipsShowsAFullFileBar) {
    Files({"Data,data.bin,1,1,5,s"});
    WriteDiskFile("data.bin", "12345");
    SetTime(Disk("data.bin"), SOURCE_TIME);
    WriteFile(Destination("data.bin"), "12345");
    SetTime(Destination("data.bin"), SOURCE_TIME);
    std::string destination = Destination("data.bin");
    // Starting from 0 shows that the 100 comes from the skipped file. CopyOneFile is called
    // directly because CopyFiles sets the bar back to 0 after each file.
    setup::SetFileBar(0);
    EXPECT_EQ(setup::CopyOneFile(setup::Run().progressDialog, Disk("data.bin"), destination, 0),
              setup::CopyResult::Done);
    EXPECT_EQ(BarPosition(setup::IDC_FILEBAR), 100);
}

TEST_F(CopyEngine, AMissingFileBringsTheDiskPromptAndTheTypedDirectoryServesTheRest) {
    // Second is on disk 2, which gives the prompt its label. Third names disk 1 again but is found
    // in the typed folder, so it is a missing file that brings a prompt and not a change of the
    // disk number.
    Files({"First,first.txt,1,1,5", "Second,second.txt,1,2,6", "Third,third.txt,1,1,5"});
    WriteDiskFile("first.txt", "first");
    const std::string other = scratch_.File("disk2");
    ASSERT_EQ(mkdir(other.c_str(), 0755), 0);
    WriteFile(other + "/second.txt", "second");
    WriteFile(other + "/third.txt", "third");
    int prompts = 0;
    // The handler runs while CopyFiles is waiting in the prompt, and it has to close the dialog
    // itself or the call would not return.
    ScopedDialogHandler handler([&](HWND dialog) {
        ++prompts;
        char label[128];
        GetDlgItemText(dialog, setup::IDC_DISKLABEL, label, sizeof label);
        EXPECT_STREQ(label, "Disk Two");
        char source[256];
        GetDlgItemText(dialog, setup::IDC_SOURCEDIR, source, sizeof source);
        EXPECT_EQ(std::string(source), Disk() + "/");
        // Typed without its separator, which is added.
        SetDlgItemText(dialog, setup::IDC_SOURCEDIR, other.c_str());
        EXPECT_TRUE(ClickButton(dialog, setup::DISK_ANSWER_OK));
    });
    ASSERT_TRUE(setup::CopyFiles(setup::Run().progressDialog));
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(setup::Run().sourceDirectory, other + "/");
    EXPECT_EQ(ReadFile(Destination("second.txt")), "second");
    EXPECT_EQ(ReadFile(Destination("third.txt")), "third") << "taken from the new directory";
}

TEST_F(CopyEngine, TheDiskPromptsOkIsDisabledWhileItsDirectoryIsEmpty) {
    Files({"Missing,missing.txt,1,1,5"});
    ScopedDialogHandler handler([&](HWND dialog) {
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, setup::DISK_ANSWER_OK)));
        SetDlgItemText(dialog, setup::IDC_SOURCEDIR, "");
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, setup::DISK_ANSWER_OK)));
        // ClickButton reports false for the disabled button, so the prompt stays open and the
        // handler can go on.
        EXPECT_FALSE(ClickButton(dialog, setup::DISK_ANSWER_OK));
        // The folder does not have to exist for the button to come back; the text just must not be
        // empty.
        SetDlgItemText(dialog, setup::IDC_SOURCEDIR, "/x");
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, setup::DISK_ANSWER_OK)));
        // Cancel leads to the question whether to give up, and the Yes set below then makes
        // CopyFiles return false.
        EXPECT_TRUE(ClickButton(dialog, setup::DISK_ANSWER_CANCEL));
    });
    answer_ = [](const MessageBoxRequest&) { return IDYES; };
    EXPECT_FALSE(setup::CopyFiles(setup::Run().progressDialog));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text,
              "Setup has not completed installing Tressil.\nAre you sure you want to cancel?");
    EXPECT_EQ(setup::Run().sourceDirectory, Disk() + "/") << "Cancel keeps the source";
}

TEST_F(CopyEngine, TheDestinationTreeIsAskedForAndMadeLevelByLevel) {
    // Parsed directly and not through Files, whose script has a single directory entry and whose
    // destination would already exist.
    ASSERT_TRUE(setup::ParseScript(
        setuptest::ScriptText(
            {"[Dirs]", "1=.", "2=", "3=doc", "4=" + scratch_.File("abs"), "5=doc/more", "[End]"})
            .c_str()));
    // The parents one and two are missing as well, yet one question covers the whole path. The
    // trailing slash does not appear in the message.
    setup::Run().destinationDirectory = scratch_.File("one/two/dest/");
    answer_ = [](const MessageBoxRequest&) { return IDYES; };
    ASSERT_TRUE(setup::CreateDestinationTree(setup::Run().progressDialog));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text,
              "Directory " + scratch_.File("one/two/dest") + " does not exist! Create it?");
    EXPECT_EQ(boxes_[0].style & MB_TYPEMASK, MB_YESNOCANCEL);
    EXPECT_EQ(ListDirectory(scratch_.File("one/two/dest")), (std::vector<std::string>{"doc"}))
        << "'.' and an empty path make nothing";
    EXPECT_EQ(ListDirectory(scratch_.File("one/two/dest/doc")), (std::vector<std::string>{"more"}));
    EXPECT_TRUE(testsupport::Exists(scratch_.File("abs"))) << "an absolute path as it is";
    EXPECT_EQ(setup::Run().stepCounter, 6);
    EXPECT_EQ(BarPosition(setup::IDC_FILEBAR), 100);
}

TEST_F(CopyEngine, NoToTheMissingDestinationMakesNothing) {
    ASSERT_TRUE(setup::ParseScript(setuptest::ScriptText({"[Dirs]", "1=.", "[End]"}).c_str()));
    for (int answer : {IDNO, IDCANCEL}) {
        // The boxes add up over the calls, so the count of one holds only if each round starts
        // with an empty list.
        boxes_.clear();
        answer_ = [answer](const MessageBoxRequest&) { return answer; };
        EXPECT_FALSE(setup::CreateDestinationTree(setup::Run().progressDialog));
        EXPECT_EQ(boxes_.size(), 1u);
        EXPECT_FALSE(testsupport::Exists(Destination()));
    }
}

TEST_F(CopyEngine, ADirectoryThatCannotBeMadeIsMessage1004) {
    ASSERT_TRUE(setup::ParseScript(setuptest::ScriptText({"[Dirs]", "1=sub", "[End]"}).c_str()));
    // A plain file in the place of a parent makes mkdir fail for every user, whereas missing write
    // permission would not stop root.
    WriteFile(scratch_.File("plainfile"), "x");
    setup::Run().destinationDirectory = scratch_.File("plainfile/dest");
    answer_ = [](const MessageBoxRequest&) { return IDYES; };
    EXPECT_FALSE(setup::CreateDestinationTree(setup::Run().progressDialog));
    // The first box is the question about creating the destination, and the second reports the
    // failure.
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].text, "The " + scratch_.File("plainfile/dest") +
                                  " directory cannot be created.\nEnter another directory or "
                                  "try another drive.");

    boxes_.clear();
    // The destination exists in this half, so the question is not asked and the failure for sub is
    // the first box.
    ASSERT_EQ(mkdir(Destination().c_str(), 0755), 0);
    WriteFile(Destination("sub"), "a file where the directory would go");
    setup::Run().destinationDirectory = Destination();
    EXPECT_FALSE(setup::CreateDestinationTree(setup::Run().progressDialog));
    ASSERT_EQ(boxes_.size(), 1u);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(boxes_[0].text.rfind("The " + Destination("sub") + " directory", 0), 0u);
}

TEST_F(CopyEngine, FilesOfADeselectedOptionAreLeftOut) {
    Files({"Base,base.txt,1,1,4", "Extra,extra.txt,1,1,5,o1"});
    // The file extra.txt is not written to the disk, so an attempt to copy it would run into the
    // missing file handling.
    WriteDiskFile("base.txt", "base");
    // Comes after Files, since option 1 exists only once the script has been parsed.
    setup::SetOptionSelected(1, false);
    ASSERT_TRUE(setup::CopyFiles(setup::Run().progressDialog));
    EXPECT_EQ(Installed(), std::vector<std::string>{"base.txt"});
    EXPECT_EQ(setup::Run().stepCounter, 2) << "a file left out still counts its step";
}

// --- failures that must leave nothing behind ---------------------------------

int gWritesLeft = 0;

// Takes the place of the write call. With gWritesLeft at 2, two writes reach the real call and the
// third fails with ENOSPC. The counter also falls on failures, so writes keep failing until a test
// sets it again.
ssize_t WriteUntilTheDiskIsFull(int fd, const void* buffer, size_t count) {
    if (gWritesLeft-- <= 0) {
        errno = ENOSPC;
        return -1;
    }
    return platform::RealSysCalls().write(fd, buffer, count);
}

class CopyFailure : public CopyEngine {
  protected:
    // Answers 1012 with Retry `retries` times, then Cancel, and the cancel
    // question with Yes.
    void AnswerRetries(int retries) {
        answer_ = [this, retries](const MessageBoxRequest& box) {
            if (box.text.rfind("Cannot create destination file.", 0) == 0 ||
                box.text.rfind("Insufficient memory", 0) == 0) {
                // With retries at 1, the first failure makes the count 1 and is answered Retry;
                // the second makes it 2 and is answered Cancel.
                return ++failures_ <= retries ? IDRETRY : IDCANCEL;
            }
            return IDYES;
        };
    }
    int failures_ = 0;
};

TEST_F(CopyFailure, AReadErrorOfTheExpansionLeavesTheInstalledFileAsItWas) {
    Files({"Big,big.bi_,1,1,200000"});
    std::string file = Compressed(testsupport::RandomBytes(200000, 4), 'n');
    // Cutting off the last 1000 bytes lets the expansion begin normally and then run out of input.
    file.resize(file.size() - 1000);
    WriteDiskFile("big.bi_", file);
    WriteFile(Destination("big.bin"), "the old contents");
    AnswerRetries(1);
    EXPECT_FALSE(setup::CopyFiles(setup::Run().progressDialog));
    EXPECT_EQ(failures_, 2) << "reported, retried, reported again";
    EXPECT_TRUE(Shown("Cannot create destination file.\nTry again or cancel Setup."));
    EXPECT_EQ(boxes_[0].style & MB_TYPEMASK, MB_RETRYCANCEL);
    // The new contents must not touch the old file before they are complete, so both its text and
    // the absence of a second name are checked.
    EXPECT_EQ(ReadFile(Destination("big.bin")), "the old contents");
    EXPECT_EQ(Installed(), std::vector<std::string>{"big.bin"}) << "no partial file";
}

TEST_F(CopyFailure, AFullDiskLeavesNoPartialFile) {
    Files({"Big,big.bin,1,1,100000"});
    WriteDiskFile("big.bin", testsupport::RandomBytes(100000, 5));
    platform::SysCalls calls = platform::RealSysCalls();
    calls.write = WriteUntilTheDiskIsFull;
    // Two writes pass, so that part of the data has already been written when the disk is full.
    gWritesLeft = 2;
    AnswerRetries(0);
    {
        // Limited to this block, so that the real calls are back before the destination is
        // examined.
        platform::ScopedSysCalls fullDisk(calls);
        EXPECT_FALSE(setup::CopyFiles(setup::Run().progressDialog));
    }
    EXPECT_EQ(failures_, 1);
    // The message is evaluated only on failure, when the list has an entry, so front() is not
    // called on an empty list.
    EXPECT_TRUE(Installed().empty()) << Installed().front();
}

TEST_F(CopyFailure, ARetryOfACompressedFileFindsItsSourceAgain) {
    Files({"Tressil program,tressi_,1,1,90000"});
    WriteDiskFile("tressi_", Compressed(setuptest::ProgramBytes(), 'l'));
    platform::SysCalls calls = platform::RealSysCalls();
    calls.write = WriteUntilTheDiskIsFull;
    // One write succeeds, so the first attempt is under way and has to be undone before the retry.
    gWritesLeft = 1;
    int prompts = 0;
    // If the retry looked for the wrong source name, the disk prompt would open; this handler
    // counts and closes it, so that the test fails instead of waiting.
    ScopedDialogHandler noPrompt([&](HWND dialog) {
        ++prompts;
        ClickButton(dialog, setup::DISK_ANSWER_CANCEL);
    });
    answer_ = [&](const MessageBoxRequest&) {
        // The room has to be there before Retry is returned, because the next attempt starts
        // straight away.
        gWritesLeft = 1000;  // room again
        return IDRETRY;
    };
    {
        platform::ScopedSysCalls fullOnce(calls);
        EXPECT_TRUE(setup::CopyFiles(setup::Run().progressDialog));
    }
    EXPECT_EQ(prompts, 0) << "the source is still tressi_, not the expanded name";
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_TRUE(ReadFile(Destination("tressil")) == setuptest::ProgramBytes());
    EXPECT_EQ(Installed(), std::vector<std::string>{"tressil"});
}

TEST_F(CopyFailure, NoMemoryForTheCopyIsMessage1011) {
    Files({"Data,data.bin,1,1,5"});
    WriteDiskFile("data.bin", "12345");
    platform::SysCalls calls = platform::RealSysCalls();
    // A lambda without captures converts to the plain function pointer that the table of calls
    // holds.
    calls.calloc = [](size_t, size_t) -> void* { return nullptr; };
    AnswerRetries(0);
    {
        platform::ScopedSysCalls noMemory(calls);
        EXPECT_FALSE(setup::CopyFiles(setup::Run().progressDialog));
    }
    EXPECT_TRUE(
        Shown("Insufficient memory to copy file.\nClose another application or cancel Setup."));
    EXPECT_TRUE(Installed().empty());
}

TEST_F(CopyFailure, WithoutAnyoneToAskCancelIsTheDefault) {
    setup::Run().unattended = true;
    Files({"Big,big.bin,1,1,100000"});
    WriteDiskFile("big.bin", testsupport::RandomBytes(100000, 5));
    platform::SysCalls calls = platform::RealSysCalls();
    calls.write = WriteUntilTheDiskIsFull;
    // The very first write already fails. No answer_ is set in this test, so the outcome rests on
    // the default buttons.
    gWritesLeft = 0;
    platform::ScopedSysCalls fullDisk(calls);
    EXPECT_FALSE(setup::CopyFiles(setup::Run().progressDialog)) << "the defaults end it";
    // The copy error and then the question about giving up.
    ASSERT_EQ(boxes_.size(), 2u);
    // In a box with Retry and Cancel the second button is Cancel, so a run that nobody watches
    // ends instead of retrying forever.
    EXPECT_EQ(boxes_[0].style & MB_DEFMASK, MB_DEFBUTTON2);
}

TEST_F(CopyEngine, AnEntryOfSizeZeroShowsAFullBar) {
    // Liar claims 0 bytes but has 40000: the size in the script may distort the bar, but must not
    // shorten the copy.
    Files({"Empty,empty.txt,1,1,0", "Liar,liar.txt,1,1,0"});
    WriteDiskFile("empty.txt", "");
    WriteDiskFile("liar.txt", testsupport::RandomBytes(40000, 9));
    ASSERT_TRUE(setup::CopyFiles(setup::Run().progressDialog));
    EXPECT_EQ(ReadFile(Destination("empty.txt")), "");
    EXPECT_EQ(ReadFile(Destination("liar.txt")).size(), 40000u);
}

TEST(FilePercent, CountsIn64BitsAndStaysWithinTheBar) {
    // A size of 0 counts as complete whatever has been copied, which avoids a division by zero.
    EXPECT_EQ(setup::FilePercent(0, 0), 100);
    EXPECT_EQ(setup::FilePercent(5000, 0), 100);
    EXPECT_EQ(setup::FilePercent(0, 100), 0);
    EXPECT_EQ(setup::FilePercent(16384, 32768), 50);
    // 50 MB of 100 MB: 32 bits would wrap at 50 000 000 x 100.
    EXPECT_EQ(setup::FilePercent(50'000'000, 100'000'000), 50);
    EXPECT_EQ(setup::FilePercent(4'000'000'000ull, 4'000'000'000u), 100);
    // 300 x 100 / 100 would be 300, so the result is limited to 100.
    EXPECT_EQ(setup::FilePercent(300, 100), 100) << "a size that is too small";
}

// Clicks the progress dialog's Cancel from the pump between two files.
LRESULT CancelLater(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER + 7) {
        ClickButton(setup::Run().progressDialog, IDCANCEL);
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

TEST_F(CopyEngine, CancelAsksAndStopsAtTheNextStep) {
    Files({"First,first.txt,1,1,5", "Second,second.txt,1,1,6"});
    WriteDiskFile("first.txt", "first");
    WriteDiskFile("second.txt", "second");
    WNDCLASS wc{};
    wc.lpfnWndProc = CancelLater;
    wc.hInstance = GetProgramInstance();
    wc.lpszClassName = "SetupTestCanceller";
    RegisterClass(&wc);
    // The window is never shown; it exists to receive the posted message.
    HWND canceller = CreateWindow("SetupTestCanceller", "", WS_OVERLAPPED, 0, 0, 1, 1, nullptr,
                                  nullptr, GetProgramInstance(), nullptr);
    answer_ = [](const MessageBoxRequest&) { return IDYES; };
    // Posted and not sent, so the click waits in the queue until CopyFiles handles messages.
    // Sending it would press Cancel before the copy had been started.
    PostMessage(canceller, WM_USER + 7, 0, 0);
    EXPECT_FALSE(setup::CopyFiles(setup::Run().progressDialog));
    // The window is destroyed before its class is unregistered, as the class cannot go while a
    // window uses it.
    DestroyWindow(canceller);
    UnregisterClass("SetupTestCanceller", GetProgramInstance());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text,
              "Setup has not completed installing Tressil.\nAre you sure you want to cancel?");
    EXPECT_EQ(boxes_[0].style & MB_TYPEMASK, MB_YESNO);
    EXPECT_TRUE(setup::Run().cancelRequested);
    EXPECT_TRUE(Installed().empty()) << "the cancel came before the first file";
}

TEST_F(CopyEngine, DestinationPathsFollowTheirDirectoryEntries) {
    ASSERT_TRUE(setup::ParseScript(
        setuptest::ScriptText({"[Disks]", "1=d", "[Dirs]", "1=.", "2=", "3=Doc", "4=/Opt/Tools",
                               "[Files]", "a,A.txt,1,1,1", "b,B.txt,2,1,1", "c,C.txt,3,1,1",
                               "d,D.txt,4,1,1", "[End]"})
            .c_str()));
    setup::Run().destinationDirectory = "/Home/User/Tressil";
    // Files are numbered from 0 in script order here, while the directory entries they name start
    // at 1.
    EXPECT_EQ(setup::DestinationPathOf(0), "/Home/User/Tressil/A.txt");
    EXPECT_EQ(setup::DestinationPathOf(1), "/Home/User/Tressil/B.txt");
    EXPECT_EQ(setup::DestinationPathOf(2), "/Home/User/Tressil/Doc/C.txt");
    // An absolute directory entry is used as it stands, without the destination in front.
    EXPECT_EQ(setup::DestinationPathOf(3), "/Opt/Tools/D.txt");
    setup::Run().destinationDirectory = "/";
    // The root already ends in a slash, so joining must not produce "//A.txt".
    EXPECT_EQ(setup::DestinationPathOf(0), "/A.txt");
}

}  // namespace
