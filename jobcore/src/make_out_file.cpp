// MakeOutFile: naming, confirming and creating every output file.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string_view>

#include "jobcore/jobstate.h"
#include "jobcore/seam.h"
#include "jobcore/services.h"
#include "jobcore/settings.h"
#include "kavril3.h"
#include "platform/files.h"
#include "platform/syscalls.h"

namespace {

// Written files are of text type without line-end translation.
constexpr int16_t OUTPUT_MODE = KV_FTYPE_TEXT;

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

int MakeOutFile(HWND owner, char (&name)[PATH_TEXT_SIZE], codec::Operation operation, bool ask) {
    const Settings& settings = TheSettings();
    if (ask && settings.usedefaultnames == 0 &&
        TheJobSeam().askOutputName(owner, name, operation) == NameChoice::Cancelled) {
        return OUTFILE_CANCELLED;
    }
    // An output never replaces a file that is open here (encoding NAME.uue
    // proposes NAME.uue again; a posting may name the file it came in): it
    // takes a numbered name beside it instead.
    if (IsOpenFile(name) && !NumberOutputName(name)) {
        ShowMessage(owner, MB_ICONHAND, "Can't Write to %s.", name);
        return OUTFILE_FAILED;
    }
    if (FileExists(name)) {
        if (ask && settings.overwriteexisting == 0 &&
            ShowMessage(owner, MB_YESNOCANCEL | MB_ICONQUESTION, "Overwrite Existing %s", name) !=
                IDYES) {
            return OUTFILE_CANCELLED;
        }
        RemoveFile(name);
    }
    int16_t handle = KVLOPEN(name, OF_CREATE, OUTPUT_MODE);
    if (handle < 0) {
        ShowMessage(owner, MB_ICONHAND, "Can't Write to %s.", name);
        return OUTFILE_FAILED;
    }
    return handle;
}
