// The current directory, through one small wrapper each way.
#pragma once

#include <string>

// The current directory; "" when it cannot be had.
std::string CurrentDirectory();
// Makes `path` the current directory; false (and no change) on failure.
bool ChangeDirectory(const char* path);
