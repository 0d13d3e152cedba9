// The display check, with the X protocol library loaded only when DISPLAY
// is set: a console run without a display loads nothing for it.
#include "platform/display.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string>

namespace platform {
namespace {

bool NonEmpty(const char* value) {
    return value != nullptr && value[0] != '\0';
}

bool HeadlessPlatformRequested() {
    const char* value = std::getenv("QT_QPA_PLATFORM");
    if (!NonEmpty(value)) {
        return false;
    }
    const std::string text(value);
    const std::string name = text.substr(0, text.find(':'));
    return name == "offscreen" || name == "minimal";
}

// Connects to the X server the way Qt's X platform will (libxcb, with the
// user's authority file) and hangs up again. Without libxcb, nothing can be
// said, and Qt is left to try.
bool XServerAnswers(const char* display) {
    void* library = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return true;
    }
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using Disconnect = void (*)(void*);
    const auto connect = reinterpret_cast<Connect>(dlsym(library, "xcb_connect"));
    const auto hasError = reinterpret_cast<HasError>(dlsym(library, "xcb_connection_has_error"));
    const auto disconnect = reinterpret_cast<Disconnect>(dlsym(library, "xcb_disconnect"));
    bool answers = true;
    if (connect != nullptr && hasError != nullptr && disconnect != nullptr) {
        void* connection = connect(display, nullptr);
        // An xcb connection is never null: a failed one carries its error.
        answers = connection != nullptr && hasError(connection) == 0;
        disconnect(connection);
    }
    dlclose(library);
    return answers;
}

struct DisplayCheck {
    bool asked = false;
    bool usable = false;
    std::string unreachable;
};

DisplayCheck& TheDisplayCheck() {
    static DisplayCheck check;
    return check;
}

}  // namespace

bool HasUsableDisplay() {
    DisplayCheck& check = TheDisplayCheck();
    if (!check.asked) {
        check.asked = true;
        const char* display = std::getenv("DISPLAY");
        if (HeadlessPlatformRequested()) {
            check.usable = false;
        } else if (NonEmpty(std::getenv("WAYLAND_DISPLAY"))) {
            check.usable = true;
        } else if (NonEmpty(display)) {
            check.usable = XServerAnswers(display);
            if (!check.usable) {
                check.unreachable = display;
            }
        }
    }
    return check.usable;
}

const char* UnreachableDisplay() {
    const DisplayCheck& check = TheDisplayCheck();
    return check.unreachable.empty() ? nullptr : check.unreachable.c_str();
}

}  // namespace platform
