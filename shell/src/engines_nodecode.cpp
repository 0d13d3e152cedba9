// Used only while the decoder library does not hold the decode job yet: every
// decode request fails with a message that says so.
#include "engines.h"
#include "shellcore/jobstate.h"
#include "shellcore/services.h"

namespace {

void Refuse(HWND owner) {
    ShowMessage(owner, MB_OK | MB_ICONSTOP, "This build of Tressil cannot decode.");
}

}  // namespace

int16_t RunDecodeJob(HWND owner, int16_t input, int) {
    CloseAndClean(input, -1);
    Refuse(owner);
    return -2;
}

int16_t RunInputJoin(HWND owner, int16_t) {
    Refuse(owner);
    return -2;
}

int CountChecksumErrors() {
    return 0;
}

void ShowChecksumDetails(HWND) {}
