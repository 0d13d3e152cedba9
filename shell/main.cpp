// The program tressil: reads its command line, and runs in the console when
// there is no display (or the command line asks for no window), else with
// its window.
#include <string>
#include <vector>

#include "console/command_line.h"
#include "console/console_run.h"
#include "jobcore/job_files.h"
#include "jobcore/outputs.h"
#include "jobcore/signals.h"
#include "platform/user.h"
#include "shell/startup.h"

namespace {

int RunProgram(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const console::CommandLine line = console::ParseCommandLine(arguments);
    if (console::RunsInConsole(line)) {
        return console::RunConsole(line);
    }
    InitProgram(argc, argv);
    return TressilMain(GetProgramInstance(), nullptr, line, SW_SHOWNORMAL);
}

}  // namespace

int main(int argc, char** argv) {
    // SIGINT, SIGTERM and SIGHUP stop a job as Cancel does; the program then
    // ends with 128 + the signal's number, keeping nothing unfinished.
    InstallJobSignals();
    const int status = RunProgram(argc, argv);
    if (const int signal = PendingSignal(); signal != 0) {
        DiscardOutFiles();
        DiscardStandardOutput();
        return SignalExitStatus(signal);
    }
    return status;
}
