// Outputs in the making: their temporary files, and the rename that
// completes them.
#include "jobcore/outputs.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "jobcore/jobstate.h"
#include "jobcore/signals.h"
#include "kavril3.h"
#include "out_file_making.h"
#include "platform/runtime.h"
#include "platform/syscalls.h"

namespace {

using platform::Sys;

// Written files are of text type without line-end translation.
constexpr int16_t OUTPUT_MODE = KV_FTYPE_TEXT;
// The stem of the temporary names, as of the job's other temporary files.
constexpr char TEMP_PREFIX[] = "~TR";
// A new output is made as any new file is: the umask decides.
constexpr unsigned NEW_FILE_MODE = 0666;

struct OutFile {
    bool used = false;
    bool direct = false;      // a device or FIFO, written into as it is
    std::string finalName;    // the name it takes when complete
    std::string writingName;  // where its bytes are until then
    // The file behind the handle, so that a handle closed elsewhere and
    // given to another file is never taken for this output.
    dev_t device = 0;
    ino_t inode = 0;
};

OutFile theOutFiles[KV_MAX_HANDLES];

// An output being written holds off a signal's default action, so that the
// job can remove it first (jobcore/signals.h).
void Forget(OutFile& file) {
    if (file.used) {
        ReleaseSignals();
    }
    file = OutFile{};
}

bool SameFile(int fd, dev_t device, ino_t inode) {
    struct stat status {};
    return fd >= 0 && Sys().fstat(fd, &status) == 0 && status.st_dev == device &&
           status.st_ino == inode;
}

// The record of the output behind `handle`, or nullptr. A record whose handle
// was closed without it (and may belong to another file by now) is dropped,
// and the temporary file it left is removed.
OutFile* Find(int handle) {
    if (handle < 0 || handle >= KV_MAX_HANDLES) {
        return nullptr;
    }
    OutFile& file = theOutFiles[handle];
    if (!file.used) {
        return nullptr;
    }
    if (!SameFile(KVFDTONORMFD(static_cast<int16_t>(handle)), file.device, file.inode)) {
        if (!file.direct) {
            Sys().unlink(file.writingName.c_str());
        }
        Forget(file);
        return nullptr;
    }
    return &file;
}

int Register(int16_t handle, const std::string& finalName, const std::string& writingName,
             bool direct) {
    struct stat status {};
    if (Sys().fstat(KVFDTONORMFD(handle), &status) != 0) {
        const int error = errno;
        KVCLOSE(handle);
        errno = error;
        return -1;
    }
    // A record left by a handle that was closed without it.
    Find(handle);
    OutFile& file = theOutFiles[handle];
    HoldSignals();
    file.used = true;
    file.direct = direct;
    file.finalName = finalName;
    file.writingName = writingName;
    file.device = status.st_dev;
    file.inode = status.st_ino;
    return handle;
}

// The folder part of `name` ("" for a name without one), for the temporary
// file beside it.
std::string FolderOf(const char* name) {
    const char* slash = std::strrchr(name, '/');
    if (slash == nullptr) {
        return {};
    }
    return slash == name ? std::string("/") : std::string(name, static_cast<size_t>(slash - name));
}

// No record of the part table names `name` any more: the job made no file
// there, and whatever is there is not for its cleanup to remove.
void ForgetPartFile(const char* name) {
    for (int k = 1; k <= MAX_PARTS; ++k) {
        PartRecord& record = PartAt(k);
        if (std::strcmp(record.path, name) == 0) {
            record.path[0] = '\0';
        }
    }
}

}  // namespace

int OpenOutFileBeside(const char* name) {
    std::string temporary;
    const int made =
        platform::OpenUniqueFile(FolderOf(name), TEMP_PREFIX, NEW_FILE_MODE, temporary);
    if (made < 0) {
        return -1;
    }
    struct stat status {};
    Sys().fstat(made, &status);
    // KAVRIL3 opens by name: the file it opens must be the one just made, not
    // another that was put in its place meanwhile.
    const int16_t handle = KVLOPEN(temporary.c_str(), OF_WRITE, OUTPUT_MODE);
    const int error = errno;
    Sys().close(made);
    if (handle < 0 || !SameFile(KVFDTONORMFD(handle), status.st_dev, status.st_ino)) {
        if (handle >= 0) {
            KVCLOSE(handle);
        }
        Sys().unlink(temporary.c_str());
        errno = handle < 0 ? error : EEXIST;
        return -1;
    }
    const int registered = Register(handle, name, temporary, false);
    if (registered < 0) {
        const int failure = errno;
        Sys().unlink(temporary.c_str());
        errno = failure;
    }
    return registered;
}

int OpenOutFileDirect(const char* name) {
    const int16_t handle = KVLOPEN(name, OF_WRITE, OUTPUT_MODE);
    if (handle < 0) {
        return -1;
    }
    return Register(handle, name, name, true);
}

int CloseOutFile(int handle) {
    OutFile* file = Find(handle);
    const auto h = static_cast<int16_t>(handle);
    if (file == nullptr) {
        return KVCLOSE(h) < 0 ? -1 : 0;
    }
    const OutFile done = *file;
    Forget(*file);
    bool whole = KVFLUSH(h) >= 0;
    int error = errno;
    // Its bytes on the disk before it takes the final name: after a power cut
    // the name holds the old file or the new one, whole.
    if (whole && !done.direct && Sys().fsync(KVFDTONORMFD(h)) != 0) {
        whole = false;
        error = errno;
    }
    if (KVCLOSE(h) < 0 && whole) {
        whole = false;
        error = errno != 0 ? errno : EIO;
    }
    if (whole && !done.direct) {
        // What took the final name meanwhile is left alone unless it is a
        // file that a new one may replace.
        struct stat status {};
        if (Sys().stat(done.finalName.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
            whole = false;
            error = S_ISDIR(status.st_mode) ? EISDIR : EEXIST;
        } else if (Sys().rename(done.writingName.c_str(), done.finalName.c_str()) != 0) {
            whole = false;
            error = errno;
        }
    }
    if (!whole) {
        if (!done.direct) {
            Sys().unlink(done.writingName.c_str());
            ForgetPartFile(done.finalName.c_str());
        }
        errno = error;
        return -1;
    }
    return 0;
}

void DiscardOutFile(int handle) {
    OutFile* file = Find(handle);
    const auto h = static_cast<int16_t>(handle);
    if (file == nullptr) {
        if (handle >= 0) {
            KVCLOSE(h);
        }
        return;
    }
    const OutFile done = *file;
    Forget(*file);
    KVCLOSE(h);
    if (!done.direct) {
        Sys().unlink(done.writingName.c_str());
    }
}

bool DiscardOutFileNamed(const char* name) {
    if (name == nullptr || name[0] == '\0') {
        return false;
    }
    for (int handle = 0; handle < KV_MAX_HANDLES; ++handle) {
        const OutFile* file = Find(handle);
        if (file != nullptr && file->finalName == name) {
            DiscardOutFile(handle);
            return true;
        }
    }
    return false;
}

void DiscardOutFiles() {
    for (int handle = 0; handle < KV_MAX_HANDLES; ++handle) {
        if (Find(handle) != nullptr) {
            DiscardOutFile(handle);
        }
    }
}

int OpenOutFileCount() {
    int count = 0;
    for (int handle = 0; handle < KV_MAX_HANDLES; ++handle) {
        count += Find(handle) != nullptr ? 1 : 0;
    }
    return count;
}

const char* OutFileWritingName(int handle) {
    const OutFile* file = Find(handle);
    return file != nullptr ? file->writingName.c_str() : nullptr;
}
