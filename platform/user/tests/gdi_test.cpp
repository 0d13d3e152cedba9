// Painting on the surface of a window of a registered class, read back as
// the pixels on the screen.
#include <gtest/gtest.h>

#include <set>

#include "platform/automation.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "support.h"

namespace {

using platform::automation::GrabWindow;
using platform::automation::WindowPixels;

// Has a probe window paint a known scene and compares the pixels grabbed from the screen with
// exact colours. The window procedure reads what to draw from the global gScene and counts its
// paints there, so a test changes the scene, invalidates, calls UpdateWindow and grabs again. The
// fixture resets the scene and forces the first paint before a test body runs. The last tests use
// GDI objects and null handles without a probe window.
constexpr COLORREF RED = RGB(255, 0, 0);
constexpr COLORREF BLUE = RGB(0, 0, 255);
constexpr COLORREF WHITE = RGB(255, 255, 255);
constexpr COLORREF BLACK = RGB(0, 0, 0);

// What the probe paints: a frame, a filled left half, and a clipped text.
struct Scene {
    COLORREF fill = RED;
    // Right and bottom are exclusive, so the box covers x 20 to 59 and y 10 to 39.
    RECT textBox{20, 10, 60, 40};
    // Its length must stay at least 8, the count that ProbeProc passes to the text calls.
    const char* text = "WWWWWWWW";
    int paints = 0;
    DWORD extent = 0;
};
// Global because the window procedure receives no pointer to the test.
Scene gScene;

// Handles WM_PAINT alone and leaves the rest, the background erase included, to DefWindowProc. The
// drawing order matters: the text box goes over the filled half.
LRESULT ProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT) {
        return DefWindowProc(window, message, wParam, lParam);
    }
    ++gScene.paints;
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    FrameRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    HBRUSH brush = CreateSolidBrush(gScene.fill);
    // Starts at 1 and stops one short of the bottom to spare the frame. In a client area of 200 by
    // 60 it fills x 1 to 99 and y 1 to 58.
    RECT left{1, 1, client.right / 2, client.bottom - 1};
    FillRect(dc, &left, brush);
    // A brush is made on every paint, so it has to be freed on every paint; the stock brush used
    // for the frame is not ours to free.
    DeleteObject(brush);
    SetBkColor(dc, WHITE);
    SetTextColor(dc, BLUE);
    gScene.extent = GetTextExtent(dc, gScene.text, 8);
    // ETO_OPAQUE fills the box with the background colour first, which puts white over the red,
    // and ETO_CLIPPED cuts the text at the box's edges.
    ExtTextOut(dc, gScene.textBox.left, gScene.textBox.top, ETO_OPAQUE | ETO_CLIPPED,
               &gScene.textBox, gScene.text, 8, nullptr);
    EndPaint(window, &paint);
    return 0;
}

// Registers the class at its first use and remembers success, because a second registration of the
// same name would fail. After a failure the flag stays false and the next call tries again.
const char* ProbeClass() {
    static bool registered = false;
    if (!registered) {
        WNDCLASS wc{};
        wc.lpfnWndProc = ProbeProc;
        // A system colour stands in for a brush as its index plus one, so that index 0 does not
        // look like a null brush.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = "PaintProbe";
        registered = RegisterClass(&wc) != 0;
    }
    return "PaintProbe";
}

class Painting : public ::testing::Test {
  protected:
    void SetUp() override {
        // Must come before the window is made, since its first paint already reads the scene.
        gScene = Scene{};
        parent_ = usertest::MakeRecordingWindow();
        probe_ = CreateWindow(ProbeClass(), "", WS_CHILD | WS_VISIBLE, 10, 10, 200, 60, parent_,
                              reinterpret_cast<HMENU>(1), nullptr, nullptr);
        ASSERT_NE(probe_, nullptr);
        // Paints now, so that a test starts with a finished picture and a settled paint count.
        UpdateWindow(probe_);
    }
    // The probe is a child window and goes with its parent.
    void TearDown() override { DestroyWindow(parent_); }
    HWND parent_ = nullptr;
    HWND probe_ = nullptr;
};

