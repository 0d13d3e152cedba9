/* A file's date and time and its permissions, by handle.
 *
 * Dates and times are the file's modification time, given in the DOS
 * encoding (platform/files.h's OFSTRUCT carries the same): the date word
 * holds years since 1980, month and day; the time word hours, minutes and
 * seconds / 2, in local time. Both are 0 for times before 1980.
 *
 * Every system call goes through the seam of platform/syscalls.h.
 * This header is plain C so that C callers can use it.
 */
#ifndef TRESSIL_PLATFORM_FILETIME_H
#define TRESSIL_PLATFORM_FILETIME_H

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The open file's date and time; 0, or -1 when the file cannot be asked. */
int GetFileDateTime(HFILE file, WORD* date, WORD* time);

/* The named file's date and time (links followed); 0, or -1 when it
 * cannot be asked. */
int GetPathDateTime(LPCSTR path, WORD* date, WORD* time);

/* Gives `to` the modification time of `from`, exactly (not rounded to the
 * two seconds of the DOS encoding), so both read the same date and time
 * afterwards. A later write to `to` changes its time again. 0 or -1. */
int CopyFileDateTime(HFILE from, HFILE to);

/* Gives `to` the permission bits of `from` (read, write and execute for
 * user, group and others; never set-user-id and the like). 0 or -1. */
int CopyFilePermissions(HFILE from, HFILE to);

#ifdef __cplusplus
}
#endif

#endif
