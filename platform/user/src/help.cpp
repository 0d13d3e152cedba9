// WinHelp: every request is recorded, then handed to the help provider.
#include "platform/help.h"
#include "layer.h"

namespace {

HELPPROVIDER gProvider = nullptr;

}  // namespace

BOOL WinHelp(HWND window, LPCSTR helpFile, UINT command, ULONG_PTR data) {
    platform::user::RecordHelpCall(window, helpFile, command, data);
    if (gProvider == nullptr) {
        return FALSE;
    }
    return gProvider(window, helpFile, command, data);
}

HELPPROVIDER SetHelpProvider(HELPPROVIDER provider) {
    HELPPROVIDER previous = gProvider;
    gProvider = provider;
    return previous;
}
