// The encode job with the user in the loop, through the platform layer's
// automation: its message boxes, the save dialog and the overwrite question,
// the progress reported to the main window, and Cancel pressed while a part
// is being written, driven by the message pump that the job runs.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "encoder/context.h"
#include "encoder/encoder.h"
#include "kavril3.h"
#include "platform/automation.h"
#include "platform/commdlg.h"
#include "platform/syscalls.h"
#include "platform/user.h"
#include "posting.h"
#include "shellcore/jobstate.h"
#include "shellcore/program.h"
#include "shellcore/services.h"
#include "shellcore/settings.h"
#include "support.h"
#include "testsupport/files.h"
#include "testsupport/random_bytes.h"

namespace encoder_test {
namespace {

using codec::CodeMethod;
using platform::automation::MessageBoxRequest;
using testsupport::Exists;
using testsupport::RandomBytes;
using testsupport::ReadFile;
using testsupport::ScratchDirectory;
using testsupport::WriteFile;

// A stand-in main window: records the progress sent to it and, once armed,
// keeps a message of its own waiting in the queue, which the job's pump
// dispatches after every block. When that message finds the job writing the
// part it waits for, it presses Cancel, as the Cancel button would.
constexpr UINT WM_TICK = WM_USER + 50;

// Global, because a window procedure is a plain function that gets no object of the test's.
// MainWindow resets it, so a test sets cancelWhenWriting only after making its window.
struct HookState {
    std::vector<int> progress;
    std::string cancelWhenWriting;  // a part's file name, or ""
    bool cancelPressed = false;
    // Taken at the moment of the press: the job deletes the file afterwards, and the test could no
    // longer tell whether it had been there.
    bool partFileExistedAtCancel = false;
    int ticks = 0;
};
HookState gHook;

// Keeps just one tick alive: each tick either posts the next one or presses Cancel and posts none,
// after which the queue can run empty.
LRESULT HookProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PROGRESS) {
        gHook.progress.push_back(static_cast<int>(wParam));
        return 1;
    }
    if (message == WM_TICK) {
        ++gHook.ticks;
        if (!gHook.cancelPressed && Job().outputPath == gHook.cancelWhenWriting) {
            gHook.cancelPressed = true;
            gHook.partFileExistedAtCancel = Exists(Job().outputPath);
            Job().cancelRequested = true;
        } else {
            PostMessage(window, WM_TICK, 0, 0);
        }
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

class MainWindow {
  public:
    MainWindow() {
        // A window class can be registered only once in a process, while each test makes a new
        // MainWindow.
        static bool registered = false;
        if (!registered) {
            WNDCLASS windowClass{};
            windowClass.lpfnWndProc = HookProc;
            windowClass.hInstance = GetProgramInstance();
            windowClass.lpszClassName = "EncoderTestMain";
            registered = RegisterClass(&windowClass) != 0;
        }
        window_ = CreateWindow("EncoderTestMain", "Tressil", WS_OVERLAPPED, 0, 0, 200, 100, nullptr,
                               nullptr, GetProgramInstance(), nullptr);
        EXPECT_NE(window_, nullptr);
        Program().mainWindow = window_;
        gHook = HookState{};
    }
    // The pointer is cleared before the window goes, so that nothing is sent to a destroyed one.
    // The last call works off what is still queued, such as a waiting tick, before the next test
    // starts.
    ~MainWindow() {
        Program().mainWindow = nullptr;
        DestroyWindow(window_);
        platform::automation::ProcessPending();
    }
    HWND handle() const { return window_; }

  private:
    HWND window_ = nullptr;
};

// Every message box of the job, answered with `answer`.
class Boxes {
  public:
    // The handler holds a pointer to this object, so the object has to stay where it is. seen is
    // declared before scoped_, hence built before the handler goes in and destroyed after it comes
    // out.
    explicit Boxes(int answer = IDOK)
        : scoped_([this, answer](const MessageBoxRequest& request) {
              seen.push_back(request);
              return answer;
          }) {}
    std::vector<MessageBoxRequest> seen;

  private:
    platform::automation::ScopedMessageBoxHandler scoped_;
};

TEST(EncoderCancel, DuringPartThreeOfFiveDeletesPartsOneToThree) {
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    MainWindow main;
    Boxes boxes;
    Apply({codec::FORMAT_SIMTEL, CodeMethod::UU, true, false, 4500});
    // Five parts of some 3000 bytes each.
    WriteFile("NAME.EXT", RandomBytes(14000, 1));
    gHook.cancelWhenWriting = "NAME3.uue";
    // The first tick has to come from the test; after it HookProc posts the next ones while the
    // job pumps messages.
    PostMessage(main.handle(), WM_TICK, 0, 0);
    EXPECT_EQ(RunEncode("NAME.EXT"), 1);
    EXPECT_EQ(Job().partCount, 5);
    EXPECT_TRUE(gHook.cancelPressed);
    // Without this, the listing below would not show that part 3 was deleted rather than never
    // created.
    EXPECT_TRUE(gHook.partFileExistedAtCancel);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"NAME.EXT"});
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(PartAt(k).path[0], '\0') << k;
    }
    EXPECT_TRUE(boxes.seen.empty());  // a cancel is reported by the shell, not here
    // A systemHandle of -1 in every slot means that the job left neither its input nor a part
    // open.
    for (int h = 0; h < KV_MAX_HANDLES; ++h) {
        EXPECT_EQ(KVTEST()[h].systemHandle, -1) << h;
    }
}

