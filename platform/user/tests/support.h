// Helpers shared by the tests of the user half: a window class whose
// procedure records what it receives.
#pragma once

#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/user.h"

namespace usertest {

struct Received {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Every message the recording class got, oldest first.
std::vector<Received>& Log();
std::vector<Received> LogOf(UINT message);

// What the recording procedure answers to WM_CREATE (0 or -1).
extern LRESULT createAnswer;

// Registers (once) and returns the name of a class whose procedure records
// every message and then calls DefWindowProc. It has 16 window extra bytes.
const char* RecordingClass();

// A top-level window of the recording class, shown, 300 x 200.
HWND MakeRecordingWindow(DWORD style = WS_OVERLAPPEDWINDOW);

// Takes every posted message and Qt event that is waiting, dispatching each
// (with the accelerator table, when one is given, as a program's loop does).
void Pump(HACCEL accelerators = nullptr, HWND main = nullptr);

}  // namespace usertest
