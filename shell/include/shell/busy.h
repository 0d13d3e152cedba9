// The busy state: the switch between idle and a running job, and where the
// job runs.
#pragma once

#include <string>

#include "platform/user.h"

// Switches the shell between idle (false) and busy (true): drops accepted
// only when idle; the job commands of the menu and the system menu greyed
// while busy; the Cancel button shown and enabled only while busy; the status
// line and the bar emptied; the cancel request cleared. Going busy with an
// inputPath that names a directory makes that directory current for the job
// and leaves only the file name in inputPath; going idle puts back the
// directory that was current before.
void SetBusy(HWND main, bool on);

// `name` as it is seen from the directory the last job ran in (the current
// directory while it ran), so that names the job left without a directory can
// still be found after the previous directory is back: unchanged when it is
// absolute or when no job has run.
std::string InJobDirectory(const char* name);

// Forgets the directories of earlier jobs (a fresh start, for tests).
void ResetBusyState();

// The main window's answer to the progress message (WM_USER + 2): passes it on
// to the bar and answers 1, or answers 0 while the window is minimised.
LRESULT ForwardProgress(HWND main, WPARAM wParam, LPARAM lParam);
