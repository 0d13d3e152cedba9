// VOLTAN: the "voltan" window class, registered when the library is loaded,
// and the dialog editor's entry points. The exports have C linkage; the
// version script voltan.map lists them and hides everything else.
#include "progressbar/voltan.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/memory.h"
#include "platform/user.h"
#include "progressbar/barcontrol.h"

namespace {

// Two words at 0 and 2 and two 32-bit colours at 4 and 8 end at byte 12. A change to the offsets
// in gVoltan has to be matched here.
constexpr int VOLTAN_EXTRA_BYTES = 12;
constexpr UINT VOLTAN_CLASS_STYLE = CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
constexpr WORD DEFAULT_WIDTH = 100;
constexpr WORD DEFAULT_HEIGHT = 16;

static_assert(VOLTAN_CLASS_STYLE == 0x400B);
// VOLTANINFO writes a CTLINFO into a block of this fixed size, so the structure may not outgrow
// it.
static_assert(sizeof(CTLINFO) <= CTLINFO_BLOCK_SIZE);

// Library-wide: the instance the class was registered under (none while it is
// not) and the bars' start colours, read once at load.
HINSTANCE gInstance = nullptr;
// Not constant, because LIBMAIN fills in the two start colours, which are 0 until then. WM_CREATE
// copies them into each new bar.
progressbar::BarVariant gVoltan{0, 2, 4, 8, 0, 0, BAR_ADVANCE, true, true};

// What the dialog editor handed to VOLTANSTYLE last.
struct StyleCall {
    HWND parent;
    HGLOBAL style;
    LPFNSTRTOID strToId;
    LPFNIDTOSTR idToStr;
};
StyleCall gStyleCall{};

constexpr DWORD CENTRED = WS_CHILD | WS_VISIBLE | SS_CENTER;
// The texts are as wide as the dialog, 139 units, so SS_CENTER centres them in it. The button is
// centred by its position: 45 + 50 leaves 44 on the right.
const DialogControl kStyleControls[] = {
    {"static", "Voltan", -1, CENTRED, 0, 10, 139, 10},
    {"static", "Progress Complete Bar", -1, CENTRED, 0, 24, 139, 10},
    {"static", "Version 1.01  (Nothing to Edit)", -1, CENTRED, 0, 38, 139, 10},
    {"button", "OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 45, 56, 50, 14},
};
const DialogTemplate kStyleDialog{
    nullptr, WS_POPUP | WS_BORDER | DS_MODALFRAME, 0, 0, 139, 77, "Helv", 8, kStyleControls};

// Cuts the text to fit: size 4 keeps three characters. strncpy adds no terminator when the text
// fills the space, so the last byte is set by hand. The size must be at least 1.
void CopyText(char* out, size_t size, const char* text) {
    std::strncpy(out, text, size - 1);
    out[size - 1] = '\0';
}

// The module's own instance handle: an address inside the library.
char gModuleTag;

// Runs when the library is loaded, so the class exists before a program can create a bar by name.
__attribute__((constructor)) void LoadVoltan() {
    // The tag's address is never null, which matters because LIBMAIN returns null to report
    // failure.
    if (LIBMAIN(reinterpret_cast<HINSTANCE>(&gModuleTag)) == nullptr) {
        std::fprintf(stderr, "libvoltan.so: the window class \"%s\" cannot be registered\n",
                     VOLTAN_CLASS);
        // Ends the process at once, without running exit handlers or static destructors.
        std::_Exit(EXIT_FAILURE);
    }
}

}  // namespace

extern "C" {

int WEP(int) {
    return 1;
}

HINSTANCE LIBMAIN(HINSTANCE instance) {
    // A repeated call hands back the first instance. Registering the same name again would fail
    // and overwrite gInstance with null.
    if (gInstance != nullptr) {
        return gInstance;
    }
    // GHND gives movable, zeroed memory, so the block must be locked to get a pointer to it.
    HGLOBAL block = GlobalAlloc(GHND, sizeof(WNDCLASS));
    auto* wc = static_cast<WNDCLASS*>(GlobalLock(block));
    if (wc != nullptr) {
        wc->style = VOLTAN_CLASS_STYLE;
        wc->lpfnWndProc = VOLTANWNDFN;
        wc->cbClsExtra = 0;
        wc->cbWndExtra = VOLTAN_EXTRA_BYTES;
        wc->hInstance = instance;
        wc->hIcon = nullptr;
        wc->hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc->hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOWFRAME + 1));
        wc->menu = nullptr;
        wc->lpszClassName = VOLTAN_CLASS;
        gInstance = RegisterClass(wc) != 0 ? instance : nullptr;
        GlobalUnlock(block);
    }
    // RegisterClass keeps its own copy of the class data, so the block can go straight after the
    // call.
    GlobalFree(block);
    gVoltan.filledStart = GetSysColor(COLOR_ACTIVECAPTION);
    gVoltan.emptyStart = GetSysColor(COLOR_WINDOW);
    return gInstance;
}

WORD VOLTANVERSION(void) {
    return VOLTAN_VERSION_NUMBER;
}

LRESULT VOLTANWNDFN(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return progressbar::BarWindowProc(gVoltan, window, message, wParam, lParam);
}

// Returns an unlocked movable block that the caller must free, or null when it cannot be allocated
// or locked.
HGLOBAL VOLTANINFO(void) {
    // Zeroed memory matters here: only some fields are set below, and the rest of the block has to
    // read as zero.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, CTLINFO_BLOCK_SIZE);
    if (block == nullptr) {
        return nullptr;
    }
    auto* info = static_cast<CTLINFO*>(GlobalLock(block));
    if (info == nullptr) {
        GlobalFree(block);
        return nullptr;
    }
    info->wVersion = VOLTAN_VERSION_NUMBER;
    // One control type, so only Type[0] is filled in.
    info->wCtlTypes = 1;
    CopyText(info->szClass, sizeof info->szClass, VOLTAN_CLASS);
    CopyText(info->szTitle, sizeof info->szTitle, "Bar Control");
    info->Type[0].wType = 0;
    info->Type[0].wWidth = DEFAULT_WIDTH;
    info->Type[0].wHeight = DEFAULT_HEIGHT;
    info->Type[0].dwStyle = WS_CHILD;
    CopyText(info->Type[0].szDescr, sizeof info->Type[0].szDescr, "voltan");
    GlobalUnlock(block);
    return block;
}

// TRUE tells the dialog manager that the message was handled. For WM_INITDIALOG it also lets the
// system set the initial focus.
intptr_t VOLTANDLGFN(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            return TRUE;
        case WM_COMMAND:
            // The low word of wParam holds the control's identifier. OK and Cancel both end the
            // dialog with 1, so the result does not tell them apart.
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                EndDialog(dialog, 1);
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

HGLOBAL VOLTANSTYLE(HWND parent, HGLOBAL style, LPFNSTRTOID strToId, LPFNIDTOSTR idToStr) {
    gStyleCall = StyleCall{parent, style, strToId, idToStr};
    if (style == nullptr) {
        return nullptr;
    }
    // Modal: the call returns only after VOLTANDLGFN has ended the dialog. The result is not used,
    // and the style goes back to the caller unchanged.
    DialogBox(kStyleDialog, parent, VOLTANDLGFN);
    return style;
}

WORD VOLTANFLAGS(DWORD, LPSTR text, WORD size) {
    // The terminator needs one byte, so nothing is written when the size is 0.
    if (text != nullptr && size > 0) {
        text[0] = '\0';
    }
    return 0;
}

}  // extern "C"
