// The main sequence in-process, offscreen: what each way through it shows
// and the exit status it ends with.
#include "setup/sequence.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/dde.h"
#include "platform/instance.h"
#include "platform/library.h"
#include "platform/syscalls.h"
#include "setup/ids.h"
#include "setup/install_dialog.h"
#include "setup/run.h"
#include "setup/script.h"
#include "support.h"

namespace {

using platform::automation::ClickButton;
using platform::automation::ScopedDialogHandler;
using setuptest::Compressed;
using setuptest::MessageBoxRequest;
using testsupport::ListDirectory;
using testsupport::ReadFile;

using Sequence = setuptest::SequenceTest;

TEST_F(Sequence, WithoutAShellItInstallsAndSaysItDidNotAddTheProgram) {
    platform::desktop::ScopedShellAbsent noShell;
    // Steps() gives access to the functions the sequence calls, and a test replaces one by
    // assigning to it before RunSetup.
    setup::Steps().registerFileTypes = nullptr;  // the registration has tests of its own
    EXPECT_EQ(RunSetup(), setup::EXIT_INSTALLED);
    // No tressil.REG is among the files here, while the runs that keep the registration step leave
    // one in the destination.
    EXPECT_EQ(ListDirectory(Destination()), (std::vector<std::string>{"TRESSIL.HLP", "tressil"}));
    EXPECT_TRUE(ReadFile(Destination("tressil")) == setuptest::ProgramBytes());
    EXPECT_TRUE(ReadFile(Destination("TRESSIL.HLP")) == setuptest::HelpBytes());
    // Fatal, as the lines below index into the boxes.
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[0].text, "Directory " + Destination() + " does not exist! Create it?");
    EXPECT_EQ(boxes_[1].text,
              "Setup has installed Tressil successfully\nbut did not add it to Explorer!");
    EXPECT_EQ(boxes_[1].caption, "Tressil Setup Program");
    // The style also carries the button bits, so the icon is masked out before it is compared.
    EXPECT_EQ(boxes_[1].style & MB_ICONMASK, MB_ICONEXCLAMATION);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(std::string(cwd), Destination()) << "the destination is made current";
}

TEST_F(Sequence, TheOlderShellIsNamedProgramManagerAndIsOfferedNoRegistration) {
    // Static so that the lambda can count without a capture, and reset because the value outlives
    // a repeated run.
    static int registrations;
    registrations = 0;
    setup::Steps().registerFileTypes = [](HWND) { ++registrations; };
    setenv("TRESSIL_WINDOWS_VERSION", "3.10", 1);
    EXPECT_EQ(RunSetup(), setup::EXIT_INSTALLED);
    // Taken out as soon as the run is over, since the variable would change the shell's name in
    // the tests that follow.
    unsetenv("TRESSIL_WINDOWS_VERSION");
    EXPECT_TRUE(
        Shown("Setup has installed Tressil successfully\nand added it to Program Manager."));
    EXPECT_EQ(registrations, 0);
}

TEST_F(Sequence, AGroupThatIsMadeGives1009AndTheNewerShellIsOfferedTheRegistration) {
    static int registrations;
    registrations = 0;
    // Reports a group only if it is handed a progress window. The success message below therefore
    // also shows that the window existed when the group was made.
    setup::Steps().createGroup = [](HWND progress) { return progress != nullptr ? 1 : 0; };
    setup::Steps().registerFileTypes = [](HWND) { ++registrations; };
    EXPECT_EQ(RunSetup(), setup::EXIT_INSTALLED);
    EXPECT_TRUE(Shown("Setup has installed Tressil successfully\nand added it to Explorer."));
    EXPECT_EQ(boxes_.back().style & MB_ICONMASK, MB_ICONINFORMATION);
    EXPECT_EQ(registrations, 1);
}

TEST_F(Sequence, ExitInstallationEndsWithoutInstalling) {
    // The function passed to RunSetup answers the install dialog in the user's place.
    EXPECT_EQ(RunSetup([](HWND dialog) { ClickButton(dialog, setup::INSTALL_ANSWER_EXIT); }),
              setup::EXIT_USER_EXITED);
    EXPECT_FALSE(testsupport::Exists(Destination()));
    EXPECT_TRUE(boxes_.empty());
}

struct SameCase {
    const char* name;
    // Takes the real path of the source directory and gives another way to write it. A plain
    // function pointer is enough because the lambdas capture nothing.
    std::string (*spell)(const std::string& disk);
};

class SameDirectory : public Sequence, public ::testing::WithParamInterface<SameCase> {};

