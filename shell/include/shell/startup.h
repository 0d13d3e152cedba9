// Start-up, the command line, the message loop and the end of the run.
#pragma once

#include <string>
#include <vector>

#include "console/command_line.h"
#include "console/help_text.h"
#include "platform/user.h"

using console::SUPPORT_LINE;

// The whole run with the window: start-up in its order, the command line
// (read by console::ParseCommandLine), the message loop, the end. Returns the
// exit status (results.h).
int TressilMain(HINSTANCE instance, HINSTANCE previous, const console::CommandLine& line, int show);

// Reads `arguments` as start-up reads its command line (console::ParseCommandLine),
// puts the options into the settings and the job state of this run
// (console::ApplyCommandLine), and returns the file names; none when the
// command line is wrong.
std::vector<std::string> ParseCommandLine(const std::vector<std::string>& arguments);

// Start-up up to the command line: the paths, the colours, the class, the
// window and its children, the settings, the library and help file checks,
// an empty queue. Returns the main window, or NULL after a failure (its
// message shown and what was made taken down) with `status` set to
// EXIT_STARTUP_FAILED.
HWND StartProgram(HINSTANCE instance, HINSTANCE previous, int show, int* status);
// The message loop, then the end of the run; returns the exit status.
int RunProgram(HWND main, HINSTANCE instance);

// The start-up checks. Each shows its message and answers false when the
// program cannot run: KAVRIL3 older than version 300, a missing help file.
bool CheckHandleLibrary(int version);
bool CheckHelpFile();

enum class Pumped { Message, Nothing, Quit };

// One turn of the program's loop: takes the next message (waiting for one
// when `wait`), lets the accelerator table translate it for `main`, else
// translates and dispatches it. Quit leaves the quit message's value in
// `quitCode`; Nothing comes only without `wait`.
Pumped PumpMessage(HWND main, HACCEL accelerators, bool wait, int* quitCode);
// The message loop; returns the quit message's value.
int RunMessageLoop(HWND main, HACCEL accelerators);
