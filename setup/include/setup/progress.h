// The progress dialog (dialog 3): three status lines, the file bar and the
// total bar of class "bluebar", and Cancel, which asks before it sets the
// run's cancel flag. It lives from the start of the run to its end and is
// hidden while the install dialog is up.
#pragma once

#include "platform/user.h"

namespace setup {

// Creates the dialog, hidden, and keeps it in the run (Run().progressDialog).
// NULL when it cannot be made.
HWND CreateProgressDialog();
void DestroyProgressDialog();

// Shows it with Cancel enabled and three empty status lines, and paints it.
void ShowProgressDialog();
void HideProgressDialog();

// Sets the status lines; a null text leaves its line alone. With `echo`
// false the console does not print them (for a text that is about to be
// replaced).
void SetStatusLines(const char* first, const char* second, const char* third, bool echo = true);

// Sets the bars to 0 to 100; -1 leaves a bar alone.
void SetBars(int file, int total);
inline void SetFileBar(int percent) {
    SetBars(percent, -1);
}

// Counts a step; the total bar shows counter x 100 / total.
void CountStep();

// n times: one waiting message of the program, if any, translated and
// dispatched, so that Cancel and painting work during long steps.
void PumpMessages(int n);

// Whether the status lines are also printed on standard output, as the
// console shows what the dialog shows.
void SetConsoleEcho(bool echo);

const DialogTemplate& ProgressTemplate();

}  // namespace setup
