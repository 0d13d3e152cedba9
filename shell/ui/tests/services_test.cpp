/*
 * Checks the services that job code uses to reach the user: message boxes, the status line,
 * progress reports, the message pump and the wait cursor. Message boxes are caught by a scoped
 * handler or, without one, read from stderr. For the rest a real main window with a status child
 * is registered in the global window state, and its window procedure records what arrives, so both
 * the return values and the effect on the window can be compared. Window, job, settings and cursor
 * state are shared by the whole process, so tests put back what they change.
 */
#include "jobcore/services.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "jobcore/jobstate.h"
#include "jobcore/program.h"
#include "jobcore/settings.h"
#include "platform/automation.h"
#include "platform/syscalls.h"
#include "platform/user.h"
#include "shellui/main_window_ids.h"
#include "shellui/window_seam.h"
#include "testsupport/files.h"

namespace {

using namespace shellui;
using platform::automation::MessageBoxRequest;
using platform::automation::ScopedMessageBoxHandler;
using testsupport::ScratchDirectory;
using testsupport::WriteFile;

// SetCursor returns the cursor it replaces, so the current one is read by setting null for a
// moment and then putting it back.
HCURSOR CurrentCursor() {
    HCURSOR current = SetCursor(nullptr);
    SetCursor(current);
    return current;
}

// --- ShowMessage -------------------------------------------------------------

TEST(ShowMessage, ShowsTheFormattedTextWithTheCaptionAndStyle) {
    std::vector<MessageBoxRequest> seen;
    ScopedMessageBoxHandler handler([&](const MessageBoxRequest& request) {
        seen.push_back(request);
        return IDNO;
    });
    int answer = ShowMessage(nullptr, MB_YESNOCANCEL | MB_ICONQUESTION, "Overwrite Existing %s",
                             "/tmp/out.uue");
    // The handler's answer must come through unchanged; IDNO is used because it cannot be mistaken
    // for the IDOK of a plain box.
    EXPECT_EQ(answer, IDNO);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "Overwrite Existing /tmp/out.uue");
    EXPECT_EQ(seen[0].caption, "Tressil");
    // MB_YESNOCANCEL is 3 and MB_ICONQUESTION is 0x20, so the style must arrive as 0x23 with
    // nothing added.
    EXPECT_EQ(seen[0].style, 0x23u);
    EXPECT_EQ(seen[0].owner, nullptr);
    // The L suffixes matter: arguments passed through the variable list are not converted to match
    // %ld.
    ShowMessage(nullptr, MB_ICONEXCLAMATION, "Output Size Must be between %ld and %ld.", 4500L,
                1048576L);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].text, "Output Size Must be between 4500 and 1048576.");
    EXPECT_EQ(seen[1].style, 0x30u);
}

TEST(ShowMessage, CutsTheTextAfterItsLimitWhateverTheArguments) {
    std::string last;
    ScopedMessageBoxHandler handler([&](const MessageBoxRequest& request) {
        last = request.text;
        return IDOK;
    });
    // The fixed words add 16 characters, so the full text grows from 386 to 416 one character at a
    // time and a cut that is off by one shows up. For a text within the limit, substr returns the
    // whole.
    for (size_t length = 370; length <= 400; ++length) {
        std::string name(length, 'n');
        ShowMessage(nullptr, MB_ICONHAND, "Can't Write to %s.", name.c_str());
        std::string full = "Can't Write to " + name + ".";
        EXPECT_EQ(last, full.substr(0, MESSAGE_TEXT_LIMIT)) << length;
    }
    // Several long arguments, far beyond the limit.
    std::string a(1000, 'a');
    std::string b(5000, 'b');
    // The first two arguments alone fill 6001 characters, so the expected text can be built from
    // them, and the number and last string never show.
    ShowMessage(nullptr, MB_OK, "%s %s %d %s", a.c_str(), b.c_str(), 12345, a.c_str());
    EXPECT_EQ(last.size(), static_cast<size_t>(MESSAGE_TEXT_LIMIT));
    EXPECT_EQ(last, (a + " " + b).substr(0, MESSAGE_TEXT_LIMIT));
}

TEST(ShowMessage, WithoutAHandlerTheConsoleShowsIt) {
    ::testing::internal::CaptureStderr();
    // Stderr is captured because the console takes the place of the box; nobody can press a button
    // there, and the answer is IDOK.
    int answer = ShowMessage(nullptr, MB_OK | MB_ICONHAND, "File %s is missing.", "TRESSIL.HLP");
    std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, IDOK);
    EXPECT_NE(printed.find("Tressil"), std::string::npos) << printed;
    EXPECT_NE(printed.find("File TRESSIL.HLP is missing."), std::string::npos) << printed;
}

