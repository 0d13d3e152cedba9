// The desktop shell's stand-in, started when the program looks for it.
#pragma once

namespace platform::user {

inline constexpr char DESKTOP_SHELL_CLASS[] = "PROGMAN";

// Makes the shell's window when the desktop has a shell and it has none yet.
void StartDesktopShell();

}  // namespace platform::user
