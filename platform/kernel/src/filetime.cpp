// File dates, times and permissions by handle.
#include "platform/filetime.h"

#include <sys/stat.h>

#include <cerrno>

#include "dos_time.h"
#include "platform/syscalls.h"

extern "C" {

// The outputs are written only after fstat succeeds. DosStampOf takes the time before the date,
// the reverse of the order here, so keep the arguments crossed. A year outside the DOS range still
// returns 0, with both words 0.
int GetFileDateTime(HFILE file, WORD* date, WORD* time) {
    struct stat status {};
    if (file < 0 || date == nullptr || time == nullptr ||
        platform::Sys().fstat(file, &status) != 0) {
        return -1;
    }
    platform::DosStampOf(status.st_mtime, *time, *date);
    return 0;
}

// Follows links, so the date is that of the target.
int GetPathDateTime(LPCSTR path, WORD* date, WORD* time) {
    struct stat status {};
    if (path == nullptr || date == nullptr || time == nullptr ||
        platform::Sys().stat(path, &status) != 0) {
        return -1;
    }
    platform::DosStampOf(status.st_mtime, *time, *date);
    return 0;
}

int CopyFileDateTime(HFILE from, HFILE to) {
    struct stat status {};
    if (from < 0 || to < 0 || platform::Sys().fstat(from, &status) != 0) {
        return -1;
    }
    // futimens expects the access time first and the modification time second.
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    return platform::Sys().futimens(to, times) == 0 ? 0 : -1;
}

int CopyFilePermissions(HFILE from, HFILE to) {
    struct stat status {};
    if (from < 0 || to < 0 || platform::Sys().fstat(from, &status) != 0) {
        return -1;
    }
    // The mask drops the file type and the set-user-ID, set-group-ID and sticky bits.
    return platform::Sys().fchmod(to, status.st_mode & 0777) == 0 ? 0 : -1;
}

}  // extern "C"
