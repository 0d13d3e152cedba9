// Whole inputs through the decode job, as the shell runs it with no one to
// ask: in a scratch directory of its own, the input opened in mode 12.
//
// The first byte of an input chooses the decode settings (the method
// setting, a forced format, list mode); the rest is the input file. The job
// may not crash or read or write outside its buffers, must close every
// handle, must never change or remove its input, must write nothing outside
// its directory, and must leave no part file behind; after a failure of a
// multi-part posting nothing but the input is left.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codec/file_formats.h"
#include "decoder/checksum_report.h"
#include "decoder/decode_job.h"
#include "kavril3.h"
#include "platform/automation.h"
#include "platform/files.h"
#include "shellcore/jobstate.h"
#include "shellcore/settings.h"

namespace {

constexpr char INPUT_NAME[] = "input.txt";

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "decode job fault: %s [%s]\n", what, detail.c_str());
    std::abort();
}

std::vector<std::string> FilesIn(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        closedir(dir);
    }
    return names;
}

std::string ReadAll(const std::string& path) {
    std::string bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char block[4096];
        size_t n = 0;
        while ((n = std::fread(block, 1, sizeof block, file)) > 0) {
            bytes.append(block, n);
        }
        std::fclose(file);
    }
    return bytes;
}

struct Setup {
    std::string top;   // holds nothing but the job's directory
    std::string work;  // the job's directory, current while it runs
    Setup() {
        platform::automation::SetMessageBoxHandler(
            [](const platform::automation::MessageBoxRequest&) { return 0; });
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string directory = std::string(base) + "/tressil-jobfuzz-XXXXXX";
        if (mkdtemp(directory.data()) == nullptr) {
            Fail("no temporary directory", base);
        }
        top = directory;
        work = top + "/work";
        if (mkdir(work.c_str(), 0700) != 0 || chdir(work.c_str()) != 0) {
            Fail("no work directory", work);
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Setup setup;
    if (size < 1) {
        return 0;
    }
    const uint8_t choice = data[0];
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);

    ResetSettings();
    ResetJobState();
    Settings& settings = TheSettings();
    settings.usedefaultnames = 1;
    settings.overwriteexisting = 1;
    constexpr int16_t METHODS[] = {METHOD_BY_DATA, METHOD_BY_DATA, METHOD_BY_DATA, METHOD_BY_NAME,
                                   METHOD_UU,      METHOD_XX,      METHOD_MIME,    METHOD_BINHEX};
    settings.decodemethod = METHODS[choice & 7];
    if (choice & 0x08) {
        settings.decodeautodetect = 0;
        settings.decodetype = static_cast<int16_t>(codec::FORMAT_SINGLE_FILE + (choice >> 4) % 18);
    }
    Job().listMode = (choice & 0x80) != 0;
    Job().operation = codec::Operation::Decode;
    SetText(Job().inputPath, INPUT_NAME);
    Job().codeMethod =
        settings.decodemethod >= METHOD_UU
            ? static_cast<codec::CodeMethod>(settings.decodemethod - METHOD_BUTTON_OFFSET)
            : codec::CodeMethod::Auto;

    if (FILE* file = std::fopen(INPUT_NAME, "wb")) {
        if (!input.empty() && std::fwrite(input.data(), 1, input.size(), file) != input.size()) {
            Fail("cannot write the input", INPUT_NAME);
        }
        std::fclose(file);
    } else {
        Fail("cannot write the input", INPUT_NAME);
    }
    const int16_t handle = KVLOPEN(INPUT_NAME, OF_READ, 12);
    if (handle < 0) {
        Fail("cannot open the input", INPUT_NAME);
    }
    const int16_t result = decoder::DecodeJob(nullptr, handle, false);
    if (result != 0 && result != 1 && result != -1 && result != -2 && result != -3) {
        Fail("result", std::to_string(result));
    }
    decoder::ListChecksumErrors(nullptr);

    const KvSlot* slots = KVTEST();
    for (int h = 0; h < KV_MAX_HANDLES; ++h) {
        if (slots[h].systemHandle >= 0) {
            Fail("handle left open", std::to_string(h));
        }
    }
    if (ReadAll(INPUT_NAME) != input) {
        Fail("the input was changed or removed", INPUT_NAME);
    }
    const std::vector<std::string> outside = FilesIn(setup.top);
    if (outside.size() != 1 || outside[0] != "work") {
        Fail("a file was written outside the job's directory", outside.back());
    }
    // A posting of parts leaves its output after a success and nothing after
    // a failure; the files of a Single File input that were finished stay.
    const bool singleFile = Job().fileFormat == codec::FORMAT_SINGLE_FILE;
    const std::string output = BaseName(Job().outputPath);
    for (const std::string& name : FilesIn(setup.work)) {
        if (name == INPUT_NAME) {
            continue;
        }
        if (!singleFile && (result != 0 || name != output)) {
            Fail(result != 0 ? "a failed job left a file behind" : "a part file was left behind",
                 name);
        }
        std::remove(name.c_str());
    }
    return 0;
}
