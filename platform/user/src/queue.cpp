// The message queue: posted messages, and Qt's own events drained in the same
// loop.
#include "queue.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>

#include <time.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "app.h"
#include "records.h"
#include "tasks.h"

namespace platform::user {
namespace {

// How long PeekMessage leaves Qt alone when nothing is queued.
constexpr long QT_INTERVAL_NS = 4'000'000;

struct Queue {
    std::deque<MSG> messages;
    bool quitPending = false;
    int quitCode = 0;
    bool waitingInQt = false;
    bool qtAlive = false;  // the Qt application exists (it is never taken down)
    long lastQtRun = 0;    // CLOCK_MONOTONIC_COARSE, ns
};

Queue& TheQueue() {
    static Queue queue;
    return queue;
}

// The coarse clock is read from memory the kernel maps into the process (no
// system call), which keeps an idle PeekMessage to a few nanoseconds.
long CoarseNs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return now.tv_sec * 1'000'000'000L + now.tv_nsec;
}

bool Matches(const MSG& msg, HWND window, UINT first, UINT last) {
    if (window != nullptr && msg.hwnd != window) {
        return false;
    }
    if (first == 0 && last == 0) {
        return true;
    }
    return msg.message >= first && msg.message <= last;
}

bool TakeMatching(MSG* out, HWND window, UINT first, UINT last, bool remove) {
    Queue& queue = TheQueue();
    for (auto it = queue.messages.begin(); it != queue.messages.end(); ++it) {
        if (Matches(*it, window, first, last)) {
            if (out != nullptr) {
                *out = *it;
            }
            if (remove) {
                queue.messages.erase(it);
            }
            return true;
        }
    }
    if (queue.quitPending) {
        if (out != nullptr) {
            *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0, NowMs(), {}};
        }
        if (remove) {
            queue.quitPending = false;
        }
        return true;
    }
    return false;
}

void Enqueue(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Queue& queue = TheQueue();
    if (OfOtherTask(window)) {
        PostToOtherTask(MSG{window, message, wParam, lParam, NowMs(), {}});
    } else {
        queue.messages.push_back(MSG{window, message, wParam, lParam, NowMs(), {}});
    }
    // A message posted from inside Qt's handling while the loop waits for Qt
    // must end the wait, or it would sit until the next Qt event.
    if (queue.waitingInQt) {
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
            dispatcher->wakeUp();
        }
    }
}

}  // namespace

DWORD NowMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<DWORD>(now.tv_sec * 1000 + now.tv_nsec / 1'000'000);
}

void RunQtOnce(bool wait) {
    if (ExistingApplication() == nullptr) {
        return;
    }
    Queue& queue = TheQueue();
    queue.lastQtRun = CoarseNs();
    if (wait && queue.messages.empty() && !queue.quitPending) {
        bool outer = queue.waitingInQt;
        queue.waitingInQt = true;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        queue.waitingInQt = outer;
    } else {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

bool TakePosted(MSG* msg) {
    Queue& queue = TheQueue();
    if (queue.messages.empty()) {
        return false;
    }
    *msg = queue.messages.front();
    queue.messages.pop_front();
    return true;
}

bool QuitPending() {
    return TheQueue().quitPending;
}

void PostFromQt(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Enqueue(window, message, wParam, lParam);
}

void ForgetPosted(HWND window) {
    ForgetOtherTask(window);
    auto& messages = TheQueue().messages;
    messages.erase(std::remove_if(messages.begin(), messages.end(),
                                  [window](const MSG& msg) { return msg.hwnd == window; }),
                   messages.end());
}

LRESULT SendTo(WindowRecord& window, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc = window.proc;
    if (proc == nullptr) {
        return 0;
    }
    return proc(window.handle, message, wParam, lParam);
}

bool ModalLoopStep() {
    MSG msg;
    if (TakePosted(&msg)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        return true;
    }
    if (QuitPending()) {
        // The quit message ends every modal loop; it stays queued for the
        // program's own loop.
        return false;
    }
    if (OtherTasksPending()) {
        RunOtherTasks();
        return true;
    }
    RunQtOnce(true);
    return true;
}

}  // namespace platform::user

using namespace platform::user;

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window == HWND_BROADCAST) {
        // Every top-level window of the moment, in creation order; one that a
        // procedure destroys meanwhile is not sent to.
        std::vector<HWND> targets;
        for (WindowRecord* top : TheLayer().topLevels) {
            targets.push_back(top->handle);
        }
        for (HWND target : targets) {
            if (WindowRecord* record = FindWindowRecord(target)) {
                SendTo(*record, message, wParam, lParam);
            }
        }
        return 0;
    }
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr) {
        return 0;
    }
    return SendTo(*record, message, wParam, lParam);
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window != nullptr && FindWindowRecord(window) == nullptr) {
        return FALSE;
    }
    if (message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(wParam));
        return TRUE;
    }
    Enqueue(window, message, wParam, lParam);
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    Queue& queue = TheQueue();
    queue.quitPending = true;
    queue.quitCode = exitCode;
    if (queue.waitingInQt) {
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
            dispatcher->wakeUp();
        }
    }
}

BOOL PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT remove) {
    Queue& queue = TheQueue();
    bool take = (remove & PM_REMOVE) != 0;
    if ((!queue.messages.empty() || queue.quitPending) &&
        TakeMatching(msg, window, first, last, take)) {
        return TRUE;
    }
    // The idle path: no Qt yet, or Qt looked at a moment ago.
    if (!queue.qtAlive) {
        if (ExistingApplication() == nullptr) {
            return FALSE;
        }
        queue.qtAlive = true;
    }
    if (CoarseNs() - queue.lastQtRun < QT_INTERVAL_NS) {
        return FALSE;
    }
    RunQtOnce(false);
    // The program yields with Qt: the other tasks run too.
    if (OtherTasksPending() && (remove & PM_NOYIELD) == 0) {
        RunOtherTasks();
    }
    return TakeMatching(msg, window, first, last, take) ? TRUE : FALSE;
}

BOOL GetMessage(MSG* msg, HWND window, UINT first, UINT last) {
    for (;;) {
        if (TakeMatching(msg, window, first, last, true)) {
            return msg->message == WM_QUIT ? FALSE : TRUE;
        }
        if (OtherTasksPending()) {
            RunOtherTasks();
            continue;
        }
        if (ExistingApplication() == nullptr) {
            // Nothing but the queue exists; with it empty there is nothing to
            // wait for but a Qt that is not there yet.
            EnsureApplication();
        }
        RunQtOnce(true);
    }
}

BOOL TranslateMessage(const MSG* msg) {
    if (msg == nullptr || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) {
        return FALSE;
    }
    auto character =
        static_cast<uint32_t>((static_cast<uint64_t>(msg->lParam) >> KEY_CHAR_SHIFT) & 0x1FFFFF);
    if (character == 0) {
        return FALSE;
    }
    UINT charMessage = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    Enqueue(msg->hwnd, charMessage, character, msg->lParam);
    return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (msg == nullptr || msg->hwnd == nullptr) {
        return 0;
    }
    return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}
