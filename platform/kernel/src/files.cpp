// OpenFile and the _l family over POSIX descriptors. Every system call goes
// through the seam, so tests can make a read fail or a disk fill up.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "dos_time.h"
#include "full_path.h"
#include "platform/syscalls.h"

namespace {

using platform::Sys;

constexpr UINT kAccessBits = 0x0003;
constexpr UINT kShareBits = 0x0070;
// One system read or write moves at most this much (as Linux does anyway),
// so that a count always fits the UINT result beside HFILE_ERROR.
constexpr UINT kMostPerCall = 0x7FFFF000u;

WORD ErrorCodeOf(int error) {
    switch (error) {
        case 0:
            return 0;
        case ENOENT:
            return OF_ERR_FILE_NOT_FOUND;
        case ENOTDIR:
            return OF_ERR_PATH_NOT_FOUND;
        case EMFILE:
        case ENFILE:
            return OF_ERR_TOO_MANY_OPEN_FILES;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
            return OF_ERR_ACCESS_DENIED;
        case EINVAL:
            return OF_ERR_INVALID_ACCESS;
        case EWOULDBLOCK:
            return OF_ERR_SHARING_VIOLATION;
        case ENOSPC:
        case EDQUOT:
            return OF_ERR_DISK_FULL;
        case EEXIST:
            return OF_ERR_FILE_EXISTS;
        case ENAMETOOLONG:
            return OF_ERR_PATH_TOO_LONG;
        default:
            return OF_ERR_GENERAL_FAILURE;
    }
}

// The file's modification time in the DOS encoding (see dos_time.h).
void DosStamp(const struct stat& status, WORD& dosTime, WORD& dosDate) {
    platform::DosStampOf(status.st_mtime, dosTime, dosDate);
}

// Takes the advisory lock that a share mode asks for (see files.h). Returns
// false with errno set when another open holds a conflicting lock.
bool LockForShareMode(int fd, UINT share) {
    int operation = 0;
    switch (share) {
        case OF_SHARE_EXCLUSIVE:
        case OF_SHARE_DENY_READ:
            operation = LOCK_EX;
            break;
        case OF_SHARE_DENY_WRITE:
            operation = LOCK_SH;
            break;
        default:
            return true;
    }
    if (Sys().flock(fd, operation | LOCK_NB) == 0) {
        return true;
    }
    // A file system without locks cannot enforce a share mode; open anyway.
    return errno != EWOULDBLOCK;
}

void CloseKeepingErrno(int fd) {
    const int error = errno;
    Sys().close(fd);
    errno = error;
}

// Opens `path` for the access and share bits of `style`; with `create`, makes
// the file or cuts it to length 0 (only once its lock is held, so that a file
// another open holds exclusively is never truncated). Never opens a
// directory. Fills `status` on success. Returns the descriptor, or -1 with
// errno set.
int OpenDescriptor(const char* path, UINT style, bool create, struct stat& status) {
    const UINT access = style & kAccessBits;
    const UINT share = style & kShareBits;
    if (access > OF_READWRITE || share > OF_SHARE_DENY_NONE) {
        errno = EINVAL;
        return -1;
    }
    int flags = O_CLOEXEC;
    if (access == OF_WRITE) {
        flags |= O_WRONLY;
    } else if (access == OF_READWRITE || create) {
        flags |= O_RDWR;  // a created file is open for writing, as it must be to truncate it
    } else {
        flags |= O_RDONLY;
    }
    if (create) {
        flags |= O_CREAT;
    }
    int fd;
    do {
        fd = Sys().open(path, flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return -1;
    }
    if (Sys().fstat(fd, &status) != 0) {
        CloseKeepingErrno(fd);
        return -1;
    }
    if (S_ISDIR(status.st_mode)) {
        Sys().close(fd);
        errno = EISDIR;
        return -1;
    }
    if (!LockForShareMode(fd, share)) {
        CloseKeepingErrno(fd);
        return -1;
    }
    if (create && S_ISREG(status.st_mode) && Sys().ftruncate(fd, 0) != 0) {
        CloseKeepingErrno(fd);
        return -1;
    }
    return fd;
}

HFILE Fail(OFSTRUCT* record, int error) {
    record->nErrCode = ErrorCodeOf(error);
    errno = error;
    return HFILE_ERROR;
}

}  // namespace

extern "C" {

HFILE OpenFile(LPCSTR fileName, OFSTRUCT* record, UINT style) {
    OFSTRUCT scratch{};
    if (record == nullptr) {
        record = &scratch;
    }
    // OF_REOPEN names the file by the record, which is about to be refilled.
    const std::string name = (style & OF_REOPEN)   ? std::string(record->szPathName)
                             : fileName != nullptr ? std::string(fileName)
                                                   : std::string();
    const WORD verifyTime = record->Reserved1;
    const WORD verifyDate = record->Reserved2;

    record->cBytes = static_cast<BYTE>(sizeof(OFSTRUCT));
    record->fFixedDisk = 1;
    record->nErrCode = 0;
    record->szPathName[0] = '\0';

    std::string full;
    if (!platform::MakeFullPath(name.c_str(), full)) {
        return Fail(record, errno);
    }
    const bool fits = full.size() < OFS_MAXPATHNAME;
    if (fits) {
        std::memcpy(record->szPathName, full.c_str(), full.size() + 1);
    }
    if (style & OF_PARSE) {
        return fits ? 0 : Fail(record, ENAMETOOLONG);
    }
    // The system calls take the name as given: a ".." after a link means
    // what the file system says, not what the text says.
    if (style & OF_DELETE) {
        if (Sys().unlink(name.c_str()) != 0) {
            return Fail(record, errno);
        }
        return 1;
    }
    struct stat status {};
    const int fd = OpenDescriptor(name.c_str(), style, (style & OF_CREATE) != 0, status);
    if (fd < 0) {
        return Fail(record, errno);
    }
    WORD dosTime = 0;
    WORD dosDate = 0;
    DosStamp(status, dosTime, dosDate);
    if ((style & OF_VERIFY) && (dosTime != verifyTime || dosDate != verifyDate)) {
        Sys().close(fd);
        return Fail(record, ESTALE);
    }
    record->Reserved1 = dosTime;
    record->Reserved2 = dosDate;
    if (style & OF_EXIST) {
        Sys().close(fd);
        return 1;
    }
    return fd;
}

HFILE _lopen(LPCSTR path, int style) {
    if (path == nullptr || path[0] == '\0') {
        errno = ENOENT;
        return HFILE_ERROR;
    }
    struct stat status {};
    const int fd =
        OpenDescriptor(path, static_cast<UINT>(style) & (kAccessBits | kShareBits), false, status);
    return fd < 0 ? HFILE_ERROR : fd;
}

UINT _lread(HFILE file, void* buffer, UINT count) {
    if (file < 0 || (buffer == nullptr && count > 0)) {
        errno = EBADF;
        return static_cast<UINT>(HFILE_ERROR);
    }
    if (count > kMostPerCall) {
        count = kMostPerCall;
    }
    ssize_t got;
    do {
        got = Sys().read(file, buffer, count);
    } while (got < 0 && errno == EINTR);
    return got < 0 ? static_cast<UINT>(HFILE_ERROR) : static_cast<UINT>(got);
}

UINT _lwrite(HFILE file, const void* buffer, UINT count) {
    if (file < 0 || (buffer == nullptr && count > 0)) {
        errno = EBADF;
        return static_cast<UINT>(HFILE_ERROR);
    }
    if (count > kMostPerCall) {
        count = kMostPerCall;
    }
    // A POSIX write may take less than it was given (a signal, a disk filling
    // up); go on until all is written or the system refuses, and report what
    // reached the file.
    const char* next = static_cast<const char*>(buffer);
    UINT written = 0;
    while (written < count) {
        const ssize_t put = Sys().write(file, next + written, count - written);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put < 0) {
            return written > 0 ? written : static_cast<UINT>(HFILE_ERROR);
        }
        if (put == 0) {
            errno = ENOSPC;
            break;
        }
        written += static_cast<UINT>(put);
    }
    return written;
}

LONG _llseek(HFILE file, LONG offset, int origin) {
    int whence;
    switch (origin) {
        case FILE_BEGIN:
            whence = SEEK_SET;
            break;
        case FILE_CURRENT:
            whence = SEEK_CUR;
            break;
        case FILE_END:
            whence = SEEK_END;
            break;
        default:
            errno = EINVAL;
            return HFILE_ERROR;
    }
    if (file < 0) {
        errno = EBADF;
        return HFILE_ERROR;
    }
    // From the end, the old position is not known afterwards; take it first,
    // so that a result beyond the 32-bit range can be undone.
    off_t before = 0;
    if (whence == SEEK_END) {
        before = Sys().lseek(file, 0, SEEK_CUR);
        if (before < 0) {
            return HFILE_ERROR;
        }
    }
    const off_t after = Sys().lseek(file, offset, whence);
    if (after < 0) {
        return HFILE_ERROR;
    }
    if (after > INT32_MAX) {
        // From the start the offset always fits; from the current position
        // the old one is the new one less the offset.
        if (whence == SEEK_CUR) {
            before = after - offset;
        }
        Sys().lseek(file, before, SEEK_SET);
        errno = EOVERFLOW;
        return HFILE_ERROR;
    }
    return static_cast<LONG>(after);
}

int64_t _llseeki64(HFILE file, int64_t offset, int origin) {
    int whence;
    switch (origin) {
        case FILE_BEGIN:
            whence = SEEK_SET;
            break;
        case FILE_CURRENT:
            whence = SEEK_CUR;
            break;
        case FILE_END:
            whence = SEEK_END;
            break;
        default:
            errno = EINVAL;
            return -1;
    }
    if (file < 0) {
        errno = EBADF;
        return -1;
    }
    const off_t after = Sys().lseek(file, static_cast<off_t>(offset), whence);
    return after < 0 ? -1 : static_cast<int64_t>(after);
}

HFILE _lclose(HFILE file) {
    if (file < 0) {
        errno = EBADF;
        return HFILE_ERROR;
    }
    // Linux releases the descriptor even when close reports EINTR, so the
    // call is never repeated (that could close a descriptor reused meanwhile).
    return Sys().close(file) == 0 ? 0 : HFILE_ERROR;
}

}  // extern "C"
