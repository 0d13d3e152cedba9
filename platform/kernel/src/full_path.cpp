/*
 * Splits a name at its slashes and rebuilds it from a stack of parts, on which ".." removes the
 * last entry. A relative name first gets the current directory put in front.
 */
#include "full_path.h"

#include <cerrno>
#include <string_view>
#include <vector>

#include "platform/syscalls.h"

namespace platform {
namespace {

bool CurrentDirectory(std::string& directory) {
    std::vector<char> buffer(4096);
    for (;;) {
        if (Sys().getcwd(buffer.data(), buffer.size()) != nullptr) {
            directory = buffer.data();
            return true;
        }
        // ERANGE means that the buffer was too small; it doubles from 4096 bytes up to 1 MiB
        // before giving up.
        if (errno != ERANGE || buffer.size() >= (1u << 20)) {
            return false;
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

bool MakeFullPath(const char* name, std::string& full) {
    if (name == nullptr || name[0] == '\0') {
        errno = ENOENT;
        return false;
    }
    std::string combined;
    if (name[0] != '/') {
        if (!CurrentDirectory(combined)) {
            return false;
        }
        combined += '/';
    }
    combined += name;

    std::vector<std::string_view> parts;
    // The views in `parts` point into `combined`, which must stay unchanged until `result` is
    // built.
    std::string_view rest(combined);
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            // With nothing left to drop, ".." is ignored: "/a/../../b" gives "/b".
            if (!parts.empty()) {
                parts.pop_back();
            }
            continue;
        }
        parts.push_back(part);
    }
    std::string result;
    for (const std::string_view part : parts) {
        result += '/';
        result += part;
    }
    full = result.empty() ? std::string("/") : result;
    return true;
}

}  // namespace platform
