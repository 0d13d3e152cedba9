/* Directories, free disk space and mount points.
 *
 * There are no drives here: the free space asked for a path is that of the
 * file system that holds it (of its nearest existing ancestor, for a path
 * that does not exist yet), and where the design shows a drive letter the
 * file system's mount point stands in its place. Counts are 64-bit, so that
 * a disk of any size answers its true figures.
 *
 * Every system call goes through the seam of platform/syscalls.h.
 * This header is plain C so that C callers can use it.
 */
#ifndef TRESSIL_PLATFORM_DISK_H
#define TRESSIL_PLATFORM_DISK_H

#include <stdint.h>

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What the run-time library's disk-free query answers, in 64 bits. A
 * cluster is the file system's allocation unit (its fragment size). */
typedef struct tagDISKFREE {
    uint64_t availableClusters; /* free for an unprivileged user */
    uint64_t totalClusters;
    uint32_t sectorsPerCluster;
    uint32_t bytesPerSector;
} DISKFREE;

/* Fills `info` for the file system of `path`. Returns 0, or -1 when no
 * ancestor of the path can be asked (errno set). */
int GetDiskFree(LPCSTR path, DISKFREE* info);

/* The mount point of the file system of `path` (its nearest existing
 * ancestor) into `buffer`, `size` bytes with the NUL; returns its length, or
 * -1 with an empty buffer when it cannot be had or does not fit. */
int GetMountPoint(LPCSTR path, LPSTR buffer, int size);

/* Makes one directory (permissions 0777 less the umask). 0, or -1 with errno
 * set; an existing directory is a failure (EEXIST). */
int MakeDirectory(LPCSTR path);

/* TRUE when `path` names a directory (links followed). */
BOOL DirectoryExists(LPCSTR path);

/* TRUE when both paths name the same existing directory or file: the same
 * device and inode, however they are spelled. */
BOOL SameFile(LPCSTR first, LPCSTR second);

/* Makes `path` the current directory; 0 or -1. */
int SetCurrentDir(LPCSTR path);

#ifdef __cplusplus
}
#endif

#endif