// The files of a batch share one output named after the first, so the second job goes on writing
// ONE.mme. Cancelling it has to remove the text of both.
TEST(EncoderCancel, DuringASingleFileBatchRemovesTheWholeOutput) {
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    MainWindow main;
    Apply({codec::FORMAT_SINGLE_FILE, CodeMethod::MIME, true, false, 60000});
    WriteFile("ONE.BIN", RandomBytes(5000, 2));
    WriteFile("TWO.BIN", RandomBytes(5000, 3));
    QueueAppend("ONE.BIN");
    QueueAppend("TWO.BIN");
    Queue().current = 0;
    ASSERT_EQ(RunEncode("ONE.BIN"), 0);
    ASSERT_TRUE(Exists("ONE.mme"));
    Queue().current = 1;
    // Set only now, since the first job writes ONE.mme too and would have been the one cancelled.
    gHook.cancelWhenWriting = "ONE.mme";
    PostMessage(main.handle(), WM_TICK, 0, 0);
    EXPECT_EQ(RunEncode("TWO.BIN"), 1);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"ONE.BIN", "TWO.BIN"}));
    EXPECT_FALSE(encoder::Batch().outputOpen);
    // The queue outlives the test, so it is emptied for the next one.
    QueueClear();
}

// Past 21 MB of input a 32-bit "read total x 100" would wrap.
TEST(EncoderProgress, EveryWholePercentOnceInOrderUpToAHundred) {
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    MainWindow main;
    Apply({codec::FORMAT_SINGLE_FILE, CodeMethod::UU, true, false, 60000});
    // 25165824 bytes times 100 is 2516582400, beyond the 2147483647 that a signed 32-bit number
    // holds.
    WriteFile("BIG.BIN", std::string(24u << 20, 'x'));
    ASSERT_EQ(RunEncode("BIG.BIN"), 0);
    std::vector<int> expected;
    // Starts at 0 because the first block of 45 bytes is far less than one percent. Comparing
    // whole lists also catches a percentage that is skipped, doubled or out of order.
    for (int percent = 0; percent <= 100; ++percent) {
        expected.push_back(percent);
    }
    expected.push_back(100);  // the job's closing report
    EXPECT_EQ(gHook.progress, expected);
}

// Each whole percentage is sent at the very block that reaches it, as a job
// that reads 45 bytes at a time sends it, whatever the job codes in one go.
TEST(EncoderProgress, SmallInputsReportAtTheBlockThatChangesThePercentage) {
    // At 2000 bytes a block is 2.25 percent, so the reports run 2, 4, 6, 9 and skip values. 4499
    // bytes are 99 full blocks and one of 44, and each block adds one percent. At 20000 bytes a
    // block is 0.225 percent: the first report is 0, and 1 comes with the fifth block, at 225
    // bytes.
    for (const auto& [format, size] :
         std::vector<std::pair<int16_t, size_t>>{{codec::FORMAT_SINGLE_FILE, 2000},
                                                 {codec::FORMAT_SINGLE_FILE, 4499},
                                                 {codec::FORMAT_SIMTEL, 20000}}) {
        ScratchDirectory dir(ScratchDirectory::Enter::Yes);
        MainWindow main;
        Apply({format, CodeMethod::UU, true, false, 4500});
        WriteFile("NAME.EXT", RandomBytes(size, 8));
        ASSERT_EQ(RunEncode("NAME.EXT"), 0);
        std::vector<int> expected;
        for (size_t read = 45;; read += 45) {
            // None of the three sizes is a multiple of 45, so the last block is short and the
            // total is capped.
            const size_t total = std::min(read, size);
            const int percent = static_cast<int>(total * 100 / size);
            if (expected.empty() || expected.back() != percent) {
                expected.push_back(percent);
            }
            if (total == size) {
                break;
            }
        }
        expected.push_back(100);
        EXPECT_EQ(gHook.progress, expected) << size;
    }
}