TEST_P(SameDirectory, IsRefusedHoweverItIsSpelled) {
    const std::string typed = GetParam().spell(Disk());
    EXPECT_EQ(RunSetup([&](HWND dialog) {
                  // The dialog is already counted when this runs, so 1 means the first showing.
                  // The second has to be left by Exit, or the same refusal would come round again.
                  if (installDialogs_ == 1) {
                      SetDlgItemText(dialog, setup::IDC_DESTINATION, typed.c_str());
                      ClickButton(dialog, setup::INSTALL_ANSWER_INSTALL);
                  } else {
                      ClickButton(dialog, setup::INSTALL_ANSWER_EXIT);
                  }
              }),
              setup::EXIT_USER_EXITED);
    EXPECT_EQ(installDialogs_, 2) << "the install dialog comes back";
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Source and Destination Directory cannot be the Same!");
    EXPECT_EQ(boxes_[0].style & MB_ICONMASK, MB_ICONEXCLAMATION);
    // The source directory holds just what it held before, so the refusal came ahead of any
    // copying.
    EXPECT_EQ(ListDirectory(Disk()),
              (std::vector<std::string>{"SETUP.INF", "TRESSIL.HL_", "tressi_"}));
}

// Comparing the typed text would catch the first case alone. The link needs the directories
// themselves compared, and the case with dots relies on the source directory being called "disk".
INSTANTIATE_TEST_SUITE_P(
    Spellings, SameDirectory,
    ::testing::Values(SameCase{"AsItIs", [](const std::string& d) { return d; }},
                      SameCase{"WithASeparator", [](const std::string& d) { return d + "/"; }},
                      SameCase{"ThroughALink",
                               [](const std::string& d) {
                                   const std::string link = d + "-link";
                                   symlink(d.c_str(), link.c_str());
                                   return link;
                               }},
                      SameCase{"WithDots", [](const std::string& d) { return d + "/../disk/./"; }}),
    [](const auto& info) { return std::string(info.param.name); });

// A directory inside the source is a different directory, so a test for a common beginning of the
// two paths would refuse too much.
TEST_F(Sequence, ADirectoryBelowTheSourceIsAccepted) {
    destination_ = Disk("sub");
    EXPECT_EQ(RunSetup(), setup::EXIT_INSTALLED);
    EXPECT_EQ(ListDirectory(Disk("sub")),
              (std::vector<std::string>{"TRESSIL.HLP", "tressil", "tressil.REG"}));
}

TEST_F(Sequence, TheDestinationKeepsItsCase) {
    // Neither level exists yet, so the run also has to create the parent.
    destination_ = scratch_.File("Mixed/Case");
    EXPECT_EQ(RunSetup(), setup::EXIT_INSTALLED);
    EXPECT_EQ(ListDirectory(scratch_.File("Mixed/Case")),
              (std::vector<std::string>{"TRESSIL.HLP", "tressil", "tressil.REG"}));
    // Needs a file system that tells upper from lower case. A destination turned to capitals would
    // have left this directory.
    EXPECT_FALSE(testsupport::Exists(scratch_.File("MIXED")));
}

// Answering No creates nothing and leads back to the dialog instead of ending the run. The second
// dialog is then left, which gives the exit status.
TEST_F(Sequence, ARefusedDestinationBringsTheInstallDialogBack) {
    answer_ = [](const MessageBoxRequest& box) {
        return box.text.find("does not exist") != std::string::npos ? IDNO : 0;
    };
    EXPECT_EQ(RunSetup(), setup::EXIT_USER_EXITED);
    EXPECT_EQ(installDialogs_, 2);
    EXPECT_FALSE(testsupport::Exists(Destination()));
}

struct LoadCase {
    const char* name;
    void (*prepare)(const std::string& disk);
    // The texts of the boxes in the order they appear. The word DISK in capitals stands for the
    // source path, which is not known until the test runs.
    std::vector<std::string> messages;
};

void PrintTo(const LoadCase& c, std::ostream* out) {
    *out << c.name;
}

class LoadFailure : public Sequence, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadFailure, IsToldUnderTheFirstCaptionAndEndsTheRun) {
    // The script is removed or overwritten before the run starts.
    GetParam().prepare(Disk());
    EXPECT_EQ(RunSetup(), setup::EXIT_START_FAILED);
    EXPECT_EQ(installDialogs_, 0);
    ASSERT_EQ(boxes_.size(), GetParam().messages.size());
    for (size_t i = 0; i < boxes_.size(); ++i) {
        std::string expected = GetParam().messages[i];
        // The search is for capitals, so the "diskette" in the same message is left alone.
        const size_t at = expected.find("DISK");
        if (at != std::string::npos) {
            expected.replace(at, 4, Disk());
        }
        EXPECT_EQ(boxes_[i].text, expected);
        // The application's name comes from the script, which has not been read, so the caption is
        // the plain one and not "Tressil Setup Program".
        EXPECT_EQ(boxes_[i].caption, "Setup");
        EXPECT_EQ(boxes_[i].style & MB_ICONMASK, MB_ICONSTOP);
    }
    EXPECT_EQ(boxes_.back().style & MB_TASKMODAL, MB_TASKMODAL);
}

