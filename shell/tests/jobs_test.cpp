// Jobs started from the window: dropped files, the open dialog, the busy
// state while a job runs, Cancel, Exit, and the report after each job.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/command_line.h"
#include "jobcore/jobstate.h"
#include "jobcore/services.h"
#include "platform/automation.h"
#include "platform/commdlg.h"
#include "shell/dispatch.h"
#include "shell/ids.h"
#include "shell/results.h"
#include "shell/startup.h"
#include "testsupport/files.h"
#include "testsupport/random_bytes.h"
#include "window_support.h"

namespace {

using platform::automation::FileDialogAnswer;
using platform::automation::FileDialogKind;
using platform::automation::FileDialogRequest;
using platform::automation::ScopedFileDialogHandler;
using shelltest::ProgramWindow;
using testsupport::Exists;
using testsupport::RandomBytes;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Big enough that the job turns the message pump many times.
constexpr size_t BIG_SIZE = 300000;

// MF_BYCOMMAND finds the id in submenus too, so the handle of the whole menu bar is enough.
bool Greyed(HMENU menu, UINT id) {
    return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0;
}

// Fixture for jobs that run in the program's window. A test writes its input, hands DuringJob a
// callback, starts the job, and then looks at boxes_, the files and the window. The callback must
// be in place before the start, because the job is over when Drop returns; ranDuringJob() then
// tells whether it was called, since expectations in a callback that never ran cannot fail.
class WindowJobs : public ProgramWindow {
  protected:
    void SetUp() override {
        ProgramWindow::SetUp();
        // By name: a name without an encoded extension is encoded.
        Configure({{"decodemethod", "180"}});
    }

    // Drops files on the window and lets the program work until it is idle
    // again.
    void Drop(const std::vector<std::string>& paths) {
        // ASSERT leaves this helper, not the test that called it, so after a refused drop there is
        // no pumping and the test goes on to its own checks. Tests whose job closes the window
        // drop the files directly and pump until quit() instead.
        ASSERT_TRUE(platform::automation::DropFiles(main_, paths));
        Pump();
    }

    // The texts in the order the boxes came up. Comparing the whole list also catches an
    // unexpected extra report.
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const auto& box : boxes_) {
            texts.push_back(box.text);
        }
        return texts;
    }
};

