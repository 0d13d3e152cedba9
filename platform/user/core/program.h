// The program as the layer knows it before Qt: its name, its instance, and
// whether the environment gives it a display.
#pragma once

#include <string>

namespace platform::user {

// The program's name for Qt's argument vector. From this call on the name
// stays as it is, since Qt keeps pointing at it.
char* ProgramNameForQt();

// The platform plugin named by QT_QPA_PLATFORM, without its options.
std::string RequestedPlatform();
bool HasDisplay();
bool IsHeadlessPlatform(const std::string& name);
// The console behaviour as the environment decides it, before Qt is there.
bool ConsoleModeByEnvironment();

}  // namespace platform::user
