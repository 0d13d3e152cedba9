/*
 * Packs the local calendar fields of a time into two 16-bit words, leaving both 0 when the year
 * does not fit.
 */
#include "dos_time.h"

namespace platform {

void DosStampOf(time_t seconds, WORD& dosTime, WORD& dosDate) {
    dosTime = 0;
    dosDate = 0;
    struct tm local {};
    if (localtime_r(&seconds, &local) == nullptr || local.tm_year < 80 || local.tm_year > 207) {
        return;
    }
    // 13:45:30 gives 26624 + 1440 + 15 = 28079; an odd second is rounded down.
    dosTime = static_cast<WORD>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    dosDate =
        static_cast<WORD>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
}

}  // namespace platform
