// The report after each job, the end of a set, and the exit status.
#include "shell/results.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "encoder/encoder.h"
#include "engines.h"
#include "jobcore/job_files.h"
#include "jobcore/job_notes.h"
#include "jobcore/jobstate.h"
#include "jobcore/outputs.h"
#include "jobcore/services.h"
#include "jobcore/settings.h"
#include "jobcore/signals.h"
#include "shell/busy.h"
#include "shell/ids.h"
#include "shell/mainwnd.h"

namespace {

using codec::CodeMethod;
using codec::Operation;

bool ChecksumsDisagree(Operation operation) {
    return console::ChecksumsDisagree(operation);
}

// The job has removed what it wrote; an output it left unfinished goes too.
// Whatever the output's name holds stays: the job never completed a file
// there, and a file of that name is someone else's.
void RemoveOutput() {
    DiscardOutFileNamed(TheJob().outputPath);
}

// The end of a set: the queue emptied, the set's flags and names cleared,
// and what waits for the end given its last bytes.
void EndSet() {
    JobState& job = TheJob();
    QueueClear();
    job.listMode = false;
    job.operation = Operation::None;
    job.forceEncode = false;
    job.outputOverride[0] = '\0';
    job.nameOverride[0] = '\0';
    job.outputDirectory.clear();
    // A Single File batch whose last file was not encoded keeps its output
    // open until now.
    encoder::EndEncodeBatch();
    if (FinishStandardOutput() < 0) {
        NoteSetOutcome(EXIT_JOB_FAILED);
    }
    ClearJobNotes(true);
}

}  // namespace

namespace {

// The job's result in one line, which the status line keeps until the next
// job starts: so the last result of a set stays to be seen.
std::string ResultLine(JobResult result, Operation operation) {
    const JobState& job = TheJob();
    const char* op = codec::OperationName(operation);
    const char* m = codec::MethodName(job.codeMethod);
    const char* name = BaseName(InputName());
    const char* output = BaseName(job.outputPath);
    char line[STATUS_TEXT_LIMIT + 1] = "";
    switch (result) {
        case JobResult::Done: {
            const char* word = job.apparently ? "Apparently" : "Successfully";
            const char* link = operation == Operation::Encode ? "to" : "as";
            if (job.partCount > 1 && operation == Operation::Encode) {
                char first[PATH_TEXT_SIZE];
                char last[PATH_TEXT_SIZE];
                encoder::BuildPartName(job.inputPath, first, job.codeMethod, 1, job.partCount);
                encoder::BuildPartName(job.inputPath, last, job.codeMethod, job.partCount,
                                       job.partCount);
                std::snprintf(line, sizeof line, "%s %s %s %sd %d Parts to %s thru %s", name, word,
                              m, op, job.partCount, BaseName(first), BaseName(last));
            } else if (job.partCount > 1) {
                std::snprintf(line, sizeof line, "%s %s %s %sd %d Parts %s %s", name, word, m, op,
                              job.partCount, link, output);
            } else {
                std::snprintf(line, sizeof line, "%s %s %s %sd %s %s", name, word, m, op, link,
                              output);
            }
            if (ChecksumsDisagree(operation)) {
                const size_t used = std::strlen(line);
                std::snprintf(line + used, sizeof line - used, "; sizes or checksums differ");
            }
            break;
        }
        case JobResult::Failed:
        case JobResult::FailedShown:
            std::snprintf(line, sizeof line, "Could not %s %s %s", m, op, name);
            break;
        case JobResult::Cancelled:
            std::snprintf(line, sizeof line, "%s %s of %s Aborted", m, op, name);
            break;
        default:
            break;
    }
    return line;
}

void ShowResultLine(HWND owner, const std::string& line) {
    if (HWND status = GetDlgItem(owner, IDC_STATUSLINE)) {
        SetWindowText(status, line.c_str());
    }
}

}  // namespace

