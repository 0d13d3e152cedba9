// The one export of the Qt backend: its table of entries, which the Qt-free
// part of the user half loads (core/qt_backend.h).
#include "controls.h"
#include "core/qt_backend.h"
#include "dialog_class.h"

using namespace platform::user;

extern "C" __attribute__((visibility("default"))) const QtBackendEntries* TressilUserQtBackend() {
    static const QtBackendEntries entries{
        sizeof(QtBackendEntries),
        {DialogWindowProc, StaticProc, ButtonProc, EditProc, ComboBoxProc, ListBoxProc},
#define TRESSIL_QT_ENTRY(result, member, function, parameters, arguments) &function,
        TRESSIL_QT_ENTRIES(TRESSIL_QT_ENTRY) TRESSIL_QT_INNER_ENTRIES(TRESSIL_QT_ENTRY)
#undef TRESSIL_QT_ENTRY
    };
    return &entries;
}
