// The report after each job, the end of a set, and the exit status.
#include "shell/results.h"

#include "encoder/encoder.h"
#include "engines.h"
#include "jobcore/jobstate.h"
#include "jobcore/outputs.h"
#include "jobcore/services.h"
#include "jobcore/settings.h"
#include "shell/busy.h"

namespace {

using codec::CodeMethod;
using codec::Operation;

ExitStatus setStatus = EXIT_ALL_DONE;

// How bad a status is, for keeping the worst of a set.
int Severity(ExitStatus status) {
    switch (status) {
        case EXIT_JOB_FAILED:
        case EXIT_STARTUP_FAILED:
            return 3;
        case EXIT_CHECKSUM_ERRORS:
            return 2;
        case EXIT_APPARENTLY:
            return 1;
        case EXIT_ALL_DONE:
            break;
    }
    return 0;
}

bool ChecksumsDisagree(Operation operation) {
    return TheSettings().decodetestchecksum == 1 && operation == Operation::Decode &&
           CountChecksumErrors() > 0;
}

// The job has removed what it wrote; an output it left unfinished goes too.
// Whatever the output's name holds stays: the job never completed a file
// there, and a file of that name is someone else's.
void RemoveOutput() {
    DiscardOutFileNamed(TheJob().outputPath);
}

}  // namespace

void NoteSetOutcome(ExitStatus status) {
    if (Severity(status) > Severity(setStatus)) {
        setStatus = status;
    }
}

ExitStatus SetExitStatus() {
    return setStatus;
}

void ResetExitStatus() {
    setStatus = EXIT_ALL_DONE;
}

ExitStatus OutcomeOfJob(JobResult result, Operation operation) {
    if (result != JobResult::Done) {
        return EXIT_JOB_FAILED;
    }
    if (ChecksumsDisagree(operation)) {
        return EXIT_CHECKSUM_ERRORS;
    }
    if (operation == Operation::Decode && TheJob().apparently) {
        return EXIT_APPARENTLY;
    }
    return EXIT_ALL_DONE;
}

bool AfterJob(HWND owner, JobResult result, Operation operation) {
    JobState& job = TheJob();
    FileQueue& queue = TheFileQueue();
    bool report = true;
    bool more = false;
    if (queue.count > 0) {
        if (!job.listMode) {
            NoteSetOutcome(OutcomeOfJob(result, operation));
        }
        if (queue.current >= 0 && queue.current < queue.count) {
            queue.slots[queue.current].clear();
        }
        report = job.listMode;
        ++queue.current;
        if (queue.current >= queue.count) {
            if (!job.listMode) {
                // A command-line set ends the program.
                job.quitRequested = true;
                report = false;
            }
            QueueClear();
            job.listMode = false;
            job.operation = Operation::None;
            job.forceEncode = false;
            job.outputOverride[0] = '\0';
            // A Single File batch whose last file was not encoded keeps its
            // output open until now.
            encoder::EndEncodeBatch();
        } else {
            more = true;
        }
    }
    if (job.quitRequested) {
        PostMessage(owner, WM_CLOSE, 0, 0);
    } else if (report) {
        ReportResult(owner, result, operation, job.codeMethod, job.partCount);
    }
    if (job.deleteInputAfterJob) {
        RemoveFile(InJobDirectory(job.inputPath).c_str());
    }
    job.deleteInputAfterJob = false;
    job.inputPath[0] = '\0';
    job.apparently = false;
    job.resultNote[0] = '\0';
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
    const char* name = BaseName(job.inputPath);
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
