/* Replacing a file safely: the new contents go to a file of their own
 * beside the target, and only once they are whole and on the disk does that
 * file take the target's name. Until then the target keeps its old contents
 * (or stays absent), and a failure leaves nothing behind.
 *
 * Every system call goes through the seam of platform/syscalls.h.
 * This header is plain C so that C callers can use it.
 */
#ifndef TRESSIL_PLATFORM_REPLACE_H
#define TRESSIL_PLATFORM_REPLACE_H

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Creates a new, empty file for writing in the directory of `target`, made
 * exclusively under a name of its own (permissions 0600 until
 * CommitReplacement). Its path goes into `temporary`, `size` bytes with the
 * NUL. Returns its handle, or HFILE_ERROR. */
HFILE CreateReplacement(LPCSTR target, LPSTR temporary, int size);

/* Flushes the file to the disk, closes it and renames it to `target`,
 * replacing what was there. Returns 0; on a failure -1, and the temporary
 * file is gone. */
int CommitReplacement(HFILE file, LPCSTR temporary, LPCSTR target);

/* Closes the file and removes it: the target is left as it was. */
void AbandonReplacement(HFILE file, LPCSTR temporary);

#ifdef __cplusplus
}
#endif

#endif
