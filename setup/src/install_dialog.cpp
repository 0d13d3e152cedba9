// The install dialog and its space display.
#include "setup/install_dialog.h"

#include <cstdio>
#include <string>

#include "platform/files.h"
#include "platform/system.h"
#include "setup/ids.h"
#include "setup/run.h"
#include "setup/script.h"
#include "setup/space.h"
#include "setup/strings.h"

namespace setup {
namespace {

// Lets the user choose a destination and options while showing whether the disk has room.
// Initialization resolves the starting directory, computes the space and then fills the option
// rows, which need the cluster size from that computation. Option clicks change the script's
// selection and recompute for the directory in Run(), while Install first resolves the typed text
// and checks the space again. The directory and the space figures live in Run(), so they outlast
// the dialog.
constexpr DWORD LABEL = WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX;
constexpr DWORD SIZE_LABEL = WS_CHILD | WS_VISIBLE | SS_RIGHT | SS_NOPREFIX;
constexpr DWORD OPTION_BOX = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;

// The option rows rely on consecutive ids: the box at IDC_OPTION_FIRST + n belongs to the size
// label at IDC_OPTIONSIZE_FIRST + n. ShowOptions and INSTALLDLG compute ids from the option
// number, so a new row must continue both sequences and agree with INSTALL_OPTION_SLOTS.
constexpr DialogControl INSTALL_CONTROLS[] = {
    {"static", "", IDC_INSTALLTEXT, LABEL, 10, 8, 260, 34},
    {"edit", "", IDC_DESTINATION, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL,
     10, 46, 260, 12},
    {"button", "", IDC_OPTION_FIRST + 0, OPTION_BOX, 14, 64, 190, 10},
    {"static", "", IDC_OPTIONSIZE_FIRST + 0, SIZE_LABEL, 206, 64, 60, 10},
    {"button", "", IDC_OPTION_FIRST + 1, OPTION_BOX, 14, 75, 190, 10},
    {"static", "", IDC_OPTIONSIZE_FIRST + 1, SIZE_LABEL, 206, 75, 60, 10},
    {"button", "", IDC_OPTION_FIRST + 2, OPTION_BOX, 14, 86, 190, 10},
    {"static", "", IDC_OPTIONSIZE_FIRST + 2, SIZE_LABEL, 206, 86, 60, 10},
    {"button", "", IDC_OPTION_FIRST + 3, OPTION_BOX, 14, 97, 190, 10},
    {"static", "", IDC_OPTIONSIZE_FIRST + 3, SIZE_LABEL, 206, 97, 60, 10},
    {"button", "", IDC_OPTION_FIRST + 4, OPTION_BOX, 14, 108, 190, 10},
    {"static", "", IDC_OPTIONSIZE_FIRST + 4, SIZE_LABEL, 206, 108, 60, 10},
    {"button", "", IDC_OPTION_FIRST + 5, OPTION_BOX, 14, 119, 190, 10},
    {"static", "", IDC_OPTIONSIZE_FIRST + 5, SIZE_LABEL, 206, 119, 60, 10},
    {"button", "", IDC_OPTION_FIRST + 6, OPTION_BOX, 14, 130, 190, 10},
    {"static", "", IDC_OPTIONSIZE_FIRST + 6, SIZE_LABEL, 206, 130, 60, 10},
    {"button", "", IDC_OPTION_FIRST + 7, OPTION_BOX, 14, 141, 190, 10},
    {"static", "", IDC_OPTIONSIZE_FIRST + 7, SIZE_LABEL, 206, 141, 60, 10},
    {"static", "Space Required:", -1, LABEL, 14, 158, 150, 10},
    {"static", "", IDC_SPACEREQUIRED, SIZE_LABEL, 206, 158, 60, 10},
    {"static", "", IDC_AVAILABLELABEL, LABEL, 14, 169, 150, 10},
    {"static", "", IDC_SPACEAVAILABLE, SIZE_LABEL, 206, 169, 60, 10},
    {"static", "", IDC_INSUFFICIENT, WS_CHILD | WS_VISIBLE | SS_CENTER | SS_NOPREFIX, 120, 180, 80,
     10},
    {"button", "&Install", INSTALL_ANSWER_INSTALL,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 60, 194, 70, 14},
    {"button", "E&xit Installation", INSTALL_ANSWER_EXIT,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 150, 194, 70, 14},
};

constexpr DialogTemplate INSTALL_TEMPLATE = {
    "", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 280, 216, "System", 10, INSTALL_CONTROLS,
};

// False from the moment the dialog is initialized until an answer is given; read from outside
// through InstallDialogEnded.
bool gEnded = false;

std::string Kilobytes(uint64_t kilobytes) {
    return std::to_string(kilobytes);
}

// Both answers end the dialog through here, so that the flag is set before EndDialog is called.
void End(HWND dialog, INT_PTR answer) {
    gEnded = true;
    EndDialog(dialog, answer);
}

std::string DestinationText(HWND dialog) {
    char text[PATH_TEXT_MAX + 1] = "";
    GetDlgItemText(dialog, IDC_DESTINATION, text, sizeof text);
    return text;
}

// Script options count from 1 and control ids from an offset of 0, hence the -1: option 3 uses
// IDC_OPTION_FIRST + 2. INSTALLDLG does the reverse when a box is clicked.
void ShowOptions(HWND dialog) {
    for (int k = 1; k <= INSTALL_OPTION_SLOTS; ++k) {
        HWND box = GetDlgItem(dialog, IDC_OPTION_FIRST - 1 + k);
        HWND size = GetDlgItem(dialog, IDC_OPTIONSIZE_FIRST - 1 + k);
        char description[SCRIPT_TEXT_SIZE];
        const auto number = static_cast<WORD>(k);
        const bool exists = ScriptRequest(REQ_OPTION_DESCRIPTION, number, description) != 0;
        // A row appears only for an option that exists and is selected when the dialog opens.
        // Since this runs only at initialization, a box that the user clears later stays visible
        // and can be checked again.
        if (exists && ScriptRequest(REQ_OPTION_SELECTED, number, nullptr) != 0) {
            SetWindowText(box, description);
            CheckDlgButton(dialog, IDC_OPTION_FIRST - 1 + k, BST_CHECKED);
            // Reads the cluster size that ComputeAndShowSpace stored, so that call must come
            // before this one.
            const uint64_t bytes = SpaceOfOption(Run().space.clusterSize, number);
            SetWindowText(size, FormatSetupText("%ld K", {Kilobytes(KilobytesUp(bytes))}).c_str());
            ShowWindow(box, SW_SHOW);
            ShowWindow(size, SW_SHOW);
        } else {
            CheckDlgButton(dialog, IDC_OPTION_FIRST - 1 + k, BST_UNCHECKED);
            ShowWindow(box, SW_HIDE);
            ShowWindow(size, SW_HIDE);
        }
    }
}

// Shows the figures and returns whether the space suffices. Install is enabled or disabled to
// match, so the result and the button agree when this returns.
bool ShowSpace(HWND dialog, const SpaceFigures& space) {
    SetDlgItemText(dialog, IDC_SPACEREQUIRED,
                   FormatSetupText("%ld K", {Kilobytes(KilobytesUp(space.required))}).c_str());
    SetDlgItemText(dialog, IDC_SPACEAVAILABLE,
                   FormatSetupText("%ld K", {Kilobytes(KilobytesUp(space.available))}).c_str());
    // Compares the figures before they are converted for display, and an exact fit counts as
    // enough.
    const bool enough = space.available >= space.required;
    SetDlgItemText(dialog, IDC_INSUFFICIENT, enough ? "" : "INSUFFICIENT!");
    EnableWindow(GetDlgItem(dialog, INSTALL_ANSWER_INSTALL), enough ? TRUE : FALSE);
    SetDlgItemText(dialog, IDC_AVAILABLELABEL,
                   FormatSetupText("Disk Space Available on %c:", {space.mountPoint}).c_str());
    return enough;
}

INT_PTR OnInit(HWND dialog) {
    gEnded = false;
    ++Run().installDialogShown;
    SetWindowText(dialog, Run().caption.c_str());
    char name[SCRIPT_TEXT_SIZE];
    ScriptRequest(REQ_APP_NAME, 0, name);
    SetDlgItemText(dialog, IDC_INSTALLTEXT,
                   FormatSetupText("%s will install %s to the drive/directory shown below. If you "
                                   "want to install %s to a different location, enter the new "
                                   "drive/directory.",
                                   {"Setup", name, name})
                       .c_str());
    SendDlgItemMessage(dialog, IDC_DESTINATION, EM_LIMITTEXT, PATH_TEXT_MAX, 0);
    char defaultDir[SCRIPT_TEXT_SIZE];
    ScriptRequest(REQ_DEF_DIR, 0, defaultDir);
    // A destination given as an argument takes precedence over the script's default directory.
    const std::string shown =
        Run().destinationArgument.empty() ? std::string(defaultDir) : Run().destinationArgument;
    SetDlgItemText(dialog, IDC_DESTINATION, shown.c_str());
    // The edit keeps the text as given, while Run() gets the resolved path: "~/app" stays in the
    // edit, but the stored directory begins with the home directory.
    Run().destinationDirectory = MakeDestination(shown);
    // Must follow the setting of the edit's text, whose EN_CHANGE may enable Install by length
    // alone; the space check then has the last word.
    ComputeAndShowSpace(dialog, Run().destinationDirectory);
    ShowOptions(dialog);
    PlaceDialog(dialog);
    PostMessage(dialog, WM_PLACEDIALOG, 0, 0);
    return TRUE;
}

// Ends the dialog only when the typed destination resolves and has room; otherwise a message is
// shown and the dialog stays open for another try.
void OnInstall(HWND dialog) {
    const std::string typed = DestinationText(dialog);
    const std::string destination = MakeDestination(typed);
    if (destination.empty()) {
        // Names the typed text, because a failed resolution leaves no path to show.
        ShowSetupMessage(dialog, IDS_CANNOT_CREATE_DIR, MB_OK | MB_ICONINFORMATION, {typed});
        return;
    }
    // Stored before the space check, so that after a refusal the option clicks recompute for this
    // directory and not for the earlier one.
    Run().destinationDirectory = destination;
    if (!ComputeAndShowSpace(dialog, destination)) {
        const SpaceFigures& space = Run().space;
        // These figures go through KilobytesDown, while the labels use KilobytesUp, so the two can
        // differ for the same space.
        ShowSetupMessage(dialog, IDS_NOT_ENOUGH_SPACE, MB_OK | MB_ICONINFORMATION | MB_TASKMODAL,
                         {space.mountPoint, Kilobytes(KilobytesDown(space.available)),
                          Kilobytes(KilobytesDown(space.required))});
        return;
    }
    End(dialog, INSTALL_ANSWER_INSTALL);
}

}  // namespace

// Resolves a typed path to the full one, or returns an empty string when the text is empty, the
// home directory is unknown or the path cannot be parsed. Only a lone "~" or a leading "~/" is
// expanded; "~name" goes on unchanged.
std::string MakeDestination(const std::string& typed) {
    std::string path = typed;
    if (path == "~" || path.rfind("~/", 0) == 0) {
        char home[4096];
        if (GetHomeDirectory(home, sizeof home) == 0) {
            return "";
        }
        // Drops only the tilde: with the home "/home/user", "~/app" gives "/home/user" + "/app",
        // and "~" gives "/home/user" alone.
        path = std::string(home) + path.substr(1);
    }
    if (path.empty()) {
        return "";
    }
    OFSTRUCT record{};
    // OF_PARSE only fills the record with the resolved path; it opens and creates nothing.
    if (OpenFile(path.c_str(), &record, OF_PARSE) != 0 || record.szPathName[0] == '\0') {
        return "";
    }
    return record.szPathName;
}

// Stores the figures in Run() before showing them, because ShowOptions and the message in
// OnInstall read them from there.
bool ComputeAndShowSpace(HWND dialog, const std::string& destination) {
    Run().space = ComputeSpace(destination);
    return ShowSpace(dialog, Run().space);
}

extern "C" INT_PTR INSTALLDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            return OnInit(dialog);
        case WM_PLACEDIALOG:
            PlaceDialog(dialog);
            return TRUE;
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            const UINT code = HIWORD(wParam);
            if (id == IDC_DESTINATION && code == EN_CHANGE) {
                // Typing checks only that there is text. The space labels still belong to the last
                // computed directory, so OnInstall computes them again before it accepts.
                EnableWindow(GetDlgItem(dialog, INSTALL_ANSWER_INSTALL),
                             GetWindowTextLength(GetDlgItem(dialog, IDC_DESTINATION)) > 0);
                return TRUE;
            }
            if (id >= IDC_OPTION_FIRST && id < IDC_OPTION_FIRST + INSTALL_OPTION_SLOTS &&
                code == BN_CLICKED) {
                // The box is an automatic one and has already changed when BN_CLICKED arrives, so
                // its state is the new choice. The selection must be set before the space is
                // recomputed.
                SetOptionSelected(static_cast<WORD>(id - IDC_OPTION_FIRST + 1),
                                  IsDlgButtonChecked(dialog, id) == BST_CHECKED);
                // Uses the stored directory, not text that is still being edited.
                ComputeAndShowSpace(dialog, Run().destinationDirectory);
                return TRUE;
            }
            if (id == INSTALL_ANSWER_INSTALL && code == BN_CLICKED) {
                OnInstall(dialog);
                return TRUE;
            }
            if (id == INSTALL_ANSWER_EXIT && code == BN_CLICKED) {
                End(dialog, INSTALL_ANSWER_EXIT);
                return TRUE;
            }
            return FALSE;
        }
        default:
            return FALSE;
    }
}

INT_PTR RunInstallDialog() {
    return DialogBox(INSTALL_TEMPLATE, nullptr, INSTALLDLG);
}

bool InstallDialogEnded() {
    return gEnded;
}

const DialogTemplate& InstallTemplate() {
    return INSTALL_TEMPLATE;
}

}  // namespace setup
