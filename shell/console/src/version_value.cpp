// The program's own version resource.
#include "console/version_value.h"

#include <cstdio>
#include <cstring>

#include "jobcore/program.h"
#include "platform/memory.h"
#include "platform/version.h"

// Looks up one named string in the version resource of the program's module, returning 1 if it was
// found and 0 otherwise. The first translation entry has to be read before the string, because its
// language and code page are part of the string's path. The result is copied into out, cut to fit,
// before the block it points into is freed.
int GetVersionValue(const char* name, char (&out)[VERSION_VALUE_SIZE]) {
    const char* module = TheProgram().modulePath;
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSize(module, &handle);
    if (size == 0) {
        return 0;
    }
    HGLOBAL block = GlobalAlloc(GHND, size);
    void* data = block != nullptr ? GlobalLock(block) : nullptr;
    if (data == nullptr) {
        if (block != nullptr) {
            GlobalFree(block);
        }
        return 0;
    }
    int found = 0;
    void* value = nullptr;
    UINT length = 0;
    if (GetFileVersionInfo(module, handle, size, data) &&
        VerQueryValue(data, "\\VarFileInfo\\Translation", &value, &length) && length >= 4) {
        WORD language;
        WORD codePage;
        std::memcpy(&language, value, sizeof language);
        std::memcpy(&codePage, static_cast<const char*>(value) + 2, sizeof codePage);
        char path[96];
        // Language 0x0409 and code page 0x04b0 give "\StringFileInfo\040904b0\" and then the name;
        // the four-digit padding is part of the key.
        std::snprintf(path, sizeof path, "\\StringFileInfo\\%04x%04x\\%s", language, codePage,
                      name);
        if (VerQueryValue(data, path, &value, &length) && value != nullptr) {
            std::snprintf(out, sizeof out, "%s", static_cast<const char*>(value));
            found = 1;
        } else {
            out[0] = '\0';
        }
    }
    GlobalUnlock(block);
    GlobalFree(block);
    return found;
}
