// The install dialog through the layer's automation, offscreen: its option
// boxes, its space figures and when Install may be pressed.
#include "setup/install_dialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/automation.h"
#include "platform/disk.h"
#include "setup/ids.h"
#include "setup/run.h"
#include "setup/script.h"
#include "setup/space.h"
#include "support.h"

namespace {

using platform::automation::ClickButton;
using platform::automation::ScopedDialogHandler;
using setuptest::FakeFreeSpace;

// Gives at most 255 characters; a longer text is cut, so an expected text has to stay below that.
std::string Text(HWND dialog, int id) {
    char text[256] = "";
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
}

// A control counts as visible only if its dialog is too, so this tells something only while the
// dialog is open.
bool Visible(HWND dialog, int id) {
    return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE;
}

bool Enabled(HWND dialog, int id) {
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

// Option 0 holds 1000 bytes; options 1 to 3 hold 10000, 20000 and 30000.
const std::vector<std::string> THREE_OPTIONS = {
    "[Application]",
    "AppName=Tressil",
    "DefDir=/nowhere/in/particular",
    "[Disks]",
    "1=Disk",
    "[Dirs]",
    "1=.",
    "[Files]",
    "base,base.bin,1,1,1000",
    "one,one.bin,1,1,10000,o1",
    "two,two.bin,1,1,20000,o2",
    "three,three.bin,1,1,30000,o3",
    "[Options]",
    "1=Program",
    "2=Help File",
    "3=Samples",
    "[End]",
};

// Load prepares the script and the run, and Show then opens the dialog on them. Free space is
// faked in each test before Show, so the figures do not depend on the machine.
class InstallDialog : public setuptest::SetupTest {
  protected:
    // The caption and the destination are set after ResetRun, so that they are what the dialog
    // starts with. A test that wants other values changes them between Load and Show.
    void Load(const std::vector<std::string>& lines) {
        ASSERT_TRUE(setup::ParseScript(setuptest::ScriptText(lines).c_str()));
        setup::ResetRun();
        setup::Run().caption = "Tressil Setup Program";
        setup::Run().destinationArgument = Destination();
    }

    // Runs the dialog; `look` sees it open; it is ended by Exit unless
    // `look` ended it. Returns the dialog's answer.
    INT_PTR Show(const std::function<void(HWND)>& look) {
        // The handler is in force only within this call, so each Show has its own.
        ScopedDialogHandler handler([&](HWND dialog) {
            look(dialog);
            // Pressing Install ends the dialog only if the destination has room. After a refusal
            // it is still open, and without this click RunInstallDialog would not return.
            if (!setup::InstallDialogEnded()) {
                ClickButton(dialog, setup::INSTALL_ANSWER_EXIT);
            }
        });
        return setup::RunInstallDialog();
    }
};

TEST_F(InstallDialog, ThreeOptionsShowTheirBoxesAndHideTheOthers) {
    Load(THREE_OPTIONS);
    // The cluster size in bytes and the number of free clusters: a million clusters of 1024 bytes
    // are the 1000000 K expected below.
    FakeFreeSpace space(1024, 1'000'000);
    const INT_PTR answer = Show([&](HWND dialog) {
        char caption[64];
        GetWindowText(dialog, caption, sizeof caption);
        EXPECT_STREQ(caption, "Tressil Setup Program");
        EXPECT_EQ(Text(dialog, setup::IDC_INSTALLTEXT),
                  "Setup will install Tressil to the drive/directory shown below. If you want to "
                  "install Tressil to a different location, enter the new drive/directory.");
        EXPECT_EQ(Text(dialog, setup::IDC_DESTINATION), Destination());
        const char* descriptions[] = {"Program", "Help File", "Samples"};
        // In clusters of 1024 bytes, 10000 bytes take 10, 20000 take 20 and 30000 take 30.
        const char* sizes[] = {"10 K", "20 K", "30 K"};
        // Option k + 1 has its box at 210 + k and its size at 230 + k.
        for (int k = 0; k < 3; ++k) {
            EXPECT_TRUE(Visible(dialog, 210 + k)) << k;
            EXPECT_TRUE(Visible(dialog, 230 + k)) << k;
            EXPECT_EQ(Text(dialog, 210 + k), descriptions[k]);
            EXPECT_EQ(IsDlgButtonChecked(dialog, 210 + k), BST_CHECKED);
            EXPECT_EQ(Text(dialog, 230 + k), sizes[k]);
        }
        // The dialog has eight boxes. The five without an option are hidden along with their
        // sizes, and they must be unchecked as well.
        for (int id = 213; id <= 217; ++id) {
            EXPECT_FALSE(Visible(dialog, id)) << id;
            EXPECT_FALSE(Visible(dialog, id + 20)) << id + 20;
            EXPECT_EQ(IsDlgButtonChecked(dialog, id), BST_UNCHECKED);
        }
        // The three options make 60 K; the file without an option needs one more cluster and is
        // always counted, though it has no box.
        EXPECT_EQ(Text(dialog, setup::IDC_SPACEREQUIRED), "61 K");
        EXPECT_EQ(Text(dialog, setup::IDC_SPACEAVAILABLE), "1000000 K");
        EXPECT_EQ(Text(dialog, setup::IDC_INSUFFICIENT), "");
        EXPECT_TRUE(Enabled(dialog, setup::INSTALL_ANSWER_INSTALL));
    });
    EXPECT_EQ(answer, setup::INSTALL_ANSWER_EXIT);
}

TEST_F(InstallDialog, DeselectingLowersTheRequiredSpaceAtOnce) {
    Load(THREE_OPTIONS);
    // 50 K free: the 61 K of all options do not fit, without the samples
    // (30 K) they do.
    FakeFreeSpace space(1024, 50);
    Show([&](HWND dialog) {
        EXPECT_EQ(Text(dialog, setup::IDC_SPACEREQUIRED), "61 K");
        EXPECT_EQ(Text(dialog, setup::IDC_INSUFFICIENT), "INSUFFICIENT!");
        EXPECT_FALSE(Enabled(dialog, setup::INSTALL_ANSWER_INSTALL));
        // 212 is the box of the third option, the samples. The click alone has to update the
        // figures, the warning and the button.
        ASSERT_TRUE(ClickButton(dialog, 212));
        EXPECT_EQ(IsDlgButtonChecked(dialog, 212), BST_UNCHECKED);
        // The script itself must know of the change at once, not only after Install, because the
        // required space is worked out from its selection.
        EXPECT_EQ(setup::ScriptRequest(setup::REQ_OPTION_SELECTED, 3, nullptr), 0);
        EXPECT_EQ(Text(dialog, setup::IDC_SPACEREQUIRED), "31 K");
        EXPECT_EQ(Text(dialog, setup::IDC_INSUFFICIENT), "");
        EXPECT_TRUE(Enabled(dialog, setup::INSTALL_ANSWER_INSTALL));
        // Selecting the option again must bring the shortage back, so the state is computed anew
        // and not just cleared once.
        ASSERT_TRUE(ClickButton(dialog, 212));
        EXPECT_EQ(Text(dialog, setup::IDC_SPACEREQUIRED), "61 K");
        EXPECT_EQ(Text(dialog, setup::IDC_INSUFFICIENT), "INSUFFICIENT!");
        EXPECT_FALSE(Enabled(dialog, setup::INSTALL_ANSWER_INSTALL));
    });
}

TEST_F(InstallDialog, DeselectedOptionsStayAwayWhenTheDialogComesBack) {
    Load(THREE_OPTIONS);
    FakeFreeSpace space(1024, 1'000'000);
    // There is no Load between the two dialogs, since the choice lives in the script's state and
    // parsing again would reset it. Leaving by Exit does not undo it.
    Show([&](HWND dialog) { ClickButton(dialog, 211); });
    Show([&](HWND dialog) {
        EXPECT_TRUE(Visible(dialog, 210));
        EXPECT_FALSE(Visible(dialog, 211)) << "option 2 was deselected";
        EXPECT_TRUE(Visible(dialog, 212));
        // 61 K less the 20 K of the help file.
        EXPECT_EQ(Text(dialog, setup::IDC_SPACEREQUIRED), "41 K");
    });
}

struct LabelCase {
    uint32_t fileSize;
    const char* label;
};

class InstallDialogLabel : public InstallDialog, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(InstallDialogLabel, ShowsWholeKilobytesRoundedUp) {
    // The script has one file and no options, so the total is that file alone.
    Load({"[Disks]", "1=d", "[Dirs]", "1=.", "[Files]",
          "f,f,1,1," + std::to_string(GetParam().fileSize), "[End]"});
    // Clusters of one byte: the label shows the file's own size.
    FakeFreeSpace space(1, 1'000'000);
    Show([&](HWND dialog) { EXPECT_EQ(Text(dialog, setup::IDC_SPACEREQUIRED), GetParam().label); });
}

// Both sides of the boundary: 1024 bytes are exactly 1 K, one byte more begins a second, and an
// empty file takes nothing.
INSTANTIATE_TEST_SUITE_P(Sizes, InstallDialogLabel,
                         ::testing::Values(LabelCase{1, "1 K"}, LabelCase{1024, "1 K"},
                                           LabelCase{1025, "2 K"}, LabelCase{0, "0 K"}));

// `needed` has 64 bits because rounding up can carry the largest 32-bit file size past what 32
// bits hold.
struct ClusterCase {
    uint32_t fileSize;
    uint32_t cluster;
    uint64_t needed;
};

class SpaceOfOption : public ::testing::TestWithParam<ClusterCase> {};

// The second file belongs to option 1. If it were counted here, each result would be one cluster
// too large.
TEST_P(SpaceOfOption, RoundsEachFileUpToWholeClusters) {
    const ClusterCase& c = GetParam();
    ASSERT_TRUE(setup::ParseScript(
        setuptest::ScriptText({"[Disks]", "1=d", "[Dirs]", "1=.", "[Files]",
                               "f,f,1,1," + std::to_string(c.fileSize), "g,g,1,1,5,o1", "[End]"})
            .c_str()));
    EXPECT_EQ(setup::SpaceOfOption(c.cluster, 0), c.needed);
}

// 4097 bytes fill two clusters of 2048 and one byte of a third, hence 6144. The last case is one
// byte short of 4 GiB and rounds up to exactly that, which would wrap to 0 in 32 bits.
INSTANTIATE_TEST_SUITE_P(Files, SpaceOfOption,
                         ::testing::Values(ClusterCase{1, 2048, 2048},
                                           ClusterCase{4097, 2048, 6144},
                                           ClusterCase{2048, 2048, 2048}, ClusterCase{0, 2048, 0},
                                           ClusterCase{4'294'967'295u, 4096, 4'294'967'296ull}));

// The five bytes cost a whole cluster of 512 while the option is on. The [Options] section is
// needed so that there is an option 1 to switch off.
TEST(SpaceOfAnOption, IsNothingWhileItIsDeselected) {
    ASSERT_TRUE(
        setup::ParseScript(setuptest::ScriptText({"[Disks]", "1=d", "[Dirs]", "1=.", "[Files]",
                                                  "g,g,1,1,5,o1", "[Options]", "1=one", "[End]"})
                               .c_str()));
    EXPECT_EQ(setup::SpaceOfOption(512, 1), 512u);
    setup::SetOptionSelected(1, false);
    EXPECT_EQ(setup::SpaceOfOption(512, 1), 0u);
}

TEST_F(InstallDialog, ADiskWithMoreThanFourGibibytesFreeIsNotRefused) {
    Load(THREE_OPTIONS);
    // 4 GiB and one cluster: counted in 32 bits it would be 4 K, too little
    // for the 61 K asked for.
    FakeFreeSpace space(4096, (4ull << 30) / 4096 + 1);
    const INT_PTR answer = Show([&](HWND dialog) {
        EXPECT_EQ(Text(dialog, setup::IDC_SPACEAVAILABLE), "4194308 K");
        EXPECT_EQ(Text(dialog, setup::IDC_INSUFFICIENT), "");
        ASSERT_TRUE(ClickButton(dialog, setup::INSTALL_ANSWER_INSTALL));
    });
    EXPECT_EQ(answer, setup::INSTALL_ANSWER_INSTALL);
    // The message is evaluated only if the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(boxes_.empty()) << boxes_.front().text;
    EXPECT_EQ(setup::Run().destinationDirectory, Destination());
}

TEST_F(InstallDialog, InstallChecksTheFileSystemOfATypedDestination) {
    if (!DirectoryExists("/dev/shm")) {
        GTEST_SKIP() << "no /dev/shm to stand for another drive";
    }
    Load(THREE_OPTIONS);
    // The third argument confines the fake to the file system of /dev/shm, which gets one free
    // cluster of 4 K; the initial destination keeps its real space.
    FakeFreeSpace space(4096, 1, "/dev/shm");
    char mount[256];
    // The dialog names the mount point and not the typed path, so the expected texts are built
    // from what the system reports.
    ASSERT_GT(GetMountPoint("/dev/shm/tressil", mount, sizeof mount), 0);
    const INT_PTR answer = Show([&](HWND dialog) {
        EXPECT_EQ(Text(dialog, setup::IDC_INSUFFICIENT), "") << "the scratch disk has room";
        // Install has to look at the file system of what is typed now, since the figures on show
        // were taken for the first destination.
        SetDlgItemText(dialog, setup::IDC_DESTINATION, "/dev/shm/tressil");
        ASSERT_TRUE(ClickButton(dialog, setup::INSTALL_ANSWER_INSTALL));
        EXPECT_FALSE(setup::InstallDialogEnded()) << "stays in the dialog";
        EXPECT_EQ(Text(dialog, setup::IDC_INSUFFICIENT), "INSUFFICIENT!");
        EXPECT_EQ(Text(dialog, setup::IDC_AVAILABLELABEL),
                  std::string("Disk Space Available on ") + mount);
    });
    // Comes from the Exit that Show presses because Install was refused.
    EXPECT_EQ(answer, setup::INSTALL_ANSWER_EXIT);
    ASSERT_EQ(boxes_.size(), 1u);
    // With clusters of 4 K the files take 4, 12, 20 and 32 K, together 68; the 61 K of other tests
    // holds for clusters of 1 K.
    EXPECT_EQ(boxes_[0].text, std::string("Drive ") + mount +
                                  " contains 4K of free disk space.\nSetup requires a minimum "
                                  "of 68K.\nPlease select another drive or make enough disk "
                                  "space available.");
    EXPECT_EQ(boxes_[0].caption, "Tressil Setup Program");
    EXPECT_EQ(boxes_[0].style & MB_ICONMASK, MB_ICONINFORMATION);
}

// The button follows the text at each change. One character is enough to enable it, even if it is
// not a full path.
TEST_F(InstallDialog, InstallNeedsADestinationTyped) {
    Load(THREE_OPTIONS);
    FakeFreeSpace space(1024, 1'000'000);
    Show([&](HWND dialog) {
        SetDlgItemText(dialog, setup::IDC_DESTINATION, "");
        EXPECT_FALSE(Enabled(dialog, setup::INSTALL_ANSWER_INSTALL));
        SetDlgItemText(dialog, setup::IDC_DESTINATION, "x");
        EXPECT_TRUE(Enabled(dialog, setup::INSTALL_ANSWER_INSTALL));
    });
}

TEST_F(InstallDialog, TheScriptsDefaultDirectoryIsShownWithoutAnArgument) {
    Load(THREE_OPTIONS);
    // An argument takes precedence over the script's DefDir, so it has to be emptied for the
    // default to appear.
    setup::Run().destinationArgument.clear();
    FakeFreeSpace space(1024, 1'000'000);
    Show([&](HWND dialog) {
        EXPECT_EQ(Text(dialog, setup::IDC_DESTINATION), "/nowhere/in/particular");
    });
    // The dialog ended by Exit here, and the directory is stored all the same.
    EXPECT_EQ(setup::Run().destinationDirectory, "/nowhere/in/particular");
}

TEST(Destination, IsMadeAFullPathKeepingItsCase) {
    const char* home = std::getenv("HOME");
    // Copied, because the pointer from getenv may no longer hold once HOME is set; after that
    // `home` serves only to tell whether there was a value.
    const std::string saved = home == nullptr ? "" : home;
    setenv("HOME", "/home/Someone", 1);
    EXPECT_EQ(setup::MakeDestination("~/.local/opt/tressil"), "/home/Someone/.local/opt/tressil");
    EXPECT_EQ(setup::MakeDestination("~"), "/home/Someone");
    if (home != nullptr) {
        setenv("HOME", saved.c_str(), 1);
    } else {
        unsetenv("HOME");
    }
    // Doubled slashes and "." vanish, ".." takes Bin away with it, and the final slash is dropped.
    EXPECT_EQ(setup::MakeDestination("/Opt//Tressil/./Bin/../"), "/Opt/Tressil");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // A relative name is placed under the current directory, so the expected path is built from
    // getcwd.
    EXPECT_EQ(setup::MakeDestination("Here"), std::string(cwd) + "/Here");
    // An empty result stands for no usable destination, both for empty input and for a path that
    // is too long, so callers have to test for it.
    EXPECT_EQ(setup::MakeDestination(""), "");
    EXPECT_EQ(setup::MakeDestination("/" + std::string(200, 'd')), "") << "longer than a path";
}

}  // namespace
