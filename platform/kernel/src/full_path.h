// Full, normalised paths made without touching the disk (OF_PARSE).
#pragma once

#include <string>

namespace platform {

// Makes `name` absolute (a relative name is taken from the current directory)
// and normalises it by its text alone: repeated '/' become one, "." goes away,
// ".." drops the name before it (and stays at the root). No link is followed.
// Returns false when the name is empty or the current directory cannot be had.
bool MakeFullPath(const char* name, std::string& full);

}  // namespace platform