// A bad line brings two boxes, one from the parser with the line and one from its caller. A
// missing end is reported by the caller alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadFailure,
    ::testing::Values(
        LoadCase{"MissingScript",
                 [](const std::string& disk) { unlink((disk + "/SETUP.INF").c_str()); },
                 {"The DISK/SETUP.INF file cannot be found.\nPlease verify the distribution "
                  "diskette."}},
        LoadCase{"BadLine",
                 [](const std::string& disk) {
                     testsupport::WriteFile(disk + "/SETUP.INF",
                                            setuptest::ScriptText({"[Files]", "x", "[End]"}));
                 },
                 {"Bad Line:\r\nx", "SETUP.INF file is bad!\nCannot Continue!"}},
        LoadCase{"NoEnd",
                 [](const std::string& disk) {
                     testsupport::WriteFile(disk + "/SETUP.INF",
                                            setuptest::ScriptText({"[Application]"}));
                 },
                 {"SETUP.INF file is bad!\nCannot Continue!"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Sequence, NoMemoryForTheScriptIsMessage1001) {
    platform::SysCalls calls = platform::RealSysCalls();
    calls.calloc = [](size_t, size_t) -> void* { return nullptr; };
    // Declared outside the block so that the real calls are back before the results are checked.
    int status = 0;
    {
        platform::ScopedSysCalls noMemory(calls);
        status = RunSetup();
    }
    EXPECT_EQ(status, setup::EXIT_START_FAILED);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text,
              "Insufficient memory to run Setup.\nClose some applications and try again.");
    EXPECT_EQ(boxes_[0].caption, "Setup");
}

TEST_F(Sequence, WithoutTheExpansionLibraryItSaysSoAndEnds) {
    platform::ScopedMissingModule missing("LZEXPAND.DLL");
    EXPECT_EQ(RunSetup(), setup::EXIT_START_FAILED);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text,
              "Cannot find the LZEXPAND.DLL File.\nPlease verify the distribution diskette.");
    // The caption has the application's name in it, so the script had already been loaded when the
    // library was found missing.
    EXPECT_EQ(boxes_[0].caption, "Tressil Setup Program");
    EXPECT_EQ(boxes_[0].style & MB_ICONMASK, MB_ICONSTOP);
    EXPECT_EQ(installDialogs_, 0);
}

TEST_F(Sequence, ASecondCopyDoesNothing) {
    // The test takes the lock itself and plays the first copy. It must be released before the
    // later runs, which would otherwise end at once as well.
    const int held = AcquireInstanceLock(setup::SETUP_LOCK_NAME);
    ASSERT_GE(held, 0);
    EXPECT_EQ(RunSetup(), setup::EXIT_START_FAILED);
    ReleaseInstanceLock(held);
    EXPECT_EQ(installDialogs_, 0);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(RunSetup(), setup::EXIT_INSTALLED) << "the lock is given back at the end";
    // A second full run succeeds over an existing installation, and it shows that the run before
    // it released its lock.
    EXPECT_EQ(RunSetup(), setup::EXIT_INSTALLED);
}

TEST_F(Sequence, AFailedCopyIsMessage1006) {
    // The program comes before the help file, so it is copied completely before the missing file
    // stops the run. A finished file stays in the destination, as the last check shows.
    unlink(Disk("TRESSIL.HL_").c_str());
    answer_ = [](const MessageBoxRequest&) { return IDYES; };  // Yes, cancel
    EXPECT_EQ(RunSetup(), setup::EXIT_NOT_INSTALLED);
    EXPECT_TRUE(
        Shown("Tressil has not been successfully installed.\nYou must run Setup again "
              "before using Tressil."));
    EXPECT_EQ(boxes_.back().style & MB_ICONMASK, MB_ICONEXCLAMATION);
    EXPECT_EQ(ListDirectory(Destination()), std::vector<std::string>{"tressil"});
}

// Bytes left on the simulated disk. At file level because the write lambda must not capture
// anything.
int gRoom = 0;

