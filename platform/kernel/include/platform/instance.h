/* One running copy of a program per user session.
 *
 * A program that must not run twice holds a lock on a file in the user's
 * runtime directory ($XDG_RUNTIME_DIR, or /tmp when that is not set, with the
 * user id in the name): an advisory lock (flock) taken without waiting. The
 * system drops it when the process ends in any way, a crash included, so a
 * lock is never left behind.
 *
 * This header is plain C so that C callers can use it.
 */
#ifndef TRESSIL_PLATFORM_INSTANCE_H
#define TRESSIL_PLATFORM_INSTANCE_H

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What AcquireInstanceLock answers besides a held lock. */
#define INSTANCE_RUNNING (-1) /* another copy holds the lock */
#define INSTANCE_NO_LOCK (-2) /* no lock file can be had: nothing can tell */

/* Takes the lock named `name` (letters, digits, '-', '_' and '.'). Returns a
 * token (0 or more) to give to ReleaseInstanceLock, or INSTANCE_RUNNING, or
 * INSTANCE_NO_LOCK. */
int AcquireInstanceLock(LPCSTR name);

/* Gives the lock up (the lock file stays, for the next copy). */
void ReleaseInstanceLock(int token);

#ifdef __cplusplus
}
#endif

#endif
