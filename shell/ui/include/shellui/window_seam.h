// The job seam over the window layer: what a running job says goes to message
// boxes, the main window's status line and progress bar, the hourglass, the
// save dialog and the decoder's dialogs.
#pragma once

#include "jobcore/seam.h"
#include "platform/user.h"

namespace shellui {

// The windows the seam acts on. Start-up sets them; without a main window
// (tests, benchmarks) messages and questions are still shown, status and
// progress are skipped.
struct WindowState {
    HINSTANCE instance = nullptr;
    HWND mainWindow = nullptr;  // nullptr when there is none
};

WindowState& TheWindowState();

// Puts the table in force for the rest of the run.
void InstallWindowSeam();

}  // namespace shellui
