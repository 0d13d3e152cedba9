// The open and save dialogs.
//
// Names are POSIX paths. The filter list is pairs of NUL-terminated strings
// (a description, then patterns separated by ';'), ended by an empty string:
// "Encoded Files\0*.UUE;*.XXE\0All Files\0*.*\0". Patterns match names
// without regard to case, since the lists were written for a desktop whose
// names have no case ("*.*" matches every name).
//
// Console behaviour (automation.h handlers first): the save dialog takes the
// proposed name in lpstrFile, made a full path against lpstrInitialDir or the
// current directory (an empty name cancels); the open dialog takes the
// proposed name when it names an existing file and cancels otherwise.
#pragma once

#include "platform/types.h"
#include "platform/user.h"

inline constexpr DWORD OFN_READONLY = 0x00000001;
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
inline constexpr DWORD OFN_NOVALIDATE = 0x00000100;
inline constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
inline constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
inline constexpr DWORD OFN_EXPLORER = 0x00080000;

struct OPENFILENAME {
    DWORD lStructSize;  // sizeof(OPENFILENAME); not checked
    HWND hwndOwner;
    LPCSTR lpstrFilter;    // NULL: every file
    DWORD nFilterIndex;    // 1 for the first pair; 0 is taken as 1
    LPSTR lpstrFile;       // in: the proposed name; out: the chosen name(s)
    DWORD nMaxFile;        // bytes of lpstrFile with the NUL
    LPSTR lpstrFileTitle;  // out (may be NULL): the chosen name without its directory
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;  // NULL: the current directory
    LPCSTR lpstrTitle;       // NULL: "Open" or "Save As"
    DWORD Flags;
    WORD nFileOffset;     // out: offset of the file name in lpstrFile
    WORD nFileExtension;  // out: offset of the extension (after the dot), 0 for none
    LPCSTR lpstrDefExt;   // added (with a dot) to a chosen name without an extension
};

// TRUE when the user chose; lpstrFile then holds the full name. With
// OFN_ALLOWMULTISELECT and more than one file chosen it holds the directory
// and the names, nFileOffset the offset of the first name: with OFN_EXPLORER
// each of them ended by a NUL and the list by a second NUL, so that any name
// can be read back; without it the directory, a space and the names
// separated by spaces (names with spaces cannot be told apart then; a single
// choice is never split).
// FALSE for a cancel or a failure: CommDlgExtendedError tells which. For
// FNERR_INVALIDFILENAME lpstrFile holds the name as typed; for
// FNERR_BUFFERTOOSMALL its first two bytes hold the size needed.
BOOL GetOpenFileName(OPENFILENAME* ofn);
BOOL GetSaveFileName(OPENFILENAME* ofn);

inline constexpr DWORD CDERR_DIALOGFAILURE = 0xFFFF;
inline constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
inline constexpr DWORD CDERR_INITIALIZATION = 0x0002;
inline constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;
inline constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

// The error of the last file dialog: 0 when the user cancelled (or it
// succeeded). A name is refused (FNERR_INVALIDFILENAME) when it is empty,
// holds a control character, or has a part longer than 255 bytes.
DWORD CommDlgExtendedError();
