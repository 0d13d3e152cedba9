// The checksum report: the differences between the sizes and sums a decode
// job expected and those it computed, and the dialog that lists them.
#include "decoder/checksum_report.h"

#include <cstdarg>
#include <cstdio>

#include "decoder/context.h"
#include "platform/help.h"
#include "shellcore/jobstate.h"
#include "shellcore/program.h"

namespace decoder {
namespace {

constexpr DWORD CHILD = WS_CHILD | WS_VISIBLE;

constexpr DialogControl CHECKSUM_CONTROLS[] = {
    {"static", "Input File:", -1, CHILD | SS_RIGHT, 6, 6, 40, 9},
    {"static", "", IDC_CHECKSUM_INPUT, CHILD | SS_LEFT | SS_NOPREFIX, 50, 6, 233, 9},
    {"listbox", "", IDC_CHECKSUM_LIST,
     CHILD | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT, 6, 19,
     278, 88},
    {"button", "Close", IDOK, CHILD | WS_TABSTOP | BS_DEFPUSHBUTTON, 70, 113, 60, 16},
    {"button", "&Help", 525, CHILD | WS_TABSTOP | BS_PUSHBUTTON, 160, 113, 60, 16},
};

constexpr DialogTemplate CHECKSUM_TEMPLATE = {
    "",
    DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU,
    20,
    20,
    289,
    134,
    "MS Sans Serif",
    8,
    CHECKSUM_CONTROLS};

constexpr int IDC_CHECKSUM_HELP = 525;

void AddLine(HWND list, const char* format, ...) __attribute__((format(printf, 2, 3)));

void AddLine(HWND list, const char* format, ...) {
    if (list == nullptr) {
        return;
    }
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

}  // namespace

int16_t ListChecksumErrors(HWND list) {
    const DecodeContext& c = TheDecodeContext();
    const char* output = BaseName(Job().outputPath);
    int16_t count = 0;
    if (c.fileSizeExpected > 0 && c.fileSizeActual != c.fileSizeExpected) {
        ++count;
        AddLine(list, "Output File %s Size:\tExpected %ld\tCalculated %ld", output,
                static_cast<long>(c.fileSizeExpected), static_cast<long>(c.fileSizeActual));
    }
    if (c.fileSumExpected != 0 && c.fileSumActual != c.fileSumExpected) {
        ++count;
        AddLine(list, "Output File %s Checksum:\tExpected %5u\tCalculated %5u", output,
                static_cast<unsigned>(c.fileSumExpected), static_cast<unsigned>(c.fileSumActual));
    }
    int parts = Job().partCount;
    if (parts > MAX_PARTS) {
        parts = MAX_PARTS;
    }
    for (int k = 1; k <= parts; ++k) {
        const PartRecord& record = PartAt(k);
        if (record.expectedSize > 0 && record.expectedSize != record.actualSize) {
            ++count;
            AddLine(list, "Part %d Size:\tExpected %ld\tCalculated %ld", k,
                    static_cast<long>(record.expectedSize), static_cast<long>(record.actualSize));
        }
        if (record.expectedSum != 0 && record.expectedSum != record.actualSum) {
            ++count;
            AddLine(list, "Part %d Checksum:\tExpected %5u\tCalculated %5u", k,
                    static_cast<unsigned>(record.expectedSum),
                    static_cast<unsigned>(record.actualSum));
        }
    }
    return count;
}

const DialogTemplate& ChecksumDialogTemplate() {
    return CHECKSUM_TEMPLATE;
}

}  // namespace decoder

extern "C" INT_PTR CHECKSUMDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
    switch (message) {
        case WM_INITDIALOG: {
            char caption[64];
            std::snprintf(caption, sizeof caption, "%s Checksum Error Details", "TRESSIL");
            SetWindowText(dialog, caption);
            SetDlgItemText(dialog, decoder::IDC_CHECKSUM_INPUT, Job().inputPath);
            decoder::ListChecksumErrors(GetDlgItem(dialog, decoder::IDC_CHECKSUM_LIST));
            return TRUE;
        }
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                case IDCANCEL:
                    EndDialog(dialog, 1);
                    return TRUE;
                case decoder::IDC_CHECKSUM_HELP:
                    WinHelp(dialog, Program().helpPath, HELP_KEY,
                            reinterpret_cast<ULONG_PTR>("invalid checksum"));
                    return TRUE;
                default:
                    return FALSE;
            }
        default:
            return FALSE;
    }
}
