// The values of DDE messages, and the wait for an answer.
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <time.h>

#include <algorithm>

#include "app.h"
#include "core/desktop.h"
#include "platform/dde.h"
#include "queue.h"
#include "tasks.h"

namespace {

// Lets Qt work until something happens or `ms` pass.
void WaitAWhile(DWORD ms) {
    using namespace platform::user;
    // Without a Qt application there are no events to wait for, so it sleeps, at most 5 ms, and
    // the caller's loop looks again.
    if (ExistingApplication() == nullptr) {
        timespec pause{0, static_cast<long>(std::min<DWORD>(ms, 5)) * 1'000'000L};
        nanosleep(&pause, nullptr);
        return;
    }
    // Nothing is connected to the timer. Its firing is merely an event that ends
    // WaitForMoreEvents, which could otherwise block past the limit.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(static_cast<int>(std::min<DWORD>(ms, 1'000'000)));
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

}  // namespace

// Each value keeps its low 32 bits: low 0x12 and high 0x34 become 0x3400000012. UnpackDDElParam
// takes them apart the same way.
LPARAM PackDDElParam(UINT, UINT_PTR low, UINT_PTR high) {
    return static_cast<LPARAM>((static_cast<uint64_t>(high & 0xFFFFFFFFu) << 32) |
                               (low & 0xFFFFFFFFu));
}

BOOL UnpackDDElParam(UINT, LPARAM lParam, UINT_PTR* low, UINT_PTR* high) {
    const auto bits = static_cast<uint64_t>(lParam);
    if (low != nullptr) {
        *low = static_cast<UINT_PTR>(bits & 0xFFFFFFFFu);
    }
    if (high != nullptr) {
        *high = static_cast<UINT_PTR>(bits >> 32);
    }
    return TRUE;
}

BOOL DdeWaitMessage(HWND window, UINT message, DWORD limitMs, MSG* msg) {
    using namespace platform::user;
    const DWORD limit = std::min(limitMs, platform::dde::CurrentWaitLimit());
    const DWORD start = NowMs();
    for (;;) {
        // The queue is looked at before the clock, so a limit of 0 still finds a message that is
        // already there.
        if (PeekMessage(msg, window, message, message, PM_REMOVE)) {
            return TRUE;
        }
        if (OtherTasksPending()) {
            RunOtherTasks();
            continue;
        }
        // Unsigned subtraction survives a wrap of the counter: from 0xFFFFFFF0 to 0x10 is 32 ms.
        const DWORD waited = NowMs() - start;
        if (waited >= limit) {
            return FALSE;
        }
        WaitAWhile(limit - waited);
    }
}
