// Helpers of the program's tests.
#include "support.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <thread>

// Runs a copy of the built program as a child process and collects its exit status and output. The
// constructor lays out a program directory and a work directory; both ways of starting the copy
// then build argument and environment strings, hand pointers to them to the child, run it in the
// work directory and wait for its end. Start connects files or pipes through posix_spawn, while
// StartOnTerminal forks onto a pseudo terminal and answers what it reads there. Runs of one object
// share the same output file names, which are truncated at each start, so they must not overlap.
extern char** environ;

namespace shelltest {

namespace fs = std::filesystem;

// Keys are written in the map's sorted order and nothing is escaped, so a value holding a newline
// would start another line of the file. One pair A and 1 gives the section line followed by "A=1";
// an empty map leaves the section line alone.
void WriteConfig(const std::string& path, const std::map<std::string, std::string>& keys) {
    std::string text = "[TRESSIL]\n";
    for (const auto& [key, value] : keys) {
        text += key + "=" + value + "\n";
    }
    testsupport::WriteFile(path, text);
}

ProgramCopy::ProgramCopy() {
    programDir_ = scratch_.File("program");
    workDir_ = scratch_.File("work");
    fs::create_directory(programDir_);
    fs::create_directory(workDir_);
    const fs::path bin = TRESSIL_BIN_DIR;
    // copy_file carries the permission bits over, so the copy can be executed.
    fs::copy_file(bin / "tressil", fs::path(programDir_) / "tressil");
    fs::copy_file(bin / "TRESSIL.HLP", fs::path(programDir_) / "TRESSIL.HLP");
    // The libraries the program is linked with lie beside it, as in the
    // build, where its run path ($ORIGIN) finds them.
    for (const fs::directory_entry& entry : fs::directory_iterator(bin)) {
        const std::string name = entry.path().filename().string();
        // The ".so" may stand anywhere in the name, so versioned names such as libfoo.so.6 are
        // taken too. copy_file follows symbolic links, which turns a linked name into a real file
        // in the copy.
        if (name.starts_with("lib") && name.find(".so") != std::string::npos) {
            fs::copy_file(entry.path(), fs::path(programDir_) / name);
        }
    }
}

void ProgramCopy::Configure(const std::map<std::string, std::string>& keys) const {
    WriteConfig(programDir_ + "/TRESSIL.INI", keys);
}

void ProgramCopy::RemoveHelpFile() const {
    // A file that is already gone is no error here: remove then answers false instead of throwing.
    fs::remove(fs::path(programDir_) / "TRESSIL.HLP");
}

namespace {

// The copy's environment: no display (the console behaviour) and the leak
// suppressions of the sanitizer build.
std::vector<std::string> Environment() {
    std::vector<std::string> variables;
    for (char** v = environ; *v != nullptr; ++v) {
        std::string variable = *v;
        // The "=" belongs to the prefix, so a variable whose name merely begins with DISPLAY is
        // kept.
        if (variable.starts_with("DISPLAY=") || variable.starts_with("WAYLAND_DISPLAY=") ||
            variable.starts_with("QT_QPA_PLATFORM=")) {
            continue;
        }
        variables.push_back(variable);
    }
    // A sanitizer build of the program reports leaks of the system's
    // libraries unless told which are not ours.
    if (std::getenv("LSAN_OPTIONS") == nullptr) {
        variables.push_back(std::string("LSAN_OPTIONS=suppressions=") + TRESSIL_SOURCE_DIR +
                            "/scripts/lsan.supp:print_suppressions=0");
    }
    return variables;
}

// The pointers lead into the strings of `texts`, so that vector must outlive them and must not be
// changed afterwards; callers therefore finish the list first. The closing null pointer is the end
// mark that argv and envp need.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// A signal that interrupts the wait only repeats it. A child that exits with 2 gives 2; one ended
// by a signal gives -1, the same as a failed wait.
int ExitStatusOf(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads what `fd` gives until its end.
std::string ReadAll(int fd) {
    std::string bytes;
    char block[65536];
    for (;;) {
        const ssize_t got = read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Zero is the end of the stream, which for a pipe comes once all its write ends are
        // closed. A read error also ends here, and the bytes gathered so far are returned.
        if (got <= 0) {
            return bytes;
        }
        bytes.append(block, static_cast<size_t>(got));
    }
}

}  // namespace

ProgramCopy::Run ProgramCopy::Start(const std::vector<std::string>& arguments) const {
    return Start(arguments, Streams{});
}

ProgramCopy::Run ProgramCopy::Start(const std::vector<std::string>& arguments,
                                    const Streams& streams) const {
    const std::string program = programDir_ + "/tressil";
    const std::string errorsFile = scratch_.File("stderr.txt");
    const std::string outputFile = scratch_.File("stdout.txt");
    std::vector<std::string> texts;
    std::string launcher = program;
    // A test that does not run as root has no such rights to give up and starts the program
    // directly. Otherwise setpriv becomes argv[0] and the program its first operand; setpriv
    // replaces itself with the program, so the process waited for below is still the right one.
    if (streams.withoutRoot && geteuid() == 0) {
        launcher = "/usr/bin/setpriv";
        texts = {launcher, "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    texts.push_back(program);
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = Pointers(texts);
    std::vector<std::string> variables = Environment();
    variables.insert(variables.end(), streams.environment.begin(), streams.environment.end());
    std::vector<char*> envp = Pointers(variables);

    // -1 marks a pipe that was not made; the steps below go by these values, not by the wishes in
    // `streams`.
    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Close-on-exec keeps the raw pipe ends out of the program; the descriptor made by dup2 does
    // not inherit the flag. Without it the child would hold the write end of its own input and
    // wait for an end that cannot come.
    if (streams.input.has_value() && pipe2(input, O_CLOEXEC) == 0) {
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    if (streams.outputPipe && pipe2(output, O_CLOEXEC) == 0) {
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    // File actions run in the child before the launcher is executed, so these files of mode 0600
    // are opened with the test's rights even if setpriv drops them afterwards.
    posix_spawn_file_actions_addopen(&actions, 2, errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addchdir_np(&actions, workDir_.c_str());
    pid_t child = -1;
    Run run;
    const bool spawned =
        posix_spawn(&child, launcher.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up the child's ends. With output[1] still open here, ReadAll would not see
    // the end of the output; with input[0] open, writing to a child that has gone could block
    // instead of failing.
    if (input[0] >= 0) {
        close(input[0]);
    }
    if (output[1] >= 0) {
        close(output[1]);
    }
    // The input goes in while the output comes out, so neither pipe fills.
    std::thread writer;
    if (input[1] >= 0) {
        writer = std::thread([&] {
            // A child that exits without reading all its input then makes write fail, which ends
            // the loop, instead of a signal ending the test. The setting holds for the whole
            // process, not just this thread.
            signal(SIGPIPE, SIG_IGN);
            const std::string& bytes = *streams.input;
            size_t done = 0;
            while (spawned && done < bytes.size()) {
                const ssize_t put = write(input[1], bytes.data() + done, bytes.size() - done);
                if (put < 0 && errno == EINTR) {
                    continue;
                }
                if (put <= 0) {
                    break;
                }
                done += static_cast<size_t>(put);
            }
            // Closing is what gives the child the end of its input, so it happens after a failed
            // write or a failed spawn too.
            close(input[1]);
        });
    }
    if (output[0] >= 0) {
        run.output = spawned ? ReadAll(output[0]) : "";
        close(output[0]);
    }
    // The thread uses `input` and `streams` by reference, and destroying a thread that was not
    // joined would terminate the test.
    if (writer.joinable()) {
        writer.join();
    }
    if (spawned) {
        run.status = ExitStatusOf(child);
    }
    run.errors = testsupport::ReadFile(errorsFile);
    // The number stays in output[0] after the close, so it still tells a pipe from a file.
    if (output[0] < 0) {
        run.output = testsupport::ReadFile(outputFile);
    }
    return run;
}

ProgramCopy::TerminalRun ProgramCopy::StartOnTerminal(const std::vector<std::string>& arguments,
                                                      const std::vector<Exchange>& script) const {
    const std::string program = programDir_ + "/tressil";
    const std::string outputFile = scratch_.File("stdout.txt");
    std::vector<std::string> texts = {program};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    // Both lists are ready before the fork, so the child has little more than system calls to make
    // before execve.
    std::vector<char*> argv = Pointers(texts);
    std::vector<std::string> variables = Environment();
    variables.push_back("TERM=dumb");
    std::vector<char*> envp = Pointers(variables);

    TerminalRun run;
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child < 0) {
        return run;
    }
    if (child == 0) {
        // Standard input and standard error stay on the terminal.
        const int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Exit status 126 stands for a failed preparation, 127 for a failed execve. _exit leaves
        // out the exit handlers and buffered output that the child inherited from the test.
        if (out < 0 || dup2(out, 1) < 0 || chdir(workDir_.c_str()) != 0) {
            _exit(126);
        }
        close(out);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    // Waits until `awaited` shows after `from`; false when the terminal
    // closes first (or nothing comes for a long while: a hang).
    constexpr int QUIET_LIMIT_MS = 60000;
    // The place in the transcript behind the last match. With "Name? Name? " shown and "Name? "
    // awaited twice, the first match is at 0 and moves this to 6, where the second is found.
    size_t from = 0;
    auto await = [&](const std::string& awaited) {
        for (;;) {
            // The search comes before the read because one read may already have brought the texts
            // of several steps.
            const size_t at = run.transcript.find(awaited, from);
            if (at != std::string::npos) {
                from = at + awaited.size();
                return true;
            }
            pollfd poll_{terminal, POLLIN, 0};
            // The limit is for one stretch of silence and starts anew with each read, so a long
            // but talkative run is not cut off.
            if (poll(&poll_, 1, QUIET_LIMIT_MS) <= 0) {
                return false;
            }
            char block[4096];
            const ssize_t got = read(terminal, block, sizeof block);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                return false;  // EIO: the program closed the terminal
            }
            run.transcript.append(block, static_cast<size_t>(got));
        }
    };
    run.scriptDone = true;
    for (const Exchange& step : script) {
        if (!await(step.awaited)) {
            run.scriptDone = false;
            break;
        }
        if (write(terminal, step.answer.data(), step.answer.size()) !=
            static_cast<ssize_t>(step.answer.size())) {
            run.scriptDone = false;
            break;
        }
    }
    if (!run.scriptDone) {
        // The program may still be waiting for an answer that will not be typed; without the
        // signal the steps below could wait for it a long time.
        kill(child, SIGTERM);
    }
    // The awaited NUL stands for a text that is not expected, so this keeps adding to the
    // transcript until the terminal closes or falls silent. The result does not matter.
    await(std::string(1, '\0'));  // to the end of what it shows
    close(terminal);
    run.status = ExitStatusOf(child);
    run.output = testsupport::ReadFile(outputFile);
    return run;
}

void ProgramCopy::OpenToEveryone() const {
    // The directory above must be opened as well: without search permission there, another user
    // could not reach the program or the work directory. These two become 0755.
    for (const std::string& directory :
         {fs::path(programDir_).parent_path().string(), programDir_}) {
        fs::permissions(directory, fs::perms::owner_all | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
    }
    fs::permissions(workDir_, fs::perms::all);
}

}  // namespace shelltest
