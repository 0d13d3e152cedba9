// The rules of a set of files that the window and the console share: which
// job a file gets, whether a set is joined, and the exit status a set leaves
// for scripts.
#pragma once

#include <string>
#include <vector>

#include "codec/methods.h"
#include "jobcore/job_result.h"

namespace console {

// Encode or Decode for the file `name`, by forceEncode and the decodemethod
// setting; sets codeMethod when it answers Decode by the name's extension,
// by the data (Auto) or by a fixed method.
codec::Operation OperationForName(const char* name);

// Whether a set is joined into one input before it is decoded: the join
// setting is on, the set holds more than one file, and each of them is to be
// decoded.
bool SetIsJoined(const std::vector<std::string>& names);

// The program's exit status.
enum ExitStatus : int {
    EXIT_ALL_DONE = 0,         // every job of the command-line set succeeded
    EXIT_STARTUP_FAILED = 1,   // a bad command line, or start-up failed; nothing was done
    EXIT_JOB_FAILED = 2,       // a job of the set failed, was cancelled, or a file was left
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

// Whether the last decode's sizes or sums disagree with what it decoded, as
// the report counts them (only while decodetestchecksum is 1).
bool ChecksumsDisagree(codec::Operation operation);

}  // namespace console
