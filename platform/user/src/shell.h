// Dropped files underneath: the drop that WM_DROPFILES hands over.
#pragma once

#include <string>
#include <vector>

#include "platform/user.h"

namespace platform::user {

// A new drop of the named files at the point (client coordinates).
HDROP MakeDrop(const std::vector<std::string>& names, POINT point);

}  // namespace platform::user
