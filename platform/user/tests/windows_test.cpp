// Window classes, windows, their extra bytes, text, sizes and lifetime.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <string>

#include "platform/automation.h"
#include "platform/user.h"
#include "support.h"

namespace {

using usertest::Log;
using usertest::LogOf;

LRESULT PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(window, message, wParam, lParam);
}

// The structure keeps the caller's name pointer, so the name must live at least until the class is
// registered.
WNDCLASS ClassNamed(const char* name, int extra = 0) {
    WNDCLASS wc{};
    wc.lpfnWndProc = PlainProc;
    wc.cbWndExtra = extra;
    wc.lpszClassName = name;
    return wc;
}

// A leftover createAnswer of -1 would make later recording windows fail to be created, so it is
// cleared on both sides of a test. The log is cleared only at the start.
class Windows : public ::testing::Test {
  protected:
    void SetUp() override {
        Log().clear();
        usertest::createAnswer = 0;
    }
    void TearDown() override { usertest::createAnswer = 0; }
};

TEST_F(Windows, ClassNamesAreUniqueWithoutRegardToCase) {
    WNDCLASS wc = ClassNamed("TestUnique");
    EXPECT_NE(RegisterClass(&wc), 0);
    WNDCLASS same = ClassNamed("testunique");
    EXPECT_EQ(RegisterClass(&same), 0);
    WNDCLASS info{};
    EXPECT_TRUE(GetClassInfo(nullptr, "TESTUNIQUE", &info));
    // Lookup ignores case, but the name comes back spelled as it was registered.
    EXPECT_STREQ(info.lpszClassName, "TestUnique");
    EXPECT_TRUE(UnregisterClass("TestUnique", nullptr));
    EXPECT_FALSE(GetClassInfo(nullptr, "TestUnique", &info));
    // The same structure that was refused above is accepted once the other spelling is gone.
    // Unregistering it afterwards leaves the name free for the rest of the process.
    EXPECT_NE(RegisterClass(&same), 0);
    EXPECT_TRUE(UnregisterClass("testunique", nullptr));
}

TEST_F(Windows, BadClassesAreRefused) {
    WNDCLASS noName = ClassNamed(nullptr);
    EXPECT_EQ(RegisterClass(&noName), 0);
    WNDCLASS empty = ClassNamed("");
    EXPECT_EQ(RegisterClass(&empty), 0);
    WNDCLASS noProc = ClassNamed("NoProc");
    noProc.lpfnWndProc = nullptr;
    EXPECT_EQ(RegisterClass(&noProc), 0);
    WNDCLASS standard = ClassNamed("Button");
    EXPECT_EQ(RegisterClass(&standard), 0) << "the standard classes are taken";
    // A standard class cannot be removed either, and the lower-case spelling finds it just the
    // same.
    EXPECT_FALSE(UnregisterClass("button", nullptr));
    EXPECT_EQ(CreateWindow("NoSuchClass", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                           nullptr, nullptr),
              nullptr);
}

