/* What the platform says about itself: its version and its two directories.
 *
 * The version answers 3.95, a desktop with the newer shell, unless the
 * environment variable TRESSIL_WINDOWS_VERSION gives another "major.minor"
 * (tests set it to 3.10 for the older shell). The Windows directory is the
 * user's data folder ($XDG_DATA_HOME, or ~/.local/share), the system
 * directory the user's library folder (~/.local/lib); the home directory is
 * $HOME, or the user database's entry when it is not set.
 *
 * This header is plain C so that C callers can use it.
 */
#ifndef TRESSIL_PLATFORM_SYSTEM_H
#define TRESSIL_PLATFORM_SYSTEM_H

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TRESSIL_WINDOWS_VERSION_VARIABLE "TRESSIL_WINDOWS_VERSION"

/* The low word holds the version: the major number in its low byte, the
 * minor number in its high byte (3.95 is 0x5F03). The high word is 0. */
DWORD GetVersion(void);

/* Each copies its directory (a full path without a trailing '/') into
 * `buffer`, `size` bytes with the NUL, and returns its length; 0 with an
 * empty buffer when it cannot be had or does not fit (a cut path would name
 * another directory). */
UINT GetWindowsDirectory(LPSTR buffer, UINT size);
UINT GetSystemDirectory(LPSTR buffer, UINT size);
UINT GetHomeDirectory(LPSTR buffer, UINT size);

/* Milliseconds since an arbitrary start (the system's monotonic clock); it
 * wraps after 49 days, so differences of two readings are what count. */
DWORD GetTickCount(void);

#ifdef __cplusplus
}
#endif

#endif
