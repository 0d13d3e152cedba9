// The current directory.
#include "shell/directory.h"

#include <unistd.h>

#include <climits>

#include "platform/runtime.h"

// Turns failed directory calls into an empty string or false.
std::string CurrentDirectory() {
    char buffer[PATH_MAX];
    if (GetCurrentDir(buffer, sizeof buffer) < 0) {
        return {};
    }
    return buffer;
}

bool ChangeDirectory(const char* path) {
    // Null is refused before chdir, which moves the whole process.
    return path != nullptr && ::chdir(path) == 0;
}
