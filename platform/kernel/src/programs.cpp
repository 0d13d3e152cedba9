// Other programs, run without a shell.
#include "programs.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

// Finds a program's file and starts it with a ready list of words, either detached or waited for.
// FindProgram turns a word into a path, and both starters take such a path as it is, without
// searching PATH. The words become the new program's argv, its own name included, and it inherits
// this process's environment.
extern char** environ;

namespace platform {
namespace {

bool IsExecutableFile(const std::string& path) {
    struct stat status {};
    // A directory can have execute permission too, so the file type is tested as well.
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

// The pointers lead into `words`, which must stay alive and unchanged while the result is in use.
// exec and posix_spawn need the null at the end.
std::vector<char*> Arguments(const std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (const std::string& word : words) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    return argv;
}

// Returns the raw wait status, or -1 if waiting fails; a signal that interrupts the wait only
// restarts it.
int Wait(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return status;
}

}  // namespace

// A word with a slash is taken as a path, others are looked for along PATH. `error` is set only
// when the result is empty.
std::string FindProgram(const std::string& word, int& error) {
    if (word.find('/') != std::string::npos) {
        struct stat status {};
        if (stat(word.c_str(), &status) != 0) {
            error = errno;
            return "";
        }
        if (!S_ISREG(status.st_mode) || access(word.c_str(), X_OK) != 0) {
            error = EACCES;
            return "";
        }
        return word;
    }
    const char* path = std::getenv("PATH");
    const std::string dirs = path == nullptr || path[0] == '\0' ? "/usr/bin:/bin" : path;
    size_t start = 0;
    // The <= lets an empty last element count: for "/bin:" the second round starts at 5, the size,
    // and tries the current directory.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) {
            end = dirs.size();
        }
        const std::string dir = end == start ? "." : dirs.substr(start, end - start);
        const std::string candidate = dir + "/" + word;
        if (IsExecutableFile(candidate)) {
            return candidate;
        }
        start = end + 1;
    }
    error = ENOENT;
    return "";
}

// The program runs in a grandchild, so that nothing is left to wait for: the
// child only forks it and ends. A pipe that the exec closes tells a started
// program from a failed exec, whose errno comes through it.
int StartDetached(const std::string& program, const std::vector<std::string>& words) {
    // Built before the fork, because allocating memory in the child of a threaded process could
    // deadlock.
    std::vector<char*> argv = Arguments(words);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        return errno;
    }
    const pid_t child = fork();
    if (child < 0) {
        const int error = errno;
        close(report[0]);
        close(report[1]);
        return error;
    }
    if (child == 0) {
        // Only calls that are safe after a fork from here on.
        close(report[0]);
        if (fork() == 0) {
            // A new session takes the program away from the caller's terminal and its signals.
            setsid();
            // Marks the descriptors from 3 up instead of closing them, since report[1] must still
            // carry the errno if execve fails.
            syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
            execve(program.c_str(), argv.data(), environ);
            const int error = errno;
            const ssize_t ignored = write(report[1], &error, sizeof error);
            (void)ignored;
            // _exit skips the exit handlers and stdio buffers copied from the parent, which would
            // otherwise run or be flushed twice.
            _exit(127);
        }
        _exit(0);
    }
    // While the parent held its own write end open, the read below would never see the end of the
    // pipe.
    close(report[1]);
    Wait(child);
    int error = 0;
    ssize_t got;
    do {
        got = read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    // A whole int is the errno of a failed exec; end of file gives 0.
    return got == static_cast<ssize_t>(sizeof error) ? error : 0;
}

// Blocks until the program ends and returns its exit code; a failed start, a failed wait or death
// by a signal gives -1.
int RunAndWait(const std::string& program, const std::vector<std::string>& words) {
    std::vector<char*> argv = Arguments(words);
    pid_t child = -1;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    const int status = Wait(child);
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace platform
