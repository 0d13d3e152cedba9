// The decode job's three questions: their templates and procedures.
#include "shellui/decode_dialogs.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "jobcore/program.h"
#include "platform/gdi.h"
#include "platform/help.h"
#include "shellui/dialog_styles.h"
#include "shellui/format_list.h"

namespace shellui {
namespace {

// The offending line stands below the problem in a field of its own, in a
// fixed-pitch font, where '' and " and a long line (scrolled) can be told.
constexpr DialogControl DECODE_ERROR_CONTROLS[] = {
    {"static", "", IDC_LINE_PROBLEM, CENTRED_TEXT, 6, 5, 294, 44},
    {"edit", "", IDC_OFFENDING_LINE, CHILD | WS_BORDER | ES_LEFT | ES_AUTOHSCROLL | ES_READONLY, 6,
     50, 294, 13},
    {"button", "&Skip This Invalid Line", IDC_SKIPLINE, DEFAULT_BUTTON, 6, 68, 94, 16},
    {"button", "Decode This Invalid &Line", IDC_DECODELINE, BUTTON, 106, 68, 94, 16},
    {"button", "&Decode All Invalid Lines", IDC_DECODEALLLINES, BUTTON, 206, 68, 94, 16},
    {"button", "Sk&ip All Invalid Lines", IDC_SKIPALLLINES, BUTTON, 6, 89, 94, 16},
    {"button", "&Abort Decode", IDC_ABORTDECODE, BUTTON, 106, 89, 94, 16},
    {"button", "&Help", IDC_DECODE_HELP, BUTTON, 206, 89, 94, 16},
};

// Abort Decode carries IDCANCEL and is the default button, so Enter pressed in the list gives up
// just as Esc does; retrying needs its own button. The list's height of 96 counts the opened list.
constexpr DialogControl RETRY_CONTROLS[] = {
    {"static", "", IDC_RETRY_REASON, CENTRED_TEXT, 6, 5, 257, 49},
    {"static", "&Choose Decode File Format:", NO_ID, TEXT, 6, 59, 110, 9},
    {"combobox", "", IDC_RETRY_FORMATS, FORMAT_LIST, 6, 70, 110, 96},
    {"button", "Try &All Formats", IDC_TRYALLFORMATS, BUTTON, 124, 58, 66, 14},
    {"button", "Retry &Decode", IDOK, BUTTON, 197, 58, 66, 14},
    {"button", "&Help", IDC_DECODE_HELP, BUTTON, 124, 77, 66, 14},
    {"button", "Abort Decode", IDCANCEL, DEFAULT_BUTTON, 197, 77, 66, 14},
};

// Encode is the default button, so Enter on the freshly opened dialog chooses encoding, while Esc
// and the close box send IDCANCEL.
constexpr DialogControl WHICH_CODE_CONTROLS[] = {
    {"static", "", IDC_WHICHCODE_QUESTION, PLAIN_TEXT, 6, 5, 256, 58},
    {"button", "&Encode", IDC_CHOOSEENCODE, DEFAULT_BUTTON, 6, 70, 58, 16},
    {"button", "&Decode", IDC_CHOOSEDECODE, BUTTON, 72, 70, 58, 16},
    {"button", "&Cancel", IDCANCEL, BUTTON, 138, 70, 58, 16},
    {"button", "&Help", IDC_DECODE_HELP, BUTTON, 204, 70, 58, 16},
};

constexpr DialogTemplate DECODE_ERROR_TEMPLATE = {
    "Decode Error",       DIALOG_WITH_SYSMENU, 20, 20, 306, 111, "MS Sans Serif", 8,
    DECODE_ERROR_CONTROLS};
constexpr DialogTemplate RETRY_TEMPLATE = {
    "Retry Decoding", DIALOG_WITH_SYSMENU, 20, 20, 269, 97, "System", 10, RETRY_CONTROLS};
constexpr DialogTemplate WHICH_CODE_TEMPLATE = {
    "Encode or Decode?", DIALOG_WITH_SYSMENU, 20, 20, 268, 92, "System", 10, WHICH_CODE_CONTROLS};

// HELP_KEY makes WinHelp look the text up among the help file's keywords, which is why the last
// argument carries a pointer to it. The keyword has to be one that the file knows.
void ShowHelp(HWND dialog, const char* keyword) {
    WinHelp(dialog, TheProgram().helpPath, HELP_KEY, reinterpret_cast<ULONG_PTR>(keyword));
}

// Where the problem text hands over to the line it is about.
constexpr char LINE_FOLLOWS[] = "\r\nOffending Line Follows:\r\n\r\n";

// The problem in control 601, the offending line (when the text carries one)
// in its own field.
void ShowProblem(HWND dialog, const char* text) {
    const std::string_view problem(text);
    // Only the first marker counts; should the offending line hold the same words, they stay part
    // of it.
    const size_t at = problem.find(LINE_FOLLOWS);
    HWND field = GetDlgItem(dialog, IDC_OFFENDING_LINE);
    // Without a marker there is no line to show, so the whole text goes into the problem control
    // and the empty field is hidden.
    if (at == std::string_view::npos) {
        SetDlgItemText(dialog, IDC_LINE_PROBLEM, text);
        ShowWindow(field, SW_HIDE);
        return;
    }
    // Up to "Offending Line Follows:", without the blank line behind it.
    const std::string head(problem.substr(0, at + std::strlen(LINE_FOLLOWS) - 4));
    // The marker is 29 characters long and its last 4 are two line breaks. With the marker at 10,
    // the head is the first 10 + 25 = 35 characters and the offending line starts at 39.
    SetDlgItemText(dialog, IDC_LINE_PROBLEM, head.c_str());
    // A stock font does not belong to the dialog and needs no deletion. FALSE asks for no redraw,
    // as the text set next repaints the field.
    SendMessage(field, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(ANSI_FIXED_FONT)),
                FALSE);
    SetWindowText(field, text + at + std::strlen(LINE_FOLLOWS));
}

// WM_COMMAND packs two numbers into wParam: the control's id in the low word, read here, and the
// notification code in the high word, read by CommandCode.
int CommandId(WPARAM wParam) {
    return LOWORD(wParam);
}

int CommandCode(WPARAM wParam) {
    return HIWORD(wParam);
}

}  // namespace

