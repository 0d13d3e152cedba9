// Commands, system commands, dropped files, the queue and the running of jobs.
#include "shell/dispatch.h"

#include <cstring>

#include "codec/file_formats.h"
#include "console/set_rules.h"
#include "engines.h"
#include "jobcore/job_files.h"
#include "jobcore/job_notes.h"
#include "jobcore/jobstate.h"
#include "jobcore/program.h"
#include "jobcore/services.h"
#include "jobcore/settings.h"
#include "kavril3.h"
#include "platform/help.h"
#include "platform/shellapi.h"
#include "shell/about.h"
#include "shell/askuu.h"
#include "shell/busy.h"
#include "shell/ids.h"
#include "shell/read_problem.h"
#include "shell/results.h"
#include "shellui/config_dialogs.h"

namespace {

using codec::CodeMethod;
using codec::Operation;

constexpr UINT ERROR_BOX = MB_OK | MB_ICONSTOP;
constexpr UINT WARNING_BOX = MB_OK | MB_ICONEXCLAMATION;

struct HelpCommand {
    UINT id;
    const char* key;  // nullptr: the index
};

constexpr HelpCommand HELP_COMMANDS[] = {
    {IDM_HELPINDEX, nullptr},
    {IDM_HELPKEYBOARD, "Keyboard"},
    {IDM_HELPCOMMANDS, "Commands"},
    {IDM_HELPPROCEDURES, "Procedures"},
    {IDM_HELPSUPPORT, "support"},
    {IDM_HELPCANTENCODE, "cannot encode"},
    {IDM_HELPCANTDECODE, "cannot decode"},
};

const HelpCommand* FindHelpCommand(UINT id) {
    for (const HelpCommand& command : HELP_COMMANDS) {
        if (command.id == id) {
            return &command;
        }
    }
    return nullptr;
}

void ShowHelp(HWND main, const HelpCommand& command) {
    if (command.key == nullptr) {
        WinHelp(main, TheProgram().helpPath, HELP_INDEX, 0);
    } else {
        WinHelp(main, TheProgram().helpPath, HELP_KEY, reinterpret_cast<ULONG_PTR>(command.key));
    }
}

void RequestQuit() {
    JobState& job = TheJob();
    job.quitRequested = true;
    job.cancelRequested = true;
}

// The Encode and Decode commands of the menu (and of the system menu).
void StartFromMenu(HWND main, Operation operation) {
    JobState& job = TheJob();
    if (job.busy) {
        return;
    }
    job.operation = operation;
    int handle = askuu(main, operation, job.inputPath);
    if (handle < 0) {
        return;
    }
    RunJob(main, operation, handle, true);
}

// Opens inputPath for the queued job and runs it; a file that cannot be read
// ends the program.
void OpenAndRun(HWND main, Operation operation) {
    JobState& job = TheJob();
    const int handle = OpenJobInput(job.inputPath, operation);
    if (handle < 0) {
        const std::string reason = ReadProblem(job.inputPath);
        ShowMessage(main, ERROR_BOX, "Can't read %s%s%s%s", InputName(),
                    reason.empty() ? "" : "\r\n", reason.c_str(), reason.empty() ? "" : ".");
        // The rest of the set is abandoned, and the program closes.
        NoteSetOutcome(EXIT_JOB_FAILED);
        PostMessage(main, WM_COMMAND, IDM_EXIT, 0);
        return;
    }
    if (IsStandardStreamName(job.inputPath)) {
        // Standard input is known by a name of its own.
        SetText(job.inputPath, "stdin");
    }
    RunJob(main, operation, handle, job.askUser);
}

// Ends a set that cannot go on (no temporary file for its join): the queue
// is emptied; a command-line set ends the program as its last job would.
void AbandonSet(HWND main) {
    JobState& job = TheJob();
    const bool commandLine = !job.listMode;
    QueueClear();
    job.listMode = false;
    job.operation = Operation::None;
    job.forceEncode = false;
    job.outputOverride[0] = '\0';
    if (commandLine) {
        NoteSetOutcome(EXIT_JOB_FAILED);
        job.quitRequested = true;
        PostMessage(main, WM_CLOSE, 0, 0);
    }
}

// The join test of a set: more than one file, the join setting on, and each
// of its files to be decoded.
bool SetIsJoined() {
    const FileQueue& queue = TheFileQueue();
    return console::SetIsJoined(std::vector<std::string>(
        queue.slots.begin(), queue.slots.begin() + static_cast<long>(queue.count)));
}

void JoinSet(HWND main) {
    FileQueue& queue = TheFileQueue();
    JobState& job = TheJob();
    const int files = queue.count;
    const std::vector<std::string> names(queue.slots.begin(),
                                         queue.slots.begin() + static_cast<long>(files));
    ClearPartTable();
    char temporary[PATH_TEXT_SIZE];
    if (MakeTempPath(temporary) < 0) {
        ShowMessage(main, ERROR_BOX, "Can't Create Temporary File for Joining Input Files.");
        AbandonSet(main);
        return;
    }
    SetText(job.outputPath, temporary);
    // The temporary file is the program's own: everything the person sees of
    // the set names it after its first file.
    NameJoinedSet(queue.slots[0].c_str(), files);
    for (int i = 0; i < files; ++i) {
        queue.slots[static_cast<size_t>(i)].clear();
    }
    QueueAppend(temporary);
    queue.current = files;

    SetBusy(main, true);
    job.fileFormat = codec::FORMAT_DECODE_MULTIPLE;
    const JobResult result = RunInputJoin(main, names);
    SetText(job.inputPath, temporary);
    if (result == JobResult::Done) {
        PostMessage(main, WM_DECODEFILE, 0,
                    reinterpret_cast<LPARAM>(queue.slots[static_cast<size_t>(files)].c_str()));
        job.deleteInputAfterJob = true;
    } else {
        AfterJob(main, result, Operation::Decode);
        // Whatever the join left of its temporary file goes with it.
        RemoveFile(temporary);
    }
    SetBusy(main, false);
}

}  // namespace

