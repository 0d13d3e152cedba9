/*
 * Builds the surroundings in which the setup sequence runs inside a test process. SetupTest makes
 * the scratch folders and environment and catches message boxes; SequenceTest adds a script with
 * its compressed files, and RunSetup then drives SetupMain while a handler clicks through the
 * dialogs. FakeFreeSpace swaps the statvfs call for one that answers from the globals below. What
 * a test changes for the whole process, such as the current directory or the setup steps, is put
 * back in TearDown, so derived fixtures must call the base versions.
 */
#include "support.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/szdd.h"
#include "setup/ids.h"
#include "setup/install_dialog.h"
#include "setup/program_group.h"
#include "setup/sequence.h"
#include "testsupport/random_bytes.h"

namespace setuptest {
namespace {

// FakeStatvfs is a plain function with no object to ask, so its answers sit in globals. There is
// one set of them: constructing a second FakeFreeSpace replaces the numbers of the first.
uint32_t gClusterSize = 4096;
uint64_t gClusters = 0;
std::string gWhere;

int FakeStatvfs(const char* path, struct statvfs* fs) {
    // A plain prefix test, so "/tmp/a" also covers "/tmp/ab". Other paths go to the real table
    // directly, which keeps this function from calling itself.
    if (!gWhere.empty() && std::strncmp(path, gWhere.c_str(), gWhere.size()) != 0) {
        return platform::RealSysCalls().statvfs(path, fs);
    }
    std::memset(fs, 0, sizeof *fs);
    fs->f_bsize = gClusterSize;
    fs->f_frsize = gClusterSize;
    // Both free counts get the same number, so it does not matter which one the caller reads: 100
    // clusters of 4096 bytes are 409600 bytes free either way.
    fs->f_bavail = gClusters;
    fs->f_bfree = gClusters;
    // The total stays above the free count, so 0 free clusters looks like a full disk and not like
    // one without any size.
    fs->f_blocks = gClusters + 1000;
    return 0;
}

}  // namespace

std::string ScriptText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

std::string Compressed(const std::string& data, char missing) {
    std::vector<unsigned char> file;
    // EXPECT, since gtest's ASSERT macros return without a value and cannot be used in a function
    // that returns a string.
    EXPECT_TRUE(platform::szdd::Compress(reinterpret_cast<const unsigned char*>(data.data()),
                                         data.size(), static_cast<unsigned char>(missing), file));
    return std::string(file.begin(), file.end());
}

FakeFreeSpace::FakeFreeSpace(uint32_t clusterSize, uint64_t clusters, std::string where)
    : calls_(platform::RealSysCalls()) {
    gClusterSize = clusterSize;
    gClusters = clusters;
    gWhere = std::move(where);
    calls_.statvfs = FakeStatvfs;
    // Installed last, when the globals and the table are ready. As scoped_ is declared after
    // calls_, it is also destroyed first, while the table still exists.
    scoped_ = std::make_unique<platform::ScopedSysCalls>(calls_);
}

FakeFreeSpace::~FakeFreeSpace() = default;

void SetupTest::SetUp() {
    ASSERT_FALSE(scratch_.path().empty());
    // Only the disk folder is made; "dest" is left out, so a run starts with a destination that
    // does not exist yet.
    ASSERT_EQ(mkdir(scratch_.File("disk").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(scratch_.File("run").c_str(), 0700), 0);
    // Each test its own lock, so that tests running side by side do not
    // take each other for a second copy.
    setenv("XDG_RUNTIME_DIR", scratch_.File("run").c_str(), 1);
    unsetenv("TRESSIL_WINDOWS_VERSION");
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) != nullptr) {
        previousDirectory_ = cwd;
    }
    // answer_ is looked up at each box, so a test may set it after SetUp. The box is recorded
    // first, so answer_ already finds it in boxes_.
    boxHandler_ = std::make_unique<platform::automation::ScopedMessageBoxHandler>(
        [this](const MessageBoxRequest& request) {
            boxes_.push_back(request);
            return answer_ ? answer_(request) : 0;
        });
}

void SetupTest::TearDown() {
    // The handler holds `this`, so it goes before the fixture's members do.
    boxHandler_.reset();
    // The sequence makes the destination current; leave it before the
    // scratch directory goes.
    if (!previousDirectory_.empty()) {
        ASSERT_EQ(chdir(previousDirectory_.c_str()), 0);
    }
}