TEST_F(Windows, ClassWithWindowsCannotBeUnregistered) {
    WNDCLASS wc = ClassNamed("TestBusyClass");
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND window = CreateWindow("TestBusyClass", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                               nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // The refusal must leave the class usable: the same call succeeds as soon as its last window
    // is destroyed.
    EXPECT_FALSE(UnregisterClass("TestBusyClass", nullptr));
    DestroyWindow(window);
    EXPECT_TRUE(UnregisterClass("TestBusyClass", nullptr));
}

TEST_F(Windows, ExtraBytesHoldWordsAndLongsAtTheirOffsets) {
    HWND window = usertest::MakeRecordingWindow();
    ASSERT_NE(window, nullptr);
    for (int offset = 0; offset < 16; offset += 2) {
        EXPECT_EQ(GetWindowWord(window, offset), 0) << "extra bytes start as zero";
    }
    // The four values do not overlap: words at bytes 0-1 and 2-3, longs at 6-9 and 12-15. Offset
    // 12 is the last at which a 4-byte long fits into 16 bytes. Each setter returns 0 here because
    // that is the value it replaces.
    EXPECT_EQ(SetWindowWord(window, 0, 100), 0);
    EXPECT_EQ(SetWindowWord(window, 2, 0xFFFF), 0);
    EXPECT_EQ(SetWindowLong(window, 6, 0x00FF0000), 0);
    EXPECT_EQ(SetWindowLong(window, 12, -5), 0);
    EXPECT_EQ(GetWindowWord(window, 0), 100);
    EXPECT_EQ(GetWindowWord(window, 2), 0xFFFF);
    EXPECT_EQ(GetWindowLong(window, 6), 0x00FF0000);
    // 0x00FF0000 is stored from byte 6 as 00 00 FF 00, so the word at 6 reads 0x0000 and the word
    // at 8 reads 0x00FF.
    EXPECT_EQ(GetWindowWord(window, 6), 0x0000) << "little-endian: the low word comes first";
    EXPECT_EQ(GetWindowWord(window, 8), 0x00FF);
    EXPECT_EQ(GetWindowLong(window, 12), -5);
    EXPECT_EQ(SetWindowWord(window, 0, 7), 100) << "the setter returns the previous value";
    // Outside the 16 bytes: nothing is read or written.
    EXPECT_EQ(SetWindowLong(window, 13, 1), 0);
    EXPECT_EQ(GetWindowLong(window, 13), 0);
    EXPECT_EQ(GetWindowWord(window, 15), 0);
    EXPECT_EQ(GetWindowLong(window, 12), -5);
    EXPECT_EQ(GetWindowLong(window, 100), 0);
    DestroyWindow(window);
}

TEST_F(Windows, CreateSendsWmCreateWithTheCreateStructAndMinusOneFails) {
    int param = 5;
    HWND window = CreateWindow(usertest::RecordingClass(), "Made", WS_OVERLAPPEDWINDOW, 1, 2, 300,
                               200, nullptr, nullptr, GetProgramInstance(), &param);
    ASSERT_NE(window, nullptr);
    auto creates = LogOf(WM_CREATE);
    ASSERT_EQ(creates.size(), 1u);
    // WM_CREATE arrives while CreateWindow is still running, and already carries the handle that
    // the call returns later.
    EXPECT_EQ(creates[0].window, window);
    DestroyWindow(window);

    usertest::createAnswer = -1;
    Log().clear();
    EXPECT_EQ(CreateWindow(usertest::RecordingClass(), "Refused", WS_OVERLAPPED, 0, 0, 10, 10,
                           nullptr, nullptr, nullptr, nullptr),
              nullptr);
    // A window that refuses its creation is still sent WM_DESTROY once, so a procedure answering
    // -1 must be ready to clean up there.
    EXPECT_EQ(LogOf(WM_CREATE).size(), 1u);
    EXPECT_EQ(LogOf(WM_DESTROY).size(), 1u);
}

TEST_F(Windows, DestroyReachesChildrenAndOwnedWindowsAndForgetsTheHandles) {
    HWND parent = usertest::MakeRecordingWindow();
    // For a WS_CHILD window the menu argument is the control id, here 202, which GetDlgItem looks
    // up.
    HWND child = CreateWindow(usertest::RecordingClass(), "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20,
                              parent, reinterpret_cast<HMENU>(202), nullptr, nullptr);
    // Without WS_CHILD the same argument names an owner instead of a parent; the window is
    // top-level but still goes down with its owner.
    HWND owned = CreateWindow(usertest::RecordingClass(), "", WS_OVERLAPPED, 0, 0, 50, 20, parent,
                              nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(GetDlgItem(parent, 202), child);
    EXPECT_EQ(GetParent(child), parent);
    Log().clear();
    EXPECT_TRUE(DestroyWindow(parent));
    std::vector<HWND> destroyed;
    for (const auto& entry : LogOf(WM_DESTROY)) {
        destroyed.push_back(entry.window);
    }
    // LogOf keeps the order of arrival, so this comparison checks the order as well as the set:
    // the parent hears WM_DESTROY first, then its child, then the owned window.
    EXPECT_EQ(destroyed, (std::vector<HWND>{parent, child, owned}));
    for (HWND gone : {parent, child, owned}) {
        EXPECT_FALSE(IsWindow(gone));
    }
    // Old handles must fail quietly: a second destroy and a text change return FALSE, and reading
    // extra bytes gives 0.
    EXPECT_FALSE(DestroyWindow(parent));
    EXPECT_EQ(GetWindowLong(child, 0), 0);
    EXPECT_FALSE(SetWindowText(child, "x"));
}

TEST_F(Windows, TextIsSetAndReadBackAndCutToTheBuffer) {
    HWND window = usertest::MakeRecordingWindow();
    EXPECT_TRUE(SetWindowText(window, "Tressil"));
    char text[16];
    EXPECT_EQ(GetWindowText(window, text, sizeof text), 7);
    EXPECT_STREQ(text, "Tressil");
    // A buffer of 4 holds three characters and the closing zero; the returned count leaves the
    // zero out. The stored text is not cut, as its length is still 7.
    EXPECT_EQ(GetWindowText(window, text, 4), 3);
    EXPECT_STREQ(text, "Tre");
    EXPECT_EQ(GetWindowTextLength(window), 7);
    // The class name is matched without regard to case, and a null class matches by title alone.
    // When both are given, both must match.
    EXPECT_EQ(FindWindow("recordingwindow", "Tressil"), window);
    EXPECT_EQ(FindWindow(nullptr, "Tressil"), window);
    EXPECT_EQ(FindWindow("recordingwindow", "Other"), nullptr);
    DestroyWindow(window);
}

TEST_F(Windows, MovingAChildReportsItsNewSize) {
    HWND parent = usertest::MakeRecordingWindow();
    HWND child = CreateWindow(usertest::RecordingClass(), "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20,
                              parent, reinterpret_cast<HMENU>(7), nullptr, nullptr);
    // Cleared after both windows exist, so that sizes reported during creation are not taken for
    // the result of the move.
    Log().clear();
    EXPECT_TRUE(MoveWindow(child, 5, 6, 120, 30, TRUE));
    RECT client{};
    GetClientRect(child, &client);
    EXPECT_EQ(client.right, 120);
    EXPECT_EQ(client.bottom, 30);
    auto sizes = LogOf(WM_SIZE);
    ASSERT_FALSE(sizes.empty());
    // The last WM_SIZE is the one checked, since a move may report more than one. Its lParam packs
    // the client width in the low word and the height in the high word.
    EXPECT_EQ(sizes.back().window, child);
    EXPECT_EQ(LOWORD(sizes.back().lParam), 120);
    EXPECT_EQ(HIWORD(sizes.back().lParam), 30);
    EXPECT_EQ(sizes.back().wParam, SIZE_RESTORED);
    // A size of zero is a size too.
    MoveWindow(child, 0, 0, 0, 0, TRUE);
    GetClientRect(child, &client);
    EXPECT_EQ(client.right, 0);
    DestroyWindow(parent);
}

TEST_F(Windows, MinimisingReportsSizeMinimizedAndRestoringTheSize) {
    HWND window = usertest::MakeRecordingWindow();
    // Lets the first showing settle before the log is cleared; a late WM_SIZE from it could
    // otherwise pass for the answer to the minimising.
    usertest::Pump();
    Log().clear();
    ShowWindow(window, SW_SHOWMINIMIZED);
    usertest::Pump();
    EXPECT_TRUE(IsIconic(window));
    auto sizes = LogOf(WM_SIZE);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back().wParam, SIZE_MINIMIZED);
    Log().clear();
    ShowWindow(window, SW_RESTORE);
    usertest::Pump();
    EXPECT_FALSE(IsIconic(window));
    sizes = LogOf(WM_SIZE);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back().wParam, SIZE_RESTORED);
    EXPECT_GT(LOWORD(sizes.back().lParam), 0);
    DestroyWindow(window);
}