TEST_F(Painting, FrameFillAndClippedTextLandOnTheirPixels) {
    WindowPixels shown = GrabWindow(probe_);
    ASSERT_EQ(shown.width, 200);
    ASSERT_EQ(shown.height, 60);
    for (int x = 0; x < 200; ++x) {
        EXPECT_EQ(shown.At(x, 0), BLACK) << x;
        EXPECT_EQ(shown.At(x, 59), BLACK) << x;
    }
    for (int y = 0; y < 60; ++y) {
        EXPECT_EQ(shown.At(0, y), BLACK) << y;
        EXPECT_EQ(shown.At(199, y), BLACK) << y;
    }
    // At y 50 the point lies below the text box, which ends at 39, so the plain fill of the left
    // half shows.
    EXPECT_EQ(shown.At(5, 50), RED);
    EXPECT_EQ(shown.At(150, 50), WHITE) << "erased with the class brush";
    // Inside the text box only white and the text colour; the text runs past
    // the box, and the box clips it.
    std::set<COLORREF> inBox;
    for (int y = 10; y < 40; ++y) {
        for (int x = 20; x < 60; ++x) {
            inBox.insert(shown.At(x, y));
        }
    }
    EXPECT_EQ(inBox, (std::set<COLORREF>{WHITE, BLUE})) << "no blending: text is one colour";
    // Were the text narrower than the 40 pixel box, the search for stray blue below would pass
    // without proving any clipping.
    ASSERT_GT(LOWORD(gScene.extent), 40u) << "the text is wider than its box";
    for (int y = 1; y < 59; ++y) {
        for (int x = 60; x < 199; ++x) {
            ASSERT_NE(shown.At(x, y), BLUE) << x << "," << y;
        }
    }
}

TEST_F(Painting, ChangesShowOnlyAfterTheWindowIsRepainted) {
    int paints = gScene.paints;
    gScene.fill = BLUE;
    EXPECT_EQ(GrabWindow(probe_).At(5, 50), RED) << "nothing asked for a repaint";
    EXPECT_EQ(gScene.paints, paints);
    // FALSE asks for no erase; the probe's own drawing is enough to change the left half.
    InvalidateRect(probe_, nullptr, FALSE);
    UpdateWindow(probe_);
    EXPECT_EQ(gScene.paints, paints + 1);
    EXPECT_EQ(GrabWindow(probe_).At(5, 50), BLUE);
}

TEST_F(Painting, UpdateWindowPaintsOnlyWhenSomethingIsInvalid) {
    int paints = gScene.paints;
    UpdateWindow(probe_);
    EXPECT_EQ(gScene.paints, paints);
    RECT corner{0, 0, 5, 5};
    InvalidateRect(probe_, &corner, FALSE);
    UpdateWindow(probe_);
    EXPECT_EQ(gScene.paints, paints + 1);
}

// ProbeProc still draws its whole scene in blue, but the device context lets through just the 10
// by 10 corner.
TEST_F(Painting, PaintingIsClippedToTheUpdateRegion) {
    gScene.fill = BLUE;
    RECT corner{0, 0, 10, 10};
    InvalidateRect(probe_, &corner, FALSE);
    UpdateWindow(probe_);
    WindowPixels shown = GrabWindow(probe_);
    EXPECT_EQ(shown.At(5, 5), BLUE);
    EXPECT_EQ(shown.At(5, 50), RED) << "outside the invalid corner the old picture stays";
}

TEST(GdiObjects, StockObjectsSurviveDeleteAndBrushesGoOnce) {
    HGDIOBJ black = GetStockObject(BLACK_BRUSH);
    ASSERT_NE(black, nullptr);
    EXPECT_TRUE(DeleteObject(black));
    EXPECT_EQ(GetStockObject(BLACK_BRUSH), black);
    HBRUSH brush = CreateSolidBrush(RED);
    EXPECT_TRUE(DeleteObject(brush));
    // The second delete must fail because the handle is already gone; no object is created in
    // between that could take it over.
    EXPECT_FALSE(DeleteObject(brush));
    EXPECT_EQ(GetStockObject(99), nullptr);
}

TEST(GdiObjects, DrawingWithoutADeviceContextFails) {
    RECT box{0, 0, 5, 5};
    EXPECT_EQ(FillRect(nullptr, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
    EXPECT_FALSE(ExtTextOut(nullptr, 0, 0, 0, nullptr, "x", 1, nullptr));
    EXPECT_EQ(SetBkColor(nullptr, RED), CLR_INVALID);
    PAINTSTRUCT paint;
    // A null window handle yields no device context to paint with.
    HWND button = nullptr;
    EXPECT_EQ(BeginPaint(button, &paint), nullptr);
}

}  // namespace
