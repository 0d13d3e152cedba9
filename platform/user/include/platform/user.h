// The user half of the platform layer: window classes, windows and their
// procedures, the message queue, the standard controls, dialogs and menus
// built from templates kept as data, accelerators, message boxes, cursors and
// system colours. It runs on Qt 6 Widgets, on one thread.
//
// Conventions that hold throughout:
// - Constants carry the documented values of the original interfaces.
// - WPARAM and LPARAM are wide enough for a pointer; a receiver applies the
//   16- or 32-bit meaning that its message has.
// - WM_COMMAND from a control: wParam = MAKELONG(control id, notification
//   code), lParam = the control's HWND. From a menu item: MAKELONG(id, 0) and
//   lParam 0; from an accelerator: MAKELONG(id, 1) and lParam 0.
// - Input that comes from Qt (menu choices, system-menu choices, the close
//   box, key presses, dropped files) is POSTED to the queue, so it is seen by
//   GetMessage/PeekMessage (and so TranslateAccelerator) and runs from the
//   program's loop, never from inside Qt's event handling. Notifications of
//   the standard controls (BN_CLICKED, EN_CHANGE, CBN_SELCHANGE, ...) are SENT
//   to the parent at once, as the original controls do.
// - Painting of a registered class goes to a surface of the window: WM_PAINT
//   draws on it through the GDI calls of platform/gdi.h, and the screen shows
//   the surface. WM_PAINT is never posted: it is sent when Qt repaints a
//   window whose update region is not empty, or by UpdateWindow.
// - Without a display (and with Qt's offscreen or minimal platform) the layer
//   has a console behaviour, see MessageBox and DialogBox below, and
//   platform/automation.h lets tests answer in place of a person.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/message_box_styles.h"
#include "platform/types.h"

typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef uintptr_t ULONG_PTR;
typedef void* LPVOID;

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
// A dialog procedure answers TRUE for a message it handled, FALSE to leave it
// to the dialog manager.
typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);

#define MAKEINTRESOURCE(i) ((LPCSTR)(uintptr_t)(WORD)(i))
#define MAKEWPARAM(lo, hi) ((WPARAM)(DWORD)MAKELONG(lo, hi))
#define MAKELPARAM(lo, hi) ((LPARAM)(DWORD)MAKELONG(lo, hi))

// ---------------------------------------------------------------------------
// Program entry

// Hands the program's arguments to the layer, which keeps the program's name;
// call it first in main(). The Qt application is made lazily on the first
// call that needs it; when neither DISPLAY nor WAYLAND_DISPLAY is set (and
// QT_QPA_PLATFORM is not), it takes Qt's offscreen platform. The arguments are
// never given to Qt, so no program option is mistaken for a Qt one.
void InitProgram(int argc, char** argv);

// The program's instance handle (never NULL).
HINSTANCE GetProgramInstance();

// TRUE when the layer answers for the user (no display, or Qt's offscreen or
// minimal platform): see MessageBox, DialogBox and the file dialogs.
BOOL IsConsoleMode();

// ---------------------------------------------------------------------------
// Messages

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUERYENDSESSION = 0x0011;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
inline constexpr UINT WM_ENDSESSION = 0x0016;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_SETCURSOR = 0x0020;
// Asks for the smallest size the user may give a top-level window of a
// registered class: sent once when it is made, lParam a MINMAXINFO*.
inline constexpr UINT WM_GETMINMAXINFO = 0x0024;
// Sets a control's font (wParam an HFONT, platform/gdi.h; 0 the dialog's
// own) and answers the font set (WM_GETFONT; 0 for the dialog's own).
inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_GETFONT = 0x0031;
// F1 in a dialog: sent to the dialog, lParam the control with the focus (an
// HWND, 0 for none). DefDlgProc and DefWindowProc hand it on to the owner
// (a child's to its parent), so a window that has help to give answers it.
inline constexpr UINT WM_HELP = 0x0053;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_INITMENU = 0x0116;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_DROPFILES = 0x0233;
inline constexpr UINT WM_USER = 0x0400;