// The problem text travels to ASKABOUTLINEDLG as the lParam of WM_INITDIALOG. The call is modal,
// so the caller's text need only live until it returns. Once the dialog closes, the result is the
// id that its procedure gave to EndDialog.
int ShowDecodeErrorDialog(HWND owner, const char* problem) {
    return static_cast<int>(DialogBoxParam(DECODE_ERROR_TEMPLATE, owner, ASKABOUTLINEDLG,
                                           reinterpret_cast<LPARAM>(problem)));
}

// Gives a row of the format table for Retry Decode, or RETRY_TRY_ALL or RETRY_ABORT for the other
// two ways out.
int ShowRetryDecodingDialog(HWND owner, const char* reason) {
    return static_cast<int>(
        DialogBoxParam(RETRY_TEMPLATE, owner, TRYOVERDLG, reinterpret_cast<LPARAM>(reason)));
}

int ShowEncodeOrDecodeDialog(HWND owner, const char* inputName) {
    return static_cast<int>(DialogBoxParam(WHICH_CODE_TEMPLATE, owner, WHICHCODEDLG,
                                           reinterpret_cast<LPARAM>(inputName)));
}

}  // namespace shellui

using namespace shellui;

// Answers TRUE for a message it has handled and FALSE to leave it to the dialog manager. The
// dialog ends with one of five ids; Help leaves it open.
extern "C" INT_PTR ASKABOUTLINEDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            const char* text = reinterpret_cast<const char*>(lParam);
            if (text == nullptr) {
                return FALSE;
            }
            ShowProblem(dialog, text);
            return TRUE;
        }
        case WM_COMMAND: {
            // The read-only field sends notifications of its own, such as gaining the focus, with
            // other codes in the high word. Enter and Esc arrive as commands with a zero code, the
            // value of BN_CLICKED, and so pass.
            if (CommandCode(wParam) != BN_CLICKED) {
                return FALSE;
            }
            switch (const int id = CommandId(wParam)) {
                // IDOK belongs to no button of this dialog; it is taken as the default button's
                // answer, so callers see IDC_SKIPLINE either way.
                case IDOK:
                case IDC_SKIPLINE:
                    EndDialog(dialog, IDC_SKIPLINE);
                    return TRUE;
                case IDCANCEL:
                case IDC_ABORTDECODE:
                    EndDialog(dialog, IDC_ABORTDECODE);
                    return TRUE;
                case IDC_DECODELINE:
                case IDC_DECODEALLLINES:
                case IDC_SKIPALLLINES:
                    EndDialog(dialog, id);
                    return TRUE;
                case IDC_DECODE_HELP:
                    ShowHelp(dialog, "invalid data");
                    return TRUE;
                default:
                    return FALSE;
            }
        }
        case WM_HELP:
            // F1 opens the topic that the Help button opens.
            ShowHelp(dialog, "invalid data");
            return TRUE;
        default:
            return FALSE;
    }
}

