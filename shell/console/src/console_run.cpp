// The console run: start-up, the set of files, the report, the end.
#include "console/console_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "codec/file_formats.h"
#include "console/console_seam.h"
#include "console/help_text.h"
#include "console/report.h"
#include "console/set_rules.h"
#include "decoder/decoder.h"
#include "encoder/encoder.h"
#include "jobcore/job_files.h"
#include "jobcore/job_notes.h"
#include "jobcore/jobstate.h"
#include "jobcore/outputs.h"
#include "jobcore/program.h"
#include "jobcore/services.h"
#include "jobcore/settings.h"
#include "jobcore/signals.h"
#include "kavril3.h"
#include "platform/display.h"
#include "platform/module.h"
#include "platform/runtime.h"

namespace console {
namespace {

using codec::Operation;

constexpr UINT ERROR_BOX = MB_OK | MB_ICONSTOP;
constexpr char STANDARD_INPUT_SHOWN[] = "standard input";
constexpr char STANDARD_INPUT_NAME[] = "stdin";
constexpr char SCRATCH_PREFIX[] = "~TR";

std::string SignalName(int signal) {
    switch (signal) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "signal " + std::to_string(signal);
    }
}

std::string CurrentDirectoryText() {
    char here[4096];
    return GetCurrentDir(here, sizeof here) > 0 ? std::string(here) : std::string();
}

// The output of a Single File batch: the files of the set that go into it,
// and its name.
struct Batch {
    std::string path;
    int files = 0;
};

// One set of files, worked off one after the other.
class ConsoleSet {
  public:
    explicit ConsoleSet(const std::vector<std::string>& names) : names_(names) {}
    ~ConsoleSet() {
        if (start_ >= 0) {
            ::close(start_);
        }
    }
    ConsoleSet(const ConsoleSet&) = delete;
    ConsoleSet& operator=(const ConsoleSet&) = delete;

    int Run();

  private:
    void RunFile(const std::string& name);
    void RunJoined();
    // Runs the job on the open input `handle`, its outputs made where those
    // of the input `where` go, its input known by `own`.
    void RunJob(int handle, const std::string& where, const std::string& own, Operation operation);
    void Failed(const std::string& text) {
        Say(Weight::Problem, text);
        ++tally_.failed;
        NoteSetOutcome(EXIT_JOB_FAILED);
    }
    void BackToStart() {
        if (start_ < 0 || ::fchdir(start_) != 0) {
            if (::chdir(TheConsole().startDirectory.c_str()) != 0) {
                // Names that follow are then seen from the job's directory;
                // nothing better can be done.
            }
        }
    }

    const std::vector<std::string>& names_;
    SetTally tally_;
    Batch batch_;
    // The files of a joined set, while it is decoded.
    std::vector<std::string> joined_;
    std::string joinedInput_;
    int start_ = -1;
};

int ConsoleSet::Run() {
    ConsoleState& console = TheConsole();
    const auto standardInputs =
        std::count_if(names_.begin(), names_.end(),
                      [](const std::string& n) { return IsStandardStreamName(n.c_str()); });
    if (standardInputs > 1) {
        PrintUsageError(stderr, "standard input (-) can be named only once");
        return EXIT_STARTUP_FAILED;
    }
    // Questions go to the terminal only when standard input is one and is
    // not read as data.
    console.askOnTerminal = isatty(STDIN_FILENO) != 0 && standardInputs == 0;
    start_ = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);

    JobState& job = TheJob();
    job.listMode = false;
    QueueClear();
    for (const std::string& name : names_) {
        QueueAppend(name.c_str());
    }
    ClearJobNotes(true);
    FileQueue& queue = TheFileQueue();
    if (SetIsJoined(names_)) {
        RunJoined();
    } else {
        for (size_t i = 0; i < names_.size(); ++i) {
            // A signal stopped the job before: the rest of the set is left.
            if (PendingSignal() != 0) {
                break;
            }
            if (TheJobNotes().setCancelled) {
                tally_.left = static_cast<int>(names_.size() - i);
                NoteSetOutcome(EXIT_JOB_FAILED);
                break;
            }
            queue.current = static_cast<int>(i);
            RunFile(names_[i]);
        }
    }
    console.subject.clear();
    if (const int signal = PendingSignal(); signal != 0) {
        // The job stopped as Cancel stops it; nothing unfinished is kept (a
        // Single File batch's output, what waits for standard output).
        Say(Weight::Problem, "stopped by " + SignalName(signal));
        DiscardOutFiles();
        encoder::EndEncodeBatch();
        DiscardStandardOutput();
        QueueClear();
        return SignalExitStatus(signal);
    }
    // The set has ended: a Single File batch's output is complete now.
    if (encoder::EndEncodeBatch() != 0) {
        Say(Weight::Problem, "cannot write " + ShownName(batch_.path) + ": " + CauseOf(errno));
        ++tally_.failed;
        NoteSetOutcome(EXIT_JOB_FAILED);
    } else if (batch_.files > 0) {
        ReportBatchOutput(batch_.path, batch_.files, tally_);
    }
    if (FinishStandardOutput() < 0) {
        Say(Weight::Problem, "cannot write to standard output: " + CauseOf(errno));
        NoteSetOutcome(EXIT_JOB_FAILED);
    }
    QueueClear();
    if (names_.size() > 1) {
        ReportSummary(tally_);
    }
    return SetExitStatus();
}

