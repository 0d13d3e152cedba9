// Safe replacement of a file: write beside it, then rename over it.
#include "platform/replace.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/runtime.h"
#include "platform/syscalls.h"

namespace {

constexpr char PREFIX[] = ".~rpl";

// The temporary file must share the target's directory, since rename cannot cross file systems. An
// empty result means the current directory.
std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return "";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

extern "C" {

HFILE CreateReplacement(LPCSTR target, LPSTR temporary, int size) {
    if (temporary == nullptr || size <= 0) {
        return HFILE_ERROR;
    }
    // Emptied before anything can fail, so that AbandonReplacement finds no name to unlink after a
    // failed start.
    temporary[0] = '\0';
    if (target == nullptr || target[0] == '\0') {
        errno = ENOENT;
        return HFILE_ERROR;
    }
    std::string path;
    const int fd = platform::OpenUniqueFile(DirectoryOf(target), PREFIX, 0600, path);
    if (fd < 0) {
        return HFILE_ERROR;
    }
    // An equal length is refused too, as the closing zero needs a byte. errno is set last, because
    // close and unlink may change it.
    if (path.size() >= static_cast<size_t>(size)) {
        platform::Sys().close(fd);
        platform::Sys().unlink(path.c_str());
        errno = ENAMETOOLONG;
        return HFILE_ERROR;
    }
    std::memcpy(temporary, path.c_str(), path.size() + 1);
    return fd;
}

int CommitReplacement(HFILE file, LPCSTR temporary, LPCSTR target) {
    // The contents reach the disk before the rename, so the target's name never moves to unsaved
    // data.
    bool ok = file >= 0 && platform::Sys().fsync(file) == 0;
    if (file >= 0 && platform::Sys().close(file) != 0) {
        ok = false;
    }
    if (ok && platform::Sys().rename(temporary, target) == 0) {
        return 0;
    }
    // Kept because unlink may overwrite the errno that explains the failure.
    const int error = errno;
    platform::Sys().unlink(temporary);
    errno = error;
    return -1;
}

void AbandonReplacement(HFILE file, LPCSTR temporary) {
    if (file >= 0) {
        platform::Sys().close(file);
    }
    if (temporary != nullptr && temporary[0] != '\0') {
        platform::Sys().unlink(temporary);
    }
}

}  // extern "C"
