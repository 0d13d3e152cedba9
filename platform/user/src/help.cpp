// WinHelp: every request is recorded, then handed to the help provider.
#include "platform/help.h"
#include "handlers.h"

namespace {

// The provider in force; none until the program installs one.
HELPPROVIDER& TheHelpProvider() {
    static HELPPROVIDER provider = nullptr;
    return provider;
}

}  // namespace

BOOL WinHelp(HWND window, LPCSTR helpFile, UINT command, ULONG_PTR data) {
    platform::user::RecordHelpCall(window, helpFile, command, data);
    HELPPROVIDER provider = TheHelpProvider();
    if (provider == nullptr) {
        return FALSE;
    }
    return provider(window, helpFile, command, data);
}

HELPPROVIDER SetHelpProvider(HELPPROVIDER provider) {
    HELPPROVIDER previous = TheHelpProvider();
    TheHelpProvider() = provider;
    return previous;
}
