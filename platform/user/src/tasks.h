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

// Makes the window one of another task, for the rest of its life.
void MarkOtherTask(HWND window);
bool OfOtherTask(HWND window);

// Queues a message posted to a window of another task.
void PostToOtherTask(const MSG& msg);
bool OtherTasksPending();
// Dispatches what waits for the other tasks, oldest first, until nothing
// does; a task does not run inside itself.
void RunOtherTasks();

// Forgets a destroyed window and what waits for it.
void ForgetOtherTask(HWND window);

}  // namespace platform::user
