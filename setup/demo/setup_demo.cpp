// setup_demo DIST DEST: runs the setup program of the distribution folder
// DIST as `setup DEST` would, answering for the user (Install, and the
// default button of every question), and holds the copy for a minute once
// the file bar has passed 40 % of a file, so that the progress dialog can
// be looked at mid-copy. Cancel in the progress dialog ends the hold.
#include <cstdio>
#include <string>

#include "platform/automation.h"
#include "platform/syscalls.h"
#include "platform/user.h"
#include "setup/ids.h"
#include "setup/install_dialog.h"
#include "setup/run.h"
#include "setup/sequence.h"

namespace {

constexpr int HOLD_PERCENT = 40;
constexpr int HOLD_STEPS = 1200;  // of 50 ms: a minute
bool gHeld = false;

// Every read of the copy passes here; the first one after the file bar has
// passed HOLD_PERCENT waits while the window goes on painting.
ssize_t ReadAndHold(int fd, void* buffer, size_t count) {
    HWND progress = setup::Run().progressDialog;
    if (!gHeld && progress != nullptr && IsWindowVisible(progress)) {
        HWND bar = GetDlgItem(progress, setup::IDC_FILEBAR);
        const WORD position = GetWindowWord(bar, 2);
        if (position >= HOLD_PERCENT && position < 100) {
            gHeld = true;
            for (int step = 0; step < HOLD_STEPS && !setup::Run().cancelRequested; ++step) {
                platform::automation::ProcessPending(50);
            }
        }
    }
    return platform::RealSysCalls().read(fd, buffer, count);
}

}  // namespace

int main(int argc, char** argv) {
    InitProgram(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: setup_demo DIST DEST\n");
        return 2;
    }
    const std::string dist = argv[1];
    platform::automation::ScopedMessageBoxHandler boxes(
        [](const platform::automation::MessageBoxRequest&) { return 0; });
    // Only the install dialog is answered; a disk prompt waits for the user.
    platform::automation::ScopedDialogHandler install([](HWND dialog) {
        if (GetDlgItem(dialog, setup::IDC_INSTALLTEXT) == nullptr) {
            return;
        }
        platform::automation::ClickButton(dialog, setup::INSTALL_ANSWER_INSTALL);
        if (!setup::InstallDialogEnded()) {
            platform::automation::ClickButton(dialog, setup::INSTALL_ANSWER_EXIT);
        }
    });
    platform::SysCalls calls = platform::RealSysCalls();
    calls.read = ReadAndHold;
    platform::ScopedSysCalls hold(calls);
    return setup::SetupMain(setup::SetupStart{dist + "/setup", argv[2], false});
}
