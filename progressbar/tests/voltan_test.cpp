// The "voltan" bar, read off its rendered pixels.
#include <gtest/gtest.h>

#include "bar_pixels.h"
#include "platform/automation.h"
#include "platform/user.h"
#include "progressbar/voltan.h"

namespace {

using bartest::BarPicture;
using bartest::BarReading;
using platform::automation::GrabWindow;

// A width of 201 leaves 200 columns to share out, so in a range of 100 each step moves the split
// by two pixels.
constexpr int WIDTH = 201;
constexpr int HEIGHT = 24;
constexpr COLORREF GREEN = RGB(0, 160, 0);
constexpr COLORREF RED = RGB(200, 0, 0);

// Each test gets a fresh fixture with its own holder window and bar, drives the bar by messages,
// then checks both the values kept in its window words and the pixels it drew.
class Voltan : public ::testing::Test {
  protected:
    void SetUp() override {
        // The program calls it once so that the library is surely loaded.
        ASSERT_EQ(VOLTANVERSION(), 101);
        holder_ = bartest::MakeHolder();
        bar_ = CreateWindow(VOLTAN_CLASS, "", WS_CHILD | WS_VISIBLE, 10, 10, WIDTH, HEIGHT, holder_,
                            reinterpret_cast<HMENU>(202), nullptr, nullptr);
        ASSERT_NE(bar_, nullptr);
        // Paints now rather than when the queue is next served, so a test that sends nothing still
        // has a drawn bar to read.
        UpdateWindow(bar_);
    }
    // The bars are children of the holder, so destroying it also takes down the extra one that the
    // narrow bar test makes.
    void TearDown() override { DestroyWindow(holder_); }

    // Uses the colours the fixture holds at the time of the call: a test that recolours the bar
    // must update filled_ and empty_ first.
    BarPicture Picture(unsigned range, unsigned position) const {
        return BarPicture{range, position, filled_, empty_};
    }

    // Also demands that some text is visible, so a bar too narrow for its text cannot be checked
    // with it.
    void ExpectShows(const BarPicture& picture) {
        BarReading reading = bartest::ReadBar(holder_, bar_, picture);
        SCOPED_TRACE("expecting \"" + reading.text + "\"");
        EXPECT_TRUE(reading.frameBlack);
        EXPECT_EQ(reading.wrongPixels, 0);
        EXPECT_EQ(reading.maskMismatches, 0);
        EXPECT_GT(reading.textOverFilled + reading.textOverEmpty, 0) << "some text is drawn";
    }

