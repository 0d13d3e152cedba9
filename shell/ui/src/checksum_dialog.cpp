// The Checksum Error Details dialog: its template and procedure.
#include "shellui/checksum_dialog.h"

#include <cstdio>
#include <string>
#include <vector>

#include "decoder/decoder.h"
#include "jobcore/jobstate.h"
#include "jobcore/program.h"
#include "platform/help.h"
#include "shellui/dialog_styles.h"

namespace shellui {
namespace {

// Shows the differences kept by the decoder in a modal dialog built from a constant template.
// ShowChecksumDetails passes no data: CHECKSUMDLG fetches the input name and the difference lines
// itself when WM_INITDIALOG arrives, so the list is a snapshot taken at opening. After that the
// procedure only serves closing and help.
constexpr int IDC_CHECKSUM_HELP = 525;

// SS_NOPREFIX on the file name shows an "&" in it as typed instead of turning it into an
// underline. LBS_USETABSTOPS expands tabs inside the lines, and LBS_NOINTEGRALHEIGHT keeps the box
// at its given height of 88 units.
constexpr DialogControl CHECKSUM_CONTROLS[] = {
    {"static", "Input File:", NO_ID, CHILD | SS_RIGHT, 6, 6, 40, 9},
    {"static", "", IDC_CHECKSUM_INPUT, CHILD | SS_LEFT | SS_NOPREFIX, 50, 6, 233, 9},
    {"listbox", "", IDC_CHECKSUM_LIST,
     CHILD | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT, 6, 19,
     278, 88},
    {"button", "Close", IDOK, DEFAULT_BUTTON, 70, 113, 60, 16},
    {"button", "&Help", IDC_CHECKSUM_HELP, BUTTON, 160, 113, 60, 16},
};

constexpr DialogTemplate CHECKSUM_TEMPLATE = {
    "", DIALOG_WITH_SYSMENU, 20, 20, 289, 134, "MS Sans Serif", 8, CHECKSUM_CONTROLS};

void ShowChecksumHelp(HWND dialog) {
    WinHelp(dialog, TheProgram().helpPath, HELP_KEY,
            reinterpret_cast<ULONG_PTR>("invalid checksum"));
}

}  // namespace

const DialogTemplate& ChecksumDialogTemplate() {
    return CHECKSUM_TEMPLATE;
}

void ShowChecksumDetails(HWND owner) {
    DialogBox(CHECKSUM_TEMPLATE, owner, CHECKSUMDLG);
}

}  // namespace shellui

extern "C" INT_PTR CHECKSUMDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
    switch (message) {
        case WM_INITDIALOG: {
            char caption[64];
            std::snprintf(caption, sizeof caption, "%s Checksum Error Details", "TRESSIL");
            SetWindowText(dialog, caption);
            SetDlgItemText(dialog, shellui::IDC_CHECKSUM_INPUT, InputName());
            // The vector may go out of scope after the loop because a list box of this style
            // stores its own copy of each string.
            std::vector<std::string> lines;
            decoder::ListChecksumErrors(&lines);
            HWND list = GetDlgItem(dialog, shellui::IDC_CHECKSUM_LIST);
            for (const std::string& line : lines) {
                SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
            }
            return TRUE;
        }
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                // No control in the template has IDCANCEL; it arrives from Esc or the system
                // menu's Close.
                case IDOK:
                case IDCANCEL:
                    EndDialog(dialog, 1);
                    return TRUE;
                case shellui::IDC_CHECKSUM_HELP:
                    shellui::ShowChecksumHelp(dialog);
                    return TRUE;
                default:
                    return FALSE;
            }
        case WM_HELP:
            // F1 opens the topic that the Help button opens.
            shellui::ShowChecksumHelp(dialog);
            return TRUE;
        default:
            return FALSE;
    }
}
