// Signals that end a job as Cancel does: noted by the handler while a job
// runs or an output is being written, acted on by the job's pump; at any
// other time, and the second time, the default action at once.
#include "jobcore/signals.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "jobcore/jobstate.h"
#include "jobcore/outputs.h"
#include "jobcore/services.h"
#include "seam_recorder.h"
#include "testsupport/files.h"

namespace {

// Runs `body` in a child process with the handlers installed; answers how
// the child ended: its exit status, or minus the signal that ended it.
template <typename Body>
int InChild(Body body) {
    const pid_t child = fork();
    if (child == 0) {
        InstallJobSignals();
        _exit(body());
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

TEST(JobSignals, WhileAJobRunsTheyAreNotedAndTheNextPumpCancels) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        const int ended = InChild([signal] {
            ResetJobState();
            jobtest::SeamRecorder seam;
            const JobSignalScope scope;
            raise(signal);
            if (PendingSignal() != signal || TheJob().cancelRequested) {
                return 1;
            }
            ProcessPendingMessages(4);
            return TheJob().cancelRequested ? SignalExitStatus(PendingSignal()) : 2;
        });
        EXPECT_EQ(ended, 128 + signal) << signal;
    }
}

TEST(JobSignals, WithNothingToCleanUpTheDefaultActionComesAtOnce) {
    EXPECT_EQ(InChild([] {
                  raise(SIGTERM);
                  return 0;
              }),
              -SIGTERM);
    // After the job, too.
    EXPECT_EQ(InChild([] {
                  { const JobSignalScope scope; }
                  raise(SIGINT);
                  return 0;
              }),
              -SIGINT);
}

TEST(JobSignals, ASecondSignalBeforeTheFirstWasActedOnEndsTheProgram) {
    EXPECT_EQ(InChild([] {
                  const JobSignalScope scope;
                  raise(SIGTERM);
                  raise(SIGHUP);
                  return 0;
              }),
              -SIGHUP);
}

TEST(JobSignals, AnOutputBeingWrittenHoldsThemForItsCleanup) {
    testsupport::ScratchDirectory dir(testsupport::ScratchDirectory::Enter::Yes);
    EXPECT_EQ(InChild([] {
                  jobtest::SeamRecorder seam;
                  char name[PATH_TEXT_SIZE] = "out.txt";
                  const int handle = MakeOutFile(nullptr, name, codec::Operation::Decode, false);
                  if (handle < 0) {
                      return 1;
                  }
                  raise(SIGTERM);
                  if (PendingSignal() != SIGTERM) {
                      return 2;
                  }
                  DiscardOutFiles();
                  return SignalExitStatus(PendingSignal());
              }),
              143);
    EXPECT_TRUE(dir.Entries().empty());
}

}  // namespace
