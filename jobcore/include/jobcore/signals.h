// The signals that end a job as Cancel does: SIGINT, SIGTERM and SIGHUP.
//
// The handler only notes the signal. The job's message pump
// (ProcessPendingMessages) reads the note and asks the job to stop, as the
// Cancel button does: the job removes its partial outputs and temporary
// files on the main thread, and the program then ends with the status
// 128 + the signal's number (130, 143, 129).
//
// The note is kept only while there is something to clean up: while a job
// runs (JobSignalScope) or an output is being written. At any other time, and
// for a second signal before the first was acted on, the signal takes its
// default action at once.
#pragma once

// Installs the handlers (the program calls it once at start).
void InstallJobSignals();

// The signal noted and not yet acted on by the program's end, or 0.
int PendingSignal();

// The exit status of a program ended by `signal`: 128 + its number.
int SignalExitStatus(int signal);

// Forgets a noted signal (tests).
void ClearPendingSignal();

// While an object lives, a signal is noted for the job instead of ending
// the program at once. The engines' jobs make one for their run.
class JobSignalScope {
  public:
    JobSignalScope();
    ~JobSignalScope();
    JobSignalScope(const JobSignalScope&) = delete;
    JobSignalScope& operator=(const JobSignalScope&) = delete;
};

// The same, for what the job core holds between jobs (an output being
// written); counted, so that calls may overlap.
void HoldSignals();
void ReleaseSignals();