bool AfterJob(HWND owner, JobResult result, Operation operation) {
    JobState& job = TheJob();
    FileQueue& queue = TheFileQueue();
    // A close asked for during the job ends the program without a report;
    // so does a signal, which stopped the job as Cancel does.
    const bool stopped = PendingSignal() != 0;
    const bool closeAsked = job.quitRequested || stopped;
    bool report = true;
    bool more = false;
    if (stopped) {
        // Nothing unfinished is kept, a Single File batch's output among it,
        // and the rest of the set is left.
        DiscardOutFiles();
        encoder::EndEncodeBatch();
        QueueClear();
        job.listMode = false;
        job.quitRequested = true;
    }
    ShowResultLine(owner, ResultLine(result, operation));
    if (queue.count > 0) {
        if (!job.listMode) {
            const ExitStatus outcome = OutcomeOfJob(result, operation);
            NoteSetOutcome(outcome);
            // A command-line set with a window (a file opened from the file
            // manager) tells what did not go as it should before the window
            // closes: "Apparently", checksum differences, failures.
            report = outcome != EXIT_ALL_DONE && TheMainWindow().onDisplay;
        } else {
            report = true;
        }
        if (queue.current >= 0 && queue.current < queue.count) {
            queue.slots[queue.current].clear();
        }
        ++queue.current;
        if (queue.current >= queue.count) {
            if (!job.listMode) {
                // A command-line set ends the program.
                job.quitRequested = true;
            }
            EndSet();
        } else if (TheJobNotes().setCancelled) {
            // Cancel to "Overwrite Existing" ends the whole set.
            if (!job.listMode) {
                NoteSetOutcome(EXIT_JOB_FAILED);
                job.quitRequested = true;
                report = false;
            }
            EndSet();
        } else {
            more = true;
        }
    }
    if (report && !closeAsked) {
        ReportResult(owner, result, operation, job.codeMethod, job.partCount);
    }
    if (job.quitRequested) {
        PostMessage(owner, WM_CLOSE, 0, 0);
    }
    if (job.deleteInputAfterJob) {
        RemoveFile(InJobDirectory(job.inputPath).c_str());
    }
    job.deleteInputAfterJob = false;
    job.setName[0] = '\0';
    job.inputPath[0] = '\0';
    job.apparently = false;
    job.resultNote[0] = '\0';
    if (queue.count == 0) {
        // A job from the menu, or the end of a set: nothing carries over.
        ClearJobNotes(true);
    }
    return more;
}

void ReportResult(HWND owner, JobResult result, Operation operation, CodeMethod method, int parts) {
    if (TheSettings().nostatusmessages == 1) {
        return;
    }
    JobState& job = TheJob();
    const char* op = codec::OperationName(operation);
    const char* m = codec::MethodName(method);
    const bool encode = operation == Operation::Encode;
    const char* link = encode ? "to" : "as";
    const char* name = BaseName(InputName());
    const char* word = job.apparently ? "Apparently" : "Successfully";

    switch (result) {
        case JobResult::Declined:
        case JobResult::FailedShown:
            return;
        case JobResult::Failed:
            RemoveOutput();
            ShowMessage(owner, MB_OK | MB_ICONEXCLAMATION, "Could not %s %s %s", m, op, name);
            return;
        case JobResult::Cancelled:
            RemoveOutput();
            ShowMessage(owner, MB_OK | MB_ICONINFORMATION, "%s %s of %s Aborted", m, op, name);
            return;
        case JobResult::Done:
            break;
        default:
            // EncodeInstead is the dispatcher's to act on, never reported.
            ShowMessage(owner, MB_OK, "Invalid Result Code %d", ResultCode(result));
            return;
    }
    if (ChecksumsDisagree(operation)) {
        ShowChecksumDetails(owner);
        return;
    }
    if (parts == 1) {
        ShowMessage(owner, MB_OK, "%s %s %s %sd %s\r\n%s%s", name, word, m, op, link,
                    job.outputPath, job.resultNote);
    } else if (!encode) {
        ShowMessage(owner, MB_OK, "%s %s %s %sd %d Parts\r\nas %s%s", name, word, m, op, parts,
                    job.outputPath, job.resultNote);
    } else {
        char first[PATH_TEXT_SIZE];
        char last[PATH_TEXT_SIZE];
        encoder::BuildPartName(job.inputPath, first, method, 1, parts);
        encoder::BuildPartName(job.inputPath, last, method, parts, parts);
        ShowMessage(owner, MB_OK, "%s %s %s %sd %d Parts\r\nto %s thru %s%s", name, word, m, op,
                    parts, first, last, job.resultNote);
    }
}