// --- The status line, progress and the pump, with and without a main window --

struct Received {
    UINT message;
    WPARAM wParam;
};
// A window procedure is a plain function without access to the fixture, so what it records and the
// answer it gives live in globals that SetUp resets.
std::vector<Received> received;
LRESULT progressAnswer = 1;

LRESULT MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The value returned here is what ReportProgress hands back to its caller, which lets a test
    // play a window that ignores progress.
    if (message == WM_PROGRESS) {
        received.push_back({message, wParam});
        return progressAnswer;
    }
    // A private range for the pump tests, 1124 to 1223 with WM_USER at 1024. It stays clear of
    // WM_PROGRESS, which is 1026.
    if (message >= WM_USER + 100 && message < WM_USER + 200) {
        received.push_back({message, wParam});
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

class MainWindow : public ::testing::Test {
  protected:
    // Runs once per suite rather than per test. StatusLine inherits it, so both suites use the
    // same class name.
    static void SetUpTestSuite() {
        WNDCLASS wc{};
        wc.lpfnWndProc = MainProc;
        wc.hInstance = GetProgramInstance();
        wc.lpszClassName = "ServicesTestMain";
        RegisterClass(&wc);
    }
    void SetUp() override {
        received.clear();
        progressAnswer = 1;
        main_ = CreateWindow("ServicesTestMain", "Tressil", WS_OVERLAPPEDWINDOW, 0, 0, 400, 200,
                             nullptr, nullptr, GetProgramInstance(), nullptr);
        ASSERT_NE(main_, nullptr);
        // For a child window the menu argument carries the control id, here the one of the status
        // line.
        status_ =
            CreateWindow("static", "", WS_CHILD | WS_VISIBLE | SS_CENTER, 0, 0, 400, 60, main_,
                         reinterpret_cast<HMENU>(static_cast<uintptr_t>(IDC_STATUSLINE)),
                         GetProgramInstance(), nullptr);
        ASSERT_NE(status_, nullptr);
        // Set last, once both windows exist, so the services never see a main window that has no
        // status line yet.
        shellui::TheWindowState().mainWindow = main_;
    }
    void TearDown() override {
        // Cleared before the window is destroyed, so the global state does not keep a dead handle.
        // The child goes with its parent, and WithoutMainWindow relies on the null left here.
        shellui::TheWindowState().mainWindow = nullptr;
        DestroyWindow(main_);
        ResetJobState();
    }

    std::string StatusText() {
        char text[1024] = "";
        GetWindowText(status_, text, sizeof text);
        return text;
    }

    HWND main_ = nullptr;
    HWND status_ = nullptr;
};

struct StatusCase {
    const char* name;
    codec::Operation operation;
    codec::CodeMethod method;
    // A null output and an empty one both mean that there is no output yet; a null input is
    // accepted as well.
    const char* input;
    const char* output;
    // Zero stands for unknown. Part 2 of 5 is shown in full, part 3 with a total of 0 as "Part 3",
    // while part 1 of 1 and part 0 add nothing.
    int part;
    int parts;
    std::int16_t format;
    const char* expected;
};

// Input and output together give a heading and a second line with bare file names, cut after a
// slash or a backslash. Input alone is shown as passed, with its path, and output alone gives the
// heading without names.
const StatusCase STATUS_CASES[] = {
    {"EncodePartOfSeveral", codec::Operation::Encode, codec::CodeMethod::UU, "C:\\DATA\\PROG.ZIP",
     "/home/u/PROG.U02", 2, 5, codec::FORMAT_SIMTEL,
     "UU Encode - Type SimTel - Part 2 of 5\r\nPROG.ZIP --> PROG.U02"},
    {"PartWithoutTotal", codec::Operation::Decode, codec::CodeMethod::XX, "in.xxe", "out.zip", 3, 0,
     codec::FORMAT_ALT_BINARIES_2,
     "XX Decode - Type Alt.binaries 2 - Part 3\r\nin.xxe --> out.zip"},
    {"SinglePart", codec::Operation::Decode, codec::CodeMethod::MIME, "a/b/msg.mme", "pic.gif", 1,
     1, codec::FORMAT_SINGLE_FILE, "MIME Decode - Type Single File\r\nmsg.mme --> pic.gif"},
    {"NoPartKnownYet", codec::Operation::Decode, codec::CodeMethod::Auto, "x.uue", "y", 0, 0,
     codec::FORMAT_TO_BE_DETERMINED, "Auto Decode - Type To Be Determined\r\nx.uue --> y"},
    {"InputOnly", codec::Operation::Decode, codec::CodeMethod::Auto, "/dir/input.uue", nullptr, 0,
     0, 0, "/dir/input.uue"},
    {"EmptyOutputIsNoOutput", codec::Operation::Decode, codec::CodeMethod::UU, "in.uue", "", 1, 2,
     0, "in.uue"},
    {"OutputOnly", codec::Operation::Encode, codec::CodeMethod::BinHex, nullptr, "o.hqx", 0, 0,
     codec::FORMAT_SINGLE_FILE, "BinHex Encode - Type Single File"},
    {"Nothing", codec::Operation::Encode, codec::CodeMethod::UU, nullptr, nullptr, 0, 0, 0, ""},
};

void PrintTo(const StatusCase& c, std::ostream* out) {
    *out << c.name;
}

class StatusLine : public MainWindow, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusLine, ComposesAndShowsTheLine) {
    const StatusCase& c = GetParam();
    // The type in the heading comes from the job state, not from an argument, so it has to be set
    // before the call.
    TheJob().fileFormat = c.format;
    EXPECT_STREQ(SetStatusText(c.operation, c.method, c.input, c.output, c.part, c.parts),
                 c.expected);
    EXPECT_EQ(StatusText(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, StatusLine, ::testing::ValuesIn(STATUS_CASES),
                         [](const ::testing::TestParamInfo<StatusCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(MainWindow, StatusLineIsCutAfterItsLimit) {
    TheJob().fileFormat = codec::FORMAT_SINGLE_FILE;
    // With 44 characters of heading and 5 for the arrow, the full text runs from 229 to 649
    // characters, so the cut falls at different places within the names.
    for (size_t length = 90; length <= 300; length += 7) {
        std::string input = "/in/" + std::string(length, 'i');
        std::string output = "/out/" + std::string(length, 'o');
        std::string full = "UU Encode - Type Single File - Part 7 of 9\r\n" +
                           std::string(length, 'i') + " --> " + std::string(length, 'o');
        std::string expected = full.substr(0, STATUS_TEXT_LIMIT);
        EXPECT_EQ(SetStatusText(codec::Operation::Encode, codec::CodeMethod::UU, input.c_str(),
                                output.c_str(), 7, 9),
                  expected);
        EXPECT_EQ(StatusText(), expected);
        std::string alone = SetStatusText(codec::Operation::Encode, codec::CodeMethod::UU,
                                          input.c_str(), nullptr, 0, 0);
        // Input alone keeps its /in/ prefix, so here the limit counts the path too, unlike in the
        // line with two names.
        EXPECT_EQ(alone, input.substr(0, STATUS_TEXT_LIMIT));
    }
}

TEST_F(MainWindow, ProgressGoesToTheMainWindow) {
    EXPECT_EQ(ReportProgress(42), 1);
    progressAnswer = 0;  // a minimised window ignores it
    EXPECT_EQ(ReportProgress(43), 0);
    ASSERT_EQ(received.size(), 2u);
    // Pins the message number itself, so a change to the constant is noticed even though sender
    // and receiver share it.
    EXPECT_EQ(received[0].message, 1026u);
    EXPECT_EQ(received[0].wParam, 42u);
    EXPECT_EQ(received[1].wParam, 43u);
}

TEST_F(MainWindow, PumpTakesAtMostNMessagesACall) {
    for (WPARAM i = 0; i < 6; ++i) {
        ASSERT_TRUE(PostMessage(main_, WM_USER + 100, i, 0));
    }
    // Six messages are waiting, so a limit of 4 must leave some in the queue.
    EXPECT_EQ(ProcessPendingMessages(4), 4);
    // Fewer than four is fine, because messages the window itself received may use up some of the
    // turns.
    EXPECT_LE(received.size(), 4u);
    // The round count bounds the loop: if a posted message were lost, the test would fail at the
    // assertion below rather than hang.
    for (int round = 0; round < 10 && received.size() < 6; ++round) {
        ProcessPendingMessages(4);
    }
    ASSERT_EQ(received.size(), 6u);
    for (WPARAM i = 0; i < 6; ++i) {
        EXPECT_EQ(received[i].wParam, i);  // in the order they were posted
    }
}

TEST_F(MainWindow, PumpLeavesTheQuitMessageToTheProgramLoop) {
    PostQuitMessage(7);
    // Two pump calls give the quit message a chance to be swallowed. It must still reach the loop
    // below, with its exit code 7.
    ProcessPendingMessages(4);
    ProcessPendingMessages(4);
    MSG msg{};
    bool quitSeen = false;
    for (int i = 0; i < 100 && !quitSeen; ++i) {
        // Other messages are taken off and dropped here without dispatch, since the quit message
        // is all this loop looks for.
        if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message == WM_QUIT) {
            quitSeen = true;
        }
    }
    EXPECT_TRUE(quitSeen);
    EXPECT_EQ(msg.wParam, 7u);
}

TEST(WithoutMainWindow, StatusAndProgressAreQuietNoOps) {
    // A window left behind by another test would make the checks below meaningless, so this stops
    // the test at once.
    ASSERT_EQ(shellui::TheWindowState().mainWindow, nullptr);
    TheJob().fileFormat = codec::FORMAT_SINGLE_FILE;
    EXPECT_STREQ(
        SetStatusText(codec::Operation::Decode, codec::CodeMethod::UU, "in.uue", "out", 0, 0),
        "UU Decode - Type Single File\r\nin.uue --> out");
    EXPECT_EQ(ReportProgress(50), 0);
    // The result is 4 here as well, with no main window and nothing posted by this test, so it
    // must not be read as a count of messages handled.
    EXPECT_EQ(ProcessPendingMessages(4), 4);
    ResetJobState();
}

// --- Cursors -------------------------------------------------------------------

TEST(WaitCursor, ShowsTheHourglassAndPutsTheOldCursorBack) {
    HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
    ASSERT_NE(arrow, wait);
    SetCursor(arrow);
    BeginWaitCursor();
    EXPECT_EQ(CurrentCursor(), wait);
    EndWaitCursor();
    EXPECT_EQ(CurrentCursor(), arrow);
    // Forgotten after use: a second End changes nothing.
    HCURSOR cross = LoadCursor(nullptr, IDC_CROSS);
    // The cross differs from the arrow saved earlier, so a saved cursor that was not forgotten
    // would show up as the arrow.
    SetCursor(cross);
    EndWaitCursor();
    EXPECT_EQ(CurrentCursor(), cross);
    // A second Begin does not make the hourglass the cursor to return to.
    SetCursor(arrow);
    BeginWaitCursor();
    // Had this call saved the current cursor again, the hourglass would replace the arrow as the
    // saved one and stay on after EndWaitCursor.
    BeginWaitCursor();
    EndWaitCursor();
    EXPECT_EQ(CurrentCursor(), arrow);
}

// The open hook below captures nothing, so it leaves the cursor it saw in this global.
HCURSOR cursorDuringRead = nullptr;

TEST(WaitCursor, SettingsShowItWhileTheFileIsRead) {
    ScratchDirectory dir;
    WriteFile(dir.File("TRESSIL.INI"), "[TRESSIL]\nencodetype=5\n");
    SetText(TheProgram().configPath, dir.File("TRESSIL.INI").c_str());
    HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    SetCursor(arrow);
    cursorDuringRead = nullptr;
    {
        // Starts from the real calls and replaces open alone. The hook runs in the middle of the
        // load, the one moment when the hourglass can be observed, and then passes the call on so
        // that the file is really read.
        platform::SysCalls calls = platform::RealSysCalls();
        calls.open = [](const char* path, int flags, mode_t mode) {
            cursorDuringRead = CurrentCursor();
            return platform::RealSysCalls().open(path, flags, mode);
        };
        platform::ScopedSysCalls scoped(calls);
        ReadSettings(EncodeSettings());
    }
    // The variable was null before the load, so this also proves that the hook ran.
    EXPECT_EQ(cursorDuringRead, LoadCursor(nullptr, IDC_WAIT));
    EXPECT_EQ(CurrentCursor(), arrow);
    EXPECT_EQ(TheSettings().encodetype, 5);
    // A job's wait cursor is not disturbed by a load in between.
    BeginWaitCursor();
    // The load shows and removes the hourglass itself, inside the outer pair. The arrow must still
    // be the cursor put back at the end.
    ReadSettings(EncodeSettings());
    EndWaitCursor();
    EXPECT_EQ(CurrentCursor(), arrow);
    // The path points into the scratch directory, so it is emptied before a later test could load
    // settings from there.
    TheProgram().configPath[0] = '\0';
    ResetSettings();
}

}  // namespace
