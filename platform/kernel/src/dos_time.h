// Modification times in the DOS encoding, as OpenFile's record and the
// setup program's time check carry them.
#pragma once

#include <ctime>

#include "platform/types.h"

namespace platform {

// `seconds` in local time, DOS-encoded: time in `dosTime` (hours, minutes,
// seconds / 2), date in `dosDate` (years since 1980, month, day). Both are 0
// for times before 1980 and after 2107, which the encoding cannot hold.
void DosStampOf(time_t seconds, WORD& dosTime, WORD& dosDate);

}  // namespace platform
