// MakeOutFile: naming, confirming and creating every output file.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "jobcore/job_files.h"
#include "jobcore/job_notes.h"
#include "jobcore/jobstate.h"
#include "jobcore/seam.h"
#include "jobcore/services.h"
#include "jobcore/settings.h"
#include "kavril3.h"
#include "out_file_making.h"
#include "platform/files.h"
#include "platform/syscalls.h"
#include "standard_output.h"

namespace {

// Why an output name that is there already is left alone.
constexpr char NOT_A_FILE_TEXT[] =
    "It is a device, a FIFO or a socket, not a file; it is left as it is.";
constexpr char DEVICE_FOLDER_TEXT[] = "No file is ever made in the folder of the devices.";

// What an output name names now.
enum class Kind {
    Absent,  // nothing: a new file
    File,    // a regular file, which a new one may replace
    Folder,
    Stream,  // a device or a FIFO, which takes bytes written into it
    Socket,
};

Kind KindOf(const char* name) {
    struct stat status {};
    if (platform::Sys().stat(name, &status) != 0) {
        return Kind::Absent;
    }
    if (S_ISREG(status.st_mode)) {
        return Kind::File;
    }
    if (S_ISDIR(status.st_mode)) {
        return Kind::Folder;
    }
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode) || S_ISFIFO(status.st_mode)) {
        return Kind::Stream;
    }
    return Kind::Socket;
}

// True when the folder of `name` is /dev, or below it on the file system of
// /dev (a file system mounted there for files, as /dev/shm, is not).
bool InDeviceFolder(const char* name) {
    const char* slash = std::strrchr(name, '/');
    const std::string folder = slash == nullptr ? std::string(".")
                               : slash == name
                                   ? std::string("/")
                                   : std::string(name, static_cast<size_t>(slash - name));
    char* real = realpath(folder.c_str(), nullptr);
    if (real == nullptr) {
        return false;
    }
    const std::string path = real;
    std::free(real);
    if (path == "/dev") {
        return true;
    }
    if (path.rfind("/dev/", 0) != 0) {
        return false;
    }
    struct stat devices {};
    struct stat here {};
    return platform::Sys().stat("/dev", &devices) == 0 &&
           platform::Sys().stat(path.c_str(), &here) == 0 && here.st_dev == devices.st_dev;
}