TEST_F(WindowJobs, WhileBusyTheJobCommandsAreGreyedAndDropsRefused) {
    WriteFile(Work("BIG.BIN"), RandomBytes(BIG_SIZE, 1));
    WriteFile(Work("OTHER.BIN"), "other\n");
    HMENU menu = GetMenu(main_);
    HMENU system = GetSystemMenu(main_, FALSE);
    DuringJob([&] {
        for (UINT id : {IDM_ENCODE, IDM_DECODE, IDM_CFGGENERAL, IDM_CFGENCODE, IDM_CFGDECODE}) {
            EXPECT_TRUE(Greyed(menu, id)) << id;
        }
        EXPECT_TRUE(Greyed(system, SC_ENCODEFILE));
        EXPECT_TRUE(Greyed(system, SC_DECODEFILE));
        // Exit must stay available, since it is one of the ways to stop a running job.
        for (UINT id : {IDM_EXIT, IDM_ABOUT, IDM_HELPINDEX, IDM_HELPSUPPORT}) {
            EXPECT_FALSE(Greyed(menu, id)) << id;
        }
        HWND cancel = GetDlgItem(main_, IDC_CANCELBUTTON);
        EXPECT_TRUE(IsWindowVisible(cancel));
        EXPECT_TRUE(IsWindowEnabled(cancel));
        // The window itself refuses the drop here, so the call returns false. In
        // DropWhileASetWaitsIsRefused the drop is accepted and the refusal comes later as a
        // message box.
        EXPECT_FALSE(platform::automation::DropFiles(main_, {Work("OTHER.BIN")}));
        EXPECT_FALSE(platform::automation::ChooseMenuItem(main_, IDM_ENCODE));
        EXPECT_FALSE(platform::automation::ChooseMenuItem(main_, SC_DECODEFILE, true));
        // The F2 key of a greyed command does nothing either.
        EXPECT_TRUE(platform::automation::PressKey(main_, VK_F2));
    });
    // A dropped file's output may be named in the save dialog; no open
    // dialog comes.
    ScopedFileDialogHandler dialogs([this](const FileDialogRequest& request) {
        // This handler is already in force while the job runs, so a greyed command that got
        // through and asked for a file would show up here. The cancel lets the job go on after the
        // failure is noted.
        if (request.kind == FileDialogKind::Open) {
            ADD_FAILURE() << "an open dialog came up";
            return FileDialogAnswer::Cancel();
        }
        return FileDialogAnswer::Choose({Work(request.proposedName)});
    });
    Drop({Work("BIG.BIN")});
    EXPECT_TRUE(ranDuringJob());
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"BIG.BIN Successfully UU Encoded to\r\n" +
                                                    Work("BIG.uue")}));
    // The refused drop was not kept for later either.
    EXPECT_FALSE(Exists(Work("OTHER.uue")));
    for (UINT id : {IDM_ENCODE, IDM_DECODE, IDM_CFGGENERAL, IDM_CFGENCODE, IDM_CFGDECODE}) {
        EXPECT_FALSE(Greyed(menu, id)) << id;
    }
    EXPECT_FALSE(Greyed(system, SC_ENCODEFILE));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(main_, IDC_CANCELBUTTON)));
    // The status line keeps the result until the next job.
    char status[128] = "x";
    // The buffer starts as "x", so a call that left it untouched would fail the comparison. The
    // status line names the output without its directory, where the message box gives the full
    // path.
    GetWindowText(GetDlgItem(main_, IDC_STATUSLINE), status, sizeof status);
    EXPECT_STREQ(status, "BIG.BIN Successfully UU Encoded to BIG.uue");
}

// A cancelled job is not reported as a failure: the box has the information icon, the unfinished
// output is gone, and the window stays open.
TEST_F(WindowJobs, CancelGivesTheAbortedReportAndRemovesTheOutput) {
    WriteFile(Work("BIG.BIN"), RandomBytes(BIG_SIZE, 2));
    DuringJob([&] { EXPECT_TRUE(platform::automation::ClickButton(main_, IDC_CANCELBUTTON)); });
    Drop({Work("BIG.BIN")});
    ASSERT_TRUE(ranDuringJob());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "UU Encode of BIG.BIN Aborted");
    EXPECT_EQ(boxes_[0].style & MB_ICONMASK, MB_ICONINFORMATION);
    EXPECT_FALSE(Exists(Work("BIG.uue")));
    EXPECT_TRUE(IsWindow(main_));
}

// A job runs with its input's directory as the current one and goes back afterwards, as the next
// test shows. Removing the bare name BIG.uue after the way back would hit the file in the work
// directory, which is why one of that name is put there.
TEST_F(WindowJobs, AnAbortedJobBesideItsInputRemovesNothingInTheCurrentDirectory) {
    std::filesystem::create_directory(dir_.File("in"));
    WriteFile(dir_.File("in/BIG.BIN"), RandomBytes(BIG_SIZE, 3));
    WriteFile(Work("BIG.uue"), "a file of the same name that is not the job's\n");
    DuringJob([&] { platform::automation::ClickButton(main_, IDC_CANCELBUTTON); });
    Drop({dir_.File("in/BIG.BIN")});
    ASSERT_EQ(BoxTexts(), (std::vector<std::string>{"UU Encode of BIG.BIN Aborted"}));
    EXPECT_FALSE(Exists(dir_.File("in/BIG.uue")));
    EXPECT_TRUE(Exists(Work("BIG.uue")));
}