// WM_SIZE wParam.
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;

// WM_SYSCOMMAND wParam (compare wParam & 0xFFF0 with these).
inline constexpr WPARAM SC_SIZE = 0xF000;
inline constexpr WPARAM SC_MOVE = 0xF010;
inline constexpr WPARAM SC_MINIMIZE = 0xF020;
inline constexpr WPARAM SC_MAXIMIZE = 0xF030;
inline constexpr WPARAM SC_CLOSE = 0xF060;
inline constexpr WPARAM SC_RESTORE = 0xF120;

// WM_ENDSESSION wParam: TRUE when the session really ends.

// Key messages (WM_KEYDOWN, WM_SYSKEYDOWN, WM_KEYUP): wParam is the VK_ code.
// lParam: bits 0-15 the repeat count, bit 29 set when Alt was down, bit 31
// set for a release; beyond the 32 bits of the original, bit 32 marks Shift,
// bit 33 Control, and bits 40-60 carry the Unicode character that the key
// produced (0 for none), which TranslateMessage turns into WM_CHAR. Keys with
// Alt (and F10) come as WM_SYSKEYDOWN.
inline constexpr LPARAM KEY_ALT_DOWN = LPARAM(1) << 29;
inline constexpr LPARAM KEY_SHIFT_DOWN = LPARAM(1) << 32;
inline constexpr LPARAM KEY_CONTROL_DOWN = LPARAM(1) << 33;
inline constexpr int KEY_CHAR_SHIFT = 40;

// Virtual keys. Letters and digits are their upper-case ASCII codes.
inline constexpr UINT VK_BACK = 0x08;
inline constexpr UINT VK_TAB = 0x09;
inline constexpr UINT VK_RETURN = 0x0D;
inline constexpr UINT VK_SHIFT = 0x10;
inline constexpr UINT VK_CONTROL = 0x11;
inline constexpr UINT VK_MENU = 0x12;
inline constexpr UINT VK_ESCAPE = 0x1B;
inline constexpr UINT VK_SPACE = 0x20;
inline constexpr UINT VK_PRIOR = 0x21;
inline constexpr UINT VK_NEXT = 0x22;
inline constexpr UINT VK_END = 0x23;
inline constexpr UINT VK_HOME = 0x24;
inline constexpr UINT VK_LEFT = 0x25;
inline constexpr UINT VK_UP = 0x26;
inline constexpr UINT VK_RIGHT = 0x27;
inline constexpr UINT VK_DOWN = 0x28;
inline constexpr UINT VK_INSERT = 0x2D;
inline constexpr UINT VK_DELETE = 0x2E;
inline constexpr UINT VK_F1 = 0x70;
inline constexpr UINT VK_F2 = 0x71;
inline constexpr UINT VK_F3 = 0x72;
inline constexpr UINT VK_F4 = 0x73;
inline constexpr UINT VK_F5 = 0x74;
inline constexpr UINT VK_F6 = 0x75;
inline constexpr UINT VK_F7 = 0x76;
inline constexpr UINT VK_F8 = 0x77;
inline constexpr UINT VK_F9 = 0x78;
inline constexpr UINT VK_F10 = 0x79;
inline constexpr UINT VK_F11 = 0x7A;
inline constexpr UINT VK_F12 = 0x7B;

// ---------------------------------------------------------------------------
// Window classes

inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
inline constexpr UINT CS_DBLCLKS = 0x0008;
inline constexpr UINT CS_OWNDC = 0x0020;
inline constexpr UINT CS_CLASSDC = 0x0040;
inline constexpr UINT CS_PARENTDC = 0x0080;
inline constexpr UINT CS_NOCLOSE = 0x0200;
inline constexpr UINT CS_SAVEBITS = 0x0800;
inline constexpr UINT CS_GLOBALCLASS = 0x4000;

