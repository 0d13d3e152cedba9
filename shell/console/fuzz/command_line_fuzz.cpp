// Any command line through the program's reader of it: the arguments are
// the input's pieces between NUL bytes. Reading them and putting them into
// the settings and the job state may not crash or read or write outside
// their buffers, the same arguments read twice give the same answer
// (getopt_long's state starts afresh on every call), and the texts of the
// job state end within their fields.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/command_line.h"
#include "jobcore/jobstate.h"
#include "jobcore/settings.h"
#include "testsupport/fuzz_scratch.h"

namespace {

constexpr size_t ARGUMENTS_MOST = 24;

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "command line fault: %s [%s]\n", what, detail.c_str());
    std::abort();
}

void CheckField(const char* field, size_t size, const char* what) {
    if (strnlen(field, size) >= size) {
        Fail("a text of the job state runs past its field", what);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> arguments;
    std::string piece;
    for (size_t i = 0; i < size && arguments.size() < ARGUMENTS_MOST; ++i) {
        if (data[i] == 0) {
            arguments.push_back(piece);
            piece.clear();
        } else {
            piece += static_cast<char>(data[i]);
        }
    }
    if (!piece.empty() && arguments.size() < ARGUMENTS_MOST) {
        arguments.push_back(piece);
    }
    // Names of -o and --directory are seen from the current folder: the
    // scratch folder, which holds a file and a folder to meet.
    const fuzzsupport::InScratch inScratch;
    std::FILE* file = std::fopen("file", "w");
    if (file != nullptr) {
        std::fclose(file);
    }
    mkdir("folder", 0700);

    ResetSettings();
    ResetJobState();
    const console::CommandLine line = console::ParseCommandLine(arguments);
    // The same arguments read again give the same (no state is left over).
    const console::CommandLine again = console::ParseCommandLine(arguments);
    if (again.error != line.error || again.names != line.names || again.help != line.help ||
        again.output != line.output) {
        Fail("reading the same arguments twice gave two answers", line.error);
    }
    if (!line.error.empty()) {
        return 0;
    }
    const std::string problem = console::ApplyCommandLine(line);
    const JobState& job = TheJob();
    CheckField(job.outputOverride, sizeof job.outputOverride, "outputOverride");
    CheckField(job.nameOverride, sizeof job.nameOverride, "nameOverride");
    if (!problem.empty() && problem.find('\0') != std::string::npos) {
        Fail("a problem text with a NUL", problem);
    }
    return 0;
}
