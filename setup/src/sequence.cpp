// The main sequence of the setup program.
#include "setup/sequence.h"

#include <cstdio>
#include <string>

#include "platform/disk.h"
#include "platform/instance.h"
#include "platform/library.h"
#include "platform/system.h"
#include "progressbar/barcontrol.h"
#include "setup/copy_engine.h"
#include "setup/file_types.h"
#include "setup/ids.h"
#include "setup/install_dialog.h"
#include "setup/program_group.h"
#include "setup/progress.h"
#include "setup/run.h"
#include "setup/script.h"
#include "setup/strings.h"

namespace setup {
namespace {

// Runs the installation from start to exit code. It takes the lock, registers the window classes,
// loads the script, lets the user choose a destination, copies the files and then creates the
// program group. Each stage relies on values that earlier ones stored in the run-wide data, so
// their order matters. What has been acquired is recorded in one RunResources object, whose
// destructor gives it back on whichever return is taken.
constexpr char SCRIPT_NAME[] = "SETUP.INF";
constexpr char EXPANSION_LIBRARY[] = "LZEXPAND.DLL";
constexpr char FIRST_CAPTION[] = "Setup";

// There is one slot for the old cursor, so a wait has to end before another begins.
HCURSOR gPreviousCursor = nullptr;

void ParserMessage(const char* text) {
    MessageBox(nullptr, text, Run().caption.c_str(), MB_OK | MB_ICONSTOP);
}
void ParserBeginWait() {
    gPreviousCursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
}
void ParserEndWait() {
    SetCursor(gPreviousCursor);
}

// The lock and the class, held for the run and given back at its end,
// however it ends.
class RunResources {
  public:
    ~RunResources() {
        // The dialog goes first because a window class cannot be unregistered while a window still
        // uses it. The lock goes last, so another copy cannot start while this one is still
        // cleaning up.
        DestroyProgressDialog();
        if (barClass_) {
            progressbar::UnregisterBlueBar(GetProgramInstance());
        }
        if (clientClass_) {
            UnregisterDdeClientClass();
        }
        if (IsLibraryHandle(expansion_)) {
            FreeLibrary(expansion_);
        }
        ReleaseInstanceLock(lock_);
    }
    // The starting values mean that nothing is held, so an early return gives back only what was
    // obtained.
    int lock_ = INSTANCE_NO_LOCK;
    bool barClass_ = false;
    bool clientClass_ = false;
    HINSTANCE expansion_ = nullptr;
};

std::string SourceDirectoryOf(const std::string& modulePath) {
    const size_t slash = modulePath.rfind('/');
    if (slash == std::string::npos) {
        return modulePath + "/";
    }
    // The slash is kept so that a file name can be added directly: "/media/app/setup" gives
    // "/media/app/".
    return modulePath.substr(0, slash + 1);
}

std::string Directory(UINT (*get)(LPSTR, UINT)) {
    char buffer[150];
    get(buffer, sizeof buffer);
    return buffer;
}

bool LoadTheScript() {
    std::string path = Run().sourceDirectory + SCRIPT_NAME;
    SetParseHooks(ParseHooks{ParserMessage, ParserBeginWait, ParserEndWait});
    // The request takes a writable pointer, but loading only reads the path, so the string is
    // still good for the message below.
    const LONG result = ScriptRequest(REQ_LOAD, 0, path.data());
    const UINT style = MB_OK | MB_ICONSTOP | MB_TASKMODAL;
    switch (result) {
        case LOAD_DONE:
            return true;
        case LOAD_NO_MEMORY:
            ShowSetupMessageWithCaption(nullptr, IDS_NO_MEMORY, FIRST_CAPTION, style);
            return false;
        case LOAD_CANNOT_OPEN:
            ShowSetupMessageWithCaption(nullptr, IDS_NO_SCRIPT, FIRST_CAPTION, style, {path});
            return false;
        // Covers a damaged script. The parser may already have shown the exact line through
        // ParserMessage, and this message follows it.
        default:
            ShowSetupMessageWithCaption(nullptr, IDS_BAD_SCRIPT, FIRST_CAPTION, style);
            return false;
    }
}

std::string AppName() {
    char name[SCRIPT_TEXT_SIZE];
    ScriptRequest(REQ_APP_NAME, 0, name);
    return name;
}

// The install dialog until a destination is accepted and its tree exists
// (true), or the user leaves (false).
bool ChooseDestination() {
    for (;;) {
        // Needed on later rounds, when a destination tree that could not be made leaves the
        // progress dialog on the screen.
        HideProgressDialog();
        if (RunInstallDialog() != INSTALL_ANSWER_INSTALL) {
            return false;
        }
        // The same directory, however it is spelled: the file system says.
        if (SameFile(Run().destinationDirectory.c_str(), Run().sourceDirectory.c_str())) {
            ShowSetupMessage(nullptr, IDS_SAME_DIRECTORY,
                             MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
            continue;
        }
        ShowProgressDialog();
        SetStatusLines("Checking Destination Disk Free Space ...", nullptr, nullptr);
        // A failure here brings the user back to the install dialog to choose again.
        if (CreateDestinationTree(Run().progressDialog)) {
            return true;
        }
    }
}

}  // namespace

// The table can be changed through the reference, so a step can be replaced before SetupMain runs.
// The createGroup entry must not be null, while registerFileTypes may be.
SetupSteps& Steps() {
    static SetupSteps steps{CreateProgramGroup, RegisterFileTypes};
    return steps;
}

int SetupMain(const SetupStart& start) {
    // Must come first, since it would wipe the unattended setting stored next.
    ResetRun();
    Run().unattended = start.unattended;
    RunResources resources;
    resources.lock_ = AcquireInstanceLock(SETUP_LOCK_NAME);
    if (resources.lock_ == INSTANCE_RUNNING) {
        std::fprintf(stderr, "setup: another copy of Setup is running\n");
        return EXIT_START_FAILED;
    }
    resources.clientClass_ = RegisterDdeClientClass();
    if (!resources.clientClass_ || !progressbar::RegisterBlueBar(GetProgramInstance())) {
        return EXIT_START_FAILED;
    }
    // Set only once registration has succeeded, so the destructor does not unregister a class that
    // was never registered.
    resources.barClass_ = true;

    SetupRun& run = Run();
    run.sourceDirectory = SourceDirectoryOf(start.modulePath);
    run.destinationArgument = start.destination;
    run.windowsDirectory = Directory(GetWindowsDirectory);
    run.systemDirectory = Directory(GetSystemDirectory);
    // The application's name is known only after the script is loaded, so messages until then use
    // this plain caption.
    run.caption = FIRST_CAPTION;
    if (!LoadTheScript()) {
        return EXIT_START_FAILED;
    }
    const std::string name = AppName();
    run.caption = FormatSetupText("%s Setup Program", {name});

    resources.expansion_ = LoadLibrary(EXPANSION_LIBRARY);
    if (!IsLibraryHandle(resources.expansion_)) {
        ShowSetupMessage(nullptr, IDS_NO_LZEXPAND, MB_OK | MB_ICONSTOP | MB_TASKMODAL,
                         {EXPANSION_LIBRARY});
        return EXIT_START_FAILED;
    }
    const DWORD version = GetVersion();
    // The low byte is the major version and the next byte the minor one. 0x5F03 splits into 3 and
    // 0x5F = 95, which selects Explorer; 0x0A03 is 3.10 and selects the Program Manager.
    run.shellMode = (version & 0xFF) >= 3 && ((version >> 8) & 0xFF) >= 95
                        ? ShellMode::Explorer
                        : ShellMode::ProgramManager;
    // The sum is the 100 percent mark for CountStep: 4 items, 3 directories and 20 files give 27 +
    // 2 = 29 steps.
    run.stepTotal = static_cast<WORD>(ScriptRequest(REQ_ITEM_COUNT, 0, nullptr) +
                                      ScriptRequest(REQ_DIR_COUNT, 0, nullptr) +
                                      ScriptRequest(REQ_FILE_COUNT, 0, nullptr) + 2);
    run.stepCounter = 0;
    // Created after the final caption is set, because the dialog copies it while it is being
    // initialised.
    if (CreateProgressDialog() == nullptr) {
        return EXIT_START_FAILED;
    }

    if (!ChooseDestination()) {
        return EXIT_USER_EXITED;
    }
    SetCurrentDir(run.destinationDirectory.c_str());
    // From here on a stop has its own exit code, distinct from leaving in the install dialog.
    if (!CopyFiles(run.progressDialog)) {
        ShowSetupMessage(nullptr, IDS_NOT_INSTALLED, MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL,
                         {name, name});
        return EXIT_NOT_INSTALLED;
    }
    const int grouped = Steps().createGroup(run.progressDialog);
    FreeLibrary(resources.expansion_);
    // Cleared so that the destructor does not free the library a second time.
    resources.expansion_ = nullptr;
    if (grouped == 1) {
        ShowSetupMessage(nullptr, IDS_INSTALLED_ADDED, MB_OK | MB_ICONINFORMATION | MB_TASKMODAL,
                         {name, ShellName()});
    } else {
        // Any result other than 1 changes only the message; the files are in place, so the exit
        // code is still EXIT_INSTALLED.
        ShowSetupMessage(nullptr, IDS_INSTALLED_NOT_ADDED,
                         MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL, {name, ShellName()});
    }
    // File types are registered only under Explorer, and the result does not affect the exit code.
    if (run.shellMode == ShellMode::Explorer && Steps().registerFileTypes != nullptr) {
        Steps().registerFileTypes(run.progressDialog);
    }
    return EXIT_INSTALLED;
}

}  // namespace setup
