// The procedures of the three configuration dialogs.
#include "shellui/config_dialogs.h"

#include <cstdio>

#include "codec/file_formats.h"
#include "jobcore/program.h"
#include "jobcore/settings.h"
#include "platform/help.h"
#include "shellui/format_list.h"

namespace {

// The edit field of the output size is read up to this many characters.
constexpr int OUTPUT_SIZE_TEXT_SIZE = 13;

// Any nonzero flag counts as set, while Checked below gives back only 0 or 1, so a flag of 5 that
// is shown and taken again becomes 1.
UINT CheckState(std::int16_t flag) {
    return flag != 0 ? BST_CHECKED : BST_UNCHECKED;
}

// Reads a disabled box as well as an enabled one. The rules below therefore clear a box before
// they disable it, or its old tick would still be stored.
std::int16_t Checked(HWND dialog, int id) {
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0;
}

// HELP_KEY makes WinHelp take its last argument as a pointer to the keyword text, hence the cast.
void ShowHelp(HWND dialog, const char* keyword) {
    WinHelp(dialog, TheProgram().helpPath, HELP_KEY, reinterpret_cast<ULONG_PTR>(keyword));
}

// The Encode and Decode dialogs use the same id for their format lists, so this serves both; the
// General dialog does not use it.
HWND FormatList(HWND dialog) {
    return GetDlgItem(dialog, IDC_FORMATLIST);
}

// What the three dialogs share: the buttons. `take` copies the controls into
// the settings; `group` is what Save writes.
struct ButtonScheme {
    // The two functions are stored uncalled: take runs on Configure and Save, group only on Save,
    // after take. The keyword serves both the Help button and F1.
    void (*take)(HWND dialog);
    const SettingsGroup& (*group)();
    const char* helpKeyword;
};

// Handles a WM_COMMAND of a shared button; false for any other control.
bool HandleButton(HWND dialog, int id, int code, const ButtonScheme& scheme) {
    switch (id) {
        // Configure changes the settings for this run only; nothing is written here.
        case IDOK:
            scheme.take(dialog);
            EndDialog(dialog, 1);
            return true;
        case IDC_SAVE:
            // Notifications other than a click do nothing, yet the result is still true, so the
            // caller does not look at them further. On a click, take must come before
            // WriteSettings, or the group would be written with the values from before the dialog.
            if (code == BN_CLICKED) {
                scheme.take(dialog);
                WriteSettings(scheme.group());
                EndDialog(dialog, 1);
            }
            return true;
        // Leaves without calling take, so edits still held only in the controls are dropped.
        case IDCANCEL:
            EndDialog(dialog, 1);
            return true;
        case IDC_HELP:
            ShowHelp(dialog, scheme.helpKeyword);
            return true;
        default:
            return false;
    }
}

// --- General ---------------------------------------------------------------

void InitGeneral(HWND dialog) {
    const Settings& s = TheSettings();
    CheckDlgButton(dialog, IDC_MINIMIZEWHENRUN, CheckState(s.minimizewhenrun));
    CheckDlgButton(dialog, IDC_STAYICONWHENDONE, CheckState(s.stayiconwhendone));
    CheckDlgButton(dialog, IDC_OVERWRITEEXISTING, CheckState(s.overwriteexisting));
    CheckDlgButton(dialog, IDC_USEDEFAULTNAMES, CheckState(s.usedefaultnames));
    CheckDlgButton(dialog, IDC_NOSTATUSMESSAGES, CheckState(s.nostatusmessages));
}

void TakeGeneral(HWND dialog) {
    // The reference is to the shared settings, so each assignment takes effect immediately.
    Settings& s = TheSettings();
    s.minimizewhenrun = Checked(dialog, IDC_MINIMIZEWHENRUN);
    s.stayiconwhendone = Checked(dialog, IDC_STAYICONWHENDONE);
    s.overwriteexisting = Checked(dialog, IDC_OVERWRITEEXISTING);
    s.usedefaultnames = Checked(dialog, IDC_USEDEFAULTNAMES);
    s.nostatusmessages = Checked(dialog, IDC_NOSTATUSMESSAGES);
}

const ButtonScheme GENERAL_BUTTONS = {TakeGeneral, GeneralSettings, "General Configuration"};

// --- Encode ----------------------------------------------------------------

bool IsShar(HWND dialog) {
    return FormatFromList(FormatList(dialog)) == codec::FORMAT_SHAR;
}

// The format decides the line end at once, in the settings themselves (so it
// stays when the dialog is cancelled): a shell archive is read by UNIX
// shells, everything else gets CR LF. Only Single File has no size limit; a
// shell archive carries no checksum lines.
void FormatRule(HWND dialog) {
    // With nothing selected FormatFromList gives Single File, so the size field and its label are
    // then disabled.
    int format = FormatFromList(FormatList(dialog));
    BOOL limited = format != codec::FORMAT_SINGLE_FILE;
    EnableWindow(GetDlgItem(dialog, IDC_OUTPUTSIZETEXT), limited);
    EnableWindow(GetDlgItem(dialog, IDC_OUTPUTSIZE), limited);
    Settings& s = TheSettings();
    if (format == codec::FORMAT_SHAR) {
        s.encodecrlf = EOL_LF;
        // Cleared as well as disabled, so that TakeEncode stores 0 for a shell archive. Choosing
        // another format later enables the box but does not bring the tick back.
        CheckDlgButton(dialog, IDC_CHECKSUM, BST_UNCHECKED);
        EnableWindow(GetDlgItem(dialog, IDC_CHECKSUM), FALSE);
    } else {
        s.encodecrlf = EOL_CRLF;
        EnableWindow(GetDlgItem(dialog, IDC_CHECKSUM), TRUE);
    }
    // The setting holds the id of the radio button itself, 175 or 176, so it can be passed
    // directly as the button to check; the other one is cleared.
    CheckRadioButton(dialog, IDC_EOL_CRLF, IDC_EOL_LF, s.encodecrlf);
}

// MIME and BinHex output is always one file: the format list is fixed to
// "Single File", and neither carries sum -r checksum lines.
void MethodRule(HWND dialog, int method) {
    HWND list = FormatList(dialog);
    HWND checksum = GetDlgItem(dialog, IDC_CHECKSUM);
    // Only the enabled states change here. A tick cleared by an earlier choice of yEnc, MIME or
    // BinHex stays cleared, and the selected format stays as it is.
    if (method == IDC_METHOD_UU || method == IDC_METHOD_XX) {
        EnableWindow(list, TRUE);
        EnableWindow(checksum, IsShar(dialog) ? FALSE : TRUE);
        return;
    }
    // yEnc goes into any style but carries CRCs of its own.
    if (method == IDC_METHOD_YENC) {
        EnableWindow(list, TRUE);
        CheckDlgButton(dialog, IDC_CHECKSUM, BST_UNCHECKED);
        EnableWindow(checksum, FALSE);
        return;
    }
    if (method != IDC_METHOD_MIME && method != IDC_METHOD_BINHEX) {
        return;
    }
    // Selecting an entry from code sends no CBN_SELCHANGE, so FormatRule has to be called by hand
    // to disable the size field and set CR LF. It also enables the checksum box for Single File,
    // which is why the box is cleared and disabled after it, not before.
    SelectFormatInList(list, codec::FORMAT_SINGLE_FILE);
    FormatRule(dialog);
    EnableWindow(list, FALSE);
    CheckDlgButton(dialog, IDC_CHECKSUM, BST_UNCHECKED);
    EnableWindow(checksum, FALSE);
}

void InitEncode(HWND dialog) {
    const Settings& s = TheSettings();
    // The list must be filled before FormatRule and IsShar run, since both read its selection.
    FillFormatList(FormatList(dialog), FORMAT_LIST_ENCODE, s.encodetype);
    char size[16];
    std::snprintf(size, sizeof size, "%ld", static_cast<long>(s.encodeoutputsize));
    SetDlgItemText(dialog, IDC_OUTPUTSIZE, size);
    FormatRule(dialog);
    // A shell archive keeps its box cleared, whatever the setting says.
    if (!IsShar(dialog)) {
        CheckDlgButton(dialog, IDC_CHECKSUM, CheckState(s.encodechecksum));
    }
    // s refers to the shared settings, so this shows the line end that FormatRule has just derived
    // from the format, not the one stored before the dialog opened.
    CheckRadioButton(dialog, IDC_EOL_CRLF, IDC_EOL_LF, s.encodecrlf);
    CheckRadioButton(dialog, IDC_METHOD_UU, IDC_METHOD_YENC, s.encodemethod);
    // UU and XX need no further step, as FormatRule has already set the box to suit the format.
    // The method setting holds a control id, so MethodRule can take it as if that button had been
    // clicked.
    if (s.encodemethod == METHOD_MIME || s.encodemethod == METHOD_BINHEX ||
        s.encodemethod == METHOD_YENC) {
        MethodRule(dialog, s.encodemethod);
    }
}

void TakeEncode(HWND dialog) {
    Settings& s = TheSettings();
    s.encodechecksum = Checked(dialog, IDC_CHECKSUM);
    s.encodetype = static_cast<std::int16_t>(FormatFromList(FormatList(dialog)));
    s.encodecrlf = static_cast<std::int16_t>(FirstCheckedButton(dialog, IDC_EOL_CRLF, IDC_EOL_LF));
    // Covers the ids 182 to 186 in order; with XX checked the result is 183, and with none checked
    // 0 is stored.
    s.encodemethod =
        static_cast<std::int16_t>(FirstCheckedButton(dialog, IDC_METHOD_UU, IDC_METHOD_YENC));
    // Holds 12 characters and the terminator; longer input is cut off by GetDlgItemText.
    char size[OUTPUT_SIZE_TEXT_SIZE] = "";
    GetDlgItemText(dialog, IDC_OUTPUTSIZE, size, sizeof size);
    // The text is checked even when Single File has disabled the field. A typed 4000 lies below
    // 4500, so the user is warned, 60000 is written into the field and 60000 is stored.
    s.encodeoutputsize = CheckOutputSize(dialog, IDC_OUTPUTSIZE, size, true);
}

const ButtonScheme ENCODE_BUTTONS = {TakeEncode, EncodeSettings, "Encoding Configuration"};

// --- Decode ----------------------------------------------------------------

// The one format to look for matters only without automatic detection.
void EnableDecodeType(HWND dialog, bool enable) {
    // Disabling leaves the selection alone, so TakeDecode still stores the listed format while
    // detection is on, and it is there again when detection is turned off.
    EnableWindow(FormatList(dialog), enable ? TRUE : FALSE);
    EnableWindow(GetDlgItem(dialog, IDC_DECODETYPETEXT), enable ? TRUE : FALSE);
}

void InitDecode(HWND dialog) {
    const Settings& s = TheSettings();
    // The range runs from 180 to 186, so the two "by" choices and the five methods form one
    // exclusive group. TakeDecode reads back the same range; both must change together if a button
    // is added.
    CheckRadioButton(dialog, IDC_BYFILENAME, IDC_METHOD_YENC, s.decodemethod);
    CheckDlgButton(dialog, IDC_AUTODETECT, CheckState(s.decodeautodetect));
    CheckDlgButton(dialog, IDC_DECODEJOIN, CheckState(s.decodejoin));
    CheckDlgButton(dialog, IDC_CHECKSUM, CheckState(s.decodetestchecksum));
    CheckDlgButton(dialog, IDC_DECODELONGNAMES, CheckState(s.decodelongnames));
    // Filled even with automatic detection on, so the list has a selection ready if the user turns
    // detection off.
    FillFormatList(FormatList(dialog), FORMAT_LIST_DECODE, s.decodetype);
    EnableDecodeType(dialog, s.decodeautodetect == 0);
}

void TakeDecode(HWND dialog) {
    Settings& s = TheSettings();
    s.decodejoin = Checked(dialog, IDC_DECODEJOIN);
    s.decodetestchecksum = Checked(dialog, IDC_CHECKSUM);
    s.decodelongnames = Checked(dialog, IDC_DECODELONGNAMES);
    s.decodeautodetect = Checked(dialog, IDC_AUTODETECT);
    s.decodetype = static_cast<std::int16_t>(FormatFromList(FormatList(dialog)));
    s.decodemethod =
        static_cast<std::int16_t>(FirstCheckedButton(dialog, IDC_BYFILENAME, IDC_METHOD_YENC));
}

const ButtonScheme DECODE_BUTTONS = {TakeDecode, DecodeSettings, "Decoding Configuration"};

}  // namespace

