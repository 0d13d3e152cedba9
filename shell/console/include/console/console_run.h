// The program run in the console: a command line without a display (or one
// that asks for help, the version or the styles, or is wrong) is worked off
// here, over the engines, without the window layer.
#pragma once

#include "console/command_line.h"

namespace console {

// True when a window could be shown: DISPLAY or WAYLAND_DISPLAY is set and
// QT_QPA_PLATFORM names no platform without windows (offscreen, minimal).
bool HasDisplay();

// True when `line` runs in the console rather than in the window.
bool RunsInConsole(const CommandLine& line);

// The whole run: start-up (the program's paths, the settings, the library
// and help file checks), the command line, the set of files one after the
// other with the report on standard error, and the end. Returns the exit
// status (console/set_rules.h).
int RunConsole(const CommandLine& line);

}  // namespace console
