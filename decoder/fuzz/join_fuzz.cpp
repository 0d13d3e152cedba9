// Several inputs joined into one, as the shell joins a set of input files,
// and the joined input decoded. The first byte cuts the rest into up to
// eight input files (at each byte of its value), and says whether the join
// is stopped half-way as Cancel stops it. Neither the join nor the decode
// may crash or read or write outside its buffers; the inputs stay as they
// were; the joined input is every input followed by a line end, in order;
// once it is removed, nothing is left but the inputs and what the decode
// completed, no temporary file and no open handle.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codec/file_formats.h"
#include "decoder/decoder.h"
#include "jobcore/job_notes.h"
#include "jobcore/jobstate.h"
#include "jobcore/outputs.h"
#include "jobcore/seam.h"
#include "jobcore/settings.h"
#include "kavril3.h"
#include "platform/message_box_styles.h"
#include "silent_seam.h"
#include "testsupport/fuzz_files.h"
#include "testsupport/fuzz_scratch.h"

namespace {

using fuzzsupport::Names;
using fuzzsupport::ReadAll;

constexpr size_t INPUTS_MOST = 8;

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "join fault: %s [%s]\n", what, detail.c_str());
    std::abort();
}

bool cancelHalfWay = false;
int pumps = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    static const bool quiet = [] {
        JobSeam seam = jobtest::SilentJobSeam();
        seam.pumpMessages = [](int) {
            if (cancelHalfWay && ++pumps == 3) {
                TheJob().cancelRequested = true;
            }
        };
        InstallJobSeam(seam);
        return true;
    }();
    (void)quiet;
    const uint8_t cut = data[0];
    std::vector<std::string> inputs(1);
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == cut && inputs.size() < INPUTS_MOST) {
            inputs.emplace_back();
        } else {
            inputs.back() += static_cast<char>(data[i]);
        }
    }
    const fuzzsupport::InScratch inScratch;
    ResetSettings();
    ResetJobState();
    ClearPartTable();
    TheSettings().overwriteexisting = 1;
    TheSettings().usedefaultnames = 1;
    TheSettings().encodecrlf = (cut & 1) ? EOL_LF : EOL_CRLF;
    // The inputs in a folder of their own: a name the decode takes from them
    // may be any name of the current folder.
    if (mkdir("inputs", 0700) != 0) {
        Fail("no folder for the inputs", "");
    }
    std::vector<std::string> names;
    for (size_t k = 0; k < inputs.size(); ++k) {
        const std::string name = "inputs/in" + std::to_string(k + 1) + ".txt";
        std::FILE* file = std::fopen(name.c_str(), "wb");
        if (file == nullptr ||
            (!inputs[k].empty() &&
             std::fwrite(inputs[k].data(), 1, inputs[k].size(), file) != inputs[k].size())) {
            Fail("cannot write an input", name);
        }
        std::fclose(file);
        names.push_back(name);
        PartAt(static_cast<int>(k + 1)).part = static_cast<int16_t>(k + 1);
        SetText(PartAt(static_cast<int>(k + 1)).path, name.c_str());
    }
    char joined[PATH_TEXT_SIZE];
    if (MakeTempPath(joined) < 0) {
        Fail("no temporary name", "");
    }
    SetText(TheJob().outputPath, joined);
    TheJob().fileFormat = codec::FORMAT_DECODE_MULTIPLE;
    cancelHalfWay = (cut & 0x80) != 0;
    pumps = 0;
    const JobResult result = decoder::JoinParts(nullptr, static_cast<int>(inputs.size()), false,
                                                decoder::JOIN_INPUT_FILES);
    cancelHalfWay = false;
    if (result == JobResult::Done) {
        std::string expected;
        for (const std::string& input : inputs) {
            expected += input + EndOfLine();
        }
        if (ReadAll(joined) != expected) {
            Fail("the joined input is not the inputs in order", "");
        }
        ResetJobState();
        ClearJobNotes(true);
        TheJob().operation = codec::Operation::Decode;
        SetText(TheJob().inputPath, BaseName(joined));
        const int16_t handle = KVLOPEN(BaseName(joined), OF_READ, 12);
        decoder::DecodeJob(nullptr, handle, false);
    } else if (result != JobResult::Cancelled) {
        Fail("the join failed", std::to_string(static_cast<int>(result)));
    }
    std::remove(joined);
    for (size_t k = 0; k < inputs.size(); ++k) {
        if (ReadAll(names[k]) != inputs[k]) {
            Fail("an input was changed or removed", names[k]);
        }
    }
    // Besides the inputs, only the files the decode noted as made.
    std::vector<std::string> made;
    for (const OutputNote& note : TheJobNotes().outputs) {
        made.push_back(BaseName(note.path.c_str()));
    }
    for (const std::string& name : Names()) {
        if (name == "inputs") {
            continue;
        }
        if (result != JobResult::Done) {
            Fail("a cancelled join left a file", name);
        }
        if (std::find(made.begin(), made.end(), name) == made.end()) {
            Fail(fuzzsupport::IsTemporaryName(name) ? "a temporary file was left"
                                                    : "a file no job made",
                 name);
        }
    }
    if (OpenOutFileCount() != 0) {
        Fail("an output left in the making", "");
    }
    const KvSlot* slots = KVTEST();
    for (int h = 0; h < KV_MAX_HANDLES; ++h) {
        if (slots[h].systemHandle >= 0) {
            Fail("a handle left open", std::to_string(h));
        }
    }
    return 0;
}
