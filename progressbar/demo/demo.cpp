// A small window to look at the progress bar: a voltan bar, a status line,
// a button that advances the bar and a menu. The first argument, if any, is
// the bar's starting position; a second one opens "style" (the bar's style
// dialog) or "about" (a message box) at once, for a screenshot.
//   voltan_demo [position [style|about]]
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/memory.h"

#include "platform/user.h"
#include "progressbar/voltan.h"

namespace {

// Control ids and menu commands arrive in the same low word of WM_COMMAND and share one switch, so
// the two ranges must stay apart.
constexpr int ID_STATUS = 201;
constexpr int ID_BAR = 202;
constexpr int ID_ADVANCE = 203;
constexpr UINT CMD_ADVANCE = 101;
constexpr UINT CMD_RESET = 102;
constexpr UINT CMD_EXIT = 103;
constexpr UINT CMD_ABOUT = 104;
constexpr UINT CMD_STYLE = 105;
constexpr UINT STEP = 10;

const MenuItemTemplate kFile[] = {
    MenuItem("&Advance\tF2", CMD_ADVANCE),
    MenuItem("&Reset", CMD_RESET),
    MenuSeparator(),
    MenuItem("E&xit", CMD_EXIT),
};
const MenuItemTemplate kHelp[] = {
    MenuItem("Bar &Style...", CMD_STYLE),
    MenuSeparator(),
    MenuItem("&About...", CMD_ABOUT),
};
const MenuItemTemplate kBar[] = {MenuPopup("&File", kFile), MenuPopup("\b&Help", kHelp)};
const MenuTemplate kMenu = MakeMenuTemplate(kBar);
const ACCEL kKeys[] = {{FVIRTKEY, static_cast<WORD>(VK_F2), static_cast<WORD>(CMD_ADVANCE)}};

// Reads the bar's state straight from its extra bytes, the range at offset 0 and the position at
// offset 2. It must be called after each change, as the bar does not update the status line
// itself.
void ShowPosition(HWND window) {
    char text[64];
    std::snprintf(text, sizeof text, "Position %u of %u",
                  GetWindowWord(GetDlgItem(window, ID_BAR), 2),
                  GetWindowWord(GetDlgItem(window, ID_BAR), 0));
    SetDlgItemText(window, ID_STATUS, text);
}

// For a client area of 480 x 200 the status line is 66 high, the bar takes the bottom 50 from y
// 150, and the button sits at 180, 75 with a size of 120 x 50, ending at 125 above the bar.
// Integer division comes first, so a few pixels can be left over.
void Layout(HWND window, int width, int height) {
    MoveWindow(GetDlgItem(window, ID_STATUS), 0, 0, width, height / 3, TRUE);
    MoveWindow(GetDlgItem(window, ID_BAR), 0, height - height / 4, width, height / 4, TRUE);
    MoveWindow(GetDlgItem(window, ID_ADVANCE), 3 * (width / 8), 3 * (height / 8), 2 * (width / 8),
               2 * (height / 8), TRUE);
}

void OnCommand(HWND window, UINT command) {
    HWND bar = GetDlgItem(window, ID_BAR);
    switch (command) {
        case CMD_ADVANCE:
        case ID_ADVANCE:
            // Sent, not posted, so the new position is already stored when ShowPosition reads it.
            // The bar cuts the sum to its range: 95 plus 10 shows 100.
            SendMessage(bar, BAR_ADVANCE, STEP, 0);
            ShowPosition(window);
            break;
        case CMD_RESET:
            SendMessage(bar, BAR_SETPOS, 0, 0);
            ShowPosition(window);
            break;
        case CMD_EXIT:
            // Takes the same path as closing from the system menu, which ends in WM_DESTROY and
            // the quit message.
            PostMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        case CMD_STYLE: {
            // VOLTANSTYLE returns at once for a null handle, so a block is needed for the dialog
            // to appear. It hands the same handle back, so the block is still freed here.
            HGLOBAL style = GlobalAlloc(GHND, 16);
            VOLTANSTYLE(window, style, nullptr, nullptr);
            GlobalFree(style);
            break;
        }
        case CMD_ABOUT:
            MessageBox(window, "A voltan progress bar, version 1.01.", "Voltan Demo",
                       MB_OK | MB_ICONASTERISK);
            break;
        default:
            break;
    }
}

LRESULT DemoProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE:
            // A minimised window has no useful client size; laying out then would squeeze the
            // children to nothing.
            if (wParam != SIZE_MINIMIZED) {
                Layout(window, LOWORD(lParam), HIWORD(lParam));
                return 0;
            }
            break;
        case WM_COMMAND:
            OnCommand(window, LOWORD(wParam));
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
    InitProgram(argc, argv);
    VOLTANVERSION();
    WNDCLASS wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = DemoProc;
    wc.hInstance = GetProgramInstance();
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.menu = &kMenu;
    wc.lpszClassName = "VoltanDemo";
    if (RegisterClass(&wc) == 0) {
        return 1;
    }
    HWND window = CreateWindow("VoltanDemo", "Voltan Demo", WS_OVERLAPPEDWINDOW, 40, 40, 480, 200,
                               nullptr, nullptr, GetProgramInstance(), nullptr);
    if (window == nullptr) {
        return 1;
    }
    RECT client;
    GetClientRect(window, &client);
    CreateWindow(VOLTAN_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, window,
                 reinterpret_cast<HMENU>(ID_BAR), GetProgramInstance(), nullptr);
    CreateWindow("static", "", WS_CHILD | WS_VISIBLE | SS_CENTER, 0, 0, 10, 10, window,
                 reinterpret_cast<HMENU>(ID_STATUS), GetProgramInstance(), nullptr);
    CreateWindow("button", "&Advance", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 10,
                 10, window, reinterpret_cast<HMENU>(ID_ADVANCE), GetProgramInstance(), nullptr);
    // The children start at a placeholder 10 x 10 and were created after the window, so a WM_SIZE
    // sent during its creation could not have placed them.
    Layout(window, client.right, client.bottom);
    if (argc > 1) {
        // Text that is not a number gives 0, and 150 is cut to the bar's starting range of 100.
        SendMessage(GetDlgItem(window, ID_BAR), BAR_SETPOS, std::strtoul(argv[1], nullptr, 10), 0);
    }
    ShowPosition(window);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    if (argc > 2) {
        // Any second argument other than "style" opens the message box.
        UINT command = std::strcmp(argv[2], "style") == 0 ? CMD_STYLE : CMD_ABOUT;
        // Posted so that the modal dialog opens from the message loop, with the window already
        // shown; sending it would hold up the start until the dialog closed.
        PostMessage(window, WM_COMMAND, MAKEWPARAM(command, 0), 0);
    }

    // The count must match the number of entries in kKeys.
    HACCEL keys = CreateAcceleratorTable(kKeys, 1);
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0)) {
        // A translated key has already been delivered as a command and must not be dispatched
        // again as a key press.
        if (!TranslateAccelerator(window, keys, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    DestroyAcceleratorTable(keys);
    return static_cast<int>(msg.wParam);
}
