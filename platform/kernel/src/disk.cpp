// Directories, free space and mount points over POSIX.
#include "platform/disk.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "full_path.h"
#include "platform/syscalls.h"

namespace {

using platform::Sys;

constexpr uint32_t SECTOR = 512;

// Works on the text alone: "/a/b" gives "/a", while "/a", "/" and a name without a slash all give
// "/". Repeated calls therefore end at "/", which the loops below rely on to stop.
std::string Parent(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) {
        return "/";
    }
    return path.substr(0, slash);
}

// The nearest ancestor of `path` (itself included) that exists, as a full
// path; false when not even the root answers.
bool NearestExisting(const char* path, std::string& existing, struct stat& status) {
    std::string full;
    if (path == nullptr || !platform::MakeFullPath(path, full)) {
        return false;
    }
    // Any failure of stat moves one level up, not just a missing name. For "/mnt/new/sub" where
    // just "/mnt" exists, the third stat succeeds, and `status` then describes "/mnt".
    for (;;) {
        if (Sys().stat(full.c_str(), &status) == 0) {
            existing = full;
            return true;
        }
        if (full == "/") {
            return false;
        }
        full = Parent(full);
    }
}

}  // namespace

extern "C" {

int GetDiskFree(LPCSTR path, DISKFREE* info) {
    if (info == nullptr) {
        errno = EINVAL;
        return -1;
    }
    *info = DISKFREE{};
    std::string existing;
    struct stat status {};
    if (!NearestExisting(path, existing, status)) {
        return -1;
    }
    struct statvfs fs {};
    if (Sys().statvfs(existing.c_str(), &fs) != 0) {
        return -1;
    }
    // f_blocks and f_bavail are counted in units of f_frsize, so that is the cluster size; f_bsize
    // stands in when it is zero.
    const uint64_t cluster = fs.f_frsize != 0 ? fs.f_frsize : fs.f_bsize;
    if (cluster == 0 || cluster > UINT32_MAX) {
        errno = EINVAL;
        return -1;
    }
    // The product of the two fields has to equal the cluster size. 4096 becomes 512 times 8, while
    // 1000, not a multiple of 512, becomes one sector of 1000 bytes.
    if (cluster % SECTOR == 0) {
        info->bytesPerSector = SECTOR;
        info->sectorsPerCluster = static_cast<uint32_t>(cluster / SECTOR);
    } else {
        info->bytesPerSector = static_cast<uint32_t>(cluster);
        info->sectorsPerCluster = 1;
    }
    // f_bavail leaves out the blocks reserved for privileged users, so this can be lower than the
    // count of free blocks.
    info->availableClusters = fs.f_bavail;
    info->totalClusters = fs.f_blocks;
    return 0;
}

// Returns the length without the terminator, or -1. Once the arguments pass the first check, a
// failure leaves an empty string in the buffer.
int GetMountPoint(LPCSTR path, LPSTR buffer, int size) {
    if (buffer == nullptr || size <= 0) {
        return -1;
    }
    buffer[0] = '\0';
    std::string at;
    struct stat status {};
    if (!NearestExisting(path, at, status)) {
        return -1;
    }
    // Up the tree while the parent lies on the same file system.
    while (at != "/") {
        const std::string parent = Parent(at);
        struct stat parentStatus {};
        // A parent with another st_dev lies on another file system, so `at` is the mount point.
        // `status` needs no refresh while climbing, since each step taken keeps the same st_dev.
        if (Sys().stat(parent.c_str(), &parentStatus) != 0 ||
            parentStatus.st_dev != status.st_dev) {
            break;
        }
        at = parent;
    }
    // The terminator needs a byte too: "/home" has 5 characters and needs a size of at least 6.
    if (at.size() >= static_cast<size_t>(size)) {
        return -1;
    }
    std::memcpy(buffer, at.c_str(), at.size() + 1);
    return static_cast<int>(at.size());
}

int MakeDirectory(LPCSTR path) {
    if (path == nullptr || path[0] == '\0') {
        errno = ENOENT;
        return -1;
    }
    // Makes one level, so the parent must exist, and the process umask narrows 0777. A directory
    // that is already there counts as a failure, with EEXIST.
    return Sys().mkdir(path, 0777) == 0 ? 0 : -1;
}

BOOL DirectoryExists(LPCSTR path) {
    struct stat status {};
    // stat follows links, so a link to a directory counts as a directory.
    return path != nullptr && path[0] != '\0' && Sys().stat(path, &status) == 0 &&
                   S_ISDIR(status.st_mode)
               ? TRUE
               : FALSE;
}

BOOL SameFile(LPCSTR first, LPCSTR second) {
    struct stat a {};
    struct stat b {};
    if (first == nullptr || second == nullptr || first[0] == '\0' || second[0] == '\0' ||
        Sys().stat(first, &a) != 0 || Sys().stat(second, &b) != 0) {
        return FALSE;
    }
    // Inode numbers are unique only within one file system, hence both comparisons. Hard links to
    // one file, or a link and its target, compare as the same.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino ? TRUE : FALSE;
}

int SetCurrentDir(LPCSTR path) {
    if (path == nullptr || path[0] == '\0') {
        errno = ENOENT;
        return -1;
    }
    return Sys().chdir(path) == 0 ? 0 : -1;
}

}  // extern "C"