TEST_F(WindowJobs, OutputGoesBesideTheInputAndTheDirectoryComesBack) {
    std::filesystem::create_directory(dir_.File("in"));
    WriteFile(dir_.File("in/DATA.BIN"), RandomBytes(BIG_SIZE, 4));
    // Filled from inside the job, because the old directory is current again when Drop returns.
    std::string during;
    DuringJob([&] { during = std::filesystem::current_path().string(); });
    Drop({dir_.File("in/DATA.BIN")});
    EXPECT_EQ(during, dir_.File("in"));
    EXPECT_EQ(std::filesystem::current_path().string(), dir_.File("work"));
    EXPECT_TRUE(Exists(dir_.File("in/DATA.uue")));
    EXPECT_FALSE(Exists(Work("DATA.uue")));
}

// Exit stops the job, whose unfinished output is removed, and then closes the window and ends the
// message loop. Unlike Cancel, it brings up no Aborted box.
TEST_F(WindowJobs, ExitWhileBusyStopsTheJobAndClosesWithoutAReport) {
    WriteFile(Work("BIG.BIN"), RandomBytes(BIG_SIZE, 5));
    DuringJob([&] { EXPECT_TRUE(platform::automation::ChooseMenuItem(main_, IDM_EXIT)); });
    ASSERT_TRUE(platform::automation::DropFiles(main_, {Work("BIG.BIN")}));
    PumpUntil([&] { return quit(); });
    EXPECT_TRUE(ranDuringJob());
    EXPECT_TRUE(quit());
    EXPECT_FALSE(IsWindow(main_));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
    EXPECT_FALSE(Exists(Work("BIG.uue")));
}

TEST_F(WindowJobs, CloseBoxWhileBusyWaitsForTheJobToStop) {
    WriteFile(Work("BIG.BIN"), RandomBytes(BIG_SIZE, 6));
    DuringJob([&] {
        // The request is accepted at once, but the window outlives this callback and goes after
        // the job has stopped.
        EXPECT_TRUE(platform::automation::CloseFromDesktop(main_));
        // Still there while the job runs.
        EXPECT_TRUE(IsWindow(main_));
    });
    ASSERT_TRUE(platform::automation::DropFiles(main_, {Work("BIG.BIN")}));
    PumpUntil([&] { return quit(); });
    EXPECT_TRUE(ranDuringJob());
    EXPECT_FALSE(IsWindow(main_));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
}

// The answer while busy is no, yet the request is not forgotten: the window closes after the job
// without being asked again.
TEST_F(WindowJobs, EndOfSessionIsRefusedWhileBusyAndTheWindowClosesAfterTheJob) {
    WriteFile(Work("BIG.BIN"), RandomBytes(BIG_SIZE, 7));
    DuringJob([&] { EXPECT_FALSE(platform::automation::QueryEndSession()); });
    ASSERT_TRUE(platform::automation::DropFiles(main_, {Work("BIG.BIN")}));
    PumpUntil([&] { return quit(); });
    EXPECT_TRUE(ranDuringJob());
    EXPECT_FALSE(IsWindow(main_));
}

// Agreeing while idle is remembered. It takes effect after the next job, which runs to its end and
// is not stopped halfway as it is by Exit.
TEST_F(WindowJobs, AfterAnEndOfSessionThatDidNotHappenTheNextJobRunsAndThenTheWindowCloses) {
    // This program agreed; another one refused, so the session goes on.
    ASSERT_TRUE(platform::automation::QueryEndSession());
    WriteFile(Work("DATA.BIN"), RandomBytes(BIG_SIZE, 12));
    ASSERT_TRUE(platform::automation::DropFiles(main_, {Work("DATA.BIN")}));
    PumpUntil([&] { return quit(); });
    EXPECT_FALSE(IsWindow(main_));
    // The job ran to its end, without a report.
    EXPECT_TRUE(ReadFile(Work("DATA.uue")).starts_with("begin 644 DATA.BIN"));
    // The begin line could also come from a job that stopped halfway; the end line shows that the
    // text was completed.
    EXPECT_NE(ReadFile(Work("DATA.uue")).find("\r\nend\r\n"), std::string::npos);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
}

