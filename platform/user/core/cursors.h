// The standard cursors' handles: small numbers, which never meet a pointer,
// so LoadCursor answers them without Qt.
#pragma once

#include <cstdint>

namespace platform::user {

enum CursorId : uintptr_t { CURSOR_ARROW = 1, CURSOR_IBEAM, CURSOR_WAIT, CURSOR_CROSS };

}  // namespace platform::user