// True when `name` is a file that a KAVRIL3 handle of this process has open:
// the input of the running job, or an output still being written. Replacing
// it would destroy the very data the job reads or has just written.
bool IsOpenFile(const char* name) {
    struct stat target {};
    if (platform::Sys().stat(name, &target) != 0) {
        return false;
    }
    for (int16_t handle = 0; handle < KV_MAX_HANDLES; ++handle) {
        const int fd = KVFDTONORMFD(handle);
        struct stat open {};
        if (fd >= 0 && platform::Sys().fstat(fd, &open) == 0 && open.st_dev == target.st_dev &&
            open.st_ino == target.st_ino) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool NumberOutputName(char (&name)[PATH_TEXT_SIZE]) {
    const char* slash = std::strrchr(name, '/');
    const char* file = slash != nullptr ? slash + 1 : name;
    const char* dot = std::strchr(file, '.');
    const std::string_view head(
        name, dot != nullptr ? static_cast<size_t>(dot - name) : std::strlen(name));
    const char* tail = dot != nullptr ? dot : "";
    for (int number = 1; number < 1000; ++number) {
        char candidate[2 * PATH_TEXT_SIZE];
        const int length = std::snprintf(candidate, sizeof candidate, "%.*s-%d%s",
                                         static_cast<int>(head.size()), head.data(), number, tail);
        if (length < 0 || length >= PATH_TEXT_SIZE) {
            return false;
        }
        if (!FileExists(candidate)) {
            SetText(name, candidate);
            return true;
        }
    }
    return false;
}

namespace {

// The output that the -O name "-" sends to standard output: made as any
// other, under a name of a scratch folder, whose bytes reach standard output
// once the job is complete.
int MakeStandardOutputFile(HWND owner, char (&name)[PATH_TEXT_SIZE]) {
    const bool second = StandardOutputUsed();
    const int handle = OpenStandardOutputFile(name);
    if (handle < 0) {
        if (second) {
            errno = 0;
            ShowMessage(owner, MB_ICONHAND, "Only one output can go to standard output.");
        } else {
            ShowMessage(owner, MB_ICONHAND, "Can't Write to %s.", "standard output");
        }
        return OUTFILE_FAILED;
    }
    NoteOutputMade(name, true);
    return handle;
}

// In place of an output the person chose not to replace, one in a scratch
// folder that is thrown away after the job, so that the job goes on with the
// rest of its input; `name` receives its name.
int MakeThrowAwayFile(HWND owner, char (&name)[PATH_TEXT_SIZE]) {
    const int handle = OpenThrowAwayFile(name);
    if (handle < 0) {
        ShowMessage(owner, MB_ICONHAND, "Can't Write to %s.", "a scratch file");
        return OUTFILE_FAILED;
    }
    return handle;
}

}  // namespace

int MakeOutFile(HWND owner, char (&name)[PATH_TEXT_SIZE], codec::Operation operation, bool ask) {
    // Only the person's own -O name "-" stands for standard output; a name
    // taken from an input never does.
    if (IsStandardStreamName(name) && IsStandardStreamName(TheJob().outputOverride)) {
        return MakeStandardOutputFile(owner, name);
    }
    const Settings& settings = TheSettings();
    // The person's own name for the output: the -O name, or one chosen in
    // the save dialog. A name taken from an input is never that.
    bool ownName =
        TheJob().outputOverride[0] != '\0' && std::strcmp(name, TheJob().outputOverride) == 0;
    if (ask && settings.usedefaultnames == 0) {
        if (TheJobSeam().askOutputName(owner, name, operation) == NameChoice::Cancelled) {
            return OUTFILE_CANCELLED;
        }
        ownName = true;
    }
    // An output never replaces a file that is open here (encoding NAME.uue
    // proposes NAME.uue again; a posting may name the file it came in): it
    // takes a numbered name beside it instead.
    if (IsOpenFile(name) && !NumberOutputName(name)) {
        errno = 0;
        ShowMessage(owner, MB_ICONHAND, "Can't Write to %s.", name);
        return OUTFILE_FAILED;
    }
    switch (KindOf(name)) {
        case Kind::Absent:
            break;
        case Kind::File:
            if (ask && settings.overwriteexisting == 0) {
                const int answer = ShowMessage(owner, MB_YESNOCANCEL | MB_ICONQUESTION,
                                               "Overwrite Existing %s", name);
                if (answer != IDYES) {
                    JobNotes& notes = TheJobNotes();
                    notes.declined.emplace_back(name);
                    // No leaves this output alone; Cancel stops the whole set.
                    if (answer == IDCANCEL) {
                        notes.setCancelled = true;
                    } else if (notes.goOnWhenDeclined) {
                        return MakeThrowAwayFile(owner, name);
                    }
                    return OUTFILE_CANCELLED;
                }
            }
            break;
        case Kind::Folder:
            errno = EISDIR;
            ShowMessage(owner, MB_ICONHAND, "Can't Write to %s.", name);
            return OUTFILE_FAILED;
        case Kind::Stream:
            // A device or a FIFO that the person named takes the output as
            // it comes; one named by an input is no place for a file.
            if (ownName) {
                const int handle = OpenOutFileDirect(name);
                if (handle < 0) {
                    ShowMessage(owner, MB_ICONHAND, "Can't Write to %s.", name);
                    return OUTFILE_FAILED;
                }
                NoteOutputMade(name, false);
                return handle;
            }
            [[fallthrough]];
        case Kind::Socket:
            errno = 0;
            ShowMessage(owner, MB_ICONHAND, "Can't Write to %s.\r\n%s", name, NOT_A_FILE_TEXT);
            return OUTFILE_FAILED;
    }
    if (InDeviceFolder(name)) {
        errno = 0;
        ShowMessage(owner, MB_ICONHAND, "Can't Write to %s.\r\n%s", name, DEVICE_FOLDER_TEXT);
        return OUTFILE_FAILED;
    }
    const int handle = OpenOutFileBeside(name);
    if (handle < 0) {
        ShowMessage(owner, MB_ICONHAND, "Can't Write to %s.", name);
        return OUTFILE_FAILED;
    }
    NoteOutputMade(name, false);
    return handle;
}