TEST_F(WindowJobs, MinimisedForTheJobAndRestoredAfterwards) {
    Configure({{"decodemethod", "180"}, {"minimizewhenrun", "1"}});
    WriteFile(Work("BIG.BIN"), RandomBytes(BIG_SIZE, 8));
    bool iconic = false;
    // Sampled inside the job, since the window is restored by the time Drop returns.
    DuringJob([&] { iconic = IsIconic(main_); });
    Drop({Work("BIG.BIN")});
    EXPECT_TRUE(iconic);
    EXPECT_FALSE(IsIconic(main_));
}

TEST_F(WindowJobs, StaysAnIconWhenAskedTo) {
    Configure({{"decodemethod", "180"}, {"minimizewhenrun", "1"}, {"stayiconwhendone", "1"}});
    // 100 bytes are enough, as nothing has to happen while this job runs.
    WriteFile(Work("DATA.BIN"), RandomBytes(100, 9));
    Drop({Work("DATA.BIN")});
    EXPECT_TRUE(IsIconic(main_));
}

TEST_F(WindowJobs, EachFileOfAFailingSetIsReportedAfterItsOwnJob) {
    // No file format: every encode fails with -1, before it has taken its
    // method, so the report names the method the job state holds.
    Configure({{"decodemethod", "180"}, {"encodetype", "0"}});
    WriteFile(Work("ONE.BIN"), "1\n");
    WriteFile(Work("TWO.BIN"), "2\n");
    std::vector<int> waiting;
    // This handler has to fill boxes_ itself, because BoxTexts() reads from there. It also notes
    // how many files still wait at the moment of each box, which cannot be found out after Drop
    // has returned.
    platform::automation::ScopedMessageBoxHandler boxes(
        [&](const platform::automation::MessageBoxRequest& request) {
            boxes_.push_back(request);
            // With two files this gives 1 and then 0. Reports held back to the end of the set
            // would give 0 both times.
            waiting.push_back(TheFileQueue().count - TheFileQueue().current);
            return 0;
        });
    Drop({Work("ONE.BIN"), Work("TWO.BIN")});
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Could not Auto Encode ONE.BIN",
                                                    "Could not Auto Encode TWO.BIN"}));
    // The first report comes while the second file still waits.
    EXPECT_EQ(waiting, (std::vector<int>{1, 0}));
    EXPECT_EQ(boxes_[0].style & MB_ICONMASK, MB_ICONEXCLAMATION);
}

// A failed job clears away its unfinished output. ONE.uue is the finished output of the job
// before, so a name left over from that job must not be taken for something to remove.
TEST_F(WindowJobs, AFailureBeforeAnyOutputRemovesNoEarlierOutput) {
    WriteFile(Work("ONE.BIN"), RandomBytes(500, 13));
    Drop({Work("ONE.BIN")});
    ASSERT_TRUE(Exists(Work("ONE.uue")));
    // The next job fails before it names an output of its own.
    Configure({{"decodemethod", "180"}, {"encodetype", "0"}});
    WriteFile(Work("TWO.BIN"), "2\n");
    Drop({Work("TWO.BIN")});
    ASSERT_EQ(boxes_.size(), 2u);
    // The text says UU where the test above has Auto: the first job left its method in the job
    // state, and the failing one did not replace it.
    EXPECT_EQ(boxes_[1].text, "Could not UU Encode TWO.BIN");
    EXPECT_TRUE(Exists(Work("ONE.uue")));
}

