// The job state, the file queue, the part table and the file operations.
#include "jobcore/jobstate.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "jobcore/job_files.h"
#include "jobcore/outputs.h"
#include "kavril3.h"
#include "platform/files.h"
#include "platform/runtime.h"
#include "platform/syscalls.h"

namespace {

JobState theJob;
FileQueue theQueue;
PartRecord theParts[MAX_PARTS];
PartRecord outsideRecord;
int currentPart = 1;
// Records beyond the first `recordsInUse` have not been handed out since the
// table was last cleared, so they are still empty. The table is 400 KiB, and
// a job clears it when it starts: clearing only the records in use keeps a
// one-part job from touching (and making resident) the rest.
int recordsInUse = 1;

PartRecord& HandOut(int k) {
    if (k > recordsInUse) {
        recordsInUse = k;
    }
    return theParts[k - 1];
}

// Name stem of the temporary files; the rest is made unique by the platform.
// The dot hides them from file dialogs and file managers: they are the
// program's working files, never the person's.
constexpr char TEMP_PREFIX[] = ".~TR";

}  // namespace

JobState& TheJob() {
    return theJob;
}

void ResetJobState() {
    theJob = JobState{};
}

const char* InputName() {
    return theJob.setName[0] != '\0' ? theJob.setName : theJob.inputPath;
}

void NameJoinedSet(const char* firstFile, int files) {
    const char* own = BaseName(firstFile);
    if (files <= 1) {
        SetText(theJob.setName, own);
        return;
    }
    std::snprintf(theJob.setName, sizeof theJob.setName, "%.*s and %d more", PATH_TEXT_SIZE - 1,
                  own, files - 1);
}

FileQueue& TheFileQueue() {
    return theQueue;
}

void QueueAppend(const char* name) {
    theQueue.slots.resize(static_cast<size_t>(theQueue.count));
    theQueue.slots.emplace_back(name ? name : "");
    ++theQueue.count;
}

void QueueClear() {
    std::vector<std::string>().swap(theQueue.slots);
    theQueue.count = 0;
    theQueue.current = 0;
}

bool IsPartNumber(int k) {
    return k >= 1 && k <= MAX_PARTS;
}

PartRecord& PartAt(int k) {
    if (!IsPartNumber(k)) {
        outsideRecord = PartRecord{};
        return outsideRecord;
    }
    return HandOut(k);
}

// The current record is handed out when it is made current (record 1 always
// counts), so this call, made for every line, needs no look at the mark.
PartRecord& CurrentPart() {
    return theParts[currentPart - 1];
}

int CurrentPartNumber() {
    return currentPart;
}

bool SetCurrentPart(int k) {
    if (!IsPartNumber(k)) {
        return false;
    }
    HandOut(k);
    currentPart = k;
    return true;
}

void ClearPartTable() {
    for (int k = 1; k <= recordsInUse; ++k) {
        theParts[k - 1] = PartRecord{};
    }
    recordsInUse = 1;
    theJob.partCount = 0;
    currentPart = 1;
}

void RemovePartFiles() {
    for (int k = 1; k <= recordsInUse; ++k) {
        PartRecord& record = theParts[k - 1];
        if (record.path[0] != '\0') {
            // An output still being written has its bytes under a temporary
            // name; its final name may hold a file it was to replace.
            if (!DiscardOutFileNamed(record.path)) {
                RemoveFile(record.path);
            }
            record.path[0] = '\0';
        }
    }
}

void CloseAndClean(int in, int out) {
    if (in >= 0) {
        KVCLOSE(static_cast<int16_t>(in));
    }
    // The output goes with the part that names it, or else on its own.
    RemovePartFiles();
    if (out >= 0) {
        DiscardOutFile(out);
    }
}

int64_t FileSizeOfHandle(int handle) {
    if (handle < 0 || handle >= KV_MAX_HANDLES) {
        return 1;
    }
    const int64_t size = FileLengthOfHandle(KVFDTONORMFD(static_cast<int16_t>(handle)));
    return size < 0 ? 1 : size;
}

int64_t FileSizeOfName(const char* name) {
    return FileLengthOfName(name);
}

int MakeTempPath(char (&path)[PATH_TEXT_SIZE]) {
    path[0] = '\0';
    char directory[PATH_TEXT_SIZE];
    if (GetCurrentDir(directory, sizeof directory) < 0) {
        return -1;
    }
    return CreateUniqueFile(directory, TEMP_PREFIX, path, sizeof path);
}

const char* BaseName(const char* path) {
    if (path == nullptr) {
        return "";
    }
    const char* base = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '\\' || *p == '/') {
            base = p + 1;
        }
    }
    return base;
}

std::string OutputDirectoryFor(const char* input) {
    if (!theJob.outputDirectory.empty()) {
        return theJob.outputDirectory;
    }
    if (input == nullptr || std::strcmp(input, STANDARD_STREAM_NAME) == 0) {
        return {};
    }
    struct stat status {};
    if (platform::Sys().stat(input, &status) != 0 || !S_ISREG(status.st_mode)) {
        return {};
    }
    const char* slash = std::strrchr(input, '/');
    if (slash == nullptr) {
        return {};
    }
    return slash == input ? std::string("/")
                          : std::string(input, static_cast<size_t>(slash - input));
}

bool FileExists(const char* name) {
    if (name == nullptr || name[0] == '\0') {
        return false;
    }
    OFSTRUCT record{};
    return OpenFile(name, &record, OF_EXIST) != HFILE_ERROR;
}

void RemoveFile(const char* name) {
    if (name == nullptr || name[0] == '\0') {
        return;
    }
    OFSTRUCT record{};
    OpenFile(name, &record, OF_DELETE);
}

void GiveFileMode(int handle, int32_t mode) {
    const int fd = handle >= 0 ? KVFDTONORMFD(static_cast<int16_t>(handle)) : -1;
    struct stat status {};
    if (mode < 0 || fd < 0 || platform::Sys().fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        return;
    }
    // The umask can only be read by setting it; it is put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    platform::Sys().fchmod(fd, static_cast<mode_t>(mode) & 0777 & ~mask);
}
