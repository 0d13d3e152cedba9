// The terminal's texts: one-line messages, the causes of system errors, and
// the progress bar's line.
#include "console/terminal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

using console::CauseOf;
using console::OneLine;
using console::ProgressText;

TEST(OneLine, LineBreaksTabsAndRunsOfBlanksBecomeOneBlank) {
    EXPECT_EQ(OneLine("Total Parts Required: 7.\r\nMissing Parts: 2, 4"),
              "Total Parts Required: 7. Missing Parts: 2, 4");
    EXPECT_EQ(OneLine("a\r\n\r\nb"), "a b");
    EXPECT_EQ(OneLine("a\rb\nc\td"), "a b c d");
    EXPECT_EQ(OneLine("  both ends  "), "both ends");
    EXPECT_EQ(OneLine(""), "");
    EXPECT_EQ(OneLine(nullptr), "");
}

TEST(CauseOf, SaysTheSystemsWordsInLowerCase) {
    EXPECT_EQ(CauseOf(ENOENT), "no such file or directory");
    EXPECT_EQ(CauseOf(EISDIR), "is a directory");
    EXPECT_EQ(CauseOf(EACCES), "permission denied");
    EXPECT_EQ(CauseOf(ENOSPC), "no space left on device");
}

struct BarCase {
    int percent;
    double bytes;
    double seconds;
    int width;
    const char* text;
};

TEST(ProgressText, NameBarPercentSpeedAndTimeLeftFitTheWidth) {
    const BarCase cases[] = {
        // 50 MB in 2 s: 25 MB/s, 2 s to go; 22 cells, half of them filled.
        {50, 50e6, 2.0, 60, "big.uue [###########           ]  50%  25.0 MB/s  0:02 left"},
        {0, 0, 1.5, 40, "big.uue [              ]   0%  0.0 MB/s"},
        {100, 1e6, 1.0, 50, "big.uue [#############] 100%  1.0 MB/s  0:00 left"},
        // An hour and six minutes to go.
        {1, 1e6, 40.0, 60, "big.uue [                    ]   1%  0.0 MB/s  1:06:00 left"},
    };
    for (const BarCase& c : cases) {
        const std::string text = ProgressText("big.uue", c.percent, c.bytes, c.seconds, c.width);
        EXPECT_EQ(text, c.text) << c.percent;
        EXPECT_LE(static_cast<int>(text.size()), c.width - 1) << c.percent;
    }
    // A long name gives way to the bar, from its start.
    const std::string name(200, 'n');
    const std::string text = ProgressText(name + ".uue", 10, 1e6, 2.0, 80);
    EXPECT_EQ(text, "..." + std::string(33, 'n') + ".uue [#         ]  10%  0.5 MB/s  0:18 left");
    EXPECT_LE(text.size(), 79u);
    // Too narrow for a name: the bar alone.
    EXPECT_EQ(ProgressText("big.uue", 50, 50e6, 2.0, 40),
              "[#####     ]  50%  25.0 MB/s  0:02 left");
    // Percentages outside 0 to 100 are held to them.
    EXPECT_NE(ProgressText("x", 250, 1, 1, 60).find("100%"), std::string::npos);
}

}  // namespace