// listMode is not set here, which makes the queue a command-line set: its files run without boxes
// and the program quits after the last one. The posted WM_NEXTFILE starts the set.
TEST_F(WindowJobs, CommandLineSetRunsWithoutReportsAndClosesTheProgram) {
    WriteFile(Work("ONE.BIN"), RandomBytes(200, 10));
    WriteFile(Work("TWO.BIN"), RandomBytes(200, 11));
    const console::CommandLine line = console::ParseCommandLine({"-eu", "ONE.BIN", "TWO.BIN"});
    ASSERT_EQ(console::ApplyCommandLine(line), "");
    ASSERT_EQ(QueueInputNames(main_, line.names), 0);
    PostMessage(main_, WM_NEXTFILE, 0, 0);
    PumpUntil([&] { return quit(); });
    EXPECT_TRUE(quit());
    EXPECT_EQ(quitCode(), EXIT_ALL_DONE);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
    const std::string text = ReadFile(Work("ONE.uue"));
    // Both begin lines are looked for in ONE.uue, because the second file of the set goes into the
    // same text as the first.
    EXPECT_NE(text.find("begin 644 ONE.BIN"), std::string::npos);
    EXPECT_NE(text.find("begin 644 TWO.BIN"), std::string::npos);
}

// TWO.BIN is queued behind GONE.BIN, yet there is one box in all: the first name that cannot be
// read ends the program, and the set does not move on to the next.
TEST_F(WindowJobs, AQueuedFileThatIsGoneEndsTheProgram) {
    WriteFile(Work("TWO.BIN"), "2\n");
    Drop({Work("TWO.BIN"), Work("TWO.BIN")});
    boxes_.clear();
    std::filesystem::remove(Work("TWO.BIN"));
    ASSERT_EQ(QueueInputNames(main_, {Work("GONE.BIN"), Work("TWO.BIN")}), 0);
    // Marks the queue as a dropped set. Such a set normally leaves the program open, but the
    // missing file closes it all the same.
    TheJob().listMode = true;
    PostMessage(main_, WM_NEXTFILE, 0, 0);
    PumpUntil([&] { return quit(); });
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Can't read " + Work("GONE.BIN") +
                                                    "\r\nNo such file or directory."}));
    EXPECT_EQ(boxes_[0].style & MB_ICONMASK, MB_ICONSTOP);
    EXPECT_FALSE(IsWindow(main_));
}

TEST_F(WindowJobs, DropWhileASetWaitsIsRefused) {
    WriteFile(Work("ONE.BIN"), "1\n");
    // Puts the name in the queue without posting WM_NEXTFILE, so a set is waiting while no job
    // runs.
    QueueAppend(Work("ONE.BIN").c_str());
    ASSERT_TRUE(platform::automation::DropFiles(main_, {Work("ONE.BIN")}));
    PumpUntil([&] { return !boxes_.empty(); });
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].text.find("still working"), std::string::npos);
    EXPECT_EQ(TheFileQueue().count, 1);
    QueueClear();
}

// --- the open dialog ------------------------------------------------------------

class WindowOpenDialog : public WindowJobs {
  protected:
    // The dialogs that came up during Command, in order: the open dialog first, then the save
    // dialog if the job gets that far.
    std::vector<FileDialogRequest> requests_;
    std::vector<FileDialogAnswer> answers_;

    // Answers the open dialog with `open` and the save dialog by taking the
    // proposed name.
    void Command(UINT id, FileDialogAnswer open) {
        // The handler lives until Pump() is done, so it also answers a save dialog that comes up
        // once the job is under way.
        ScopedFileDialogHandler handler([&](const FileDialogRequest& request) {
            requests_.push_back(request);
            if (request.kind == FileDialogKind::Save) {
                return FileDialogAnswer::Choose({Work(request.proposedName)});
            }
            return open;
        });
        SendMessage(main_, WM_COMMAND, id, 0);
        Pump();
    }
};

