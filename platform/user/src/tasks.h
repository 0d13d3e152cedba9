// The desktop's other tasks: windows that stand for programs of their own on
// the original platform (the shell's stand-in), whose posted messages wait in
// a queue of their own. They run when the program yields, as a task did
// there: when GetMessage, PeekMessage, a modal loop or a DDE wait finds
// nothing of the program's own to take. So a program that waits for one
// message of its queue alone still gets the answer of another task.
// Their windows are the desktop's, never shown as windows of their own.
#pragma once

#include "platform/user.h"

namespace platform::user {

// Plain flags, since every PostMessage and PeekMessage reads them: whether
// any window is one of another task, and whether messages wait for the other
// tasks while none of them runs.
inline bool otherTaskWindows = false;
inline bool otherTasksReady = false;

// Makes the window one of another task, for the rest of its life.
void MarkOtherTask(HWND window);
bool OfOtherTaskSlow(HWND window);
inline bool OfOtherTask(HWND window) {
    return otherTaskWindows && OfOtherTaskSlow(window);
}

// Queues a message posted to a window of another task.
void PostToOtherTask(const MSG& msg);
inline bool OtherTasksPending() {
    return otherTasksReady;
}
// Dispatches what waits for the other tasks, oldest first, until nothing
// does; a task does not run inside itself.
void RunOtherTasks();

// Forgets a destroyed window and what waits for it.
void ForgetOtherTask(HWND window);

}  // namespace platform::user
