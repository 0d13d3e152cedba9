// The message queue underneath: what is posted, what is sent, and the loop
// that modal windows run until they are done.
#pragma once

#include "platform/user.h"
#include "records.h"

namespace platform::user {

// The current time in milliseconds since an arbitrary start.
DWORD NowMs();

// Lets Qt deliver what it has, waiting for something when `wait` is set.
void RunQtOnce(bool wait);
// Takes a queued message (never WM_QUIT) for any window.
bool TakePosted(MSG* msg);
bool QuitPending();
void PostFromQt(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Throws away the queued messages of a destroyed window.
void ForgetPosted(HWND window);

// Calls the window's procedure at once.
LRESULT SendTo(WindowRecord& window, UINT message, WPARAM wParam, LPARAM lParam);

// One turn of a modal loop: a posted message dispatched, or Qt waited for.
// False when the quit message ends the loop (it stays queued).
bool ModalLoopStep();

// Runs a modal loop until `done` answers true.
template <typename Done>
void RunModalLoop(Done done) {
    while (!done()) {
        if (!ModalLoopStep()) {
            break;
        }
    }
}

}  // namespace platform::user
