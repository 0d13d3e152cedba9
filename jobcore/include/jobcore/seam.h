// The one seam through which a running job talks to the person: messages, the
// status line, progress, the pump that keeps a window alive, the wait cursor,
// the Cancel button, the save dialog for an output, and the decoder's three
// questions.
//
// The job core never shows anything itself. The shell installs a table over
// the window layer, the console one over the terminal, and tests one that
// records what a job said and answers its questions. Without any, the quiet
// table answers: messages go to standard error as "Tressil: text", nothing
// else shows, and every question takes its default answer.
#pragma once

#include "codec/methods.h"
#include "jobcore/text.h"
#include "platform/types.h"

// What became of a proposed output name.
enum class NameChoice {
    Chosen,     // `name` holds the name to use (the proposal, or another)
    Cancelled,  // the person declined: no output
};

struct JobSeam {
    // A message box with the caption "Tressil", `style` its buttons and icon
    // (MB_...); answers the button pressed (IDOK, IDYES, IDNO, IDCANCEL).
    int (*showMessage)(HWND owner, UINT style, const char* text);
    // The status line's new text (a CR LF in it starts a second line).
    void (*showStatus)(const char* text);
    // A progress percentage; 1 when it was shown, 0 when it was not (no
    // window, or a minimised one).
    LRESULT (*showProgress)(int percent);
    // Lets up to n waiting events of the person through, one at a time.
    void (*pumpMessages)(int n);
    // Shows the hourglass and answers the cursor it replaced; restoreCursor
    // puts a cursor so answered back.
    HCURSOR (*showWaitCursor)();
    void (*restoreCursor)(HCURSOR cursor);
    // The running job's Cancel button, shown and enabled.
    void (*showCancelButton)();
    // The save dialog for an output of `operation`: `name` holds the proposal
    // and receives the choice. Its own messages (an invalid name typed) are
    // the seam's business.
    NameChoice (*askOutputName)(HWND owner, char (&name)[PATH_TEXT_SIZE],
                                codec::Operation operation);
    // Decode Error for an invalid data line: one of the LINE_ answers of
    // jobcore/questions.h.
    int (*askAboutLine)(HWND owner, const char* problem);
    // Retry Decoding after a failed attempt: RETRY_ABORT, RETRY_TRY_ALL or a
    // FileFormat row to try.
    int (*askRetryFormat)(HWND owner, const char* reason);
    // Encode or Decode? for the input `inputName`: a WHICHCODE_ answer.
    int (*askEncodeOrDecode)(HWND owner, const char* inputName);
};

// The table in force.
const JobSeam& TheJobSeam();

// The table of no person: see the top of this header.
const JobSeam& QuietJobSeam();

// Puts `seam` in force for the rest of the run (the shell, the console).
void InstallJobSeam(const JobSeam& seam);

// Puts `seam` in force for the lifetime of the object, then the one before
// (tests).
class ScopedJobSeam {
  public:
    explicit ScopedJobSeam(const JobSeam& seam);
    ~ScopedJobSeam();
    ScopedJobSeam(const ScopedJobSeam&) = delete;
    ScopedJobSeam& operator=(const ScopedJobSeam&) = delete;

  private:
    JobSeam previous_;
};
