// Files dropped on a window as the file manager drops them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/shellapi.h"
#include "support.h"

namespace {

using platform::automation::DropFiles;
using usertest::Log;
using usertest::LogOf;

// Index 0xFFFFFFFF asks for the number of files, and a null buffer asks for a name's length
// without its terminator. The string is therefore made one character longer for the copy and cut
// back afterwards, so that it compares equal to the dropped name.
std::vector<std::string> NamesOf(HDROP drop) {
    std::vector<std::string> names;
    UINT count = DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        UINT length = DragQueryFile(drop, i, nullptr, 0);
        std::string name(length + 1, '\0');
        EXPECT_EQ(DragQueryFile(drop, i, name.data(), length + 1), length);
        name.resize(length);
        names.push_back(name);
    }
    return names;
}

class Drops : public ::testing::Test {
  protected:
    void SetUp() override {
        window_ = usertest::MakeRecordingWindow();
        usertest::Pump();
        // Cleared after the pump, so messages from creating the window are not taken for those of
        // a drop.
        Log().clear();
    }
    void TearDown() override { DestroyWindow(window_); }
    HWND window_ = nullptr;
};

TEST_F(Drops, DropDeliversWmDropFilesWithTheNames) {
    DragAcceptFiles(window_, TRUE);
    const std::vector<std::string> dropped{"/home/user/one.uue", "/home/user/two words.txt"};
    ASSERT_TRUE(DropFiles(window_, dropped, POINT{20, 30}));
    EXPECT_TRUE(LogOf(WM_DROPFILES).empty()) << "posted, for the loop";
    usertest::Pump();
    auto drops = LogOf(WM_DROPFILES);
    ASSERT_EQ(drops.size(), 1u);
    // The message carries the drop's handle in wParam; whoever receives it has to release it with
    // DragFinish.
    auto drop = reinterpret_cast<HDROP>(drops[0].wParam);
    EXPECT_EQ(NamesOf(drop), dropped);
    POINT at{};
    EXPECT_TRUE(DragQueryPoint(drop, &at));
    EXPECT_EQ(at.x, 20);
    EXPECT_EQ(at.y, 30);
    char small[5];
    // Five bytes hold four characters and the terminator, so the name is cut to "/hom" and the
    // count returned is 4.
    EXPECT_EQ(DragQueryFile(drop, 0, small, sizeof small), 4u);
    EXPECT_STREQ(small, "/hom");
    // Two files have the indexes 0 and 1, so 2 is past the end and yields 0.
    EXPECT_EQ(DragQueryFile(drop, 2, small, sizeof small), 0u);
    DragFinish(drop);
    EXPECT_EQ(DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0), 0u) << "a finished drop is gone";
}

TEST_F(Drops, WindowThatRefusesFilesGetsNothing) {
    // Refused before DragAcceptFiles has been called at all, and again after it was switched on
    // and off.
    EXPECT_FALSE(DropFiles(window_, {"/tmp/x"}));
    DragAcceptFiles(window_, TRUE);
    DragAcceptFiles(window_, FALSE);
    EXPECT_FALSE(DropFiles(window_, {"/tmp/x"}));
    usertest::Pump();
    EXPECT_TRUE(LogOf(WM_DROPFILES).empty());
}

TEST_F(Drops, DropOnAChildReachesTheWindowThatAcceptsFiles) {
    // Covers the top left 300 by 60 pixels, so the drop at 10, 10 lands on this child, which has
    // not been set to accept files.
    HWND status = CreateWindow("static", "status", WS_CHILD | WS_VISIBLE | SS_CENTER, 0, 0, 300, 60,
                               window_, reinterpret_cast<HMENU>(201), nullptr, nullptr);
    ASSERT_NE(status, nullptr);
    DragAcceptFiles(window_, TRUE);
    ASSERT_TRUE(DropFiles(window_, {"/tmp/child.uue"}, POINT{10, 10}));
    usertest::Pump();
    auto drops = LogOf(WM_DROPFILES);
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].window, window_);
    auto drop = reinterpret_cast<HDROP>(drops[0].wParam);
    EXPECT_EQ(NamesOf(drop), std::vector<std::string>{"/tmp/child.uue"});
    DragFinish(drop);
}

}  // namespace