UINT MethodFromName(const char* name) {
    return console::OperationForName(name) == Operation::Encode ? WM_ENCODEFILE : WM_DECODEFILE;
}

int QueueInputNames(HWND owner, const std::vector<std::string>& names) {
    int leftOut = 0;
    for (const std::string& name : names) {
        if (name.size() >= static_cast<size_t>(GIVEN_NAME_SIZE)) {
            ShowMessage(owner, WARNING_BOX,
                        "The name %s\r\nis longer than %d characters; the file is left out.",
                        name.c_str(), GIVEN_NAME_SIZE - 1);
            ++leftOut;
            continue;
        }
        QueueAppend(name.c_str());
    }
    return leftOut;
}

LRESULT OnCommand(HWND main, WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    JobState& job = TheJob();
    if (const HelpCommand* help = FindHelpCommand(id)) {
        ShowHelp(main, *help);
        return 0;
    }
    switch (id) {
        case IDM_ENCODE:
            StartFromMenu(main, Operation::Encode);
            return 0;
        case IDM_DECODE:
            StartFromMenu(main, Operation::Decode);
            return 0;
        case IDM_EXIT:
            if (job.busy) {
                RequestQuit();
            } else {
                SendMessage(main, WM_CLOSE, 0, 0);
            }
            return 0;
        case IDM_ABOUT:
            DialogBox(AboutTemplate(), main, ABOUTDLG);
            return 0;
        case IDM_CFGGENERAL:
        case IDM_CFGENCODE:
        case IDM_CFGDECODE:
            if (!job.busy) {
                RunConfigDialog(id == IDM_CFGGENERAL  ? IDD_CFGGENERAL
                                : id == IDM_CFGENCODE ? IDD_CFGENCODE
                                                      : IDD_CFGDECODE,
                                main);
            }
            return 0;
        case IDC_CANCELBUTTON:
            if (HIWORD(wParam) == BN_CLICKED) {
                job.cancelRequested = true;
            }
            return 0;
        case IDC_STATUSLINE:
        case IDC_PROGRESSBAR:
            return 0;
        default:
            return DefWindowProc(main, WM_COMMAND, wParam, lParam);
    }
}