TEST_F(WindowOpenDialog, EncodeOffersItsFiltersAndEncodesTheChosenFile) {
    WriteFile(Work("my data.bin"), RandomBytes(500, 12));
    Command(IDM_ENCODE, FileDialogAnswer::Choose({Work("my data.bin")}));
    ASSERT_GE(requests_.size(), 1u);
    const FileDialogRequest& open = requests_[0];
    EXPECT_EQ(open.kind, FileDialogKind::Open);
    EXPECT_EQ(open.title, "Encode");
    // Filter numbers count from 1, so this is All Files.
    EXPECT_EQ(open.filterIndex, 1);
    // A multiple selection comes back as a list (OFN_EXPLORER).
    EXPECT_EQ(open.flags, 0x1A04u | OFN_EXPLORER);
    using Filters = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(open.filters, (Filters{{"All Files", "*.*"},
                                     {"Archive Files", "*.arc;*.zip;*.zoo;*.lzh"},
                                     {"Executable Files", "*.exe;*.com"}}));
    // A menu job may ask for the output's name.
    ASSERT_EQ(requests_.size(), 2u);
    EXPECT_EQ(requests_[1].kind, FileDialogKind::Save);
    // One name with a blank in it is one file, not a multiple selection.
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"my data.bin Successfully UU Encoded to\r\n" +
                                                    Work("my data.uue")}));
    EXPECT_TRUE(Exists(Work("my data.uue")));
    EXPECT_EQ(TheFileQueue().count, 0);
}

TEST_F(WindowOpenDialog, DecodeOffersTheEncodedFileFilters) {
    Command(IDM_DECODE, FileDialogAnswer::Cancel());
    // The cancel ends the command before any job starts, so no save dialog follows.
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].title, "Decode");
    using Filters = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(requests_[0].filters,
              (Filters{{"Encoded Files", "*.UUE;*.XXE;*.MME;*.UU;*.XX;*.MM;*.B64;*.HQX;*.HEX"},
                       {"UUencoded Files", "*.UUE;*.UU"},
                       {"XXencoded Files", "*.XXE;*.XX"},
                       {"MIME Files", "*.MME;*.MM;*.B64"},
                       {"BINHEX Files", "*.HQX;*.HEX"},
                       {"All Files", "*.*"}}));
    // A cancel is silent.
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(WindowOpenDialog, SeveralChosenFilesRunAsASetInTheirOrder) {
    // With encodetype 0 each job fails before it has an output, so each file leaves one box and no
    // save dialog comes between. The names are not in alphabetical order, so a sorted queue would
    // be noticed.
    Configure({{"decodemethod", "180"}, {"encodetype", "0"}});
    for (const char* name : {"C.BIN", "A.BIN", "B.BIN"}) {
        WriteFile(Work(name), name);
    }
    Command(IDM_ENCODE, FileDialogAnswer::Choose({Work("C.BIN"), Work("A.BIN"), Work("B.BIN")}));
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Could not Auto Encode C.BIN",
                                                    "Could not Auto Encode A.BIN",
                                                    "Could not Auto Encode B.BIN"}));
}

// Unlike a cancel, which is silent, a dialog that fails brings up a box with the error's code.
TEST_F(WindowOpenDialog, ADialogErrorIsShownWithItsCode) {
    Command(IDM_ENCODE, FileDialogAnswer::InvalidName("bad\x01name"));
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"askuu(): Common Dialog Error 12290!"}));
}

// An unreadable name from the open dialog is told and the window stays, whereas the same fault in
// a queued set ends the program.
TEST_F(WindowOpenDialog, AChosenFileThatCannotBeReadIsTold) {
    Command(IDM_ENCODE, FileDialogAnswer::Choose({Work("MISSING.BIN")}));
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Can't Read " + Work("MISSING.BIN") +
                                                    ".\r\nNo such file or directory."}));
    EXPECT_TRUE(IsWindow(main_));
}

}  // namespace