extern "C" INT_PTR CFGGENERALDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            InitGeneral(dialog);
            return TRUE;
        case WM_COMMAND:
            return HandleButton(dialog, LOWORD(wParam), HIWORD(wParam), GENERAL_BUTTONS) ? TRUE
                                                                                         : FALSE;
        case WM_HELP:
            // F1 opens the topic that the Help button opens.
            ShowHelp(dialog, GENERAL_BUTTONS.helpKeyword);
            return TRUE;
        default:
            return FALSE;
    }
}

extern "C" INT_PTR CFGENCODEDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            InitEncode(dialog);
            return TRUE;
        case WM_COMMAND: {
            int id = LOWORD(wParam);
            int code = HIWORD(wParam);
            // The shared buttons are tried first; only ids that HandleButton does not know reach
            // the rules below.
            if (HandleButton(dialog, id, code, ENCODE_BUTTONS)) {
                return TRUE;
            }
            // Reacts only to a changed selection; the list's other notifications, such as opening
            // it, end in FALSE.
            if (id == IDC_FORMATLIST && code == CBN_SELCHANGE) {
                FormatRule(dialog);
                return TRUE;
            }
            // Relies on the method buttons having consecutive ids, 182 to 186. A new method with
            // an id outside that run would not trigger MethodRule.
            if (id >= IDC_METHOD_UU && id <= IDC_METHOD_YENC && code == BN_CLICKED) {
                MethodRule(dialog, id);
                return TRUE;
            }
            return FALSE;
        }
        case WM_HELP:
            // F1 opens the topic that the Help button opens.
            ShowHelp(dialog, ENCODE_BUTTONS.helpKeyword);
            return TRUE;
        default:
            return FALSE;
    }
}