LRESULT OnSysCommand(HWND main, WPARAM wParam, LPARAM lParam) {
    switch (wParam & 0xFFF0) {
        case SC_ENCODEFILE:
            StartFromMenu(main, Operation::Encode);
            return 0;
        case SC_DECODEFILE:
            StartFromMenu(main, Operation::Decode);
            return 0;
        case SC_CLOSE:
            if (TheJob().busy) {
                // Asked again until the job has stopped; then the default
                // procedure closes the window.
                RequestQuit();
                PostMessage(main, WM_SYSCOMMAND, wParam, lParam);
                return 0;
            }
            return DefWindowProc(main, WM_SYSCOMMAND, wParam, lParam);
        default:
            return DefWindowProc(main, WM_SYSCOMMAND, wParam, lParam);
    }
}

LRESULT OnDropFiles(HWND main, WPARAM wParam) {
    HDROP drop = reinterpret_cast<HDROP>(wParam);
    std::vector<std::string> names;
    const UINT count = DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFile(drop, i, nullptr, 0);
        std::string name(length + 1, '\0');
        name.resize(DragQueryFile(drop, i, name.data(), length + 1));
        names.push_back(name);
    }
    DragFinish(drop);
    JobState& job = TheJob();
    if (job.busy || TheFileQueue().count > 0) {
        // Between two files of a set the window is idle for a moment; a drop
        // then must not overwrite the files that still wait.
        ShowMessage(main, WARNING_BOX,
                    "Tressil is still working on the files given before.\r\n"
                    "Drop these files again when it has finished.");
        return 0;
    }
    job.listMode = true;
    QueueInputNames(main, names);
    if (TheFileQueue().count > 0) {
        PostMessage(main, WM_NEXTFILE, 0, 0);
    } else {
        job.listMode = false;
    }
    return 0;
}

void OnNextFile(HWND main) {
    FileQueue& queue = TheFileQueue();
    if (queue.current < 0 || queue.current >= queue.count) {
        return;
    }
    if (queue.current == 0 && SetIsJoined()) {
        JoinSet(main);
        return;
    }
    const std::string& name = queue.slots[queue.current];
    PostMessage(main, MethodFromName(name.c_str()), 0, reinterpret_cast<LPARAM>(name.c_str()));
}

void OnQueuedFile(HWND main, Operation operation, const char* name) {
    JobState& job = TheJob();
    if (job.busy || name == nullptr) {
        return;
    }
    SetText(job.inputPath, name);
    job.operation = operation;
    OpenAndRun(main, operation);
}

void RunJob(HWND main, Operation operation, int input, bool ask) {
    JobState& job = TheJob();
    ClearJobNotes(false);
    // The name as it was given: SetBusy leaves only the file's own name in
    // inputPath while the job runs.
    char givenName[PATH_TEXT_SIZE];
    SetText(givenName, job.inputPath);
    // The report of a failed job removes the output the job named: never one
    // that an earlier job left in this field.
    job.outputPath[0] = '\0';
    SetBusy(main, true);
    const int16_t handle = static_cast<int16_t>(input);
    const JobResult result = operation == Operation::Encode ? RunEncodeJob(main, handle, ask)
                                                            : RunDecodeJob(main, handle, ask);
    SetBusy(main, false);
    if (operation == Operation::Decode && result == JobResult::EncodeInstead) {
        if (job.setName[0] != '\0') {
            // A joined set's temporary file is never encoded: the set failed.
            if (AfterJob(main, JobResult::FailedShown, operation)) {
                PostMessage(main, WM_NEXTFILE, 0, 0);
            }
            return;
        }
        SetText(job.inputPath, givenName);
        job.operation = Operation::Encode;
        OpenAndRun(main, Operation::Encode);
        return;
    }
    if (AfterJob(main, result, operation)) {
        PostMessage(main, WM_NEXTFILE, 0, 0);
    }
}
