// What the program says about itself: --help, --version, --list-formats, the
// usage line, and the start-up checks that keep it from running.
#pragma once

#include <cstdio>

#include "platform/types.h"

namespace console {

// The product name in captions and messages.
inline constexpr char PRODUCT_NAME[] = "Tressil";
// The last line of the two start-up failure messages: where to get help.
inline constexpr char SUPPORT_LINE[] = "ask the Tressil project for help.";

// The usage line and every option, and the exit statuses.
void PrintHelp(std::FILE* out);
// The program's version (from its version resource) and KAVRIL3's.
void PrintVersion(std::FILE* out);
// The posting styles: the name --format takes, the style's own name, and
// whether it is only decoded.
void PrintFormats(std::FILE* out);
// A usage error: "tressil: TEXT" and the hint, on `out`.
void PrintUsageError(std::FILE* out, const char* text);
// The usage line alone, and the hint (no file was named).
void PrintUsage(std::FILE* out);

// KAVRIL3's version as the program shows it: 304 is "3.04".
void FormatLibraryVersion(int version, char (&text)[16]);

// The start-up checks. Each shows its message (owned by `owner`) and answers
// false when the program cannot run: KAVRIL3 older than version 300, a
// missing help file (TheProgram().helpPath).
bool CheckHandleLibrary(HWND owner, int version);
bool CheckHelpFile(HWND owner);

}  // namespace console
