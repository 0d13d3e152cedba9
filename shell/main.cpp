// The program tressil: reads its command line, and runs in the console when
// there is no display (or the command line asks for no window), else with
// its window.
#include <string>
#include <vector>

#include "console/command_line.h"
#include "console/console_run.h"
#include "platform/user.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const console::CommandLine line = console::ParseCommandLine(arguments);
    if (console::RunsInConsole(line)) {
        return console::RunConsole(line);
    }
    InitProgram(argc, argv);
    return TressilMain(GetProgramInstance(), nullptr, line, SW_SHOWNORMAL);
}