    HWND holder_ = nullptr;
    HWND bar_ = nullptr;
    COLORREF filled_ = GetSysColor(COLOR_ACTIVECAPTION);
    COLORREF empty_ = GetSysColor(COLOR_WINDOW);
};

TEST_F(Voltan, NewBarShowsZeroPercentOnAnEmptyBarInTheSystemColours) {
    // The offsets are the bar's storage layout: range at 0 and position at 2 as words, filled
    // colour at 4 and empty colour at 8 as longs.
    EXPECT_EQ(GetWindowWord(bar_, 0), 100);
    EXPECT_EQ(GetWindowWord(bar_, 2), 0);
    EXPECT_EQ(static_cast<COLORREF>(GetWindowLong(bar_, 4)), filled_);
    EXPECT_EQ(static_cast<COLORREF>(GetWindowLong(bar_, 8)), empty_);
    BarPicture picture = Picture(100, 0);
    // The number is padded to three places, which keeps the text the same length from 0 to 100.
    EXPECT_EQ(bartest::PercentText(picture), "  0%");
    BarReading reading = bartest::ReadBar(holder_, bar_, picture);
    EXPECT_EQ(reading.textOverFilled, 0) << "split 1: no filled part at all";
    EXPECT_GT(reading.textOverEmpty, 0);
    ExpectShows(picture);
}

TEST_F(Voltan, HalfWayFillsToTheSplitAndTheTextChangesColourAcrossIt) {
    EXPECT_EQ(SendMessage(bar_, BAR_SETPOS, 50, 0), 0);
    BarPicture picture = Picture(100, 50);
    // 50 x 200 / 100 + 1 = 101, so column 100 is the last filled one and column 101 the first
    // empty one.
    EXPECT_EQ(bartest::Split(WIDTH, picture), 50u * (WIDTH - 1) / 100 + 1);
    auto shown = GrabWindow(bar_);
    int split = static_cast<int>(bartest::Split(WIDTH, picture));
    EXPECT_EQ(shown.At(split - 1, 1), filled_);
    EXPECT_EQ(shown.At(split, 1), empty_);
    BarReading reading = bartest::ReadBar(holder_, bar_, picture);
    EXPECT_GT(reading.textOverFilled, 0) << "the text starts over the filled part";
    EXPECT_GT(reading.textOverEmpty, 0) << "and ends over the empty part";
    ExpectShows(picture);
}

TEST_F(Voltan, PositionAboveTheRangeIsCutToIt) {
    SendMessage(bar_, BAR_SETPOS, 150, 0);
    EXPECT_EQ(GetWindowWord(bar_, 2), 100);
    ExpectShows(Picture(100, 100));
    // 100 x 200 / 100 + 1 = 201: the split lies just past the last column, 200, and no empty part
    // is left.
    EXPECT_EQ(bartest::Split(WIDTH, Picture(100, 100)), static_cast<unsigned>(WIDTH));
}

TEST_F(Voltan, RangeZeroMeansHundred) {
    EXPECT_EQ(SendMessage(bar_, BAR_SETRANGE, 0, 0), 0);
    // The zero is replaced when it is stored, so the window word itself reads 100.
    EXPECT_EQ(GetWindowWord(bar_, 0), 100);
    SendMessage(bar_, BAR_SETPOS, 40, 0);
    ExpectShows(Picture(100, 40));
}

TEST_F(Voltan, RangeTwoHundredThenFiftyShowsTwentyFivePercent) {
    SendMessage(bar_, BAR_SETRANGE, 200, 0);
    SendMessage(bar_, BAR_SETPOS, 50, 0);
    BarPicture picture = Picture(200, 50);
    // 50 of 200 is 25 %: the text shows the share of the range, not the raw position.
    EXPECT_EQ(bartest::PercentText(picture), " 25%");
    ExpectShows(picture);
}

TEST_F(Voltan, AdvanceByThirtyStopsAtTheRange) {
    // The fourth step would reach 120 and is cut to 100.
    const unsigned expected[] = {30, 60, 90, 100};
    for (unsigned position : expected) {
        EXPECT_EQ(SendMessage(bar_, BAR_ADVANCE, 30, 0), 0);
        EXPECT_EQ(GetWindowWord(bar_, 2), position);
        ExpectShows(Picture(100, position));
    }
}

TEST_F(Voltan, ColourMessagesAloneChangeNothingUntilTheNextPosition) {
    SendMessage(bar_, BAR_SETPOS, 30, 0);
    auto before = GrabWindow(bar_);
    EXPECT_EQ(SendMessage(bar_, BAR_SETEMPTYCOLOR, 0, static_cast<LPARAM>(GREEN)), 0);
    EXPECT_EQ(SendMessage(bar_, BAR_SETFILLEDCOLOR, 0, static_cast<LPARAM>(RED)), 0);
    EXPECT_EQ(static_cast<COLORREF>(GetWindowLong(bar_, 8)), GREEN);
    EXPECT_EQ(static_cast<COLORREF>(GetWindowLong(bar_, 4)), RED);
    // The new colours are already stored at this point, yet the picture must be identical to the
    // one grabbed before.
    EXPECT_EQ(GrabWindow(bar_).pixels, before.pixels);
    SendMessage(bar_, BAR_SETPOS, 70, 0);
    // The fixture's colours change only now, so that Picture describes the bar as the new position
    // has redrawn it.
    filled_ = RED;
    empty_ = GREEN;
    ExpectShows(Picture(100, 70));
}

TEST_F(Voltan, ShrinkingTheRangeBelowThePositionCutsThePosition) {
    SendMessage(bar_, BAR_SETPOS, 80, 0);
    // No position message follows: the range message alone must cut 80 to 50 and redraw the bar as
    // full.
    SendMessage(bar_, BAR_SETRANGE, 50, 0);
    EXPECT_EQ(GetWindowWord(bar_, 2), 50);
    ExpectShows(Picture(50, 50));
}

TEST_F(Voltan, PositionIsASixteenBitValue) {
    SendMessage(bar_, BAR_SETRANGE, 1000, 0);
    // Only the low word, 250, may count. Compared with the range at full width, 65786 would be cut
    // to 1000 instead.
    SendMessage(bar_, BAR_SETPOS, 0x10000 + 250, 0);
    EXPECT_EQ(GetWindowWord(bar_, 2), 250);
    ExpectShows(Picture(1000, 250));
}

TEST_F(Voltan, BarNarrowerThanItsTextShowsNoText) {
    // Placed at y 50, clear of the fixture's bar, which ends at y 34.
    HWND narrow = CreateWindow(VOLTAN_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 50, 12, HEIGHT, holder_,
                               reinterpret_cast<HMENU>(203), nullptr, nullptr);
    SendMessage(narrow, BAR_SETPOS, 50, 0);
    BarReading reading = bartest::ReadBar(holder_, narrow, Picture(100, 50));
    EXPECT_EQ(reading.wrongPixels, 0);
    // Were the text 30 pixels wide, 12 - 30 in unsigned arithmetic would wrap to a huge offset
    // instead of a small negative one.
    EXPECT_EQ(reading.textOverFilled + reading.textOverEmpty, 0)
        << "the unsigned centring puts the text out of sight";
}

TEST_F(Voltan, ClassIsRegisteredAsTheLibraryDescribesIt) {
    WNDCLASS wc{};
    ASSERT_TRUE(GetClassInfo(nullptr, VOLTAN_CLASS, &wc));
    EXPECT_EQ(wc.style, 0x400Bu);
    // Two words and two longs, 2 + 2 + 4 + 4 bytes, fill the window's extra storage exactly.
    EXPECT_EQ(wc.cbWndExtra, 12);
    EXPECT_EQ(wc.cbClsExtra, 0);
    EXPECT_EQ(wc.hbrBackground, reinterpret_cast<HBRUSH>(7));
    EXPECT_EQ(wc.hCursor, LoadCursor(nullptr, IDC_ARROW));
    EXPECT_EQ(wc.hIcon, nullptr);
    EXPECT_EQ(wc.lpfnWndProc, VOLTANWNDFN);
    EXPECT_EQ(LIBMAIN(nullptr), wc.hInstance) << "a second LIBMAIN returns the stored instance";
    // Without this check the comparison above would also hold if both instances were null.
    EXPECT_NE(wc.hInstance, nullptr);
}

}  // namespace
