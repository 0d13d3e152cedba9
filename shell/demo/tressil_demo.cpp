// The program's window with one of its dialogs open, or with files dropped
// on it, for looking at it under a display (README.md: "Looking at the
// program"). It starts as the program does and then does what a person
// would: chooses a menu command or drops files.
//
//   tressil_demo about|general|encode|decode|open|help
//   tressil_demo drop FILE...
//   tressil_demo job FILE...
//
// Dropped files take their default output names and replace existing files
// without asking, for this run. "job" drops the files too, and holds the
// first job for a minute once its bar has passed 40 %, so that the busy
// window can be looked at (Cancel ends the hold and the job).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "jobcore/jobstate.h"
#include "jobcore/services.h"
#include "jobcore/settings.h"
#include "platform/automation.h"
#include "platform/user.h"
#include "shell/ids.h"
#include "shell/startup.h"

namespace {

struct Choice {
    const char* name;
    UINT command;
};

constexpr Choice CHOICES[] = {
    {"about", IDM_ABOUT},      {"general", IDM_CFGGENERAL}, {"encode", IDM_CFGENCODE},
    {"decode", IDM_CFGDECODE}, {"open", IDM_DECODE},        {"help", IDM_HELPPROCEDURES},
};

constexpr UINT HOLD_MESSAGE = WM_USER + 1;
constexpr int HOLD_PERCENT = 40;
constexpr int HOLD_STEPS = 1200;  // of 50 ms: a minute
HWND mainWindow = nullptr;

// Goes round the queue until a job has passed HOLD_PERCENT, then keeps the
// job waiting while the window goes on painting.
LRESULT HolderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != HOLD_MESSAGE) {
        return DefWindowProc(window, message, wParam, lParam);
    }
    HWND bar = GetDlgItem(mainWindow, IDC_PROGRESSBAR);
    if (!TheJob().busy || GetWindowWord(bar, 2) < HOLD_PERCENT) {
        PostMessage(window, HOLD_MESSAGE, 0, 0);
        return 0;
    }
    for (int step = 0; step < HOLD_STEPS && !TheJob().cancelRequested; ++step) {
        platform::automation::ProcessPending(50);
    }
    return 0;
}

void HoldFirstJob() {
    WNDCLASS wc{};
    wc.lpfnWndProc = HolderProc;
    wc.hInstance = GetProgramInstance();
    wc.lpszClassName = "TressilDemoHolder";
    RegisterClass(&wc);
    HWND holder = CreateWindow("TressilDemoHolder", "", WS_OVERLAPPED, 0, 0, 1, 1, nullptr, nullptr,
                               GetProgramInstance(), nullptr);
    PostMessage(holder, HOLD_MESSAGE, 0, 0);
}

int Usage() {
    std::fprintf(stderr,
                 "usage: tressil_demo about|general|encode|decode|open|help\n"
                 "       tressil_demo drop FILE...\n"
                 "       tressil_demo job FILE...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    InitProgram(argc, argv);
    if (argc < 2) {
        return Usage();
    }
    const std::string what = argv[1];
    UINT command = 0;
    for (const Choice& choice : CHOICES) {
        if (what == choice.name) {
            command = choice.command;
        }
    }
    std::vector<std::string> files;
    for (int i = 2; i < argc; ++i) {
        char full[4096];
        files.push_back(realpath(argv[i], full) != nullptr ? full : argv[i]);
    }
    const bool drop = what == "drop" || what == "job";
    if (command == 0 && (!drop || files.empty())) {
        return Usage();
    }
    HINSTANCE instance = GetProgramInstance();
    int status = 0;
    HWND main = StartProgram(instance, nullptr, SW_SHOWNORMAL, &status);
    if (main == nullptr) {
        return status;
    }
    mainWindow = main;
    // Let the window come up before the person acts.
    platform::automation::ProcessPending(300);
    if (drop) {
        // No save dialog in front of what there is to see (for this run
        // only; TRESSIL.INI is not written).
        TheSettings().usedefaultnames = 1;
        TheSettings().overwriteexisting = 1;
    }
    if (what == "job") {
        HoldFirstJob();
    }
    if (command != 0) {
        PostMessage(main, WM_COMMAND, command, 0);
    } else if (!platform::automation::DropFiles(main, files)) {
        std::fprintf(stderr, "tressil_demo: the window refused the drop\n");
    }
    return RunProgram(main, instance);
}
