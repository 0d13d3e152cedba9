// Start-up in its order, the command line, the message loop and the end.
#include "shell/startup.h"

#include <algorithm>
#include <cctype>
#include <cstring>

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

constexpr int KAVRIL3_VERSION_REQUIRED = 300;
constexpr UINT ERROR_BOX = MB_OK | MB_ICONSTOP;

// The characters that an -O name is made of.
bool IsNameCharacter(char c) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
        return true;
    }
    return c != '\0' && std::strchr("!#$%&()*-.^_`{}~@/:\\", c) != nullptr;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The method buttons that -E may be followed by.
int16_t EncodeMethodOfLetter(char letter) {
    switch (std::toupper(static_cast<unsigned char>(letter))) {
        case 'B':
            return METHOD_BINHEX;
        case 'M':
            return METHOD_MIME;
        case 'U':
            return METHOD_UU;
        case 'X':
            return METHOD_XX;
        default:
            return 0;
    }
}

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
    if (version >= KAVRIL3_VERSION_REQUIRED) {
        return true;
    }
    ShowMessage(
        GetFocus(), ERROR_BOX,
        "Version 300 or higher of KAVRIL3.DLL is Required.\r\nPlease re-install %s or\r\n%s",
        PRODUCT_NAME, SUPPORT_LINE);
    return false;
}

bool CheckHelpFile() {
    OFSTRUCT record;
    if (OpenFile(TheProgram().helpPath, &record, OF_EXIST) != HFILE_ERROR) {
        return true;
    }
    ShowMessage(GetFocus(), ERROR_BOX, "File %s is missing.\r\nPlease re-install %s or\r\n%s",
                TheProgram().helpPath, PRODUCT_NAME, SUPPORT_LINE);
    return false;
}

std::vector<std::string> ParseCommandLine(const std::vector<std::string>& arguments,
                                          bool* overrideTooLong) {
    // The arguments as one text, a blank between two; `starts` marks where
    // each argument begins in it.
    std::string text;
    std::vector<size_t> starts;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) {
            text += ' ';
        }
        starts.push_back(text.size());
        text += arguments[i];
    }
    if (overrideTooLong != nullptr) {
        *overrideTooLong = false;
    }
    JobState& job = TheJob();
    Settings& settings = TheSettings();
    size_t i = 0;
    bool options = true;
    while (i < text.size() && options) {
        const char c = text[i];
        if (IsBlank(c)) {
            ++i;
            continue;
        }
        if (c != '-' && c != '/') {
            break;
        }
        const char letter =
            i + 1 < text.size()
                ? static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])))
                : '\0';
        switch (letter) {
            case 'E':
                job.forceEncode = true;
                i += 2;
                if (i < text.size()) {
                    if (int16_t method = EncodeMethodOfLetter(text[i]); method != 0) {
                        settings.encodemethod = method;
                        ++i;
                    }
                }
                break;
            case 'J':
                settings.decodejoin = 1;
                i += 2;
                break;
            case 'N':
                job.askUser = false;
                i += 2;
                break;
            case 'O': {
                i += 2;
                while (i < text.size() && IsBlank(text[i])) {
                    ++i;
                }
                std::string name;
                while (i < text.size() && IsNameCharacter(text[i])) {
                    name += text[i++];
                }
                if (name.size() >= static_cast<size_t>(PATH_TEXT_SIZE)) {
                    // A cut name would name another file.
                    job.outputOverride[0] = '\0';
                    if (overrideTooLong != nullptr) {
                        *overrideTooLong = true;
                    }
                } else {
                    SetText(job.outputOverride, name.c_str());
                }
                break;
            }
            default:
                // The text from the '-' or '/' on is read as file names.
                options = false;
                break;
        }
    }
    // File names: each argument from where the options ended, unchanged.
    std::vector<std::string> names;
    for (size_t a = 0; a < arguments.size(); ++a) {
        const size_t start = starts[a];
        const size_t end = start + arguments[a].size();
        if (end <= i) {
            continue;
        }
        std::string name = text.substr(std::max(start, i), end - std::max(start, i));
        if (!name.empty()) {
            names.push_back(name);
        }
    }
    return names;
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
                    PRODUCT_NAME, PATH_TEXT_SIZE - 1, PRODUCT_NAME, SUPPORT_LINE);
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

int TressilMain(HINSTANCE instance, HINSTANCE previous, const std::vector<std::string>& arguments,
                int show) {
    int status = EXIT_STARTUP_FAILED;
    HWND main = StartProgram(instance, previous, show, &status);
    if (main == nullptr) {
        return status;
    }
    // 8. The command line.
    bool overrideTooLong = false;
    std::vector<std::string> names = ParseCommandLine(arguments, &overrideTooLong);
    if (overrideTooLong) {
        ShowMessage(main, ERROR_BOX, "The output name given with -O is longer than %d characters.",
                    PATH_TEXT_SIZE - 1);
        return EndStartup(main, instance);
    }
    if (names.empty() && IsConsoleMode()) {
        // No one could use the window: say what the command line takes.
        ShowMessage(main, ERROR_BOX,
                    "There is no display for the window of %s.\r\n"
                    "Name the files to work on: tressil [-e[b|m|u|x]] [-j] [-n] [-o name] "
                    "file...",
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
