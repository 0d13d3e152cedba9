// The About box, its version line from the program's own version resource,
// and the centring of a dialog on the screen.
#include "shell/about.h"

#include <cstdio>
#include <cstring>

#include "jobcore/program.h"
#include "platform/gdi.h"
#include "shell/ids.h"
#include "shell/resources.h"

namespace {

// Posted to the box from WM_INITDIALOG, so that it arrives when the box is
// shown.
constexpr UINT WM_RECENTRE = WM_USER + 100;

constexpr DialogControl ABOUT_CONTROLS[] = {
    {"static", MODULE_NAME, -1, WS_CHILD | WS_VISIBLE | SS_ICON, 8, 8, 20, 20},
    {"static", "", IDC_ABOUTPRODUCT, WS_CHILD | WS_VISIBLE | SS_CENTER, 34, 8, 150, 12},
    {"static", "", IDC_ABOUTVERSION, WS_CHILD | WS_VISIBLE | SS_CENTER, 34, 24, 150, 12},
    {"static", "", IDC_ABOUTNOTICE, WS_CHILD | WS_VISIBLE | SS_CENTER, 34, 40, 150, 20},
    {"button", "OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 84, 66, 50, 16},
};

constexpr DialogTemplate ABOUT_TEMPLATE = {
    "",
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    0,
    0,
    192,
    88,
    "System",
    10,
    ABOUT_CONTROLS,
};

// The product's name stands out in bold; the font lives while the box does.
HFONT productFont = nullptr;

INT_PTR OnInitDialog(HWND dialog) {
    char caption[64];
    std::snprintf(caption, sizeof caption, "About %s", MODULE_NAME);
    SetWindowText(dialog, caption);
    SetDlgItemText(dialog, IDC_ABOUTPRODUCT, PRODUCT_NAME);
    if (productFont == nullptr) {
        productFont = CreateFont(0, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, DEFAULT_PITCH, nullptr);
    }
    SendDlgItemMessage(dialog, IDC_ABOUTPRODUCT, WM_SETFONT, reinterpret_cast<WPARAM>(productFont),
                       FALSE);

    char version[VERSION_VALUE_SIZE] = "";
    char date[VERSION_VALUE_SIZE] = "";
    if (GetVersionValue("ProductVersion", version) == 0) {
        std::snprintf(version, sizeof version, "%s", "BOGUS COPY!");
    }
    if (GetVersionValue("ReleaseDate", date) == 0) {
        std::snprintf(date, sizeof date, "%s", "NO DATE!");
    }
    char line[2 * VERSION_VALUE_SIZE + 16];
    std::snprintf(line, sizeof line, "Version %s - %s", version, date);
    SetDlgItemText(dialog, IDC_ABOUTVERSION, line);
    SetDlgItemText(dialog, IDC_ABOUTNOTICE, ABOUT_NOTICE);
    CenterDialog(dialog);
    // The desktop adds its frame only once the box is shown; centre the box
    // again then, with the frame it really has.
    PostMessage(dialog, WM_RECENTRE, 0, 0);
    return TRUE;
}

}  // namespace

void CenterDialog(HWND window) {
    RECT frame;
    if (!GetWindowRect(window, &frame)) {
        return;
    }
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 3;
    SetWindowPos(window, HWND_TOP, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

const DialogTemplate& AboutTemplate() {
    // The icon control finds the icon by its name.
    ProgramIcon();
    return ABOUT_TEMPLATE;
}

extern "C" INT_PTR ABOUTDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog(dialog);
        case WM_RECENTRE:
            CenterDialog(dialog);
            return TRUE;
        case WM_DESTROY:
            if (productFont != nullptr) {
                DeleteObject(productFont);
                productFont = nullptr;
            }
            return FALSE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                EndDialog(dialog, 1);
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}
