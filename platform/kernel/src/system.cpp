// The platform's version and directories.
#include "platform/system.h"

#include <pwd.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr unsigned DEFAULT_MAJOR = 3;
constexpr unsigned DEFAULT_MINOR = 95;

// An unset variable arrives as null and counts as not absolute, so callers can pass the result of
// getenv directly.
bool Absolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

// HOME wins when it is absolute; otherwise the password database entry of the real user id is
// used. The result is empty when neither gives an absolute path.
std::string Home() {
    const char* home = std::getenv("HOME");
    if (Absolute(home)) {
        return home;
    }
    const struct passwd* entry = getpwuid(getuid());
    if (entry != nullptr && Absolute(entry->pw_dir)) {
        return entry->pw_dir;
    }
    return {};
}

// The size test keeps the root: "/home/a//" becomes "/home/a", but "/" stays "/".
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// Copies the whole path or nothing. The result is the length without the NUL, so a path of 10
// characters needs a size of at least 11; with less, the buffer holds an empty string and 0 is
// returned.
UINT CopyOut(const std::string& path, LPSTR buffer, UINT size) {
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    buffer[0] = '\0';
    if (path.empty() || path.size() >= size) {
        return 0;
    }
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<UINT>(path.size());
}

// "major.minor" with numbers below 256, else false.
bool ParseVersion(const char* text, unsigned& major, unsigned& minor) {
    if (text == nullptr) {
        return false;
    }
    char* end = nullptr;
    const unsigned long a = std::strtoul(text, &end, 10);
    if (end == text || *end != '.') {
        return false;
    }
    const char* rest = end + 1;
    const unsigned long b = std::strtoul(rest, &end, 10);
    // The range is tested on the unsigned long values, before the casts below could cut a large
    // number down to a small one.
    if (end == rest || *end != '\0' || a > 255 || b > 255) {
        return false;
    }
    major = static_cast<unsigned>(a);
    minor = static_cast<unsigned>(b);
    return true;
}

}  // namespace

extern "C" {

DWORD GetVersion(void) {
    unsigned major = DEFAULT_MAJOR;
    unsigned minor = DEFAULT_MINOR;
    if (!ParseVersion(std::getenv(TRESSIL_WINDOWS_VERSION_VARIABLE), major, minor)) {
        major = DEFAULT_MAJOR;
        minor = DEFAULT_MINOR;
    }
    // The major number sits in the low byte and the minor in the next: 3.95 gives 3 + 95 * 256 =
    // 24323, or 0x5F03.
    return static_cast<DWORD>(major | (minor << 8));
}

UINT GetWindowsDirectory(LPSTR buffer, UINT size) {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (Absolute(data)) {
        return CopyOut(WithoutTrailingSlash(data), buffer, size);
    }
    const std::string home = Home();
    // An empty home is passed on as it is, so that CopyOut returns 0 instead of handing out
    // "/.local/share" under the root.
    return CopyOut(home.empty() ? home : WithoutTrailingSlash(home) + "/.local/share", buffer,
                   size);
}

UINT GetSystemDirectory(LPSTR buffer, UINT size) {
    const std::string home = Home();
    return CopyOut(home.empty() ? home : WithoutTrailingSlash(home) + "/.local/lib", buffer, size);
}

UINT GetHomeDirectory(LPSTR buffer, UINT size) {
    return CopyOut(WithoutTrailingSlash(Home()), buffer, size);
}

}  // extern "C"

extern "C" DWORD GetTickCount(void) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The sum is made in 64 bits and then cut to 32, so the count wraps to 0 after about 49.7
    // days; an unsigned difference of two readings still holds across one wrap.
    return static_cast<DWORD>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                              static_cast<uint64_t>(now.tv_nsec) / 1'000'000u);
}
