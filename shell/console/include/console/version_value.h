// The program's own version resource, read back from its module path.
#pragma once

// A version value is cut to 31 characters.
constexpr int VERSION_VALUE_SIZE = 32;

// Reads the text value `name` ("ProductVersion", "ReleaseDate", ...) of the
// program's own version resource (the module path) under its first
// translation into `out`. Nonzero when found; 0 with `out` unchanged when the
// resource or its translation is missing, 0 with `out` empty when only the
// value is.
int GetVersionValue(const char* name, char (&out)[VERSION_VALUE_SIZE]);
