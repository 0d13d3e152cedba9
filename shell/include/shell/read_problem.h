// Why a file named for a job cannot be read, in the words of the system.
#pragma once

#include <string>

// The reason `path` cannot be opened for reading ("No such file or
// directory", "Permission denied", "Is a directory", ...), found by trying
// it once more; "" when it can be read now.
std::string ReadProblem(const char* path);
