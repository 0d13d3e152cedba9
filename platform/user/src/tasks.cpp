// The queue of the desktop's other tasks.
#include "tasks.h"

#include <algorithm>
#include <deque>
#include <unordered_set>

namespace platform::user {
namespace {

// Holds the windows of the other tasks and the messages posted to them, and dispatches those
// messages in one run. Changes to either are followed by Settle, which recomputes the inline flags
// that callers test first.
struct Tasks {
    std::unordered_set<HWND> windows;
    std::deque<MSG> messages;
    bool running = false;
};

Tasks& TheTasks() {
    static Tasks tasks;
    return tasks;
}

void Settle(const Tasks& tasks) {
    otherTaskWindows = !tasks.windows.empty();
    // False during a run, so a message loop nested in a dispatched procedure does not try to start
    // a second one.
    otherTasksReady = !tasks.messages.empty() && !tasks.running;
}

}  // namespace

void MarkOtherTask(HWND window) {
    Tasks& tasks = TheTasks();
    tasks.windows.insert(window);
    Settle(tasks);
}

bool OfOtherTaskSlow(HWND window) {
    return window != nullptr && TheTasks().windows.count(window) != 0;
}

void PostToOtherTask(const MSG& msg) {
    Tasks& tasks = TheTasks();
    tasks.messages.push_back(msg);
    Settle(tasks);
}

void RunOtherTasks() {
    Tasks& tasks = TheTasks();
    if (tasks.running) {
        return;
    }
    tasks.running = true;
    Settle(tasks);
    while (!tasks.messages.empty()) {
        // Copied and popped before the dispatch, since the procedure may post to or forget from
        // this same deque. What it posts is taken by this loop too.
        const MSG msg = tasks.messages.front();
        tasks.messages.pop_front();
        DispatchMessage(&msg);
    }
    tasks.running = false;
    Settle(tasks);
}

void ForgetOtherTask(HWND window) {
    Tasks& tasks = TheTasks();
    if (tasks.windows.erase(window) == 0) {
        return;
    }
    auto& messages = tasks.messages;
    messages.erase(std::remove_if(messages.begin(), messages.end(),
                                  [window](const MSG& msg) { return msg.hwnd == window; }),
                   messages.end());
    Settle(tasks);
}

}  // namespace platform::user
