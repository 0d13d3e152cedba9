/* Compiled as C: a caller of the library through its header alone. Each
 * check that fails adds a line to `report`; the result is their number. */
#include <stdio.h>
#include <string.h>

#include "kavril3.h"

/* The C++ test repeats this signature in an extern "C" declaration of its own, so the two must
   change together. */
int KavrilFromC(const char* directory, char* report, int size);

/* Appends to the text already in `report`. When no room is left the text is cut or dropped, but
   the failure still counts. */
static void Note(char* report, int size, int* failures, const char* what) {
    size_t used = strlen(report);
    if ((int)used + 1 < size) {
        snprintf(report + used, (size_t)size - used, "%s\n", what);
    }
    ++*failures;
}

/* Relies on `report`, `size` and `failures` of the function around it. A failed check does not
   stop the run, so later ones may fail as a consequence. */
#define CHECK(condition)                               \
    do {                                               \
        if (!(condition)) {                            \
            Note(report, size, &failures, #condition); \
        }                                              \
    } while (0)

int KavrilFromC(const char* directory, char* report, int size) {
    int failures = 0;
    char path[512];
    char line[257];
    OFSTRUCT record;
    int16_t handle;
    /* Note looks for the end of the text with strlen, so this must come before the first check. */
    report[0] = '\0';
    snprintf(path, sizeof path, "%s/from-c.txt", directory);

    CHECK(KVGETVERSION() >= 300);
    CHECK(LIBMAIN(NULL) == 1);

    handle = KVFOPEN(path, &record, OF_CREATE, KV_FTYPE_TEXT | KV_CRLF_WRITE);
    CHECK(handle == 0);
    CHECK(strcmp(record.szPathName, path) == 0);
    /* The puts count the caller's bytes, 13 and 6, without the CRs added; the position counts
       those in the file: 13 + 2 + 6 = 21. */
    CHECK(KVPUTS(handle, "first\nsecond\n") == 13);
    CHECK(KVPUTB(handle, "third\r", 6) == 6);
    CHECK(KVTELL(handle) == 21);
    CHECK(KVCLOSE(handle) == 0);
    CHECK(KVCLOSE(handle) == -1);

    handle = KVLOPEN(path, OF_SHARE_DENY_WRITE, KV_FTYPE_TEXT | KV_CR_ENDS_LINE);
    CHECK(handle == 0);
    CHECK(KVGETCRLF(handle) == 0 && KVGETFTYPE(handle) == KV_FTYPE_TEXT);
    CHECK(KVGETS(handle, line, 256) == 6 && strcmp(line, "first\r") == 0);
    CHECK(KVSEEK(handle, -6, 1) == 0);
    CHECK(KVTELL64(handle) == 0);
    CHECK(KVSEEK64(handle, 0, 1) == 0);
    CHECK(KVGETS(handle, line, 256) == 6 && strcmp(line, "first\r") == 0);
    /* The line before ended at its CR and left the LF unread. A line read drops that LF uncounted,
       while the block read below gets it as its first byte. */
    CHECK(KVGETS(handle, line, 256) == 7 && strcmp(line, "second\r") == 0);
    CHECK(KVGETB(handle, line, 100) == 7 && strcmp(line, "\nthird\r") == 0);
    CHECK(KVGETBL(handle, line, 100) == 0);
    CHECK(KVISEOF(handle) == 1 && KVISERROR(handle) == 0);
    CHECK(KVFDTONORMFD(handle) >= 0);
    CHECK(KVTEST()[handle].access == KV_ACCESS_READ);
    CHECK(KVCLOSE(handle) == 0);

    /* 64 is the first index past the table, -1 lies before it, and 5 is a slot that was not
       opened. */
    CHECK(KVISEOF(64) == -1 && KVGETS(-1, line, 256) == -1 && KVFDTONORMFD(5) == -1);
    CHECK(KVIOINIT(0, 0) == 0 && KVIOEND() == 0 && WEP(0) == 1);
    CHECK(KV_MAX_HANDLES == 64 && KV_KEEP_SLOT == 0x80);
    return failures;
}