struct MenuTemplate;

// hbrBackground is a brush of platform/gdi.h, or a system colour index + 1
// cast to HBRUSH ((HBRUSH)(COLOR_WINDOW + 1)), or NULL (no erasing). menu is
// the class menu, given to every top-level window of the class that is created
// without a menu of its own (NULL for none).
struct WNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    const MenuTemplate* menu;
    LPCSTR lpszClassName;
};

// Registers a class; class names compare without regard to case. Returns a
// nonzero atom, or 0 when the name is taken, empty or NULL, or the procedure
// is missing. Needs no Qt application (a library may register at load time).
// The standard classes "static", "button", "edit", "combobox" and "listbox"
// are always there.
WORD RegisterClass(const WNDCLASS* windowClass);
// Removes a class of ours; FALSE while windows of it exist or when unknown.
BOOL UnregisterClass(LPCSTR className, HINSTANCE instance);
BOOL GetClassInfo(HINSTANCE instance, LPCSTR className, WNDCLASS* out);

// ---------------------------------------------------------------------------
// Windows

inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_MINIMIZE = 0x20000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_MAXIMIZE = 0x01000000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
inline constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

// What WM_GETMINMAXINFO fills in. Only ptMinTrackSize is read: the smallest
// size of the window (its frame without the desktop's decoration, menu bar
// included) that the user may drag it to; it starts as (0, 0). A window
// cannot be made smaller than that by MoveWindow or SetWindowPos either.
struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

// What WM_CREATE receives in lParam.
struct CREATESTRUCT {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    DWORD style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
};

// Creates a window. A child (WS_CHILD) lies in its parent's client area at
// (x, y) and hMenu is its control id ((HMENU)(uintptr_t)id). A top-level
// window gets hMenu as its menu bar, or the class menu; for it x, y, width and
// height are those of its frame without the desktop's decoration, and
// CW_USEDEFAULT leaves the position (x) or the size (width) to the desktop.
// parent of a top-level window is its owner. WM_CREATE comes before the
// window is shown; an answer of -1 destroys it and CreateWindow returns NULL.
HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU hMenu, HINSTANCE instance, LPVOID param);
// Sends WM_DESTROY to the window, destroys its children and the windows it
// owns, then forgets the handle: later calls with it fail harmlessly.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Window extra bytes (cbWndExtra, zero at creation) at byte offsets from 0,
// and these fields at negative indexes:
inline constexpr int GWL_HINSTANCE = -6;
inline constexpr int GWL_HWNDPARENT = -8;
inline constexpr int GWL_ID = -12;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWW_ID = -12;
// An offset outside the extra bytes reads 0 and writes nothing. The setters
// return the previous value.
WORD GetWindowWord(HWND window, int index);
WORD SetWindowWord(HWND window, int index, WORD value);
LONG GetWindowLong(HWND window, int index);
LONG SetWindowLong(HWND window, int index, LONG value);

BOOL SetWindowText(HWND window, LPCSTR text);
// Copies at most size - 1 characters and a NUL; returns the count copied.
int GetWindowText(HWND window, LPSTR buffer, int size);
int GetWindowTextLength(HWND window);

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_NORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_MAXIMIZE = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;
inline constexpr int SW_SHOWDEFAULT = 10;
// Returns TRUE when the window was visible before.
BOOL ShowWindow(HWND window, int command);
BOOL IsWindowVisible(HWND window);
BOOL IsIconic(HWND window);
// Returns TRUE when the window was disabled before. Sends WM_ENABLE.
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
inline constexpr HWND HWND_TOP = nullptr;
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
// The client rectangle: (0, 0, width, height).
BOOL GetClientRect(HWND window, RECT* rect);
// The window's rectangle in screen coordinates (a top-level window's frame).
BOOL GetWindowRect(HWND window, RECT* rect);
BOOL ScreenToClient(HWND window, POINT* point);

