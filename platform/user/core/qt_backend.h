// The Qt backend of the user half: everything that needs Qt lives in
// libtressil_user_qt.so, which this library loads with dlopen on the first
// call that needs it, so a program that makes no window never loads Qt. The
// backend hands over one table of entries; every function of the interface
// that it carries out is a row of TRESSIL_QT_ENTRIES, and this library
// defines each as a call through the table. The backend hides everything
// else it defines, so none of its definitions can stand in for one of this
// library's.
//
// A row: the result type, the entry's name in the table, the function (with
// its namespace), its parameters (without default arguments) and the
// arguments that pass them on. A function declared in a public header and
// defined in the backend without a row cannot be linked by its callers.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "classes.h"
#include "platform/automation.h"
#include "platform/commdlg.h"
#include "platform/dde.h"
#include "platform/gdi.h"
#include "platform/help.h"
#include "platform/helpwindow.h"
#include "platform/shellapi.h"
#include "platform/user.h"

// clang-format off
#define TRESSIL_QT_ENTRIES(E) \
    E(HWND, CreateWindow, CreateWindow, (LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height, HWND parent, HMENU hMenu, HINSTANCE instance, LPVOID param), (className, windowName, style, x, y, width, height, parent, hMenu, instance, param)) \
    E(BOOL, DestroyWindow, DestroyWindow, (HWND window), (window)) \
    E(BOOL, IsWindow, IsWindow, (HWND window), (window)) \
    E(LRESULT, DefWindowProc, DefWindowProc, (HWND window, UINT message, WPARAM wParam, LPARAM lParam), (window, message, wParam, lParam)) \
    E(WORD, GetWindowWord, GetWindowWord, (HWND window, int index), (window, index)) \
    E(WORD, SetWindowWord, SetWindowWord, (HWND window, int index, WORD value), (window, index, value)) \
    E(LONG, GetWindowLong, GetWindowLong, (HWND window, int index), (window, index)) \
    E(LONG, SetWindowLong, SetWindowLong, (HWND window, int index, LONG value), (window, index, value)) \
    E(BOOL, SetWindowText, SetWindowText, (HWND window, LPCSTR text), (window, text)) \
    E(int, GetWindowText, GetWindowText, (HWND window, LPSTR buffer, int size), (window, buffer, size)) \
    E(int, GetWindowTextLength, GetWindowTextLength, (HWND window), (window)) \
    E(BOOL, ShowWindow, ShowWindow, (HWND window, int command), (window, command)) \
    E(BOOL, IsWindowVisible, IsWindowVisible, (HWND window), (window)) \
    E(BOOL, IsIconic, IsIconic, (HWND window), (window)) \
    E(BOOL, EnableWindow, EnableWindow, (HWND window, BOOL enable), (window, enable)) \
    E(BOOL, IsWindowEnabled, IsWindowEnabled, (HWND window), (window)) \
    E(BOOL, MoveWindow, MoveWindow, (HWND window, int x, int y, int width, int height, BOOL repaint), (window, x, y, width, height, repaint)) \
    E(BOOL, SetWindowPos, SetWindowPos, (HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags), (window, insertAfter, x, y, width, height, flags)) \
    E(BOOL, GetClientRect, GetClientRect, (HWND window, RECT* rect), (window, rect)) \
    E(BOOL, GetWindowRect, GetWindowRect, (HWND window, RECT* rect), (window, rect)) \
    E(BOOL, ScreenToClient, ScreenToClient, (HWND window, POINT* point), (window, point)) \
    E(BOOL, InvalidateRect, InvalidateRect, (HWND window, const RECT* rect, BOOL erase), (window, rect, erase)) \
    E(BOOL, UpdateWindow, UpdateWindow, (HWND window), (window)) \
    E(HWND, GetParent, GetParent, (HWND window), (window)) \
    E(HWND, GetDlgItem, GetDlgItem, (HWND dialog, int id), (dialog, id)) \
    E(int, GetDlgCtrlID, GetDlgCtrlID, (HWND window), (window)) \
    E(HWND, GetFocus, GetFocus, (), ()) \
    E(HWND, SetFocus, SetFocus, (HWND window), (window)) \
    E(HWND, FindWindow, FindWindow, (LPCSTR className, LPCSTR windowName), (className, windowName)) \
    E(int, GetSystemMetrics, GetSystemMetrics, (int index), (index)) \
    E(LRESULT, SendMessage, SendMessage, (HWND window, UINT message, WPARAM wParam, LPARAM lParam), (window, message, wParam, lParam)) \
    E(BOOL, PostMessage, PostMessage, (HWND window, UINT message, WPARAM wParam, LPARAM lParam), (window, message, wParam, lParam)) \
    E(void, PostQuitMessage, PostQuitMessage, (int exitCode), (exitCode)) \
    E(BOOL, GetMessage, GetMessage, (MSG* msg, HWND window, UINT first, UINT last), (msg, window, first, last)) \
    E(BOOL, PeekMessage, PeekMessage, (MSG* msg, HWND window, UINT first, UINT last, UINT remove), (msg, window, first, last, remove)) \
    E(BOOL, TranslateMessage, TranslateMessage, (const MSG* msg), (msg)) \
    E(LRESULT, DispatchMessage, DispatchMessage, (const MSG* msg), (msg)) \
    E(INT_PTR, DialogBox, DialogBox, (const DialogTemplate& dialog, HWND owner, DLGPROC proc), (dialog, owner, proc)) \
    E(INT_PTR, DialogBoxParam, DialogBoxParam, (const DialogTemplate& dialog, HWND owner, DLGPROC proc, LPARAM param), (dialog, owner, proc, param)) \
    E(HWND, CreateDialog, CreateDialog, (const DialogTemplate& dialog, HWND owner, DLGPROC proc), (dialog, owner, proc)) \
    E(HWND, CreateDialogParam, CreateDialogParam, (const DialogTemplate& dialog, HWND owner, DLGPROC proc, LPARAM param), (dialog, owner, proc, param)) \
    E(BOOL, EndDialog, EndDialog, (HWND dialog, INT_PTR result), (dialog, result)) \
    E(LRESULT, DefDlgProc, DefDlgProc, (HWND dialog, UINT message, WPARAM wParam, LPARAM lParam), (dialog, message, wParam, lParam)) \
    E(BOOL, MapDialogRect, MapDialogRect, (HWND dialog, RECT* rect), (dialog, rect)) \
    E(LONG, GetDialogBaseUnits, GetDialogBaseUnits, (), ()) \
    E(BOOL, CheckDlgButton, CheckDlgButton, (HWND dialog, int id, UINT check), (dialog, id, check)) \
    E(UINT, IsDlgButtonChecked, IsDlgButtonChecked, (HWND dialog, int id), (dialog, id)) \
    E(BOOL, CheckRadioButton, CheckRadioButton, (HWND dialog, int first, int last, int check), (dialog, first, last, check)) \
    E(BOOL, SetDlgItemText, SetDlgItemText, (HWND dialog, int id, LPCSTR text), (dialog, id, text)) \
    E(UINT, GetDlgItemText, GetDlgItemText, (HWND dialog, int id, LPSTR buffer, int size), (dialog, id, buffer, size)) \
    E(UINT, GetDlgItemInt, GetDlgItemInt, (HWND dialog, int id, BOOL* translated, BOOL isSigned), (dialog, id, translated, isSigned)) \
    E(LRESULT, SendDlgItemMessage, SendDlgItemMessage, (HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam), (dialog, id, message, wParam, lParam)) \
    E(HMENU, LoadMenuIndirect, LoadMenuIndirect, (const MenuTemplate& menu), (menu)) \
    E(HMENU, GetMenu, GetMenu, (HWND window), (window)) \
    E(HMENU, GetSubMenu, GetSubMenu, (HMENU menu, int position), (menu, position)) \
    E(int, GetMenuItemCount, GetMenuItemCount, (HMENU menu), (menu)) \
    E(BOOL, AppendMenu, AppendMenu, (HMENU menu, UINT flags, UINT_PTR id, LPCSTR text), (menu, flags, id, text)) \
    E(UINT, EnableMenuItem, EnableMenuItem, (HMENU menu, UINT item, UINT flags), (menu, item, flags)) \
    E(UINT, GetMenuState, GetMenuState, (HMENU menu, UINT item, UINT flags), (menu, item, flags)) \
    E(int, GetMenuString, GetMenuString, (HMENU menu, UINT item, LPSTR buffer, int size, UINT flags), (menu, item, buffer, size, flags)) \
    E(BOOL, DrawMenuBar, DrawMenuBar, (HWND window), (window)) \
    E(HMENU, GetSystemMenu, GetSystemMenu, (HWND window, BOOL revert), (window, revert)) \
    E(HACCEL, CreateAcceleratorTable, CreateAcceleratorTable, (const ACCEL* entries, int count), (entries, count)) \
    E(BOOL, DestroyAcceleratorTable, DestroyAcceleratorTable, (HACCEL table), (table)) \
    E(int, TranslateAccelerator, TranslateAccelerator, (HWND window, HACCEL table, MSG* msg), (window, table, msg)) \
    E(int, MessageBox, MessageBox, (HWND owner, LPCSTR text, LPCSTR caption, UINT style), (owner, text, caption, style)) \
    E(BOOL, MessageBeep, MessageBeep, (UINT type), (type)) \
    E(HCURSOR, SetCursor, SetCursor, (HCURSOR cursor), (cursor)) \
    E(HICON, CreateIconFromPixels, CreateIconFromPixels, (int width, int height, const COLORREF* pixels), (width, height, pixels)) \
    E(BOOL, SetIconResource, SetIconResource, (LPCSTR name, HICON icon), (name, icon)) \
    E(HICON, LoadIcon, LoadIcon, (HINSTANCE instance, LPCSTR name), (instance, name)) \
    E(HDC, BeginPaint, BeginPaint, (HWND window, PAINTSTRUCT* paint), (window, paint)) \
    E(BOOL, EndPaint, EndPaint, (HWND window, const PAINTSTRUCT* paint), (window, paint)) \
    E(HGDIOBJ, GetStockObject, GetStockObject, (int object), (object)) \
    E(HFONT, CreateFont, CreateFont, (int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR face), (height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet, outPrecision, clipPrecision, quality, pitchAndFamily, face)) \
    E(HBRUSH, CreateSolidBrush, CreateSolidBrush, (COLORREF color), (color)) \
    E(BOOL, DeleteObject, DeleteObject, (HGDIOBJ object), (object)) \
    E(int, FillRect, FillRect, (HDC dc, const RECT* rect, HBRUSH brush), (dc, rect, brush)) \
    E(int, FrameRect, FrameRect, (HDC dc, const RECT* rect, HBRUSH brush), (dc, rect, brush)) \
    E(COLORREF, SetBkColor, SetBkColor, (HDC dc, COLORREF color), (dc, color)) \
    E(COLORREF, SetTextColor, SetTextColor, (HDC dc, COLORREF color), (dc, color)) \
    E(DWORD, GetTextExtent, GetTextExtent, (HDC dc, LPCSTR text, int count), (dc, text, count)) \
    E(BOOL, ExtTextOut, ExtTextOut, (HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const int* dx), (dc, x, y, options, rect, text, count, dx)) \
    E(BOOL, TextOut, TextOut, (HDC dc, int x, int y, LPCSTR text, int count), (dc, x, y, text, count)) \
    E(BOOL, GetOpenFileName, GetOpenFileName, (OPENFILENAME* ofn), (ofn)) \
    E(BOOL, GetSaveFileName, GetSaveFileName, (OPENFILENAME* ofn), (ofn)) \
    E(DWORD, CommDlgExtendedError, CommDlgExtendedError, (), ()) \
    E(void, DragAcceptFiles, DragAcceptFiles, (HWND window, BOOL accept), (window, accept)) \
    E(UINT, DragQueryFile, DragQueryFile, (HDROP drop, UINT index, LPSTR buffer, UINT size), (drop, index, buffer, size)) \
    E(BOOL, DragQueryPoint, DragQueryPoint, (HDROP drop, POINT* point), (drop, point)) \
    E(void, DragFinish, DragFinish, (HDROP drop), (drop)) \
    E(BOOL, WinHelp, WinHelp, (HWND window, LPCSTR helpFile, UINT command, ULONG_PTR data), (window, helpFile, command, data)) \
    E(HELPPROVIDER, SetHelpProvider, SetHelpProvider, (HELPPROVIDER provider), (provider)) \
    E(void, InstallHelpWindow, InstallHelpWindow, (), ()) \
    E(BOOL, HelpWindowProvider, HelpWindowProvider, (HWND window, LPCSTR helpFile, UINT command, ULONG_PTR data), (window, helpFile, command, data)) \
    E(platform::help::HelpView, CurrentHelpView, platform::help::CurrentHelpView, (), ()) \
    E(bool, PressHelpKey, platform::help::PressHelpKey, (UINT vk, UINT modifiers), (vk, modifiers)) \
    E(std::vector<std::string>, HelpTopics, platform::help::HelpTopics, (const char* helpFile), (helpFile)) \
    E(LPARAM, PackDDElParam, PackDDElParam, (UINT message, UINT_PTR low, UINT_PTR high), (message, low, high)) \
    E(BOOL, UnpackDDElParam, UnpackDDElParam, (UINT message, LPARAM lParam, UINT_PTR* low, UINT_PTR* high), (message, lParam, low, high)) \
    E(BOOL, DdeWaitMessage, DdeWaitMessage, (HWND window, UINT message, DWORD limitMs, MSG* msg), (window, message, limitMs, msg)) \
    E(void, StopShell, platform::desktop::StopShell, (), ()) \
    E(void, RunAsOtherTask, platform::desktop::RunAsOtherTask, (HWND window), (window)) \
    E(bool, ParseShellCommands, platform::desktop::ParseShellCommands, (const std::string& text, std::vector<platform::desktop::ShellCommand>& commands), (text, commands)) \
    E(std::string, ShellArgument, platform::desktop::ShellArgument, (const std::string& text), (text)) \
    E(platform::automation::MessageBoxHandler, SetMessageBoxHandler, platform::automation::SetMessageBoxHandler, (platform::automation::MessageBoxHandler handler), (std::move(handler))) \
    E(platform::automation::FileDialogHandler, SetFileDialogHandler, platform::automation::SetFileDialogHandler, (platform::automation::FileDialogHandler handler), (std::move(handler))) \
    E(platform::automation::DialogHandler, SetDialogHandler, platform::automation::SetDialogHandler, (platform::automation::DialogHandler handler), (std::move(handler))) \
    E(HWND, FindChild, platform::automation::FindChild, (HWND parent, int id), (parent, id)) \
    E(BOOL, ClickButton, platform::automation::ClickButton, (HWND parent, int id), (parent, id)) \
    E(BOOL, PressKey, platform::automation::PressKey, (HWND window, UINT vk, UINT modifiers), (window, vk, modifiers)) \
    E(BOOL, TypeText, platform::automation::TypeText, (HWND window, const std::string& text), (window, text)) \
    E(BOOL, DropFiles, platform::automation::DropFiles, (HWND window, const std::vector<std::string>& paths, POINT point), (window, paths, point)) \
    E(BOOL, ChooseMenuItem, platform::automation::ChooseMenuItem, (HWND window, UINT id, bool systemMenu), (window, id, systemMenu)) \
    E(BOOL, CloseFromDesktop, platform::automation::CloseFromDesktop, (HWND window), (window)) \
    E(BOOL, ResizeFromDesktop, platform::automation::ResizeFromDesktop, (HWND window, int width, int height), (window, width, height)) \
    E(BOOL, QueryEndSession, platform::automation::QueryEndSession, (), ()) \
    E(BOOL, ProcessPending, platform::automation::ProcessPending, (int ms), (ms)) \
    E(platform::automation::WindowPixels, GrabWindow, platform::automation::GrabWindow, (HWND window), (window)) \
    E(std::vector<platform::automation::HelpCall>, HelpCalls, platform::automation::HelpCalls, (), ()) \
    E(void, ClearHelpCalls, platform::automation::ClearHelpCalls, (), ())

