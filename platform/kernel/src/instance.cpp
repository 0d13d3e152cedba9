// The lock that keeps a second copy of a program from running.
#include "platform/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/syscalls.h"

namespace {

// Hands out an exclusive flock on a per-user lock file, with the open descriptor itself as the
// token. The name is checked first, since it becomes part of a path; then the file is opened,
// examined and locked. The lock lasts until ReleaseInstanceLock closes the descriptor.
bool SafeName(const char* name) {
    if (name == nullptr || name[0] == '\0' || name[0] == '.') {
        return false;
    }
    for (const char* p = name; *p != '\0'; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (!std::isalnum(c) && c != '-' && c != '_' && c != '.') {
            return false;
        }
    }
    return true;
}

std::string LockPath(const char* name) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        return std::string(runtime) + "/" + name + ".lock";
    }
    // A shared folder: the user id keeps users apart.
    return "/tmp/" + std::string(name) + "-" + std::to_string(getuid()) + ".lock";
}

}  // namespace

extern "C" {

int AcquireInstanceLock(LPCSTR name) {
    if (!SafeName(name)) {
        return INSTANCE_NO_LOCK;
    }
    const std::string path = LockPath(name);
    // O_CLOEXEC keeps a program started by exec from inheriting the descriptor and holding the
    // lock on. O_NOFOLLOW makes the open fail when the last component is a symbolic link.
    const int fd =
        platform::Sys().open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return INSTANCE_NO_LOCK;
    }
    struct stat status {};
    // In a shared folder the file might be another user's.
    if (platform::Sys().fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_uid != getuid()) {
        platform::Sys().close(fd);
        return INSTANCE_NO_LOCK;
    }
    if (platform::Sys().flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because close may change errno.
        const int error = errno;
        platform::Sys().close(fd);
        return error == EWOULDBLOCK ? INSTANCE_RUNNING : INSTANCE_NO_LOCK;
    }
    return fd;
}

void ReleaseInstanceLock(int token) {
    if (token >= 0) {
        // The file stays on disk: the lock, not the file's existence, marks a running copy.
        platform::Sys().close(token);
    }
}

}  // extern "C"