void ConsoleSet::RunFile(const std::string& name) {
    ClearJobNotes(false);
    const bool standardInput = IsStandardStreamName(name.c_str());
    TheConsole().subject = standardInput ? STANDARD_INPUT_SHOWN : name;
    const Operation operation = OperationForName(name.c_str());
    const int handle = OpenJobInput(name.c_str(), operation);
    if (handle < 0) {
        Failed("cannot read: " + CauseOf(errno));
        return;
    }
    const JobState& job = TheJob();
    std::string own = standardInput ? (job.nameOverride[0] != '\0' ? BaseName(job.nameOverride)
                                                                   : STANDARD_INPUT_NAME)
                                    : BaseName(name.c_str());
    RunJob(handle, name, own, operation);
}

void ConsoleSet::RunJoined() {
    const std::string& first = names_.front();
    TheConsole().subject = first + " and " + std::to_string(names_.size() - 1) +
                           (names_.size() == 2 ? " more file" : " more files");
    ClearJobNotes(false);
    if (std::any_of(names_.begin(), names_.end(),
                    [](const std::string& n) { return IsStandardStreamName(n.c_str()); })) {
        Failed("standard input cannot be joined with other files");
        return;
    }
    // The joined input is scratch: it goes where scratch files go, and the
    // names of the set are read from here.
    std::string path;
    const int scratch = platform::OpenUniqueFile(ScratchDirectory(), SCRATCH_PREFIX, 0600, path);
    if (scratch < 0 || path.size() >= static_cast<size_t>(PATH_TEXT_SIZE)) {
        const int error = scratch < 0 ? errno : ENAMETOOLONG;
        if (scratch >= 0) {
            ::close(scratch);
            ::unlink(path.c_str());
        }
        Failed("Can't Create Temporary File for Joining Input Files: " + CauseOf(error));
        return;
    }
    ::close(scratch);
    JobState& job = TheJob();
    SetText(job.outputPath, path.c_str());
    // The engines' messages name the set as the person knows it.
    NameJoinedSet(first.c_str(), static_cast<int>(names_.size()));
    job.fileFormat = codec::FORMAT_DECODE_MULTIPLE;
    ClearPartTable();
    const JobResult joined = decoder::JoinInputFiles(nullptr, names_);
    if (joined != JobResult::Done) {
        RemoveFile(path.c_str());
        job.setName[0] = '\0';
        ++tally_.failed;
        NoteSetOutcome(EXIT_JOB_FAILED);
        return;
    }
    const Operation operation = OperationForName(first.c_str());
    const int handle = OpenJobInput(path.c_str(), operation);
    const int error = errno;
    ClearJobNotes(false);
    if (handle < 0) {
        RemoveFile(path.c_str());
        Failed("cannot read the joined input: " + CauseOf(error));
        return;
    }
    // The joined input stays until the report has named the lines of its
    // files.
    joined_ = names_;
    joinedInput_ = path;
    RunJob(handle, first, BaseName(first.c_str()), operation);
    RemoveFile(path.c_str());
    job.setName[0] = '\0';
    joined_.clear();
    joinedInput_.clear();
}

