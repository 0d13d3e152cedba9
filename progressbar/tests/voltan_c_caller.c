/* Calls libvoltan.so from C, through its C header only. Returns 0, or the
 * number of the first check that failed. */
#include <string.h>

#include "platform/memory.h"
#include "progressbar/voltan.h"

int VoltanCallerFromC(void) {
    char text[4] = "xyz";
    HGLOBAL block;
    const CTLINFO* info;
    if (VOLTANVERSION() != 101) {
        return 1;
    }
    if (VOLTANFLAGS(0, text, (WORD)sizeof text) != 0 || text[0] != '\0') {
        return 2;
    }
    if (VOLTANSTYLE(NULL, NULL, NULL, NULL) != NULL) {
        return 3;
    }
    block = VOLTANINFO();
    if (block == NULL) {
        return 4;
    }
    info = (const CTLINFO*)GlobalLock(block);
    if (info == NULL || info->wVersion != 101 || strcmp(info->szClass, VOLTAN_CLASS) != 0) {
        return 5;
    }
    GlobalUnlock(block);
    GlobalFree(block);
    if (WEP(0) != 1) {
        return 6;
    }
    return 0;
}
