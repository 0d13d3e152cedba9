/* Compiled as C: the file header must serve C callers. Runs one round trip
 * through every call and returns 0, or the number of the step that failed. */
#include <string.h>

#include "platform/files.h"

int FilesHeaderRoundTrip(const char* path);

int FilesHeaderRoundTrip(const char* path) {
    OFSTRUCT record;
    char buffer[8] = {0};
    HFILE file = OpenFile(path, &record, OF_CREATE | OF_WRITE | OF_SHARE_DENY_WRITE);
    if (file == HFILE_ERROR || record.cBytes != sizeof(OFSTRUCT)) {
        return 1;
    }
    if (_lwrite(file, "hello", 5) != 5 || _lclose(file) != 0) {
        return 2;
    }
    file = _lopen(path, OF_READ);
    if (file == HFILE_ERROR) {
        return 3;
    }
    if (_llseek(file, 1, FILE_BEGIN) != 1 || _lread(file, buffer, 7) != 4 ||
        strcmp(buffer, "ello") != 0) {
        return 4;
    }
    if (_lclose(file) != 0 || OpenFile(path, &record, OF_EXIST) != 1) {
        return 5;
    }
    if (OpenFile(path, &record, OF_DELETE) != 1 ||
        OpenFile(path, &record, OF_EXIST) != HFILE_ERROR) {
        return 6;
    }
    return 0;
}
