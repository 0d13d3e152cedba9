// The setup program's "bluebar": the same painting with its own fields,
// colours and messages.
#include <gtest/gtest.h>

#include "bar_pixels.h"
#include "platform/automation.h"
#include "platform/user.h"
#include "progressbar/barcontrol.h"
#include "progressbar/voltan.h"

namespace {

using bartest::BarPicture;
using bartest::BarReading;
using platform::automation::GrabWindow;

// Width 161 leaves 160 for the split's arithmetic, so position 10 of 100 ends the filled part at
// 10 * 160 / 100 + 1 = 17.
constexpr int WIDTH = 161;
constexpr int HEIGHT = 20;
constexpr COLORREF BLUE = 0xFF0000;
constexpr COLORREF WHITE = 0xFFFFFF;

// The class is registered once for the whole suite, while each test gets a new holder and bar.
// Every test thus starts from range 100 and position 0.
class BlueBar : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(progressbar::RegisterBlueBar(GetProgramInstance()));
    }
    static void TearDownTestSuite() { progressbar::UnregisterBlueBar(GetProgramInstance()); }

    void SetUp() override {
        holder_ = bartest::MakeHolder();
        bar_ = CreateWindow(progressbar::BLUEBAR_CLASS, "", WS_CHILD | WS_VISIBLE, 5, 5, WIDTH,
                            HEIGHT, holder_, reinterpret_cast<HMENU>(108), nullptr, nullptr);
        ASSERT_NE(bar_, nullptr);
        // Brings the bar's first painting forward, so that a test can read pixels without running
        // a message loop.
        UpdateWindow(bar_);
    }
    // Destroying the holder destroys the bar as its child, so no window of the class is left when
    // the suite unregisters it.
    void TearDown() override { DestroyWindow(holder_); }

    // Expects a range of 100 and the fixed colours, so it suits only tests that leave the range
    // alone.
    void ExpectShows(unsigned position) {
        BarReading reading =
            bartest::ReadBar(holder_, bar_, BarPicture{100, position, BLUE, WHITE});
        SCOPED_TRACE("expecting \"" + reading.text + "\"");
        EXPECT_TRUE(reading.frameBlack);
        EXPECT_EQ(reading.wrongPixels, 0);
        EXPECT_EQ(reading.maskMismatches, 0);
    }

    HWND holder_ = nullptr;
    HWND bar_ = nullptr;
};

TEST_F(BlueBar, FieldsLieAtItsOwnOffsetsWithFixedColours) {
    WNDCLASS wc{};
    ASSERT_TRUE(GetClassInfo(nullptr, "bluebar", &wc));
    // The last colour starts at byte 10 and takes four bytes, which makes 14.
    EXPECT_EQ(wc.cbWndExtra, 14);
    // COLOR_WINDOW is 5, and a class brush is given as the index plus one.
    EXPECT_EQ(wc.hbrBackground, reinterpret_cast<HBRUSH>(6));
    EXPECT_FALSE(progressbar::RegisterBlueBar(GetProgramInstance())) << "once only";
    EXPECT_EQ(GetWindowWord(bar_, 0), 100);
    EXPECT_EQ(GetWindowWord(bar_, 2), 0);
    EXPECT_EQ(static_cast<COLORREF>(GetWindowLong(bar_, 6)), BLUE);
    EXPECT_EQ(static_cast<COLORREF>(GetWindowLong(bar_, 10)), WHITE);
    ExpectShows(0);
}

TEST_F(BlueBar, MessageTenTwentyEightAdvances) {
    EXPECT_EQ(SendMessage(bar_, progressbar::BLUEBAR_ADVANCE, 10, 0), 0);
    EXPECT_EQ(GetWindowWord(bar_, 2), 10);
    ExpectShows(10);
    // From 10, the ninth advance reaches 100. The last three would go beyond it and must leave the
    // position there.
    for (int i = 0; i < 12; ++i) {
        SendMessage(bar_, progressbar::BLUEBAR_ADVANCE, 10, 0);
    }
    EXPECT_EQ(GetWindowWord(bar_, 2), 100);
    ExpectShows(100);
}

TEST_F(BlueBar, SetPositionAndRangeWorkAsForVoltan) {
    SendMessage(bar_, BAR_SETRANGE, 200, 0);
    SendMessage(bar_, BAR_SETPOS, 150, 0);
    BarReading reading = bartest::ReadBar(holder_, bar_, BarPicture{200, 150, BLUE, WHITE});
    // 150 * 100 / 200 is 75, and the leading space comes from the three-place number.
    EXPECT_EQ(reading.text, " 75%");
    EXPECT_EQ(reading.maskMismatches, 0);
    EXPECT_EQ(reading.wrongPixels, 0);
}

TEST_F(BlueBar, VoltansColourAndAdvanceMessagesAreNotItsOwn) {
    SendMessage(bar_, BAR_SETPOS, 40, 0);
    auto before = GrabWindow(bar_);
    SendMessage(bar_, BAR_SETFILLEDCOLOR, 0, 0x00FF00);
    // This number is not the bluebar's advance message, so it ends in the default procedure and
    // the position stays 40 instead of becoming 70.
    SendMessage(bar_, BAR_ADVANCE, 30, 0);
    EXPECT_EQ(GetWindowWord(bar_, 2), 40);
    EXPECT_EQ(static_cast<COLORREF>(GetWindowLong(bar_, 6)), BLUE);
    // The bar is repainted by force before the comparison, so that a wrongly stored colour or
    // position would show in the pixels.
    InvalidateRect(bar_, nullptr, FALSE);
    UpdateWindow(bar_);
    EXPECT_EQ(GrabWindow(bar_).pixels, before.pixels);
}

TEST_F(BlueBar, CreateAnswersZeroWithoutTheDefaultProcedure) {
    // Sends WM_CREATE by hand to a bar that already exists; the handler simply writes the start
    // values again.
    CREATESTRUCT create{};
    EXPECT_EQ(progressbar::BlueBarWindowProc(bar_, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)),
              0);
    EXPECT_EQ(GetWindowWord(bar_, 0), 100) << "start values again";
}

TEST(BarGeometry, SplitPercentAndCentringAreUnsigned) {
    // Full range: the filled part ends one pixel past the inner rectangle.
    auto full = progressbar::ComputeBarGeometry(201, 24, 100, 100, 30, 14);
    // 100 * 200 / 100 + 1 is 201. The text origin is (200 - 30) / 2 = 85 across and (23 - 14) / 2
    // = 4 down, rounded down.
    EXPECT_EQ(full.split, 201u);
    EXPECT_EQ(full.percent, 100u);
    EXPECT_EQ(full.textX, 85u);
    EXPECT_EQ(full.textY, 4u);
    // A text wider than the bar wraps the 16-bit origin far to the right.
    auto narrow = progressbar::ComputeBarGeometry(12, 24, 100, 50, 30, 14);
    // 11 - 30 wraps to 65517 in 16 bits, and half of that is 32758.
    EXPECT_EQ(narrow.textX, (0x10000u + 11u - 30u) / 2u);
    // The largest position and width do not overflow 32 bits.
    auto large = progressbar::ComputeBarGeometry(65535, 24, 65535, 65535, 30, 14);
    // The product 65535 * 65534 is 4294770690, just below the 32-bit limit of 4294967295.
    EXPECT_EQ(large.split, 65535u);
}

}  // namespace
