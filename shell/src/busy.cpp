// The busy state around every job, and the progress message's way to the bar.
#include "shell/busy.h"

#include <cstring>

#include "jobcore/jobstate.h"
#include "jobcore/services.h"
#include "jobcore/settings.h"
#include "platform/runtime.h"
#include "platform/shellapi.h"
#include "progressbar/voltan.h"
#include "shell/directory.h"
#include "shell/ids.h"

namespace {

// The menu items that would start a second job.
constexpr UINT JOB_COMMANDS[] = {IDM_ENCODE, IDM_DECODE, IDM_CFGGENERAL, IDM_CFGENCODE,
                                 IDM_CFGDECODE};
constexpr UINT JOB_SYSTEM_COMMANDS[] = {SC_ENCODEFILE, SC_DECODEFILE};

// The directory that was current when a job whose input named a directory
// started; empty until the first such job.
std::string rememberedDirectory;
std::string jobDirectory;

void GreyJobCommands(HWND main, bool grey) {
    const UINT state = MF_BYCOMMAND | (grey ? MF_GRAYED : MF_ENABLED);
    if (HMENU menu = GetMenu(main)) {
        for (UINT id : JOB_COMMANDS) {
            EnableMenuItem(menu, id, state);
        }
    }
    if (HMENU system = GetSystemMenu(main, FALSE)) {
        for (UINT id : JOB_SYSTEM_COMMANDS) {
            EnableMenuItem(system, id, state);
        }
    }
    DrawMenuBar(main);
}

// There are no drives here: the directory where the job's outputs go is made
// current (the input's own, unless the set's options or the input's kind say
// otherwise: jobcore/jobstate.h), and the input's name keeps only its last
// part.
void EnterInputDirectory() {
    JobState& job = TheJob();
    if (job.inputPath[0] == '\0') {
        return;  // the join of a set reads its names from here
    }
    const std::string directory = OutputDirectoryFor(job.inputPath);
    const char* slash = std::strrchr(job.inputPath, '/');
    if (directory.empty() && slash == nullptr) {
        return;
    }
    std::string current = CurrentDirectory();
    if (current.empty()) {
        // Without the way back, stay: the names that follow this job are read
        // relative to the directory that is current now.
        return;
    }
    rememberedDirectory = current;
    if (!directory.empty()) {
        ChangeDirectory(directory.c_str());
    }
    if (slash != nullptr) {
        SetText(job.inputPath, slash + 1);
    }
}

}  // namespace

void SetBusy(HWND main, bool on) {
    JobState& job = TheJob();
    job.busy = on;
    DragAcceptFiles(main, on ? FALSE : TRUE);
    GreyJobCommands(main, on);
    if (HWND cancel = GetDlgItem(main, IDC_CANCELBUTTON)) {
        if (!on && GetFocus() == cancel) {
            SetFocus(main);
        }
        EnableWindow(cancel, on ? TRUE : FALSE);
        ShowWindow(cancel, on ? SW_SHOW : SW_HIDE);
        UpdateWindow(cancel);
        if (on) {
            // The keyboard stops the job as the mouse does: Space and Enter
            // on the button, Escape in the window.
            SetFocus(cancel);
        }
    }
    if (HWND status = GetDlgItem(main, IDC_STATUSLINE)) {
        SetWindowText(status, "");
    }
    if (HWND bar = GetDlgItem(main, IDC_PROGRESSBAR)) {
        SendMessage(bar, BAR_SETPOS, 0, 0);
    }
    job.cancelRequested = false;
    const Settings& settings = TheSettings();
    if (on) {
        if (settings.minimizewhenrun == 1) {
            ShowWindow(main, SW_SHOWMINIMIZED);
        }
        EnterInputDirectory();
        jobDirectory = CurrentDirectory();
    } else {
        if (settings.minimizewhenrun == 1 && settings.stayiconwhendone == 0) {
            ShowWindow(main, SW_SHOWNORMAL);
        }
        if (!rememberedDirectory.empty()) {
            ChangeDirectory(rememberedDirectory.c_str());
        }
    }
}

std::string InJobDirectory(const char* name) {
    if (name == nullptr || name[0] == '\0' || name[0] == '/' || jobDirectory.empty()) {
        return name == nullptr ? std::string() : std::string(name);
    }
    return jobDirectory + "/" + name;
}

void ResetBusyState() {
    rememberedDirectory.clear();
    jobDirectory.clear();
}

LRESULT ForwardProgress(HWND main, WPARAM wParam, LPARAM lParam) {
    if (IsIconic(main)) {
        return 0;
    }
    if (HWND bar = GetDlgItem(main, IDC_PROGRESSBAR)) {
        SendMessage(bar, BAR_SETPOS, wParam, lParam);
    }
    return 1;
}