// Entries that this library answers itself until the backend is loaded (the
// system colours, the console behaviour) or that stand behind records of its
// own (the shell's stand-in, the shell made absent).
#define TRESSIL_QT_INNER_ENTRIES(E) \
    E(COLORREF, GetSysColor, GetSysColor, (int index), (index)) \
    E(BOOL, SetSysColors, SetSysColors, (int count, const int* indexes, const COLORREF* colors), (count, indexes, colors)) \
    E(BOOL, IsConsoleMode, IsConsoleMode, (), ()) \
    E(UINT, ShellStandIn, platform::user::ShellStandIn, (const std::string& tail, UINT show), (tail, show)) \
    E(void, SetShellAbsent, platform::user::SetShellAbsent, (bool absent), (absent))
// clang-format on

namespace platform::user {

// The backend's side of the shell's stand-in (progman.cpp).
UINT ShellStandIn(const std::string& tail, UINT show);
// Its row stands in TRESSIL_QT_INNER_ENTRIES, which qt_backend.cpp does not run through
// TRESSIL_QT_FORWARD, so that file gives this name no forwarding definition. The row yields only a
// table member, called as QtBackend().SetShellAbsent(absent), which loads Qt if need be, or
// through LoadedQtBackend() once that is not null. The declaration must agree with the row in
// result and parameters, or the function's address will not fit the member's pointer type.
void SetShellAbsent(bool absent);

// What the backend hands over.
struct QtBackendEntries {
    // Load() compares this with its own sizeof before it uses any other entry, and a difference
    // ends the process through CannotLoad. It has to stay the first member, so that both builds
    // find it at the same offset however many rows follow. With 8-byte function pointers one added
    // row makes the table 8 bytes larger, which the comparison catches. Two rows swapped, or a row
    // with other parameters, leave the size as it was, so after such a change both libraries must
    // be built anew from the same header.
    size_t size;  // sizeof(QtBackendEntries) as the backend was built
    // Unlike the rows below, these procedures are not reached by a forwarding function: Load()
    // hands them to SetStandardClassProcs once the size has matched. That happens a single time,
    // on the load that succeeds, and before gLoaded is set, so LoadedQtBackend() still returns
    // null while SetStandardClassProcs runs. The array's length is part of
    // sizeof(QtBackendEntries), so a backend built with another STANDARD_CLASS_COUNT is refused. A
    // new order of the classes with the same count is not noticed, and needs both libraries
    // rebuilt.
    WNDPROC standardProcs[STANDARD_CLASS_COUNT];
// Makes a function pointer out of a row: E(BOOL, IsWindow, IsWindow, (HWND window), (window))
// becomes BOOL(*IsWindow)(HWND window); and the third and fifth fields go unused. The member has a
// field of its own because the function may carry a namespace, as platform::help::PressHelpKey
// does, which cannot name a member. The parentheses round the parameters keep their commas from
// splitting the macro argument and serve as the parameter list itself. A result type with a bare
// comma, such as std::pair<int, int>, would be split, so it needs an alias first.
#define TRESSIL_QT_MEMBER(result, member, function, parameters, arguments) \
    result(*member) parameters;
    // Members are laid out in the order of the rows, the forwarded list first and the inner one
    // after it, and since both share one struct a member name may occur only once across the two.
    // The choice of list decides who defines the function: a row here also gets a definition in
    // qt_backend.cpp that loads Qt when called, a row in the inner list gets the pointer alone.
    // IsConsoleMode belongs to the inner list because program.cpp defines it and answers from the
    // environment while LoadedQtBackend() is null; a row here would define it twice.
    TRESSIL_QT_ENTRIES(TRESSIL_QT_MEMBER)
    TRESSIL_QT_INNER_ENTRIES(TRESSIL_QT_MEMBER)
#undef TRESSIL_QT_MEMBER
};

// The backend, loaded on the first call. When it cannot be loaded the
// process ends with a message: nothing of the window layer can go on.
const QtBackendEntries& QtBackend();
// The backend if it is loaded, NULL otherwise.
const QtBackendEntries* LoadedQtBackend();

}  // namespace platform::user

// The one symbol that the backend exports.
#define TRESSIL_QT_BACKEND_SYMBOL "TressilUserQtBackend"
// Load() finds this function by name with dlsym, and extern "C" keeps the name free of C++
// mangling so that it equals the string in TRESSIL_QT_BACKEND_SYMBOL; rename both together. Load()
// casts the address to its own EntryPoint type, so the compiler does not notice there if the
// signature here changes. The table returned must stay valid until the process ends, because
// gLoaded keeps the pointer and each forwarded call reads through it; the library handle is not
// closed after a successful load. A null result ends the process just as a wrong size does.
extern "C" const platform::user::QtBackendEntries* TressilUserQtBackend();
