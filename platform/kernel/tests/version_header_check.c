/* Compiled as C: the module and version headers must serve C callers. Reads
 * the version block of the file at `path` as the About box does and copies
 * the string value `name` of its first translation into `out` (`size` bytes).
 * Returns 1 when found, 0 when not, -1 when the module path is not had. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/module.h"
#include "platform/version.h"

int VersionHeaderValue(const char* path, const char* name, char* out, int size);
int ModuleHeaderPath(char* out, int size);

int VersionHeaderValue(const char* path, const char* name, char* out, int size) {
    DWORD handle = 0;
    DWORD length = GetFileVersionInfoSize(path, &handle);
    void* block;
    void* value = NULL;
    UINT valueLength = 0;
    char query[128];
    int found = 0;
    out[0] = '\0';
    if (length == 0 || (block = calloc(length, 1)) == NULL) {
        return 0;
    }
    if (GetFileVersionInfo(path, handle, length, block) &&
        VerQueryValue(block, "\\VarFileInfo\\Translation", &value, &valueLength) &&
        valueLength >= 4) {
        const WORD* translation = (const WORD*)value;
        snprintf(query, sizeof query, "\\StringFileInfo\\%04x%04x\\%s", translation[0],
                 translation[1], name);
        if (VerQueryValue(block, query, &value, &valueLength)) {
            snprintf(out, (size_t)size, "%s", (const char*)value);
            found = 1;
        }
    }
    free(block);
    return found;
}

int ModuleHeaderPath(char* out, int size) {
    int length = GetModuleFileName(NULL, out, size);
    return length > 0 ? length : -1;
}
