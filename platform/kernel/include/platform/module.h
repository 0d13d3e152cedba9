/* The module path: the full name of the program's own executable.
 *
 * Every process here has one module that asks for its path: the program. An
 * instance handle, NULL included, names that program's executable, so the
 * program may pass the handle it was given or NULL alike. The path is that of
 * the executable file itself with every symbolic link resolved, so a program
 * started through a link still finds the files that lie beside it.
 *
 * This header is plain C so that C callers can use it.
 */
#ifndef TRESSIL_PLATFORM_MODULE_H
#define TRESSIL_PLATFORM_MODULE_H

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Copies the full path of the program's executable into `buffer`, `size`
 * bytes with the terminating NUL, and returns its length (without the NUL).
 * A path that does not fit is not cut, because a cut path names another
 * file: the result is then 0 with an empty `buffer` (when `size` > 0). The
 * result is also 0 when the path cannot be had at all. */
int GetModuleFileName(HINSTANCE instance, LPSTR buffer, int size);

#ifdef __cplusplus
}
#endif

#endif
