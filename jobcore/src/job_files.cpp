// Inputs opened for jobs, scratch copies of streams, and the output that goes
// to standard output.
#include "jobcore/job_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "jobcore/job_notes.h"
#include "jobcore/jobstate.h"
#include "kavril3.h"
#include "out_file_making.h"
#include "platform/files.h"
#include "platform/runtime.h"
#include "platform/syscalls.h"
#include "standard_output.h"

namespace {

constexpr int16_t ENCODE_OPEN_MODE = 0;
constexpr int16_t DECODE_OPEN_MODE = KV_FTYPE_TEXT | KV_CR_ENDS_LINE;  // 12
// Name stem of the scratch files, as of the job's other temporary files.
constexpr char SCRATCH_PREFIX[] = "~TR";
constexpr size_t COPY_BLOCK = 65536;

// The output of standard output: its name and its scratch folder, "" when
// none was made; `used` stays set once one was.
struct StandardOutput {
    std::string path;
    std::string folder;
    bool used = false;
};
StandardOutput theOutput;

// A new folder of this process's own in the scratch folder, for one output
// (its temporary file goes beside it there); "" with errno set when none can
// be made.
std::string MakeScratchFolder() {
    std::string pattern = ScratchDirectory() + "/" + SCRATCH_PREFIX + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        return {};
    }
    return pattern;
}

// Opens an output named `file` in a new scratch folder; `name` receives its
// name and `folder` the folder's.
int OpenOutputInScratch(const char* file, char (&name)[PATH_TEXT_SIZE], std::string& folder) {
    folder = MakeScratchFolder();
    if (folder.empty()) {
        return -1;
    }
    const std::string path = folder + "/" + file;
    if (path.size() >= static_cast<size_t>(PATH_TEXT_SIZE)) {
        RemoveScratchFolder(folder);
        errno = ENAMETOOLONG;
        return -1;
    }
    const int handle = OpenOutFileBeside(path.c_str());
    if (handle < 0) {
        const int error = errno;
        RemoveScratchFolder(folder);
        errno = error;
        return -1;
    }
    SetText(name, path.c_str());
    return handle;
}

int16_t OpenMode(codec::Operation operation) {
    return operation == codec::Operation::Encode ? ENCODE_OPEN_MODE : DECODE_OPEN_MODE;
}

// Writes all of `count` bytes; false with errno set when the system takes
// fewer.
bool WriteAll(int fd, const char* bytes, size_t count) {
    while (count > 0) {
        const ssize_t put = platform::Sys().write(fd, bytes, count);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            if (put == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        bytes += put;
        count -= static_cast<size_t>(put);
    }
    return true;
}

// Copies what `from` holds, to its end, into `to`. False with errno set.
bool CopyStream(int from, int to) {
    std::vector<char> block(COPY_BLOCK);
    for (;;) {
        const ssize_t got = platform::Sys().read(from, block.data(), block.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            return true;
        }
        if (!WriteAll(to, block.data(), static_cast<size_t>(got))) {
            return false;
        }
    }
}

// Copies the stream behind `fd` into a new scratch file and opens that for
// the job. The scratch file's name is gone again before the copy starts (the
// handle and the copy's descriptor keep the file), so that nothing is left
// behind whatever becomes of the run.
int OpenScratchCopy(int fd, codec::Operation operation) {
    std::string path;
    const int scratch = platform::OpenUniqueFile(ScratchDirectory(), SCRATCH_PREFIX, 0600, path);
    if (scratch < 0) {
        return -1;
    }
    const int16_t handle =
        KVLOPEN(path.c_str(), OF_READ | OF_SHARE_DENY_WRITE, OpenMode(operation));
    int error = errno;
    platform::Sys().unlink(path.c_str());
    if (handle < 0) {
        platform::Sys().close(scratch);
        errno = error;
        return -1;
    }
    bool copied = CopyStream(fd, scratch);
    error = errno;
    if (platform::Sys().close(scratch) != 0 && copied) {
        copied = false;
        error = errno;
    }
    if (!copied) {
        KVCLOSE(handle);
        errno = error;
        return -1;
    }
    return handle;
}

}  // namespace

bool IsStandardStreamName(const char* name) {
    return name != nullptr && std::strcmp(name, STANDARD_STREAM_NAME) == 0;
}

std::string ScratchDirectory() {
    const char* directory = std::getenv("TMPDIR");
    return directory != nullptr && directory[0] != '\0' ? directory : "/tmp";
}

int OpenJobInput(const char* name, codec::Operation operation) {
    if (name == nullptr || name[0] == '\0') {
        errno = ENOENT;
        return -1;
    }
    if (IsStandardStreamName(name)) {
        return OpenScratchCopy(STDIN_FILENO, operation);
    }
    struct stat status {};
    if (platform::Sys().stat(name, &status) != 0) {
        return -1;
    }
    if (S_ISDIR(status.st_mode)) {
        errno = EISDIR;
        return -1;
    }
    if (S_ISREG(status.st_mode)) {
        return KVLOPEN(name, OF_SHARE_DENY_WRITE, OpenMode(operation));
    }
    // A pipe, a terminal or a device: read once, into a scratch copy.
    const int fd = platform::Sys().open(name, O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    const int handle = OpenScratchCopy(fd, operation);
    const int error = errno;
    platform::Sys().close(fd);
    errno = error;
    return handle;
}

void RemoveScratchFolder(const std::string& folder) {
    if (folder.empty()) {
        return;
    }
    if (DIR* entries = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(entries)) {
            const std::string file = entry->d_name;
            if (file != "." && file != "..") {
                platform::Sys().unlink((folder + "/" + file).c_str());
            }
        }
        ::closedir(entries);
    }
    ::rmdir(folder.c_str());
}

int OpenStandardOutputFile(char (&name)[PATH_TEXT_SIZE]) {
    if (theOutput.used) {
        errno = EEXIST;
        return -1;
    }
    std::string folder;
    const int handle = OpenOutputInScratch("standard-output", name, folder);
    if (handle < 0) {
        return -1;
    }
    theOutput.path = name;
    theOutput.folder = folder;
    theOutput.used = true;
    return handle;
}

int OpenThrowAwayFile(char (&name)[PATH_TEXT_SIZE]) {
    std::string folder;
    const int handle = OpenOutputInScratch("declined", name, folder);
    if (handle >= 0) {
        TheJobNotes().thrownAway.push_back(folder);
    }
    return handle;
}

long long FinishStandardOutput() {
    if (theOutput.folder.empty()) {
        return 0;
    }
    const std::string path = theOutput.path;
    const std::string folder = theOutput.folder;
    theOutput.path.clear();
    theOutput.folder.clear();
    const int fd = platform::Sys().open(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
    // The names go first: a reader that stops early (and ends the run with
    // SIGPIPE) leaves nothing behind. Without the file the job gave it up:
    // nothing to give.
    RemoveScratchFolder(folder);
    if (fd < 0) {
        return 0;
    }
    struct stat status {};
    const long long size = platform::Sys().fstat(fd, &status) == 0 ? status.st_size : 0;
    const bool copied = CopyStream(fd, STDOUT_FILENO);
    const int error = errno;
    platform::Sys().close(fd);
    if (!copied) {
        errno = error;
        return -1;
    }
    return size;
}

void DiscardStandardOutput() {
    RemoveScratchFolder(theOutput.folder);
    theOutput.path.clear();
    theOutput.folder.clear();
}

bool StandardOutputUsed() {
    return theOutput.used;
}

void ResetStandardOutput() {
    DiscardStandardOutput();
    theOutput.used = false;
}
