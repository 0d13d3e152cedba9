/* File access by handle: OpenFile and the _l family, over POSIX.
 *
 * Handles are POSIX file descriptors. Positions are 64-bit inside; _llseek
 * answers in 32 bits, so a position beyond 2^31 - 1 is an error there (the
 * file position is left where it was).
 *
 * Share modes: OF_SHARE_EXCLUSIVE and OF_SHARE_DENY_READ take an exclusive
 * advisory lock (flock) on the open file, OF_SHARE_DENY_WRITE a shared one,
 * OF_SHARE_COMPAT and OF_SHARE_DENY_NONE none. The lock is tried without
 * waiting; when another open holds a conflicting lock, the open fails with
 * the sharing-violation code. Advisory locks bind only opens that name a share
 * mode: a compatibility-mode writer is not stopped by a reader's deny-write.
 * A file system without locks opens the file unlocked.
 *
 * This header is plain C so that C callers can use it.
 */
#ifndef TRESSIL_PLATFORM_FILES_H
#define TRESSIL_PLATFORM_FILES_H

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define OFS_MAXPATHNAME 128

/* The record that OpenFile fills in. szPathName holds the full, normalised
 * path of the file; a path that does not fit (127 characters and its NUL) is
 * left out (empty string) rather than cut, because a cut path names another
 * file. Reserved1 and Reserved2 hold the file's time and date in the DOS
 * encoding, for OF_VERIFY. */
typedef struct tagOFSTRUCT {
    BYTE cBytes;
    BYTE fFixedDisk;
    WORD nErrCode;
    WORD Reserved1;
    WORD Reserved2;
    char szPathName[OFS_MAXPATHNAME];
} OFSTRUCT, *LPOFSTRUCT;

/* Access (the low two bits of a style). */
#define OF_READ 0x0000
#define OF_WRITE 0x0001
#define OF_READWRITE 0x0002

/* Share modes (bits 4 to 6). */
#define OF_SHARE_COMPAT 0x0000
#define OF_SHARE_EXCLUSIVE 0x0010
#define OF_SHARE_DENY_WRITE 0x0020
#define OF_SHARE_DENY_READ 0x0030
#define OF_SHARE_DENY_NONE 0x0040

/* Actions. */
#define OF_PARSE 0x0100  /* fill the record only; touch no disk; result 0 */
#define OF_DELETE 0x0200 /* remove the file; result 1 */
#define OF_VERIFY 0x0400 /* with OF_REOPEN: fail when the file's time changed */
#define OF_CANCEL 0x0800 /* for a prompt that this platform never shows */
#define OF_CREATE 0x1000 /* create the file, or truncate it to length 0 */
#define OF_PROMPT 0x2000 /* no prompt on this platform: the open just fails */
#define OF_EXIST 0x4000  /* open and close again; result 1 */
#define OF_REOPEN 0x8000 /* open the file the record names */

/* Error codes in nErrCode (the DOS codes). */
#define OF_ERR_FILE_NOT_FOUND 2
#define OF_ERR_PATH_NOT_FOUND 3
#define OF_ERR_TOO_MANY_OPEN_FILES 4
#define OF_ERR_ACCESS_DENIED 5
#define OF_ERR_INVALID_ACCESS 12
#define OF_ERR_GENERAL_FAILURE 31
#define OF_ERR_SHARING_VIOLATION 32
#define OF_ERR_DISK_FULL 39
#define OF_ERR_FILE_EXISTS 80
#define OF_ERR_PATH_TOO_LONG 206

/* Origins of _llseek. */
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

/* Opens, creates, tests, deletes or parses a file by style (the OF_ bits).
 * Fills *record (which may be NULL) in every case, nErrCode 0 on success.
 * Returns the handle of the opened file, 1 for OF_EXIST and OF_DELETE, 0 for
 * OF_PARSE, or HFILE_ERROR. A directory is never opened. */
HFILE OpenFile(LPCSTR fileName, OFSTRUCT* record, UINT style);

/* Opens an existing file with the access and share bits of style. */
HFILE _lopen(LPCSTR path, int style);

/* Reads up to count bytes; returns the number read (0 at end of file) or
 * (UINT)HFILE_ERROR. */
UINT _lread(HFILE file, void* buffer, UINT count);

/* Writes count bytes; returns the number written, fewer when the disk is full,
 * or (UINT)HFILE_ERROR when nothing could be written. */
UINT _lwrite(HFILE file, const void* buffer, UINT count);

/* Moves the file position (origin FILE_BEGIN, FILE_CURRENT or FILE_END);
 * returns the new position or HFILE_ERROR. */
LONG _llseek(HFILE file, LONG offset, int origin);

/* _llseek in 64 bits, for files of 2 GiB and more: the offset and the new
 * position are 64-bit; returns the new position or -1. */
int64_t _llseeki64(HFILE file, int64_t offset, int origin);

/* Closes the file; returns 0 or HFILE_ERROR. */
HFILE _lclose(HFILE file);

#ifdef __cplusplus
}
#endif

#endif
