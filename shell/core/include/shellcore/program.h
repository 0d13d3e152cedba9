// Start-up values that the whole run shares: the program's own paths and its
// main window. Start-up sets them; the services read them. Without a main
// window (tests, benchmarks) the services still work: messages are shown,
// status and progress are skipped.
#pragma once

#include "platform/types.h"
#include "shellcore/text.h"

struct ProgramState {
    HINSTANCE instance = nullptr;
    char modulePath[PATH_TEXT_SIZE] = "";
    char configPath[PATH_TEXT_SIZE] = "";  // TRESSIL.INI beside the program; "" none
    char helpPath[PATH_TEXT_SIZE] = "";    // TRESSIL.HLP beside the program
    HWND mainWindow = nullptr;             // nullptr when there is none
};

ProgramState& Program();

// Sets the module path and derives from it the configuration and help paths:
// the module's directory and "TRESSIL.INI" / "TRESSIL.HLP" (only the file
// names when the module path has no directory). Returns 0, or -1 with all
// three paths empty when one of them would not fit 128 characters (a cut path
// names another file).
int SetProgramPaths(const char* modulePath);
