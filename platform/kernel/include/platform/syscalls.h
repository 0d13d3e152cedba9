// The one seam through which the platform layer reaches the operating system.
//
// Every system call that the kernel half (and the libraries above it) makes
// goes through the table returned by Sys(). Tests install a table of their own
// with ScopedSysCalls to make a call fail: a failed read, a short write, a full
// disk, an allocation that cannot be had.
#pragma once

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>

#include <cstddef>

namespace platform {

struct SysCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*read)(int fd, void* buffer, size_t count);
    ssize_t (*write)(int fd, const void* buffer, size_t count);
    off_t (*lseek)(int fd, off_t offset, int whence);
    int (*close)(int fd);
    int (*fstat)(int fd, struct stat* status);
    int (*stat)(const char* path, struct stat* status);
    int (*unlink)(const char* path);
    int (*rename)(const char* from, const char* to);
    int (*fsync)(int fd);
    int (*flock)(int fd, int operation);
    void* (*calloc)(size_t count, size_t size);
    void (*free)(void* block);
    char* (*getcwd)(char* buffer, size_t size);
    int (*ftruncate)(int fd, off_t length);
    int (*statvfs)(const char* path, struct statvfs* status);
    int (*mkdir)(const char* path, mode_t mode);
    int (*futimens)(int fd, const struct timespec times[2]);
    int (*fchmod)(int fd, mode_t mode);
    int (*chdir)(const char* path);
    // Memory that need not be zeroed: its pages are only touched as used.
    void* (*malloc)(size_t size);
};

// The table in force.
const SysCalls& Sys();

// The table of the real operating system calls.
const SysCalls& RealSysCalls();

// Replaces the table in force for the lifetime of the object (tests only).
// Start from RealSysCalls() and change the entries that should misbehave.
class ScopedSysCalls {
  public:
    explicit ScopedSysCalls(const SysCalls& calls);
    ~ScopedSysCalls();
    ScopedSysCalls(const ScopedSysCalls&) = delete;
    ScopedSysCalls& operator=(const ScopedSysCalls&) = delete;

  private:
    SysCalls previous_;
};

}  // namespace platform
