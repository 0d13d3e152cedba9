// The services through which a running job talks to the user and creates its
// output files. They compose what is said and pass it through the job seam
// (jobcore/seam.h), so they work with a window, in the console and in tests.
#pragma once

#include <cstdint>

#include "codec/methods.h"
#include "jobcore/text.h"
#include "platform/message_box_styles.h"
#include "platform/types.h"

// The longest message text and the longest status line, in characters.
constexpr int MESSAGE_TEXT_LIMIT = 383;
constexpr int STATUS_TEXT_LIMIT = 259;

// MakeOutFile's results besides a handle: the file cannot be created, or the
// user cancelled the save dialog or declined to overwrite.
constexpr int OUTFILE_FAILED = -2;
constexpr int OUTFILE_CANCELLED = -3;

// Formats the text (printf conversions; it is cut after MESSAGE_TEXT_LIMIT
// characters, never overflowing) and shows it in a message box owned by
// `owner` with the caption "Tressil" and `style` (MB_ buttons and icon).
// Returns the button pressed (IDOK, IDYES, IDNO, IDCANCEL).
int ShowMessage(HWND owner, UINT style, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// The errno in force when the message being shown (or shown last) was asked
// for: the cause of a failed call that the message is about (a console says
// it); meaningless for a message about anything else.
int MessageError();

// Composes the status line (at most STATUS_TEXT_LIMIT characters, a CR LF
// between its two lines) and shows it. Returns the composed text (static
// storage, valid until the next call). The format named is
// TheJob().fileFormat.
const char* SetStatusText(codec::Operation operation, codec::CodeMethod method, const char* input,
                          const char* output, int part, int parts);

// Tells that the input `name` changed its size while its job read it (from
// `before` bytes at the start to `after`); the job then ends.
void ShowInputChanged(HWND owner, const char* name, int64_t before, int64_t after);

// Shows the percentage; answers 1 when it was shown, 0 when it was not (no
// main window, or a minimised one).
LRESULT ReportProgress(int percent);

// Lets up to n waiting messages of the program's windows through, one at a
// time. Returns n.
int ProcessPendingMessages(int n);

// Shows the hourglass and keeps the cursor it replaced; EndWaitCursor puts the
// kept cursor back and forgets it. Calls are not nested.
void BeginWaitCursor();
void EndWaitCursor();

// Shows and enables the running job's Cancel button.
void ShowCancelButton();

// Creates an output file. `name` holds the proposed name and receives the
// name finally used; the operation (Encode or Decode) chooses the save
// dialog's filters and title. ask allows the save dialog (unless
// usedefaultnames is 1) and the question before an existing file is
// replaced. Returns a KAVRIL3 handle (mode 4, for writing), OUTFILE_FAILED
// after "Can't Write to %s." or OUTFILE_CANCELLED. Every output is made here
// and noted (jobcore/job_notes.h); when the -O name is "-", the name "-"
// makes the output that goes to standard output (jobcore/job_files.h), and
// `name` receives its scratch name.
int MakeOutFile(HWND owner, char (&name)[PATH_TEXT_SIZE], codec::Operation operation, bool ask);

// Gives `name` a number, "-1", "-2", ..., before the extension of its file
// name (or at its end), the first that names no existing file. False when no
// such name fits.
bool NumberOutputName(char (&name)[PATH_TEXT_SIZE]);

// The decoder's questions (the answers: jobcore/questions.h). Decode Error
// with the problem text; Retry Decoding with the reason text; Encode or
// Decode? about InputName() (jobstate.h).
int AskAboutLine(HWND owner, const char* problem);
int AskRetryFormat(HWND owner, const char* reason);
int AskEncodeOrDecode(HWND owner);
