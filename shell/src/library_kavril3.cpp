// The version of the handle I/O library.
#include "kavril3.h"
#include "libraries.h"

int HandleLibraryVersion() {
    return KVGETVERSION();
}