TEST_F(Sequence, AFullDiskIsMessage1012WithNoPartialFileAndTheRunFails) {
    platform::SysCalls calls = platform::RealSysCalls();
    calls.write = [](int fd, const void* buffer, size_t count) -> ssize_t {
        if (gRoom <= 0) {
            errno = ENOSPC;
            return -1;
        }
        // Writes as much as fits, as a real disk may. With 848 bytes left, a request for 16384
        // writes 848 and returns that count, and the next call fails with ENOSPC.
        const size_t take = count < static_cast<size_t>(gRoom) ? count : gRoom;
        gRoom -= static_cast<int>(take);
        return platform::RealSysCalls().write(fd, buffer, take);
    };
    gRoom = 50000;  // the program does not fit
    int retries = 0;
    answer_ = [&](const MessageBoxRequest& box) {
        if (box.text.rfind("Cannot create destination file.", 0) == 0) {
            // Retry once, then cancel. The room is never refilled, so the second attempt fails as
            // well and the run comes to an end.
            return ++retries == 1 ? IDRETRY : IDCANCEL;
        }
        return 0;  // Yes to the questions
    };
    int status = 0;
    {
        platform::ScopedSysCalls fullDisk(calls);
        status = RunSetup();
    }
    EXPECT_EQ(status, setup::EXIT_NOT_INSTALLED);
    EXPECT_EQ(retries, 2);
    EXPECT_TRUE(Shown("has not been successfully installed"));
    // The streamed text is evaluated on a failure alone, when the list has an entry, so front() is
    // not called on an empty list.
    EXPECT_TRUE(ListDirectory(Destination()).empty()) << ListDirectory(Destination()).front();
}

// Reads the total bar at every pump of the sequence.
std::vector<int> gTotals;

// Each message takes one reading and posts the next, so one is waiting whenever the sequence pumps
// its messages. This goes on until the window is destroyed.
LRESULT RecordTotals(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER + 9) {
        HWND bar = GetDlgItem(setup::Run().progressDialog, setup::IDC_TOTALBAR);
        // There is no bar before the progress dialog exists. Such a round records nothing but
        // still posts the next message.
        if (bar != nullptr) {
            gTotals.push_back(GetWindowWord(bar, 2));
        }
        PostMessage(window, WM_USER + 9, 0, 0);
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

TEST_F(Sequence, TheTotalBarCountsTheStepsOfTheScript) {
    std::vector<std::string> lines = {
        "[Application]", "AppName=Tressil", "[Disks]", "1=d", "[Dirs]", "1=.", "2=a",
        "3=b",           "[Files]"};
    // One-byte files without flags, stored under their own names, so each is a plain copy and a
    // single step.
    for (int i = 0; i < 10; ++i) {
        const std::string name = "f" + std::to_string(i);
        lines.push_back(name + "," + name + ",1,1,1");
        WriteDiskFile(name, "x");
    }
    lines.insert(lines.end(), {"[PM Info]", "f0,zero", "f1,one", "[End]"});
    WriteScript(lines);
    WNDCLASS wc{};
    wc.lpfnWndProc = RecordTotals;
    wc.hInstance = GetProgramInstance();
    wc.lpszClassName = "SetupTestTotals";
    RegisterClass(&wc);
    HWND recorder = CreateWindow("SetupTestTotals", "", WS_OVERLAPPED, 0, 0, 1, 1, nullptr, nullptr,
                                 GetProgramInstance(), nullptr);
    gTotals.clear();
    // Posted when the destination is asked for, so the first reading comes
    // from the pump before the first directory entry.
    answer_ = [&](const MessageBoxRequest& box) {
        if (box.text.find("does not exist") != std::string::npos) {
            PostMessage(recorder, WM_USER + 9, 0, 0);
        }
        return 0;
    };
    EXPECT_EQ(RunSetup(), setup::EXIT_INSTALLED);
    // The window goes first: that ends the chain of posted messages, and a class cannot be
    // unregistered while it still has a window.
    DestroyWindow(recorder);
    UnregisterClass("SetupTestTotals", GetProgramInstance());
    ASSERT_FALSE(gTotals.empty());
    EXPECT_EQ(gTotals.front(), 5) << "1 x 100 / 17";
    // The pumps come before each of the 3 directories and each of the 10
    // files: steps 1 to 13 of 17 are done at those times.
    std::vector<int> expected;
    for (int done = 1; done <= 13; ++done) {
        // Multiplied before the division to keep the whole percent: 5, 11, 17 and so on up to 76
        // for step 13.
        expected.push_back(done * 100 / 17);
    }
    std::vector<int> seen;
    for (int value : gTotals) {
        // Several readings may fall on one step, so repeats in a row are dropped. The 13 expected
        // values all differ, which means no step can be lost this way.
        if (seen.empty() || seen.back() != value) {
            seen.push_back(value);
        }
    }
    EXPECT_EQ(seen, expected);
}

}  // namespace