TEST(EncoderMessages, TooManyPartsIsToldAndNothingMade) {
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    Boxes boxes;
    Apply({codec::FORMAT_SIMTEL, CodeMethod::UU, true, true, 4500});
    // 400000 bytes make 8889 lines of 63 characters, some 560000, so at least 125 parts of 4500
    // would be needed.
    WriteFile("NAME.EXT", RandomBytes(400000, 4));
    EXPECT_EQ(RunEncode("NAME.EXT"), -2);
    ASSERT_EQ(boxes.seen.size(), 1u);
    // The refused job still leaves the number of parts it would need in partCount, and the message
    // has to quote the same number.
    const int required = Job().partCount;
    EXPECT_GT(required, 99);
    EXPECT_EQ(boxes.seen[0].text,
              "Too Many Output Parts for NAME.EXT with\r\nSize 400000 and Output "
              "Limit of 4500\r\nMaximum Parts 99; Required Parts " +
                  std::to_string(required) + ".");
    EXPECT_EQ(boxes.seen[0].caption, "Tressil");
    EXPECT_EQ(boxes.seen[0].style & MB_ICONHAND, MB_ICONHAND);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"NAME.EXT"});
}

// Tells the two replacement calls below which descriptor is the input. It is global because they
// are passed as plain function pointers, which can't carry any state.
int gInputFd = -1;
ssize_t FailingInputRead(int fd, void* buffer, size_t count) {
    if (fd == gInputFd) {
        errno = EIO;
        return -1;
    }
    return platform::RealSysCalls().read(fd, buffer, count);
}
ssize_t FailingWrite(int fd, const void* buffer, size_t count) {
    if (fd != gInputFd) {
        errno = ENOSPC;
        return -1;
    }
    return platform::RealSysCalls().write(fd, buffer, count);
}

// Opens the input itself, because the replacement calls need its descriptor before the job starts.
// They are put in place after the open and taken out again when scoped ends.
int RunFailing(const char* name, ssize_t (*read)(int, void*, size_t),
               ssize_t (*write)(int, const void*, size_t)) {
    const int16_t input = KVLOPEN(name, OF_READ, 0);
    gInputFd = KVFDTONORMFD(input);
    // EncodeJob gets only the handle, so the name that the read failure message quotes has to be
    // set here.
    SetText(Job().inputPath, name);
    platform::SysCalls calls = platform::RealSysCalls();
    calls.read = read;
    calls.write = write;
    platform::ScopedSysCalls scoped(calls);
    return encoder::EncodeJob(nullptr, input, 0);
}

TEST(EncoderMessages, ReadFailureIsToldAndLeavesNothing) {
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    Boxes boxes;
    Apply({codec::FORMAT_SINGLE_FILE, CodeMethod::UU, true, false, 60000});
    WriteFile("NAME.EXT", RandomBytes(1000, 5));
    EXPECT_EQ(RunFailing("NAME.EXT", FailingInputRead, platform::RealSysCalls().write), -2);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, "Read Failure on NAME.EXT.");
    EXPECT_EQ(boxes.seen[0].style & MB_ICONHAND, MB_ICONHAND);
    // Only the input may remain, whether or not the output had been created before the read
    // failed.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"NAME.EXT"});
}

TEST(EncoderMessages, AFullDiskIsToldAndLeavesNothing) {
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    Boxes boxes;
    Apply({codec::FORMAT_SINGLE_FILE, CodeMethod::UU, true, false, 60000});
    WriteFile("NAME.EXT", RandomBytes(1000, 6));
    EXPECT_EQ(RunFailing("NAME.EXT", platform::RealSysCalls().read, FailingWrite), -2);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, "Can't Write to NAME.uue.");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"NAME.EXT"});
}

// --- The output file and the user ---------------------------------------------------

TEST(EncoderOutput, DecliningToOverwriteKeepsTheFileAndEndsTheJob) {
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    Boxes boxes(IDNO);
    Apply({codec::FORMAT_SINGLE_FILE, CodeMethod::UU, true, false, 60000});
    TheSettings().overwriteexisting = 0;
    WriteFile("NAME.EXT", "abc");
    WriteFile("NAME.uue", "mine");
    // -3 stands for the user's choice not to go on; the failures above give -2, and a cancel
    // during the work gives 1.
    EXPECT_EQ(RunEncode("NAME.EXT", 1), -3);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, "Overwrite Existing NAME.uue");
    EXPECT_EQ(ReadFile("NAME.uue"), "mine");
    for (int h = 0; h < KV_MAX_HANDLES; ++h) {
        EXPECT_EQ(KVTEST()[h].systemHandle, -1) << h;
    }
}

