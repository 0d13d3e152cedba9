// Start-up in its order, the command line, the message loop and the end.
#include "shell/startup.h"

#include <cstring>

#include "console/help_text.h"
#include "jobcore/jobstate.h"
#include "jobcore/program.h"
#include "jobcore/services.h"
#include "jobcore/settings.h"
#include "libraries.h"
#include "platform/files.h"
#include "platform/helpwindow.h"
#include "platform/module.h"
#include "shell/dispatch.h"
#include "shell/ids.h"
#include "shell/mainwnd.h"
#include "shell/resources.h"
#include "shell/results.h"
#include "shellui/window_seam.h"

namespace {

constexpr UINT ERROR_BOX = MB_OK | MB_ICONSTOP;

// Tears down what start-up made when it cannot go on.
int EndStartup(HWND main, HINSTANCE instance) {
    if (main != nullptr) {
        DestroyWindow(main);
    }
    UnregisterMainClass(instance);
    return EXIT_STARTUP_FAILED;
}

}  // namespace

bool CheckHandleLibrary(int version) {
    return console::CheckHandleLibrary(GetFocus(), version);
}

bool CheckHelpFile() {
    return console::CheckHelpFile(GetFocus());
}

std::vector<std::string> ParseCommandLine(const std::vector<std::string>& arguments) {
    const console::CommandLine line = console::ParseCommandLine(arguments);
    if (!line.error.empty() || !console::ApplyCommandLine(line).empty()) {
        return {};
    }
    return line.names;
}

Pumped PumpMessage(HWND main, HACCEL accelerators, bool wait, int* quitCode) {
    MSG msg;
    if (wait) {
        if (!GetMessage(&msg, nullptr, 0, 0)) {
            if (quitCode != nullptr) {
                *quitCode = static_cast<int>(msg.wParam);
            }
            return Pumped::Quit;
        }
    } else {
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            return Pumped::Nothing;
        }
        if (msg.message == WM_QUIT) {
            if (quitCode != nullptr) {
                *quitCode = static_cast<int>(msg.wParam);
            }
            return Pumped::Quit;
        }
    }
    if (main == nullptr || accelerators == nullptr ||
        !TranslateAccelerator(main, accelerators, &msg)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return Pumped::Message;
}

int RunMessageLoop(HWND main, HACCEL accelerators) {
    int quitCode = 0;
    while (PumpMessage(main, accelerators, true, &quitCode) != Pumped::Quit) {
    }
    return quitCode;
}

HWND StartProgram(HINSTANCE instance, HINSTANCE previous, int show, int* status) {
    *status = EXIT_STARTUP_FAILED;
    // Whatever the program says from here on goes through the window layer.
    shellui::TheWindowState().instance = instance;
    shellui::InstallWindowSeam();
    // 1. The paths of the configuration and the help file, beside the program.
    char module[PATH_TEXT_SIZE];
    if (GetModuleFileName(instance, module, sizeof module) == 0 || SetProgramPaths(module) < 0) {
        // Without its own directory the program would read another
        // directory's files as its own.
        ShowMessage(nullptr, ERROR_BOX,
                    "%s cannot find its own directory (its path must fit %d characters).\r\n"
                    "Please re-install %s or\r\n%s",
                    PRODUCT_NAME, GIVEN_NAME_SIZE - 1, PRODUCT_NAME, SUPPORT_LINE);
        return nullptr;
    }
    // 2. The colours.
    ReadWindowColours();
    // 3. The class (every process here is a first copy) and the bar's library.
    if (previous == nullptr) {
        if (!RegisterMainClass(instance)) {
            return nullptr;
        }
        LoadProgressBarLibrary();
    }
    InstallHelpWindow();
    // 4. The window, its children, and the settings.
    HWND main = CreateMainWindow(instance, show);
    if (main == nullptr) {
        EndStartup(nullptr, instance);
        return nullptr;
    }
    LoadSettings();
    // 5, 6. The handle library and the help file.
    if (!CheckHandleLibrary(HandleLibraryVersion()) || !CheckHelpFile()) {
        EndStartup(main, instance);
        return nullptr;
    }
    // 7. An empty queue and no output name.
    QueueClear();
    TheJob().outputOverride[0] = '\0';
    ResetExitStatus();
    *status = EXIT_ALL_DONE;
    return main;
}

int RunProgram(HWND main, HINSTANCE instance) {
    // 9. The message loop.
    const int status = RunMessageLoop(main, TheMainWindow().accelerators);
    // 10. The class goes with the run.
    UnregisterMainClass(instance);
    return status;
}

int TressilMain(HINSTANCE instance, HINSTANCE previous, const console::CommandLine& line,
                int show) {
    int status = EXIT_STARTUP_FAILED;
    HWND main = StartProgram(instance, previous, show, &status);
    if (main == nullptr) {
        return status;
    }
    // 8. The command line.
    const std::string problem = console::ApplyCommandLine(line);
    if (!problem.empty()) {
        ShowMessage(main, ERROR_BOX, "%s", problem.c_str());
        return EndStartup(main, instance);
    }
    const std::vector<std::string>& names = line.names;
    if (names.empty() && IsConsoleMode()) {
        // No one could use the window: say what the command line takes.
        ShowMessage(main, ERROR_BOX,
                    "There is no display for the window of %s.\r\n"
                    "Name the files to work on: tressil [OPTION]... FILE...",
                    PRODUCT_NAME);
        return EndStartup(main, instance);
    }
    if (QueueInputNames(main, names) > 0) {
        NoteSetOutcome(EXIT_JOB_FAILED);
    }
    if (TheFileQueue().count > 0) {
        PostMessage(main, WM_NEXTFILE, 0, 0);
    } else if (!names.empty()) {
        // Every name was left out: nothing to do.
        DestroyWindow(main);
    }
    return RunProgram(main, instance);
}
