// The module path, read from the process's own link to its executable.
#include "platform/module.h"

#include <limits.h>
#include <unistd.h>

#include <cstring>

namespace {

constexpr char SELF_EXECUTABLE[] = "/proc/self/exe";

}  // namespace

extern "C" int GetModuleFileName(HINSTANCE /*instance*/, LPSTR buffer, int size) {
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    buffer[0] = '\0';
    // One byte more than the longest path, so that a path that filled the
    // whole buffer (readlink does not say whether it cut) is told apart.
    char path[PATH_MAX + 1];
    ssize_t length = ::readlink(SELF_EXECUTABLE, path, sizeof path);
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof path)) {
        return 0;
    }
    if (length >= size) {
        return 0;
    }
    std::memcpy(buffer, path, static_cast<size_t>(length));
    buffer[length] = '\0';
    return static_cast<int>(length);
}
