// The setup program: `setup [DIR]`. DIR, when given, is shown in the install
// dialog in place of the script's default directory; nothing else of the
// command line is read.
#include <unistd.h>

#include <cstdio>

#include "platform/module.h"
#include "platform/user.h"
#include "setup/console.h"
#include "setup/progress.h"
#include "setup/sequence.h"

int main(int argc, char** argv) {
    InitProgram(argc, argv);
    char module[4096];
    setup::SetupStart start;
    if (GetModuleFileName(nullptr, module, sizeof module) > 0) {
        start.modulePath = module;
    }
    if (argc > 1 && argv[1] != nullptr) {
        start.destination = argv[1];
    }
    if (IsConsoleMode()) {
        const bool interactive = isatty(STDIN_FILENO) != 0;
        start.unattended = !interactive;
        setup::InstallConsoleAnswers(stdin, interactive);
        setup::SetConsoleEcho(true);
    }
    return setup::SetupMain(start);
}