TEST_F(Windows, ShowAndEnableTrackTheirStyleBits) {
    HWND window = usertest::MakeRecordingWindow();
    HWND button = CreateWindow("button", "Cancel", WS_CHILD | WS_DISABLED | BS_PUSHBUTTON, 10, 10,
                               60, 20, window, reinterpret_cast<HMENU>(200), nullptr, nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(IsWindowVisible(button));
    EXPECT_FALSE(IsWindowEnabled(button));
    // ShowWindow returns whether the window was visible before, not whether the call worked: FALSE
    // here, and TRUE when the button is hidden below.
    EXPECT_FALSE(ShowWindow(button, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(button));
    EXPECT_TRUE(EnableWindow(button, TRUE)) << "it was disabled";
    EXPECT_TRUE(IsWindowEnabled(button));
    // The style bits are read back as well, because showing and enabling must change the stored
    // style and not only what the queries answer.
    EXPECT_NE(GetWindowLong(button, GWL_STYLE) & WS_VISIBLE, 0);
    EXPECT_EQ(GetWindowLong(button, GWL_STYLE) & WS_DISABLED, 0);
    EXPECT_EQ(GetWindowLong(button, GWL_ID), 200);
    EXPECT_TRUE(ShowWindow(button, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(button));
    DestroyWindow(window);
}

TEST_F(Windows, SetWindowPosMovesAndKeepsTheSize) {
    HWND window = usertest::MakeRecordingWindow();
    RECT before{};
    GetWindowRect(window, &before);
    // SWP_NOSIZE makes the two zeros for width and height ignored; without it they would ask for
    // an empty window.
    SetWindowPos(window, nullptr, 40, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT after{};
    GetWindowRect(window, &after);
    EXPECT_EQ(after.left, 40);
    EXPECT_EQ(after.top, 50);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
    EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
    EXPECT_GT(GetSystemMetrics(SM_CYSCREEN), 0);
    DestroyWindow(window);
}

TEST_F(Windows, SystemColoursAreTheClassicSchemeBeforeQtAndChangesAreAnnounced) {
    // Whether these checks run depends on what the process did before, so this test can be skipped
    // in a full run and still do its work alone.
    if (QCoreApplication::instance() != nullptr) {
        GTEST_SKIP() << "Qt is already there in this process: the colours are the desktop's";
    }
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_EQ(GetSysColor(COLOR_ACTIVECAPTION), RGB(0, 0, 128));
    EXPECT_EQ(GetSysColor(COLOR_WINDOWFRAME), RGB(0, 0, 0));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(192, 192, 192));
    // An index outside the table gives 0, which is also the value of black, so the result alone
    // does not tell a bad index from a black colour.
    EXPECT_EQ(GetSysColor(-1), 0u);
    EXPECT_EQ(GetSysColor(99), 0u);
    HWND window = usertest::MakeRecordingWindow();
    Log().clear();
    int index = COLOR_WINDOW;
    COLORREF yellow = RGB(255, 255, 0);
    EXPECT_TRUE(SetSysColors(1, &index, &yellow));
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), yellow);
    EXPECT_EQ(LogOf(WM_SYSCOLORCHANGE).size(), 1u);
    // System colours are not tied to a window, so white is put back for whatever runs next.
    COLORREF white = RGB(255, 255, 255);
    SetSysColors(1, &index, &white);
    DestroyWindow(window);
}

TEST_F(Windows, CursorsAreKeptAndGivenBack) {
    HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
    ASSERT_NE(arrow, nullptr);
    ASSERT_NE(wait, nullptr);
    EXPECT_NE(arrow, wait);
    // The standard cursors belong to the null instance; the same id asked of the program's own
    // instance finds nothing.
    EXPECT_EQ(LoadCursor(GetProgramInstance(), IDC_WAIT), nullptr);
    HCURSOR previous = SetCursor(wait);
    // SetCursor returns the cursor it replaces, so this call both checks that the wait cursor was
    // in place and restores the earlier one.
    EXPECT_EQ(SetCursor(previous), wait);
}

}  // namespace

