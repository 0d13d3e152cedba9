// The services through which a running job talks to the user and creates its
// output files. They work with or without a main window.
#pragma once

#include "codec/methods.h"
#include "platform/types.h"
#include "shellcore/text.h"

// The longest message text and the longest status line, in characters.
constexpr int MESSAGE_TEXT_LIMIT = 383;
constexpr int STATUS_TEXT_LIMIT = 259;

// The main window's children that the services act on.
constexpr int IDC_STATUSLINE = 201;
constexpr int IDC_PROGRESSBAR = 202;

// Sent to the main window with wParam = percentage (WM_USER + 2).
constexpr UINT WM_PROGRESS = 0x0400 + 2;

// MakeOutFile's results besides a handle: the file cannot be created, or the
// user cancelled the save dialog or declined to overwrite.
constexpr int OUTFILE_FAILED = -2;
constexpr int OUTFILE_CANCELLED = -3;

// Formats the text (printf conversions; it is cut after MESSAGE_TEXT_LIMIT
// characters, never overflowing) and shows it in a message box owned by
// `owner` with the caption "Tressil" and `style` (MB_ buttons and icon).
// Returns the button pressed (IDOK, IDYES, IDNO, IDCANCEL). Without a display
// the platform's console behaviour answers.
int ShowMessage(HWND owner, UINT style, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Composes the status line (at most STATUS_TEXT_LIMIT characters, a CR LF
// between its two lines) and shows it in the main window's status line.
// Returns the composed text (static storage, valid until the next call); does
// nothing visible when there is no main window.
// The format named is Job().fileFormat.
const char* SetStatusText(codec::Operation operation, codec::CodeMethod method, const char* input,
                          const char* output, int part, int parts);

// Sends WM_PROGRESS with `percent` to the main window; returns its answer (1
// shown, 0 minimised), or 0 when there is no main window.
LRESULT ReportProgress(int percent);

// Takes up to n waiting messages of the program's windows off the queue, one
// at a time, translating and dispatching each. Returns n.
int ProcessPendingMessages(int n);

// Shows the hourglass and keeps the cursor it replaced; EndWaitCursor puts the
// kept cursor back and forgets it. Calls are not nested.
void BeginWaitCursor();
void EndWaitCursor();

// Creates an output file. `name` holds the proposed name and receives the
// name finally used; the operation (Encode or Decode) chooses the save
// dialog's filters and title. ask allows the save dialog (unless
// usedefaultnames is 1) and the question before an existing file is
// replaced. Returns a KAVRIL3 handle (mode 4, for writing), OUTFILE_FAILED
// after "Can't Write to %s." or OUTFILE_CANCELLED.
int MakeOutFile(HWND owner, char (&name)[PATH_TEXT_SIZE], codec::Operation operation, bool ask);
