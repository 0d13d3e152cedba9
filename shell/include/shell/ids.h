// The numbers of the program's window: command ids of the menu, the
// accelerators and the system menu, its private messages, the controls of the
// main window and the dialog resources.
#pragma once

#include "platform/user.h"
#include "shellui/main_window_ids.h"

// Commands of the main menu and the accelerator table.
constexpr UINT IDM_DECODE = 100;
constexpr UINT IDM_ENCODE = 101;
constexpr UINT IDM_EXIT = 102;
constexpr UINT IDM_ABOUT = 103;
constexpr UINT IDM_CFGGENERAL = 104;
constexpr UINT IDM_CFGENCODE = 105;
constexpr UINT IDM_CFGDECODE = 106;
constexpr UINT IDM_HELPINDEX = 107;
constexpr UINT IDM_HELPKEYBOARD = 110;
constexpr UINT IDM_HELPCOMMANDS = 111;
constexpr UINT IDM_HELPPROCEDURES = 112;
constexpr UINT IDM_HELPSUPPORT = 116;
constexpr UINT IDM_HELPCANTENCODE = 117;
constexpr UINT IDM_HELPCANTDECODE = 118;

// The two entries that start-up appends to the system menu.
constexpr WPARAM SC_DECODEFILE = 0x0500;  // 1280
constexpr WPARAM SC_ENCODEFILE = 0x0510;  // 1296

// Children of the main window and its progress message, which the window
// seam acts on as well.
using shellui::IDC_CANCELBUTTON;
using shellui::IDC_PROGRESSBAR;
using shellui::IDC_STATUSLINE;
using shellui::WM_PROGRESS;

// Private messages of the main window.
constexpr UINT WM_ENCODEFILE = WM_USER + 200;  // lParam: a file name to encode
constexpr UINT WM_DECODEFILE = WM_USER + 201;  // lParam: a file name to decode
constexpr UINT WM_NEXTFILE = WM_USER + 202;    // dispatch the current entry of the queue

// Dialog resources of the program itself.
constexpr int IDD_ABOUT = 301;

// Controls of the About box.
constexpr int IDC_ABOUTVERSION = 192;
constexpr int IDC_ABOUTNOTICE = 194;
constexpr int IDC_ABOUTPRODUCT = 195;