// --- the smallest size, and the default place --------------------------------------

namespace {

constexpr int SMALLEST_WIDTH = 240;
constexpr int SMALLEST_HEIGHT = 120;

// Only the minimum tracking size is filled in; the other limits stay as the sender set them.
LRESULT LimitedProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETMINMAXINFO) {
        auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        limits->ptMinTrackSize = POINT{SMALLEST_WIDTH, SMALLEST_HEIGHT};
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

TEST_F(Windows, AWindowIsNeverSmallerThanItsSmallestSize) {
    WNDCLASS wc{};
    wc.lpfnWndProc = LimitedProc;
    wc.lpszClassName = "TestLimited";
    RegisterClass(&wc);
    HWND window = CreateWindow("TestLimited", "Limited", WS_OVERLAPPEDWINDOW, 10, 10, 400, 300,
                               nullptr, nullptr, GetProgramInstance(), nullptr);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    RECT client{};
    // Both 50 and 40 lie under the limits, so each side must be raised on its own, to 240 and 120.
    // The same limits are then tried through MoveWindow, so resizing by the user and by the
    // program must agree.
    EXPECT_TRUE(platform::automation::ResizeFromDesktop(window, 50, 40));
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, SMALLEST_WIDTH);
    EXPECT_EQ(client.bottom, SMALLEST_HEIGHT);
    MoveWindow(window, 10, 10, 30, 30, TRUE);
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, SMALLEST_WIDTH);
    EXPECT_EQ(client.bottom, SMALLEST_HEIGHT);
    MoveWindow(window, 10, 10, 500, 350, TRUE);
    GetClientRect(window, &client);
    // The size given to MoveWindow comes back as the client area, so here neither the size nor the
    // limits include a frame.
    EXPECT_EQ(client.right, 500);
    EXPECT_EQ(client.bottom, 350);
    DestroyWindow(window);
    // Works only after the window is gone, since a class with windows cannot be unregistered.
    UnregisterClass("TestLimited", nullptr);
}

TEST_F(Windows, TheDefaultPlaceIsTheMiddleOfTheScreen) {
    HWND window =
        CreateWindow(usertest::RecordingClass(), "Default", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                     CW_USEDEFAULT, 300, 200, nullptr, nullptr, GetProgramInstance(), nullptr);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    RECT frame{};
    GetWindowRect(window, &frame);
    // The requested 300 x 200 is centred on the full screen size: on a 1024 x 768 screen that
    // gives left 362 and top 284.
    EXPECT_EQ(frame.left, (GetSystemMetrics(SM_CXSCREEN) - 300) / 2);
    EXPECT_EQ(frame.top, (GetSystemMetrics(SM_CYSCREEN) - 200) / 2);
    DestroyWindow(window);
}

}  // namespace
