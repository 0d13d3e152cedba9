// LoadCursor: the standard cursors by their resource numbers.
#include "cursors.h"

#include "platform/user.h"

using namespace platform::user;

// A name up to 0xFFFF is a resource number carried in the pointer, so it is compared and never
// read as text. 32513 gives CURSOR_IBEAM; a module handle, a real string or another number gives
// null.
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) {
    if (instance != nullptr || reinterpret_cast<uintptr_t>(name) > 0xFFFF) {
        return nullptr;
    }
    switch (reinterpret_cast<uintptr_t>(name)) {
        case 32512:
            return reinterpret_cast<HCURSOR>(CURSOR_ARROW);
        case 32513:
            return reinterpret_cast<HCURSOR>(CURSOR_IBEAM);
        case 32514:
            return reinterpret_cast<HCURSOR>(CURSOR_WAIT);
        case 32515:
            return reinterpret_cast<HCURSOR>(CURSOR_CROSS);
        default:
            return nullptr;
    }
}
