// WinHelp and its provider, and the end-of-session question.
#include <gtest/gtest.h>

#include "platform/automation.h"
#include "platform/help.h"
#include "platform/user.h"
#include "support.h"

namespace {

using platform::automation::ClearHelpCalls;
using platform::automation::HelpCalls;
using usertest::Log;
using usertest::LogOf;

// Filled by Provider and read by the Help test. Nothing sets it back to zero, so the expected
// count of 1 counts from the start of the process.
struct ProviderLog {
    int calls = 0;
    UINT command = 0;
};
ProviderLog gProvider;

// TRUE is the answer the second WinHelp is expected to hand back to its caller.
BOOL Provider(HWND, LPCSTR, UINT command, ULONG_PTR) {
    ++gProvider.calls;
    gProvider.command = command;
    return TRUE;
}

TEST(Help, RequestsAreRecordedAndReachTheProvider) {
    // The record of requests is shared by the process; emptying it first makes calls[0] this
    // test's own first request.
    ClearHelpCalls();
    EXPECT_FALSE(WinHelp(nullptr, "/opt/tressil/TRESSIL.HLP", HELP_INDEX, 0))
        << "nothing shows help yet";
    HELPPROVIDER previous = SetHelpProvider(Provider);
    EXPECT_EQ(previous, nullptr);
    EXPECT_TRUE(WinHelp(nullptr, "/opt/tressil/TRESSIL.HLP", HELP_KEY,
                        reinterpret_cast<ULONG_PTR>("invalid data")));
    EXPECT_EQ(gProvider.calls, 1);
    EXPECT_EQ(gProvider.command, HELP_KEY);
    // Setting null takes the provider out again and returns the one that was in place, so later
    // tests start without it.
    EXPECT_EQ(SetHelpProvider(nullptr), Provider);
    auto calls = HelpCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].command, HELP_INDEX);
    EXPECT_EQ(calls[0].helpFile, "/opt/tressil/TRESSIL.HLP");
    EXPECT_EQ(calls[1].command, HELP_KEY);
    // The key travels as a pointer inside the ULONG_PTR, and the record is compared by its text.
    EXPECT_EQ(calls[1].key, "invalid data");
    ClearHelpCalls();
    EXPECT_TRUE(HelpCalls().empty());
}

// A window that refuses the end of the session while it is busy.
bool gBusy = false;

// WM_ENDSESSION is only logged here and then takes the default path; the vote is the one message
// answered directly.
LRESULT SessionProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    usertest::Log().push_back({window, message, wParam, lParam});
    if (message == WM_QUERYENDSESSION) {
        return gBusy ? FALSE : TRUE;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

TEST(Session, AllAgreeingEndsTheSessionAndEveryoneHearsIt) {
    WNDCLASS wc{};
    wc.lpfnWndProc = SessionProc;
    wc.lpszClassName = "SessionProbe";
    RegisterClass(&wc);
    HWND first = CreateWindow("SessionProbe", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                              nullptr, nullptr);
    HWND second = CreateWindow("SessionProbe", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                               nullptr, nullptr);
    Log().clear();
    gBusy = false;
    EXPECT_TRUE(platform::automation::QueryEndSession());
    EXPECT_EQ(LogOf(WM_QUERYENDSESSION).size(), 2u);
    auto ends = LogOf(WM_ENDSESSION);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[0].wParam, static_cast<WPARAM>(TRUE));

    Log().clear();
    gBusy = true;
    EXPECT_FALSE(platform::automation::QueryEndSession());
    // Both windows would refuse, but the first one asked stops the round, so the second is never
    // asked. The FALSE WM_ENDSESSION then goes only to the window that had been asked.
    EXPECT_EQ(LogOf(WM_QUERYENDSESSION).size(), 1u) << "the first refusal ends the question";
    ends = LogOf(WM_ENDSESSION);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].window, first);
    EXPECT_EQ(ends[0].wParam, static_cast<WPARAM>(FALSE));
    gBusy = false;
    DestroyWindow(first);
    DestroyWindow(second);
}

}  // namespace
