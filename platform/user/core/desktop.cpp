// The DDE wait limit of tests, the shell made absent, and the shell's
// stand-in for WinExec, which is there from the start and loads the Qt
// backend only when the shell is started.
#include "desktop.h"

#include <limits>
#include <string>

#include "platform/dde.h"
#include "platform/winexec.h"
#include "qt_backend.h"

namespace {

DWORD gWaitLimit = std::numeric_limits<DWORD>::max();

UINT ShellStandIn(const std::string& tail, UINT show) {
    return platform::user::QtBackend().ShellStandIn(tail, show);
}

const bool gRegistered =
    (platform::RegisterStandIn(platform::desktop::SHELL_NAME, ShellStandIn), true);

}  // namespace

namespace platform::dde {

DWORD CurrentWaitLimit() {
    return gWaitLimit;
}

ScopedWaitLimit::ScopedWaitLimit(DWORD limitMs) : previous_(gWaitLimit) {
    gWaitLimit = limitMs;
}

ScopedWaitLimit::~ScopedWaitLimit() {
    gWaitLimit = previous_;
}

}  // namespace platform::dde

namespace platform::desktop {

ScopedShellAbsent::ScopedShellAbsent() {
    platform::user::QtBackend().SetShellAbsent(true);
}

ScopedShellAbsent::~ScopedShellAbsent() {
    platform::user::QtBackend().SetShellAbsent(false);
}

}  // namespace platform::desktop