extern "C" INT_PTR CFGDECODEDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            InitDecode(dialog);
            return TRUE;
        case WM_COMMAND: {
            int id = LOWORD(wParam);
            int code = HIWORD(wParam);
            if (HandleButton(dialog, id, code, DECODE_BUTTONS)) {
                return TRUE;
            }
            if (id == IDC_AUTODETECT && code == BN_CLICKED) {
                // Reads the box rather than s.decodeautodetect, which keeps its old value until
                // TakeDecode runs.
                EnableDecodeType(dialog, Checked(dialog, IDC_AUTODETECT) == 0);
                return TRUE;
            }
            return FALSE;
        }
        case WM_HELP:
            // F1 opens the topic that the Help button opens.
            ShowHelp(dialog, DECODE_BUTTONS.helpKeyword);
            return TRUE;
        default:
            return FALSE;
    }
}

// The templates' buttons all end a dialog with 1, so the result does not tell Configure, Save and
// Cancel apart. A result of -1 can also come from DialogBox itself when it fails to create the
// dialog.
INT_PTR RunConfigDialog(int resource, HWND owner) {
    switch (resource) {
        case IDD_CFGGENERAL:
            return DialogBox(GeneralConfigTemplate(), owner, CFGGENERALDLG);
        case IDD_CFGENCODE:
            return DialogBox(EncodeConfigTemplate(), owner, CFGENCODEDLG);
        case IDD_CFGDECODE:
            return DialogBox(DecodeConfigTemplate(), owner, CFGDECODEDLG);
        default:
            return -1;
    }
}
