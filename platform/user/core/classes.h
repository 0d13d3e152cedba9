// The window classes: the registry that RegisterClass fills, with the
// standard classes in it from the start. It needs no Qt, so a library can
// register its class when it is loaded, before any window exists; the
// window layer reads the records when it makes a window.
#pragma once

#include <string>

#include "platform/user.h"

namespace platform::user {

// What a window is underneath: a window of a registered class paints on a
// surface of its own; dialogs and the standard controls are Qt widgets.
enum class Kind { Custom, Dialog, Static, Button, Edit, ComboBox, ListBox };

// The standard classes in the order of their procedures in the window
// layer's table (Kind::Dialog first).
inline constexpr int STANDARD_CLASS_COUNT = 6;

struct ClassRecord {
    std::string name;
    WNDCLASS wc{};
    Kind kind = Kind::Custom;
    int windowCount = 0;
};

// The class of that name (in any case), or NULL. A standard class carries
// its procedure once the window layer is loaded.
ClassRecord* FindClassRecord(const char* name);

// Gives the standard classes their procedures, indexed by Kind minus
// Kind::Dialog.
void SetStandardClassProcs(const WNDPROC (&procs)[STANDARD_CLASS_COUNT]);

}  // namespace platform::user
