// A build of the program whose version resource has no ReleaseDate: its
// About box shows the fallback in the date's place.
#include <gtest/gtest.h>

#include <string>

#include "jobcore/program.h"
#include "platform/automation.h"
#include "platform/module.h"
#include "shell/about.h"
#include "shell/ids.h"

namespace {

TEST(NoDateAboutBox, WithoutAReleaseDateShowsNoDate) {
    char module[PATH_TEXT_SIZE];
    ASSERT_GT(GetModuleFileName(nullptr, module, sizeof module), 0);
    ASSERT_EQ(SetProgramPaths(module), 0);
    std::string version;
    platform::automation::ScopedDialogHandler handler([&](HWND dialog) {
        char text[64] = "";
        GetDlgItemText(dialog, IDC_ABOUTVERSION, text, sizeof text);
        version = text;
        platform::automation::ClickButton(dialog, IDOK);
    });
    EXPECT_EQ(DialogBox(AboutTemplate(), nullptr, ABOUTDLG), 1);
    EXPECT_EQ(version, "Version 1.1.1 - NO DATE!");
    char value[VERSION_VALUE_SIZE] = "untouched";
    EXPECT_EQ(GetVersionValue("ReleaseDate", value), 0);
    EXPECT_STREQ(value, "");
}

}  // namespace
