/* LoadLibrary and FreeLibrary for the platform's own modules.
 *
 * The libraries that the design loads by name are parts of this layer, not
 * files: LoadLibrary answers for them from a table ("LZEXPAND.DLL", the
 * expansion library of platform/lzexpand.h). A name is compared without
 * regard to case, by its last path component, and ".DLL" is added to a name
 * without an extension. Any other name is not found.
 *
 * This header is plain C so that C callers can use it.
 */
#ifndef TRESSIL_PLATFORM_LIBRARY_H
#define TRESSIL_PLATFORM_LIBRARY_H

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Handles below this value are error codes. */
#define HINSTANCE_ERROR 32
/* The error code for a module that is not there. */
#define LOADLIBRARY_NOT_FOUND 2

/* A handle of the module (HINSTANCE_ERROR or more), or the error code
 * LOADLIBRARY_NOT_FOUND cast to HINSTANCE. Every successful load needs its
 * FreeLibrary. */
HINSTANCE LoadLibrary(LPCSTR name);

/* Takes back one load of the module. */
void FreeLibrary(HINSTANCE module);

/* TRUE for a handle that LoadLibrary gave on success. */
BOOL IsLibraryHandle(HINSTANCE module);

#ifdef __cplusplus
}

#include <string>

namespace platform {

// While the object lives, LoadLibrary does not find the named module, as if
// its file were missing (tests only).
class ScopedMissingModule {
  public:
    explicit ScopedMissingModule(std::string name);
    ~ScopedMissingModule();
    ScopedMissingModule(const ScopedMissingModule&) = delete;
    ScopedMissingModule& operator=(const ScopedMissingModule&) = delete;

  private:
    std::string previous_;
};

}  // namespace platform
#endif

#endif
