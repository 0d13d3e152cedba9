/* Services of the C run-time library that the program relies on: unique
 * temporary files, file sizes and the current directory.
 *
 * Every system call goes through the seam of platform/syscalls.h.
 */
#ifndef TRESSIL_PLATFORM_RUNTIME_H
#define TRESSIL_PLATFORM_RUNTIME_H

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Creates a new, empty file in `directory` ("" or NULL: the current one) whose
 * name is `prefix` followed by a generated part and ".TMP". The file is made
 * with O_CREAT | O_EXCL, so the name never belongs to a file that existed
 * before, not even one that another process created a moment ago. Its full
 * name (the directory, '/' and the file name; a trailing '/' of the directory
 * is not doubled) goes into `path`, `size` bytes with the NUL. Returns 0, or
 * -1 with an empty `path` when no such file can be made or its name does not
 * fit. The file is closed again; the caller owns it. */
int CreateUniqueFile(LPCSTR directory, LPCSTR prefix, LPSTR path, int size);

/* The size in bytes of the open file behind a system handle, or -1. Sizes
 * are 64-bit: a file of 4 GiB or more answers its real size. */
int64_t FileLengthOfHandle(HFILE handle);

/* The size in bytes of the named file, or -1 when it cannot be found. */
int64_t FileLengthOfName(LPCSTR path);

/* The current directory into `buffer` (`size` bytes with the NUL); returns its
 * length, or -1 with an empty buffer when it cannot be had or does not fit. */
int GetCurrentDir(LPSTR buffer, int size);

#ifdef __cplusplus
}

#include <string>

namespace platform {

// Opens a new file exclusively (O_CREAT | O_EXCL | O_WRONLY) in `directory`
// with permission bits `mode`, named as CreateUniqueFile names it. Returns the
// system handle and sets `path`, or -1 with an empty `path`.
int OpenUniqueFile(const std::string& directory, const std::string& prefix, unsigned mode,
                   std::string& path);

}  // namespace platform
#endif

#endif
