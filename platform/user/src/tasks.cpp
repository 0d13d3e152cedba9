// The queue of the desktop's other tasks.
#include "tasks.h"

#include <algorithm>
#include <deque>
#include <unordered_set>

namespace platform::user {
namespace {

struct Tasks {
    std::unordered_set<HWND> windows;
    std::deque<MSG> messages;
    bool running = false;
};

Tasks& TheTasks() {
    static Tasks tasks;
    return tasks;
}

}  // namespace

void MarkOtherTask(HWND window) {
    TheTasks().windows.insert(window);
}

bool OfOtherTask(HWND window) {
    const Tasks& tasks = TheTasks();
    return !tasks.windows.empty() && window != nullptr && tasks.windows.count(window) != 0;
}

void PostToOtherTask(const MSG& msg) {
    TheTasks().messages.push_back(msg);
}

bool OtherTasksPending() {
    const Tasks& tasks = TheTasks();
    return !tasks.messages.empty() && !tasks.running;
}

void RunOtherTasks() {
    Tasks& tasks = TheTasks();
    if (tasks.running) {
        return;
    }
    tasks.running = true;
    while (!tasks.messages.empty()) {
        const MSG msg = tasks.messages.front();
        tasks.messages.pop_front();
        DispatchMessage(&msg);
    }
    tasks.running = false;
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
}

}  // namespace platform::user
