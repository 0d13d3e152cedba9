// The message queue: posting, taking, filtering, quitting, and the modal loop
// that goes on dispatching.
#include <gtest/gtest.h>

#include "platform/automation.h"
#include "platform/user.h"
#include "support.h"

namespace {

using platform::automation::ScopedDialogHandler;
using usertest::Log;
using usertest::LogOf;

// Posts messages to a recording window and takes them back through GetMessage, PeekMessage or a
// dialog's modal loop, checking order, filters and the quit message. Posting only queues; the log
// of the window procedure stays empty until something dispatches. The queue outlives a single
// window, so the fixture empties it after each test. The dialog tests share one procedure, which
// ends the dialog with the number of pings logged so far.
constexpr UINT WM_PING = WM_USER + 7;

class Queue : public ::testing::Test {
  protected:
    void SetUp() override {
        window_ = usertest::MakeRecordingWindow();
        ASSERT_NE(window_, nullptr);
        // Clears away the messages and log entries that creating the window caused, so that the
        // first message a test takes is its own.
        usertest::Pump();
        Log().clear();
    }
    void TearDown() override {
        // The window goes first, so that whatever its destruction queues is drained too. A quit
        // left over from a test would otherwise end the next test's first GetMessage.
        DestroyWindow(window_);
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    HWND window_ = nullptr;
};

TEST_F(Queue, PostedMessageReachesItsProcedureThroughGetMessageAndDispatch) {
    // The values 11 and 22 differ so that swapped parameters would be noticed, both in the MSG and
    // after dispatch.
    ASSERT_TRUE(PostMessage(window_, WM_PING, 11, 22));
    EXPECT_TRUE(LogOf(WM_PING).empty()) << "posting must not call the procedure";
    MSG msg{};
    ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.hwnd, window_);
    EXPECT_EQ(msg.message, WM_PING);
    EXPECT_EQ(msg.wParam, 11u);
    EXPECT_EQ(msg.lParam, 22);
    DispatchMessage(&msg);
    auto pings = LogOf(WM_PING);
    ASSERT_EQ(pings.size(), 1u);
    EXPECT_EQ(pings[0].window, window_);
    EXPECT_EQ(pings[0].wParam, 11u);
    EXPECT_EQ(pings[0].lParam, 22);
}

TEST_F(Queue, MessagesComeInPostingOrderAndPeekCanLeaveThemQueued) {
    for (WPARAM i = 0; i < 5; ++i) {
        PostMessage(window_, WM_PING, i, 0);
    }
    MSG msg{};
    // PM_NOREMOVE copies the first message and leaves it in place, so the loop below still finds
    // all five, starting at 0.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.wParam, 0u);
    for (WPARAM i = 0; i < 5; ++i) {
        ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.message, WM_PING);
        EXPECT_EQ(msg.wParam, i);
    }
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Queue, FiltersByWindowAndRange) {
    HWND other = usertest::MakeRecordingWindow();
    PostMessage(other, WM_PING, 1, 0);
    PostMessage(window_, WM_USER + 100, 2, 0);
    PostMessage(window_, WM_PING, 3, 0);
    MSG msg{};
    // A range of 0 to 0 means no limit on the message number. The window filter skips 1, which
    // belongs to `other`, and takes 2, the oldest for window_.
    ASSERT_TRUE(PeekMessage(&msg, window_, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 2u);
    // With no window given, the range holds back nothing but other message numbers; of the two
    // pings left, 1 was posted before 3.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_PING, WM_PING, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 1u);
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3u);
    DestroyWindow(other);
}

TEST_F(Queue, QuitComesAfterWhatIsQueuedAndEndsGetMessage) {
    PostMessage(window_, WM_PING, 1, 0);
    PostQuitMessage(42);
    // Posted after the quit yet delivered before it: the quit is held back until no posted message
    // is left.
    PostMessage(window_, WM_PING, 2, 0);
    MSG msg{};
    ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.wParam, 1u);
    ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.wParam, 2u);
    // GetMessage returns FALSE for WM_QUIT but still fills in the message, so the exit code can be
    // read from wParam.
    EXPECT_FALSE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 42u);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) << "the quit is taken once";
}

