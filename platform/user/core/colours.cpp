// GetSysColor and SetSysColors before the Qt backend is there; once it is,
// it answers, since the desktop's palette may have changed the table.
#include "colours.h"

#include "platform/user.h"
#include "qt_backend.h"

namespace platform::user {

SysColourTable& TheSysColourTable() {
    static SysColourTable table;
    return table;
}

}  // namespace platform::user

using namespace platform::user;

COLORREF GetSysColor(int index) {
    if (const QtBackendEntries* backend = LoadedQtBackend()) {
        return backend->GetSysColor(index);
    }
    if (index < 0 || index >= SYS_COLOUR_COUNT) {
        return 0;
    }
    return TheSysColourTable().colors[index];
}

BOOL SetSysColors(int count, const int* indexes, const COLORREF* colors) {
    if (const QtBackendEntries* backend = LoadedQtBackend()) {
        return backend->SetSysColors(count, indexes, colors);
    }
    // No window exists yet to be told of the change.
    if (count < 0 || (count > 0 && (indexes == nullptr || colors == nullptr))) {
        return FALSE;
    }
    SysColourTable& table = TheSysColourTable();
    for (int i = 0; i < count; ++i) {
        if (indexes[i] >= 0 && indexes[i] < SYS_COLOUR_COUNT) {
            table.colors[indexes[i]] = colors[i] & 0x00FFFFFF;
        }
    }
    return TRUE;
}