// Adds a rectangle (NULL: the whole client area) to the update region; with
// erase the background is erased (WM_ERASEBKGND) at the next BeginPaint.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
// Paints the update region now (WM_PAINT) and puts the result on the screen.
BOOL UpdateWindow(HWND window);

HWND GetParent(HWND window);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND window);
HWND GetFocus();
// Returns the window that had the focus.
HWND SetFocus(HWND window);
// A top-level window by class name and/or title (either may be NULL). The
// desktop shell's window (class "PROGMAN", platform/dde.h) is there whenever
// it is looked for, unless a test has made the shell absent.
HWND FindWindow(LPCSTR className, LPCSTR windowName);

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXDLGFRAME = 7;
inline constexpr int SM_CYDLGFRAME = 8;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CYMENU = 15;
// The primary screen's size, frame metrics of the style in use.
int GetSystemMetrics(int index);

// ---------------------------------------------------------------------------
// The message queue

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;
inline constexpr UINT PM_NOYIELD = 0x0002;

// Sent to HWND_BROADCAST, a message goes to every top-level window (no window
// has that handle).
#define HWND_BROADCAST ((HWND)(uintptr_t)0xFFFF)

// Calls the window's procedure at once; 0 for an unknown window (and for
// HWND_BROADCAST).
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Queues a message for the window (NULL: for the thread, seen by the loop and
// dispatched to no window). FALSE for an unknown window.
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Queues WM_QUIT with the exit code; GetMessage answers it once the queue
// holds nothing else.
void PostQuitMessage(int exitCode);
// Waits for the next message (letting Qt work meanwhile); FALSE for WM_QUIT.
// window and the range (0, 0: all) filter the messages.
BOOL GetMessage(MSG* msg, HWND window, UINT first, UINT last);
// Like GetMessage without waiting; FALSE when nothing is waiting. With nothing
// queued it costs next to nothing: Qt's events are looked at no more than
// every few milliseconds.
BOOL PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT remove);
// Posts WM_CHAR (WM_SYSCHAR) for a key message that produced a character.
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);

// ---------------------------------------------------------------------------
// Standard controls

// "static"
inline constexpr DWORD SS_LEFT = 0x0000;
inline constexpr DWORD SS_CENTER = 0x0001;
inline constexpr DWORD SS_RIGHT = 0x0002;
inline constexpr DWORD SS_ICON = 0x0003;  // the text names the icon (SetIconResource)
inline constexpr DWORD SS_BLACKRECT = 0x0004;
inline constexpr DWORD SS_LEFTNOWORDWRAP = 0x000C;
inline constexpr DWORD SS_NOPREFIX = 0x0080;
// A static text without SS_NOPREFIX shows "&x" as a mnemonic that moves the
// focus to the next control; a CR LF or LF starts a new line; SS_LEFT,
// SS_CENTER and SS_RIGHT wrap long lines at word boundaries.

// "button"
inline constexpr DWORD BS_PUSHBUTTON = 0x0000;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
inline constexpr DWORD BS_CHECKBOX = 0x0002;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
inline constexpr DWORD BS_RADIOBUTTON = 0x0004;
inline constexpr DWORD BS_GROUPBOX = 0x0007;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x0009;
inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;
inline constexpr UINT BM_CLICK = 0x00F5;
inline constexpr WPARAM BST_UNCHECKED = 0;
inline constexpr WPARAM BST_CHECKED = 1;
inline constexpr UINT BN_CLICKED = 0;
// A click on an automatic radio button checks it and unchecks the other radio
// buttons of its group. A group is a run of radio buttons that follow each
// other among their parent's children (in creation order); a button with
// WS_GROUP starts a new run. BM_SETCHECK checks only the button it is sent to.