std::string SetupTest::Disk(const std::string& name) const {
    return name.empty() ? scratch_.File("disk") : scratch_.File("disk/" + name);
}

std::string SetupTest::Destination(const std::string& name) const {
    return name.empty() ? scratch_.File("dest") : scratch_.File("dest/" + name);
}

void SetupTest::WriteScript(const std::vector<std::string>& lines) {
    ASSERT_TRUE(testsupport::WriteFile(Disk("SETUP.INF"), ScriptText(lines)));
}

void SetupTest::WriteDiskFile(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(testsupport::WriteFile(Disk(name), bytes));
}

bool SetupTest::Shown(const std::string& text) const {
    for (const MessageBoxRequest& box : boxes_) {
        if (box.text.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string ProgramBytes() {
    // 70000 + 20000 = 90000 bytes, the number on the tressi_ line of TRESSIL_SCRIPT; change the
    // two together.
    return testsupport::RandomBytes(70000, 17) + std::string(20000, 'x');
}

std::string HelpBytes() {
    std::string text;
    for (int i = 0; i < 500; ++i) {
        text += "<p>Help on decoding, line " + std::to_string(i) + "</p>\n";
    }
    return text;
}

const std::vector<std::string> TRESSIL_SCRIPT = {
    "[Application]",
    "AppName=Tressil",
    "DefDir=~/.local/opt/tressil",
    "DefPMGroup=TRESSIL.GRP,Tressil",
    "[Disks]",
    "1=Tressil Distribution",
    "[Dirs]",
    "1=.",
    "[Files]",
    "Tressil program,tressi_,1,1,90000,c s",
    "Tressil help file,TRESSIL.HL_,1,1,31890,c s o1",
    "[PM Info]",
    "tressil,Tressil",
    "[Options]",
    "1=Help File",
    "[End]",
};

void SequenceTest::SetUp() {
    SetupTest::SetUp();
    WriteScript(TRESSIL_SCRIPT);
    // The kept character completes the name: tressi_ with 'l' gives tressil, and TRESSIL.HL_ with
    // 'P' gives TRESSIL.HLP.
    WriteDiskFile("tressi_", Compressed(ProgramBytes(), 'l'));
    WriteDiskFile("TRESSIL.HL_", Compressed(HelpBytes(), 'P'));
    previousSteps_ = setup::Steps();
    answer_ = [](const MessageBoxRequest&) { return 0; };
}

void SequenceTest::TearDown() {
    setup::Steps() = previousSteps_;
    SetupTest::TearDown();
}

int SequenceTest::RunSetup(std::function<void(HWND)> install) {
    using platform::automation::ClickButton;
    installDialogs_ = 0;
    groupDialogs_ = 0;
    // Dialogs are told apart by a control that only one kind has; one with neither control is
    // taken for a disk prompt.
    platform::automation::ScopedDialogHandler handler([&](HWND dialog) {
        if (GetDlgItem(dialog, setup::IDC_GROUPTEXT) != nullptr) {
            ++groupDialogs_;
            if (group_) {
                group_(dialog);
            } else {
                ClickButton(dialog, setup::GROUP_ANSWER_CREATE);
            }
            // A test's callback may only look at the dialog and leave it open; this closes it so
            // that SetupMain can go on.
            if (!setup::GroupDialogEnded()) {
                ClickButton(dialog, setup::GROUP_ANSWER_DO_NOT_CREATE);
            }
            return;
        }
        if (GetDlgItem(dialog, setup::IDC_INSTALLTEXT) == nullptr) {
            ClickButton(dialog, IDCANCEL);  // a disk prompt
            return;
        }
        ++installDialogs_;
        if (install) {
            install(dialog);
        } else {
            // The count was raised above, so the first dialog sees 1. A later one gets Exit, which
            // keeps a run that returns to the dialog from installing again and again.
            ClickButton(dialog, installDialogs_ == 1 ? setup::INSTALL_ANSWER_INSTALL
                                                     : setup::INSTALL_ANSWER_EXIT);
        }
        if (!setup::InstallDialogEnded()) {
            ClickButton(dialog, setup::INSTALL_ANSWER_EXIT);
        }
    });
    return setup::SetupMain(setup::SetupStart{Disk("setup"), destination_, false});
}

}  // namespace setuptest