void ConsoleSet::RunJob(int handle, const std::string& where, const std::string& own,
                        Operation operation) {
    ConsoleState& console = TheConsole();
    JobState& job = TheJob();
    if (own.size() >= static_cast<size_t>(GIVEN_NAME_SIZE)) {
        KVCLOSE(static_cast<int16_t>(handle));
        Failed("the file name is longer than " + std::to_string(GIVEN_NAME_SIZE - 1) +
               " characters");
        return;
    }
    const std::string directory = OutputDirectoryFor(where.c_str());
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) {
        const int error = errno;
        KVCLOSE(static_cast<int16_t>(handle));
        Failed("cannot make outputs in " + directory + ": " + CauseOf(error));
        return;
    }
    const std::string jobDirectory = CurrentDirectoryText();
    SetText(job.inputPath, own.c_str());
    job.operation = operation;
    job.outputPath[0] = '\0';
    job.cancelRequested = false;
    job.busy = true;
    console.reasonShown = false;
    // No to "Overwrite Existing" skips that output, not the rest of the input.
    TheJobNotes().goOnWhenDeclined = operation == Operation::Decode;
    console.bar.Start(console.subject, FileSizeOfHandle(handle));
    const auto input = static_cast<int16_t>(handle);
    const JobResult result = operation == Operation::Encode
                                 ? encoder::EncodeJob(nullptr, input, job.askUser ? 1 : 0)
                                 : decoder::DecodeJob(nullptr, input, job.askUser);
    console.bar.Stop();
    job.busy = false;
    ThrowAwayDeclinedOutputs();
    BackToStart();

    if (operation == Operation::Decode && result == JobResult::EncodeInstead) {
        const int again = OpenJobInput(where.c_str(), Operation::Encode);
        if (again < 0) {
            Failed("cannot read: " + CauseOf(errno));
            return;
        }
        RunJob(again, where, own, Operation::Encode);
        return;
    }
    JobFacts facts;
    facts.operation = operation;
    facts.result = result;
    facts.directory = jobDirectory;
    facts.joined = joined_;
    facts.joinedInput = joinedInput_;
    const FileQueue& queue = TheFileQueue();
    facts.inBatch = operation == Operation::Encode && result == JobResult::Done &&
                    job.fileFormat == codec::FORMAT_SINGLE_FILE && queue.count > 1;
    if (facts.inBatch) {
        if (batch_.files == 0) {
            const JobNotes& notes = TheJobNotes();
            batch_.path = !notes.outputs.empty() ? notes.outputs.front().path : "";
        }
        ++batch_.files;
    }
    ReportJob(facts, tally_);
    NoteSetOutcome(OutcomeOfJob(result, operation));
    if (!TheJobNotes().declined.empty()) {
        // Not all of it was done: a script must not take it for success.
        NoteSetOutcome(EXIT_JOB_FAILED);
    }
    job.apparently = false;
    job.resultNote[0] = '\0';
    job.inputPath[0] = '\0';
}

}  // namespace

bool HasDisplay() {
    return platform::HasUsableDisplay();
}

bool RunsInConsole(const CommandLine& line) {
    return !line.error.empty() || line.help || line.version || line.listFormats || !HasDisplay();
}

int RunConsole(const CommandLine& line) {
    if (!line.error.empty()) {
        PrintUsageError(stderr, line.error.c_str());
        return EXIT_STARTUP_FAILED;
    }
    if (line.help) {
        PrintHelp(stdout);
        return std::fflush(stdout) == 0 ? EXIT_ALL_DONE : EXIT_JOB_FAILED;
    }
    if (line.listFormats) {
        PrintFormats(stdout);
        return std::fflush(stdout) == 0 ? EXIT_ALL_DONE : EXIT_JOB_FAILED;
    }
    ConsoleState& console = TheConsole();
    console.level = line.report;
    console.startDirectory = CurrentDirectoryText();
    InstallConsoleSeam();
    // The paths of the configuration and the help file, beside the program.
    char module[PATH_TEXT_SIZE];
    if (GetModuleFileName(nullptr, module, sizeof module) == 0 || SetProgramPaths(module) < 0) {
        ShowMessage(nullptr, ERROR_BOX,
                    "%s cannot find its own directory (its path must fit %d characters).\r\n"
                    "Please re-install %s or\r\n%s",
                    PRODUCT_NAME, GIVEN_NAME_SIZE - 1, PRODUCT_NAME, SUPPORT_LINE);
        return EXIT_STARTUP_FAILED;
    }
    if (line.version) {
        PrintVersion(stdout);
        return std::fflush(stdout) == 0 ? EXIT_ALL_DONE : EXIT_JOB_FAILED;
    }
    if (const char* display = platform::UnreachableDisplay()) {
        // Said, so that a user who expected the window knows why none came.
        std::fprintf(stderr, "tressil: can't open display %s; working in the console\n", display);
    }
    LoadSettings();
    if (!CheckHandleLibrary(nullptr, KVGETVERSION()) || !CheckHelpFile(nullptr)) {
        return EXIT_STARTUP_FAILED;
    }
    QueueClear();
    TheJob().outputOverride[0] = '\0';
    ResetExitStatus();
    const std::string problem = ApplyCommandLine(line);
    if (!problem.empty()) {
        PrintUsageError(stderr, problem.c_str());
        return EXIT_STARTUP_FAILED;
    }
    if (line.names.empty()) {
        PrintUsageError(stderr, "no FILE named (and no display for the window)");
        return EXIT_STARTUP_FAILED;
    }
    ConsoleSet set(line.names);
    return set.Run();
}

}  // namespace console
