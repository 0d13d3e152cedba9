// What follows a job: the report, the removal of a failed job's output, the
// step to the next queued file, the end of a set, and the exit status that a
// command-line set leaves for scripts.
#pragma once

#include "codec/methods.h"
#include "console/set_rules.h"
#include "jobcore/job_result.h"
#include "platform/user.h"

// Steps the queue after a job, ends a finished set (a command-line set ends
// the program), closes the window when a close was asked for during the job,
// reports otherwise, and removes a join's temporary input. True when more
// files of the set wait (the caller posts WM_NEXTFILE).
bool AfterJob(HWND owner, JobResult result, codec::Operation operation);

// The one message box (or the checksum details dialog) that tells how a job
// went; nothing with nostatusmessages 1.
void ReportResult(HWND owner, JobResult result, codec::Operation operation,
                  codec::CodeMethod method, int parts);

// The exit status a command-line set leaves, and its rules, are the
// console's (console/set_rules.h), which the window follows as well.
using console::EXIT_ALL_DONE;
using console::EXIT_APPARENTLY;
using console::EXIT_CHECKSUM_ERRORS;
using console::EXIT_JOB_FAILED;
using console::EXIT_STARTUP_FAILED;
using console::ExitStatus;
using console::NoteSetOutcome;
using console::OutcomeOfJob;
using console::ResetExitStatus;
using console::SetExitStatus;