// "edit" (one line)
inline constexpr DWORD ES_LEFT = 0x0000;
inline constexpr DWORD ES_CENTER = 0x0001;
inline constexpr DWORD ES_RIGHT = 0x0002;
inline constexpr DWORD ES_UPPERCASE = 0x0008;
inline constexpr DWORD ES_LOWERCASE = 0x0010;
inline constexpr DWORD ES_PASSWORD = 0x0020;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080;
inline constexpr DWORD ES_READONLY = 0x0800;
inline constexpr UINT EM_GETSEL = 0x00B0;
inline constexpr UINT EM_SETSEL = 0x00B1;
// wParam: the most characters the user may enter (0: no limit of ours).
inline constexpr UINT EM_LIMITTEXT = 0x00C5;
inline constexpr UINT EM_SETREADONLY = 0x00CF;
// EN_CHANGE follows every change of the text, also one by WM_SETTEXT.
inline constexpr UINT EN_SETFOCUS = 0x0100;
inline constexpr UINT EN_KILLFOCUS = 0x0200;
inline constexpr UINT EN_CHANGE = 0x0300;

// "combobox" (only the drop-down list, CBS_DROPDOWNLIST, is offered)
inline constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
inline constexpr DWORD CBS_SORT = 0x0100;
inline constexpr DWORD CBS_HASSTRINGS = 0x0200;
inline constexpr UINT CB_ADDSTRING = 0x0143;
inline constexpr UINT CB_DELETESTRING = 0x0144;
inline constexpr UINT CB_GETCOUNT = 0x0146;
inline constexpr UINT CB_GETCURSEL = 0x0147;
inline constexpr UINT CB_GETLBTEXT = 0x0148;  // wParam index, lParam buffer
inline constexpr UINT CB_GETLBTEXTLEN = 0x0149;
inline constexpr UINT CB_INSERTSTRING = 0x014A;
inline constexpr UINT CB_RESETCONTENT = 0x014B;
inline constexpr UINT CB_FINDSTRINGEXACT = 0x0158;
inline constexpr UINT CB_SETCURSEL = 0x014E;  // wParam index, (WPARAM)-1: none
inline constexpr LRESULT CB_OKAY = 0;
inline constexpr LRESULT CB_ERR = -1;
// CBN_SELCHANGE comes when the user changes the selection, never for
// CB_SETCURSEL.
inline constexpr UINT CBN_SELCHANGE = 1;

// "listbox"
inline constexpr DWORD LBS_NOTIFY = 0x0001;
inline constexpr DWORD LBS_SORT = 0x0002;
// Tabs in the items align at stops every 32 horizontal dialog units (8
// average characters), or at those of LB_SETTABSTOPS.
inline constexpr DWORD LBS_USETABSTOPS = 0x0080;
inline constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
inline constexpr UINT LB_ADDSTRING = 0x0180;
inline constexpr UINT LB_INSERTSTRING = 0x0181;
inline constexpr UINT LB_DELETESTRING = 0x0182;
inline constexpr UINT LB_RESETCONTENT = 0x0184;
inline constexpr UINT LB_SETCURSEL = 0x0186;
inline constexpr UINT LB_GETCURSEL = 0x0188;
inline constexpr UINT LB_GETTEXT = 0x0189;  // wParam index, lParam buffer
inline constexpr UINT LB_GETTEXTLEN = 0x018A;
inline constexpr UINT LB_GETCOUNT = 0x018B;
inline constexpr UINT LB_SETTABSTOPS = 0x0192;  // wParam count, lParam const int* (dialog units)
inline constexpr LRESULT LB_OKAY = 0;
inline constexpr LRESULT LB_ERR = -1;
inline constexpr UINT LBN_SELCHANGE = 1;
inline constexpr UINT LBN_DBLCLK = 2;

// ---------------------------------------------------------------------------
// Dialogs

inline constexpr DWORD DS_ABSALIGN = 0x0001;
inline constexpr DWORD DS_SYSMODAL = 0x0002;
inline constexpr DWORD DS_SETFONT = 0x0040;
inline constexpr DWORD DS_MODALFRAME = 0x0080;
inline constexpr DWORD DS_CENTER = 0x0800;

