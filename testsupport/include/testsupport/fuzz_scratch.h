// A scratch folder for a fuzz target (header only; no GoogleTest): made
// once per process under /dev/shm (or /tmp), entered for one input at a time
// and left again, so that libFuzzer's own relative paths (a corpus named
// relative to where it was started, in fork mode too) keep their meaning
// between inputs; emptied after each input and removed when the process
// ends, so that no fuzz process leaves files behind. A process that ends
// without its exit handlers (a crash, libFuzzer's timeout or memory limit, a
// kill) cannot remove the folder itself: a small shell that it starts waits
// for it to end and removes the folder then. Should that shell be killed
// with it, the folder's name holds the process's id, and the next fuzz
// process removes the folders of processes that are gone.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzzsupport {

class Scratch {
  public:
    // The folder of this process (made on the first call).
    static Scratch& Get() {
        static Scratch scratch;
        return scratch;
    }

    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

    // Makes the folder current for one input; Leave puts the one before back
    // and empties the folder.
    void Enter() {
        if (chdir(path_.c_str()) != 0) {
            Fail("cannot enter the scratch folder");
        }
    }
    void Leave() {
        if (fchdir(before_) != 0) {
            Fail("cannot go back to the folder the fuzzer runs in");
        }
        Empty();
    }

    // Removes everything in the folder (the folder stays).
    void Empty() const { RemoveTree(path_, false); }

  private:
    static constexpr char PREFIX[] = "tressil-fuzz-";

    Scratch() {
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        RemoveLeftOvers(base);
        std::string pattern =
            std::string(base) + "/" + PREFIX + std::to_string(getpid()) + "-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            Fail("no scratch folder");
        }
        path_ = pattern;
        before_ = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (before_ < 0) {
            Fail("the current folder cannot be kept");
        }
        // Whatever way the process ends normally (libFuzzer's time limit
        // ends it with exit()), the folder goes with it.
        std::atexit([] { RemoveTree(Get().path_, true); });
        StartWatcher();
    }

    // Starts a shell that reads a pipe whose other end only this process
    // holds: the read ends when the process has ended, however it ended, and
    // the shell then removes the folder.
    void StartWatcher() const {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const std::string folder = path_;
        char shell[] = "/bin/sh";
        char command[] = "-c";
        char script[] = "read -r _; rm -rf -- \"$1\"";
        char name[] = "tressil-fuzz-watcher";
        char* arguments[] = {shell,  command, script, name, const_cast<char*>(folder.c_str()),
                             nullptr};
        pid_t watcher = 0;
        posix_spawn(&watcher, shell, &actions, nullptr, arguments, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(ends[0]);
        // ends[1] stays open (and closed on exec) for the life of the process.
    }

    [[noreturn]] static void Fail(const char* what) {
        std::fprintf(stderr, "fuzz scratch: %s\n", what);
        std::abort();
    }

    // Removes the folders of fuzz processes that have ended (PREFIX, then the
    // process's id, a "-" and mkdtemp's letters).
    static void RemoveLeftOvers(const char* base) {
        DIR* folder = opendir(base);
        if (folder == nullptr) {
            return;
        }
        const size_t prefix = sizeof PREFIX - 1;
        while (const dirent* entry = readdir(folder)) {
            const std::string name = entry->d_name;
            if (name.compare(0, prefix, PREFIX) != 0) {
                continue;
            }
            char* end = nullptr;
            const long id = std::strtol(name.c_str() + prefix, &end, 10);
            if (id <= 0 || end == nullptr || *end != '-') {
                continue;
            }
            if (kill(static_cast<pid_t>(id), 0) != 0 && errno == ESRCH) {
                RemoveTree(std::string(base) + "/" + name, true);
            }
        }
        closedir(folder);
    }

    static void RemoveTree(const std::string& path, bool itself) {
        nftw(
            path.c_str(),
            [](const char* name, const struct stat*, int, struct FTW* at) {
                if (at->level > 0) {
                    ::remove(name);
                }
                return 0;
            },
            16, FTW_DEPTH | FTW_PHYS);
        if (itself) {
            ::rmdir(path.c_str());
        }
    }

    std::string path_;
    int before_ = -1;
};

// True for a name of the form the program's temporary files have: "~TR",
// eight letters or digits, ".TMP" (a decoded file may take any other name
// beginning with "~TR").
inline bool IsTemporaryName(const std::string& name) {
    if (name.size() != 15 || name.compare(0, 3, "~TR") != 0 || name.compare(11, 4, ".TMP") != 0) {
        return false;
    }
    for (size_t i = 3; i < 11; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) {
            return false;
        }
    }
    return true;
}

// Enters the scratch folder for the lifetime of the object (one input).
class InScratch {
  public:
    InScratch() { Scratch::Get().Enter(); }
    ~InScratch() { Scratch::Get().Leave(); }
    InScratch(const InScratch&) = delete;
    InScratch& operator=(const InScratch&) = delete;
};

}  // namespace fuzzsupport
