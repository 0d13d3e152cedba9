// The program's window in the test's process.
#include "window_support.h"

#include <sys/stat.h>

#include <filesystem>

#include "jobcore/jobstate.h"
#include "jobcore/program.h"
#include "jobcore/settings.h"
#include "platform/help.h"
#include "platform/helpwindow.h"
#include "platform/module.h"
#include "shell/busy.h"
#include "shell/mainwnd.h"
#include "shell/results.h"
#include "shell/startup.h"
#include "shellui/window_seam.h"

namespace shelltest {
namespace {

using platform::automation::MessageBoxRequest;

// Builds the program's main window inside the test process and turns its message loop by hand.
// SetUp clears the program's global state, points its paths into a scratch directory, then makes
// the main window and a small probe window; TearDown takes them down and clears the state again.
// PumpUntil is the loop behind Pump, and ends on its condition, on the quit message, on idleness
// or after a fixed number of turns. DuringJob leaves an action for the probe window, which runs it
// when its message is dispatched while a job is busy. As this state is global, one such window can
// exist at a time.
constexpr int PUMP_TURNS = 200000;
constexpr UINT PROBE_MESSAGE = WM_USER + 77;
constexpr char PROBE_CLASS[] = "TressilTestProbe";

// The action of the probe window, run from the first dispatch of its message
// while a job runs; until then the message goes round again.
std::function<void()> probeAction;

LRESULT ProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != PROBE_MESSAGE) {
        return DefWindowProc(window, message, wParam, lParam);
    }
    // A message left over after the action has run, or after TearDown dropped it, ends here and is
    // not posted again.
    if (!probeAction) {
        return 0;
    }
    if (!TheJob().busy) {
        // As long as no job is busy this keeps a message in the queue, so PumpUntil does not
        // become idle; its condition, a quit or the turn limit has to end it.
        PostMessage(window, PROBE_MESSAGE, 0, 0);
        return 0;
    }
    // The action is taken out before it runs, because it may pump messages itself: a second probe
    // message then finds nothing and cannot start it again.
    std::function<void()> action = std::move(probeAction);
    probeAction = nullptr;
    action();
    return 0;
}

HWND MakeProbe() {
    // A window class is registered once for the process, while a probe is made for each test. A
    // failed registration leaves this false and is tried again next time.
    static bool registered = false;
    if (!registered) {
        WNDCLASS wc{};
        wc.lpfnWndProc = ProbeProc;
        wc.hInstance = GetProgramInstance();
        wc.lpszClassName = PROBE_CLASS;
        registered = RegisterClass(&wc) != 0;
    }
    return CreateWindow(PROBE_CLASS, "probe", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                        GetProgramInstance(), nullptr);
}

}  // namespace

void ProgramWindow::SetUp() {
    // The settings, job, queue and part table are globals, so what an earlier test left must go
    // before the window is made.
    ResetSettings();
    ResetJobState();
    QueueClear();
    ClearPartTable();
    ResetExitStatus();
    ResetBusyState();
    platform::automation::ClearHelpCalls();
    namespace fs = std::filesystem;
    fs::create_directory(dir_.File("work"));
    fs::copy_file(fs::path(TRESSIL_BIN_DIR) / "TRESSIL.HLP", dir_.File("TRESSIL.HLP"));
    cwd_ = std::make_unique<testsupport::ScopedCurrentDirectory>(dir_.File("work"));
    boxHandler_ = std::make_unique<platform::automation::ScopedMessageBoxHandler>(
        [this](const MessageBoxRequest& request) {
            boxes_.push_back(request);
            return 0;
        });

    // The configuration and the help file of a program in the scratch
    // directory; the version resource is this test program's own.
    ASSERT_EQ(SetProgramPaths(dir_.File("tressil").c_str()), 0);
    char module[PATH_TEXT_SIZE];
    ASSERT_GT(GetModuleFileName(nullptr, module, sizeof module), 0);
    SetText(TheProgram().modulePath, module);

    instance_ = GetProgramInstance();
    shellui::TheWindowState().instance = instance_;
    ReadWindowColours();
    ASSERT_TRUE(RegisterMainClass(instance_));
    InstallHelpWindow();
    main_ = CreateMainWindow(instance_, SW_SHOWNORMAL);
    ASSERT_NE(main_, nullptr);
    LoadSettings();
    probe_ = MakeProbe();
    Pump();
}

void ProgramWindow::TearDown() {
    // An action that did not run may refer to locals of a finished test.
    probeAction = nullptr;
    if (probe_ != nullptr) {
        DestroyWindow(probe_);
    }
    WinHelp(main_, TheProgram().helpPath, HELP_QUIT, 0);
    if (IsWindow(main_)) {
        DestroyWindow(main_);
    }
    // The quit message that the window's end posted.
    for (int turn = 0; turn < 1000 && !quit_; ++turn) {
        int code = 0;
        Pumped pumped = PumpMessage(nullptr, nullptr, false, &code);
        if (pumped == Pumped::Quit) {
            quit_ = true;
        } else if (pumped == Pumped::Nothing) {
            platform::automation::ProcessPending();
        }
    }
    UnregisterMainClass(instance_);
    boxHandler_.reset();
    cwd_.reset();
    ResetSettings();
    ResetJobState();
    QueueClear();
    ResetBusyState();
}

void ProgramWindow::Configure(const std::map<std::string, std::string>& keys) {
    WriteConfig(TheProgram().configPath, keys);
    LoadSettings();
}

void ProgramWindow::Pump() {
    PumpUntil([] { return false; });
}

bool ProgramWindow::PumpUntil(const std::function<bool()>& done) {
    HWND main = IsWindow(main_) ? main_ : nullptr;
    int idle = 0;
    for (int turn = 0; turn < PUMP_TURNS; ++turn) {
        if (done()) {
            return true;
        }
        if (quit_) {
            return false;
        }
        Pumped pumped = PumpMessage(main, TheMainWindow().accelerators, false, &quitCode_);
        if (pumped == Pumped::Quit) {
            quit_ = true;
            // One more turn lets `done` look at the state after the quit before the check above
            // answers false.
            continue;
        }
        if (pumped == Pumped::Nothing) {
            // Only a turn with no message and a true answer here counts as idle. The count goes 1,
            // 2, 3 and the third ends the pumping; a message sets it back to 0, while a false
            // answer leaves it as it is.
            if (!platform::automation::ProcessPending()) {
                continue;
            }
            // Nothing at all twice over: the program waits for the user.
            if (++idle > 2) {
                return done();
            }
        } else {
            idle = 0;
        }
    }
    return done();
}

void ProgramWindow::DuringJob(std::function<void()> action) {
    // The action lives in a global and holds its own share of the flag, so the flag stays valid
    // however long the action does. Calling this again before the first action ran replaces that
    // action.
    std::shared_ptr<bool> ran = ranDuringJob_;
    *ran = false;
    probeAction = [action = std::move(action), ran] {
        *ran = true;
        action();
    };
    PostMessage(probe_, PROBE_MESSAGE, 0, 0);
}

}  // namespace shelltest