// One control of a dialog template. Positions and sizes are in dialog units:
// a horizontal unit is a quarter of the dialog font's average character width,
// a vertical unit an eighth of its height. className is a standard class or a
// registered one ("voltan"); style takes WS_CHILD and WS_VISIBLE as given
// (the original resource compiler adds them: write them).
struct DialogControl {
    LPCSTR className;
    LPCSTR text;
    int id;
    DWORD style;
    int x;
    int y;
    int cx;
    int cy;
};

// A dialog template kept as data. The size is that of the client area.
// fontName and fontSize name the original font ("MS Sans Serif", "Helv",
// "System"); every dialog shows in the desktop's font instead, so that all
// look alike, and its dialog units are that font's; a check box, radio
// button or one-line label whose text does not fit that font is widened into
// the free room beside it (up to the next control on its line, or the edge
// of its group box). A dialog without
// WS_THICKFRAME has a fixed size. It stands centred over its owner (on the
// screen without one, and with DS_CENTER), its frame wholly on the screen;
// with DS_ABSALIGN it stands at (x, y) on the screen.
struct DialogTemplate {
    LPCSTR caption;
    DWORD style;
    int x;
    int y;
    int cx;
    int cy;
    LPCSTR fontName;
    int fontSize;
    std::span<const DialogControl> controls;
};

// Runs a modal dialog: creates it hidden, sends WM_INITDIALOG (lParam =
// param; when the procedure answers TRUE the focus goes to the first control
// with WS_TABSTOP), shows it and runs a loop that goes on dispatching posted
// messages of every window until EndDialog. Returns the value given to
// EndDialog, or -1 when the dialog cannot be made. A dialog without an owner
// gets the program's window as its owner (DefaultOwner in the layer: the
// active window, else the first one shown). It is modal to its owner and the
// owner's owners only: a window that stands alone (the help window) stays
// usable beside it.
//
// Keys in a dialog: Enter sends WM_COMMAND for the push button that has the
// focus, else for the default push button (BS_DEFPUSHBUTTON), else IDOK;
// Escape sends IDCANCEL; Alt with a mnemonic ("&x") clicks that control (a
// static moves the focus to the next control); closing the frame sends
// IDCANCEL. All come as MAKELONG(id, BN_CLICKED) with the button's HWND. F1
// sends WM_HELP.
//
// Console behaviour: with a dialog handler installed (automation.h) the handler
// acts; otherwise the dialog presses its default button as Enter would, then
// Escape if it is still open, and ends with -1 if even that leaves it open.
INT_PTR DialogBox(const DialogTemplate& dialog, HWND owner, DLGPROC proc);
INT_PTR DialogBoxParam(const DialogTemplate& dialog, HWND owner, DLGPROC proc, LPARAM param);
// A modeless dialog: shown at once unless its style lacks WS_VISIBLE; lives
// until DestroyWindow. NULL on failure.
HWND CreateDialog(const DialogTemplate& dialog, HWND owner, DLGPROC proc);
HWND CreateDialogParam(const DialogTemplate& dialog, HWND owner, DLGPROC proc, LPARAM param);
// Ends a modal dialog (its loop returns result) once the current message is
// handled; hides a modeless one.
BOOL EndDialog(HWND dialog, INT_PTR result);
// The default procedure of dialogs, for a dialog procedure that wants it.
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Dialog units to pixels for this dialog.
BOOL MapDialogRect(HWND dialog, RECT* rect);
// The base units of the dialogs' font (every dialog's font is the desktop's):
// MAKELONG(average character width, character height) in pixels. A
// horizontal dialog unit is a quarter of the first, a vertical one an eighth
// of the second.
LONG GetDialogBaseUnits();

inline constexpr UINT DM_GETDEFID = WM_USER + 0;
inline constexpr UINT DM_SETDEFID = WM_USER + 1;
inline constexpr LRESULT DC_HASDEFID = 0x534B;

BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
// Checks `check` and unchecks the other buttons with ids first to last.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);
BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size);
// The control's text read as a decimal number (leading blanks, an optional
// sign when isSigned); *translated tells whether it was one.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// Menus

inline constexpr UINT MF_INSERT = 0x0000;
inline constexpr UINT MF_CHANGE = 0x0080;
inline constexpr UINT MF_APPEND = 0x0100;
inline constexpr UINT MF_DELETE = 0x0200;
inline constexpr UINT MF_REMOVE = 0x1000;
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_SEPARATOR = 0x0800;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_HELP = 0x4000;

// One entry of a menu template: an item (text, command id), a separator
// (MF_SEPARATOR) or a popup (MF_POPUP with its entries). A "\t" in an item's
// text puts the rest of the text (the accelerator's name) at the right edge;
// it is shown only, the key is bound by the accelerator table. A popup whose
// text begins with a backspace (0x08) stands at the right end of the menu bar.
// Entries may carry MF_GRAYED or MF_CHECKED.
struct MenuItemTemplate {
    LPCSTR text;
    UINT id;
    UINT flags;
    const MenuItemTemplate* items;
    size_t itemCount;
};

struct MenuTemplate {
    const MenuItemTemplate* items;
    size_t itemCount;
};

constexpr MenuItemTemplate MenuItem(LPCSTR text, UINT id, UINT flags = MF_STRING) {
    return MenuItemTemplate{text, id, flags, nullptr, 0};
}
constexpr MenuItemTemplate MenuSeparator() {
    return MenuItemTemplate{nullptr, 0, MF_SEPARATOR, nullptr, 0};
}
template <size_t N>
constexpr MenuItemTemplate MenuPopup(LPCSTR text, const MenuItemTemplate (&items)[N]) {
    return MenuItemTemplate{text, 0, MF_POPUP, items, N};
}
template <size_t N>
constexpr MenuTemplate MakeMenuTemplate(const MenuItemTemplate (&items)[N]) {
    return MenuTemplate{items, N};
}

// A menu bar built from a template; it belongs to the window it is given to
// (CreateWindow) and goes with it.
HMENU LoadMenuIndirect(const MenuTemplate& menu);
HMENU GetMenu(HWND window);
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuItemCount(HMENU menu);
// Appends an item (MF_STRING with id and text), a separator (MF_SEPARATOR) or
// a popup (MF_POPUP, id = the popup's HMENU cast to UINT_PTR).
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text);
// Searches popups too (MF_BYCOMMAND). Returns the previous state (MF_ENABLED,
// MF_GRAYED or MF_DISABLED), or -1 (as UINT, 0xFFFFFFFF) when there is no
// such item.
UINT EnableMenuItem(HMENU menu, UINT item, UINT flags);
// The item's MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_SEPARATOR and MF_POPUP
// flags, or 0xFFFFFFFF when there is no such item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags);
BOOL DrawMenuBar(HWND window);
// Choosing an item posts WM_COMMAND (MAKELONG(id, 0), 0) to the window.

// The system menu of a top-level window with WS_SYSMENU: "&Restore",
// "Mi&nimize", "Ma&ximize", a separator and "&Close" (SC_RESTORE,
// SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE), then what the program appends. Qt has
// no system menu of its own, so the layer shows it as a popup when the user
// presses Alt+Space in the window or clicks the right mouse button on its menu
// bar. Choosing an entry posts WM_SYSCOMMAND (wParam the entry's id) to the
// window. DefWindowProc carries out SC_CLOSE (sends WM_CLOSE), SC_MINIMIZE,
// SC_MAXIMIZE and SC_RESTORE. The desktop's close box and Alt+F4 post
// WM_SYSCOMMAND with SC_CLOSE, so closing by the frame runs SC_CLOSE ->
// DefWindowProc -> WM_CLOSE -> DestroyWindow (DefWindowProc's answer to
// WM_CLOSE).
// revert TRUE restores the default entries and returns NULL.
HMENU GetSystemMenu(HWND window, BOOL revert);

