// What the desktop's stand-ins keep without Qt: the limit of a DDE wait that
// a test sets, and the shell's place among the programs that WinExec starts.
#pragma once

#include "platform/types.h"

namespace platform::dde {

// The longest a DdeWaitMessage waits now (a ScopedWaitLimit's limit, or no
// limit of its own).
DWORD CurrentWaitLimit();

}  // namespace platform::dde
