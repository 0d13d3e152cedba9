// Start-up values that the whole run shares: the program's own paths. Start-up
// sets them; the settings and the help read them.
#pragma once

#include "jobcore/text.h"

struct ProgramState {
    char modulePath[PATH_TEXT_SIZE] = "";
    char configPath[PATH_TEXT_SIZE] = "";  // TRESSIL.INI beside the program; "" none
    char helpPath[PATH_TEXT_SIZE] = "";    // TRESSIL.HLP beside the program
};

ProgramState& TheProgram();

// Sets the module path and derives from it the configuration and help paths:
// the module's directory and "TRESSIL.INI" / "TRESSIL.HLP" (only the file
// names when the module path has no directory). Returns 0, or -1 with all
// three paths empty when one of them would not fit 128 characters (a cut path
// names another file).
int SetProgramPaths(const char* modulePath);