// ---------------------------------------------------------------------------
// Accelerators

inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FNOINVERT = 0x02;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;

// One key: fVirt FVIRTKEY with the modifiers that must be down (exactly
// those), key a VK_ code, cmd the command id.
struct ACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
// For a WM_KEYDOWN or WM_SYSKEYDOWN that matches an entry, sends WM_COMMAND
// (MAKELONG(cmd, 1), 0) to `window` and returns TRUE, so the loop must not
// dispatch the message. When the command is an item of the window's menu (or
// system menu) that is greyed or disabled, nothing is sent and it still
// returns TRUE: the key does nothing. Other messages: FALSE.
int TranslateAccelerator(HWND window, HACCEL table, MSG* msg);

// ---------------------------------------------------------------------------
// Message boxes (their styles and answers: platform/message_box_styles.h)

// Shows a modal message box (text lines may end in CR LF) and returns the
// button pressed: IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES or IDNO.
// Escape (or the close box) answers IDCANCEL where the box has Cancel, and
// IDOK for MB_OK. Posted messages go on being dispatched while it is open.
// Returns 0 when no box can be shown.
//
// Console behaviour: a handler of automation.h answers when one is installed.
// Otherwise the caption and text go to standard error; a box with more than
// one button then asks on the terminal when standard input is one, and
// otherwise takes its default button (MB_DEFBUTTONn).
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style);
// Sounds the desktop's bell (type is ignored).
BOOL MessageBeep(UINT type);

// ---------------------------------------------------------------------------
// Cursors and icons

#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)

// The standard cursors with instance NULL; NULL for anything else.
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);
// Shows the cursor over every window of the program (NULL: the arrow) and
// returns the previous one. Needs no window.
HCURSOR SetCursor(HCURSOR cursor);

// An icon of width x height pixels given as COLORREF values, row by row.
HICON CreateIconFromPixels(int width, int height, const COLORREF* pixels);
// Names an icon, so that LoadIcon, a class's hIcon and a static with SS_ICON
// (whose text is the name) find it.
BOOL SetIconResource(LPCSTR name, HICON icon);
// A named icon, or with instance NULL one of the standard icons.
HICON LoadIcon(HINSTANCE instance, LPCSTR name);

// ---------------------------------------------------------------------------
// System colours

inline constexpr int COLOR_SCROLLBAR = 0;
inline constexpr int COLOR_BACKGROUND = 1;
inline constexpr int COLOR_ACTIVECAPTION = 2;
inline constexpr int COLOR_INACTIVECAPTION = 3;
inline constexpr int COLOR_MENU = 4;
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWFRAME = 6;
inline constexpr int COLOR_MENUTEXT = 7;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_CAPTIONTEXT = 9;
inline constexpr int COLOR_ACTIVEBORDER = 10;
inline constexpr int COLOR_INACTIVEBORDER = 11;
inline constexpr int COLOR_APPWORKSPACE = 12;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;

// The desktop's colours: once Qt is there (the first window makes it), each
// is taken from the palette of the desktop's style (COLOR_WINDOW its base,
// COLOR_ACTIVECAPTION and COLOR_HIGHLIGHT its highlight, COLOR_WINDOWFRAME
// and the texts its text colours, COLOR_BTNFACE its button colour, ...), and
// a new palette of the desktop's sends WM_SYSCOLORCHANGE to every top-level
// window. Before that, the classic scheme (window white, active caption
// navy, window frame black, button face light grey, ...). 0 for an unknown
// index.
COLORREF GetSysColor(int index);
// Changes colours and sends WM_SYSCOLORCHANGE to every top-level window.
BOOL SetSysColors(int count, const int* indexes, const COLORREF* colors);
