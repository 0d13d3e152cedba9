// Icons as Qt shows them.
#pragma once

#include <QPixmap>

#include "platform/user.h"

namespace platform::user {

// The icon's picture; an empty pixmap for an unknown icon.
QPixmap IconPixmap(HICON icon);

}  // namespace platform::user
