// The system colours follow the desktop's palette once Qt is there, and a new
// palette is announced to every top-level window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QPalette>

#include "platform/user.h"
#include "support.h"

namespace {

using usertest::LogOf;

// Packs a Qt colour into a COLORREF, so that a palette entry can be compared with what GetSysColor
// returns; the alpha is dropped.
COLORREF Ref(const QColor& colour) {
    return RGB(colour.red(), colour.green(), colour.blue());
}

TEST(DesktopColours, AreThePalettesAndANewPaletteIsAnnounced) {
    HWND window = usertest::MakeRecordingWindow();
    ASSERT_NE(window, nullptr);
    // The palette belongs to the whole application, so the old one is kept, both as the source of
    // the expected values and to be put back at the end.
    const QPalette before = QApplication::palette();
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), Ref(before.color(QPalette::Base)));
    EXPECT_EQ(GetSysColor(COLOR_ACTIVECAPTION), Ref(before.color(QPalette::Highlight)));
    EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), Ref(before.color(QPalette::Text)));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), Ref(before.color(QPalette::Button)));

    usertest::Log().clear();
    QPalette dark = before;
    dark.setColor(QPalette::Base, QColor(30, 30, 40));
    dark.setColor(QPalette::Highlight, QColor(200, 120, 10));
    QApplication::setPalette(dark);
    // Lets Qt deliver what the new palette has queued before the colours and the log are read.
    QApplication::processEvents();
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(30, 30, 40));
    // COLOR_HIGHLIGHT here and COLOR_ACTIVECAPTION above are both held against the palette's
    // Highlight.
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(200, 120, 10));
    EXPECT_GE(LogOf(WM_SYSCOLORCHANGE).size(), 1u);

    QApplication::setPalette(before);
    QApplication::processEvents();
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), Ref(before.color(QPalette::Base)));
    DestroyWindow(window);
}

}  // namespace
