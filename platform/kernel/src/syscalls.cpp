/*
 * Keeps one process-wide table of system and allocator functions that callers reach through Sys(),
 * while a ScopedSysCalls object swaps the whole table and puts the former one back when it ends.
 */
#include "platform/syscalls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {

// The C library declares open with a variable argument list; this wrapper gives it three fixed
// parameters.
int RealOpen(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}
int RealStat(const char* path, struct stat* status) {
    return ::stat(path, status);
}
int RealStatvfs(const char* path, struct statvfs* status) {
    return ::statvfs(path, status);
}

constexpr SysCalls kRealCalls = {
    RealOpen,    ::read,      ::write, ::lseek,    ::close,     ::fstat,   RealStat,
    ::unlink,    ::rename,    ::fsync, ::flock,    std::calloc, std::free, ::getcwd,
    ::ftruncate, RealStatvfs, ::mkdir, ::futimens, ::fchmod,    ::chdir,   std::malloc,
};

// The table in force: a copy, so that a test can replace it wholesale.
constinit SysCalls gCalls = kRealCalls;

}  // namespace

const SysCalls& Sys() {
    return gCalls;
}

const SysCalls& RealSysCalls() {
    return kRealCalls;
}

ScopedSysCalls::ScopedSysCalls(const SysCalls& calls) : previous_(gCalls) {
    gCalls = calls;
}

// Nested replacements must end in reverse order of creation, or an outer table is lost.
ScopedSysCalls::~ScopedSysCalls() {
    gCalls = previous_;
}

}  // namespace platform