// Both settings would bring up a question for a single output. With several parts neither may
// appear: the dialog handler fails the test, and a box would be answered No and recorded.
TEST(EncoderOutput, PartsOfSeveralReplaceOldFilesWithoutAQuestion) {
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    Boxes boxes(IDNO);
    Apply({codec::FORMAT_SIMTEL, CodeMethod::UU, true, false, 4500});
    TheSettings().overwriteexisting = 0;
    TheSettings().usedefaultnames = 0;
    platform::automation::ScopedFileDialogHandler dialogs(
        [](const platform::automation::FileDialogRequest&) {
            ADD_FAILURE() << "no save dialog for a part of several";
            return platform::automation::FileDialogAnswer::Cancel();
        });
    WriteFile("NAME.EXT", RandomBytes(10000, 7));
    WriteFile("NAME1.uue", "old");
    EXPECT_EQ(RunEncode("NAME.EXT", 1), 0);
    EXPECT_TRUE(boxes.seen.empty());
    EXPECT_NE(ReadFile("NAME1.uue"), "old");
}

TEST(EncoderOutput, TheSaveDialogProposesTheNameAndItsChoiceIsUsed) {
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    Boxes boxes;
    Apply({codec::FORMAT_SINGLE_FILE, CodeMethod::XX, true, false, 60000});
    TheSettings().usedefaultnames = 0;
    std::string proposed;
    std::string title;
    const std::string chosen = dir.path() + "/CHOSEN.TXT";
    platform::automation::ScopedFileDialogHandler dialogs(
        [&](const platform::automation::FileDialogRequest& request) {
            proposed = request.proposedName;
            title = request.title;
            return platform::automation::FileDialogAnswer::Choose({chosen});
        });
    WriteFile("NAME.EXT", "abc");
    EXPECT_EQ(RunEncode("NAME.EXT", 1), 0);
    EXPECT_EQ(proposed, "NAME.xxe");
    EXPECT_EQ(title, "Encode Output To");
    // abc is 0x61 0x62 0x63, in groups of six bits 24, 22, 9 and 35, which the XX alphabet writes
    // as M, K, 7 and X. The 1 in front stands for the length 3, and + alone is the line of length
    // 0.
    EXPECT_EQ(ReadFile(chosen), "begin 644 NAME.EXT\r\n1MK7X\r\n+\r\nend\r\n");
    EXPECT_EQ(std::string(Job().outputPath), chosen);
    // The default name is only a proposal and must not be created beside the chosen file.
    EXPECT_FALSE(Exists("NAME.xxe"));
}

TEST(EncoderOutput, CancellingTheSaveDialogEndsTheJobWithNothingMade) {
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    Apply({codec::FORMAT_SINGLE_FILE, CodeMethod::UU, true, false, 60000});
    TheSettings().usedefaultnames = 0;
    platform::automation::ScopedFileDialogHandler dialogs(
        [](const platform::automation::FileDialogRequest&) {
            return platform::automation::FileDialogAnswer::Cancel();
        });
    WriteFile("NAME.EXT", "abc");
    EXPECT_EQ(RunEncode("NAME.EXT", 1), -3);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"NAME.EXT"});
}

TEST(EncoderOutput, ACommandLineNameAsksNothing) {
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    Boxes boxes(IDNO);
    Apply({codec::FORMAT_SINGLE_FILE, CodeMethod::UU, true, false, 60000});
    TheSettings().usedefaultnames = 0;
    TheSettings().overwriteexisting = 0;
    platform::automation::ScopedFileDialogHandler dialogs(
        [](const platform::automation::FileDialogRequest&) {
            ADD_FAILURE() << "no save dialog with an output name given";
            return platform::automation::FileDialogAnswer::Cancel();
        });
    // A name given here takes precedence over both settings: no dialog though default names are
    // off, and no question though GIVEN.OUT exists.
    SetText(Job().outputOverride, "GIVEN.OUT");
    WriteFile("NAME.EXT", "abc");
    WriteFile("GIVEN.OUT", "old");
    EXPECT_EQ(RunEncode("NAME.EXT", 1), 0);
    EXPECT_TRUE(boxes.seen.empty());
    // UU adds 32 to each group of six bits: 24, 22, 9 and 35 give 8, 6, a closing parenthesis and
    // C, after # for the length 3. A backquote stands for 0.
    EXPECT_EQ(ReadFile("GIVEN.OUT"), "begin 644 NAME.EXT\r\n#86)C\r\n`\r\nend\r\n");
}

}  // namespace
}  // namespace encoder_test