extern "C" INT_PTR TRYOVERDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            if (const char* text = reinterpret_cast<const char*>(lParam)) {
                SetDlgItemText(dialog, IDC_RETRY_REASON, text);
            }
            // 3 is the first listed row, so the retry list opens on its first entry.
            FillFormatList(GetDlgItem(dialog, IDC_RETRY_FORMATS), FORMAT_LIST_DECODE, 3);
            return TRUE;
        }
        case WM_COMMAND:
            switch (CommandId(wParam)) {
                case IDOK:
                    // FormatFromList turns the selected text back into a table row; with nothing
                    // selected it falls back to FORMAT_SINGLE_FILE, so the caller still gets a
                    // row.
                    EndDialog(dialog, FormatFromList(GetDlgItem(dialog, IDC_RETRY_FORMATS)));
                    return TRUE;
                case IDCANCEL:
                    EndDialog(dialog, RETRY_ABORT);
                    return TRUE;
                case IDC_TRYALLFORMATS:
                    EndDialog(dialog, RETRY_TRY_ALL);
                    return TRUE;
                case IDC_DECODE_HELP:
                    ShowHelp(dialog, "unknown multipart");
                    return TRUE;
                default:
                    // The list's notifications among them.
                    return FALSE;
            }
        case WM_HELP:
            // F1 opens the topic that the Help button opens.
            ShowHelp(dialog, "unknown multipart");
            return TRUE;
        default:
            return FALSE;
    }
}

extern "C" INT_PTR WHICHCODEDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            const char* inputName = reinterpret_cast<const char*>(lParam);
            char question[512];
            // snprintf cuts the question at 511 characters. The name comes first, so a very long
            // one pushes out the end of the explanation rather than overrunning the buffer.
            std::snprintf(question, sizeof question,
                          "%s apparently cannot be decoded.\r\nYou may instead encode the file "
                          "(choose Encode),\r\ncontinue trying to decode the file (choose "
                          "Decode),\r\nor cancel the operation on this file (choose Cancel).",
                          inputName != nullptr ? inputName : "");
            SetDlgItemText(dialog, IDC_WHICHCODE_QUESTION, question);
            return TRUE;
        }
        case WM_COMMAND:
            switch (CommandId(wParam)) {
                case IDC_CHOOSEENCODE:
                    EndDialog(dialog, WHICHCODE_ENCODE);
                    return TRUE;
                case IDC_CHOOSEDECODE:
                    EndDialog(dialog, WHICHCODE_DECODE);
                    return TRUE;
                case IDCANCEL:
                    EndDialog(dialog, WHICHCODE_CANCEL);
                    return TRUE;
                case IDC_DECODE_HELP:
                    ShowHelp(dialog, "ask encode");
                    return TRUE;
                default:
                    return FALSE;
            }
        case WM_HELP:
            // F1 opens the topic that the Help button opens.
            ShowHelp(dialog, "ask encode");
            return TRUE;
        default:
            return FALSE;
    }
}
