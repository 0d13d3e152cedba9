// Signals noted for the job: a handler that only sets a flag, read by the
// job's message pump.
#include "jobcore/signals.h"

#include <csignal>

namespace {

constexpr int HANDLED_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int SIGNAL_EXIT_BASE = 128;

// Set by the handler, read on the main thread: the only state the handler
// touches, besides the default action it may ask for.
volatile std::sig_atomic_t pendingSignal = 0;
// Holders of the note: jobs running and outputs being written. Changed on
// the main thread only; the handler reads it.
volatile std::sig_atomic_t holders = 0;

extern "C" void NoteSignal(int signal) {
    if (holders <= 0 || pendingSignal != 0) {
        // Nothing to clean up, or the first signal is already on its way:
        // the default action, at once. signal() and raise() are
        // async-signal-safe.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    pendingSignal = signal;
}

}  // namespace

void InstallJobSignals() {
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : HANDLED_SIGNALS) {
        sigaddset(&action.sa_mask, signal);
    }
    // No SA_RESTART: a read that waits on a terminal returns, so that the
    // job reaches its pump.
    action.sa_flags = 0;
    for (const int signal : HANDLED_SIGNALS) {
        sigaction(signal, &action, nullptr);
    }
}

int PendingSignal() {
    return static_cast<int>(pendingSignal);
}

int SignalExitStatus(int signal) {
    return SIGNAL_EXIT_BASE + signal;
}

void ClearPendingSignal() {
    pendingSignal = 0;
}

void HoldSignals() {
    holders = holders + 1;
}

void ReleaseSignals() {
    if (holders > 0) {
        holders = holders - 1;
    }
}

JobSignalScope::JobSignalScope() {
    HoldSignals();
}

JobSignalScope::~JobSignalScope() {
    ReleaseSignals();
}