TEST_F(Queue, PostingToAnUnknownWindowFailsAndDestroyingDropsItsMessages) {
    HWND other = usertest::MakeRecordingWindow();
    PostMessage(other, WM_PING, 1, 0);
    DestroyWindow(other);
    // The handle is no longer a window, so the post is refused and leaves nothing in the queue.
    EXPECT_FALSE(PostMessage(other, WM_PING, 2, 0));
    EXPECT_EQ(SendMessage(other, WM_PING, 0, 0), 0);
    MSG msg{};
    // Filters by the destroyed window to show that the ping posted while it was alive has been
    // dropped with it.
    EXPECT_FALSE(PeekMessage(&msg, other, 0, 0, PM_REMOVE));
}

TEST_F(Queue, TranslateMessageTurnsAKeyWithACharacterIntoWmChar) {
    // The low bits of lParam hold the repeat count 1, and the character is carried above
    // KEY_CHAR_SHIFT. WM_CHAR gets 'a' from there and not the key code 'A'.
    MSG key{window_, WM_KEYDOWN, 'A', 1 | (LPARAM('a') << KEY_CHAR_SHIFT), 0, {}};
    EXPECT_TRUE(TranslateMessage(&key));
    MSG msg{};
    // TranslateMessage posts WM_CHAR and does not send it, so it has to be fetched from the queue.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_CHAR);
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>('a'));
    // No character is packed into lParam for F2, so there is nothing to translate.
    MSG function{window_, WM_KEYDOWN, VK_F2, 1, 0, {}};
    EXPECT_FALSE(TranslateMessage(&function));
}

// A dialog procedure that waits for the main window to have seen WM_PING.
INT_PTR WaitForPingProc(HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) {
        return TRUE;
    }
    if (message == WM_COMMAND) {
        // The dialog's result is the ping count at the moment the command arrives, so it depends
        // on what was dispatched before.
        EndDialog(dialog, static_cast<INT_PTR>(LogOf(WM_PING).size()));
        return TRUE;
    }
    return FALSE;
}

TEST_F(Queue, NestedModalLoopKeepsDispatchingPostedMessages) {
    static const DialogControl controls[] = {
        {"button", "OK", IDOK, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 10, 40,
         14},
    };
    static const DialogTemplate tmpl{
        "Wait", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 100, 40, "MS Sans Serif", 8, controls};
    HWND window = window_;
    ScopedDialogHandler handler([&](HWND dialog) {
        // Posted while the dialog is up: only its loop can dispatch them.
        PostMessage(window, WM_PING, 1, 0);
        PostMessage(window, WM_PING, 2, 0);
        // Posted last, so queue order puts it behind both pings. A modal loop that held back
        // messages for other windows would end with 0 instead of 2.
        PostMessage(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    INT_PTR result = DialogBox(tmpl, window_, WaitForPingProc);
    EXPECT_EQ(result, 2) << "both posted messages were dispatched inside the dialog's loop";
}

TEST_F(Queue, QuitEndsAModalLoopAndStaysQueued) {
    static const DialogControl controls[] = {
        {"button", "Cancel", IDCANCEL, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 40, 14},
    };
    static const DialogTemplate tmpl{"Quit",  WS_POPUP | WS_CAPTION, 0, 0, 100, 40, nullptr, 0,
                                     controls};
    ScopedDialogHandler handler([](HWND) { PostQuitMessage(3); });
    INT_PTR result = DialogBox(tmpl, window_, WaitForPingProc);
    // No ping was posted, so the count that ends the dialog is 0.
    EXPECT_EQ(result, 0) << "the loop left for the quit; Escape answered with the ping count";
    MSG msg{};
    // The modal loop must leave the quit for the program's own loop, with its exit code 3 intact;
    // if it swallowed the quit, the program would run on.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
}

}  // namespace
