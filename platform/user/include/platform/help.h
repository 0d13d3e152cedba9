// Help: WinHelp hands a request to the help provider, the piece that shows a
// help file (the program plugs in its help window). Every request is also
// recorded for tests (automation.h).
#pragma once

#include "platform/types.h"
#include "platform/user.h"

inline constexpr UINT HELP_CONTEXT = 0x0001;  // data: a context number
inline constexpr UINT HELP_QUIT = 0x0002;     // close the help file's window
inline constexpr UINT HELP_INDEX = 0x0003;    // the file's index
inline constexpr UINT HELP_CONTENTS = 0x0003;
inline constexpr UINT HELP_HELPONHELP = 0x0004;
inline constexpr UINT HELP_KEY = 0x0101;  // data: a keyword, (ULONG_PTR)(LPCSTR)

// Shows help from `helpFile` (a full path). Returns the provider's answer, or
// FALSE when no provider is installed (nothing is shown then).
BOOL WinHelp(HWND window, LPCSTR helpFile, UINT command, ULONG_PTR data);

// What shows help: called by WinHelp with its arguments unchanged.
typedef BOOL (*HELPPROVIDER)(HWND window, LPCSTR helpFile, UINT command, ULONG_PTR data);
// Installs a provider (NULL removes it) and returns the previous one.
HELPPROVIDER SetHelpProvider(HELPPROVIDER provider);
