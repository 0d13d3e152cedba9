// What follows a job: the report, the removal of a failed job's output, the
// step to the next queued file, the end of a set, and the exit status that a
// command-line set leaves for scripts.
#pragma once

#include "codec/methods.h"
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

// The program's exit status.
enum ExitStatus : int {
    EXIT_ALL_DONE = 0,         // every job of the command-line set succeeded
    EXIT_STARTUP_FAILED = 1,   // start-up failed; nothing was done
    EXIT_JOB_FAILED = 2,       // a job of the set failed, was cancelled, or a file was left out
    EXIT_CHECKSUM_ERRORS = 3,  // a decode finished, but sizes or checksums disagree
    EXIT_APPARENTLY = 4,       // a decode finished "Apparently" (lines skipped or forced)
};

// Notes the outcome of one job (or one refusal) of the command-line set; the
// status of the run is the worst noted: a failure before checksum errors,
// checksum errors before "Apparently".
void NoteSetOutcome(ExitStatus status);
ExitStatus SetExitStatus();
void ResetExitStatus();

// The status a finished job of the command-line set stands for.
ExitStatus OutcomeOfJob(JobResult result, codec::Operation operation);
