// Whole inputs through the decode job, as the shell runs it with no one to
// ask: in a scratch directory of its own, the input opened in mode 12.
//
// The first byte of an input chooses the decode settings (the method
// setting, a forced format, list mode); the rest is the input file. The job
// may not crash or read or write outside its buffers, must close every
// handle, must never change or remove its input, must write nothing outside
// its directory, and must leave no part file behind; after a failure of a
// multi-part posting nothing but the input is left. Each input is decoded
// twice, with the job's fast paths and without them (with a group coder
// chosen by the input's length), and both must leave the same result, files,
// messages and checksum report.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "codec/file_formats.h"
#include "decode_context.h"
#include "decoder/decoder.h"
#include "group_coding.h"
#include "jobcore/jobstate.h"
#include "jobcore/seam.h"
#include "jobcore/settings.h"
#include "kavril3.h"
#include "platform/files.h"
#include "platform/message_box_styles.h"
#include "testsupport/fuzz_files.h"
#include "testsupport/fuzz_scratch.h"

namespace {

using fuzzsupport::Names;
using fuzzsupport::ReadAll;

constexpr char INPUT_NAME[] = "input.txt";

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "decode job fault: %s [%s]\n", what, detail.c_str());
    std::abort();
}

std::vector<std::string> messages;

// The job's directory is "work" in the process's scratch folder, which
// holds nothing else; both are current only while an input runs, and are
// emptied after it (testsupport/fuzz_scratch.h).
struct Setup {
    std::string top;   // holds nothing but the job's directory
    std::string work;  // the job's directory, current while it runs
    Setup() {
        JobSeam seam = QuietJobSeam();
        seam.showMessage = [](HWND, UINT style, const char* text) {
            messages.push_back(text);
            return DefaultMessageBoxAnswer(style);
        };
        InstallJobSeam(seam);
        top = fuzzsupport::Scratch::Get().path();
        work = top + "/work";
    }
    void Enter() const {
        if (mkdir(work.c_str(), 0700) != 0 || chdir(work.c_str()) != 0) {
            Fail("no work directory", work);
        }
    }
};

// What one run of the job leaves to be seen.
struct Seen {
    int result = 0;
    std::map<std::string, std::string> files;
    std::vector<std::string> messages;
    std::string report;
    bool operator==(const Seen&) const = default;
};

Seen DecodeOnce(const Setup& setup, uint8_t choice, const std::string& input) {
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
    TheJob().listMode = (choice & 0x80) != 0;
    TheJob().operation = codec::Operation::Decode;
    SetText(TheJob().inputPath, INPUT_NAME);
    TheJob().codeMethod =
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
    messages.clear();
    Seen seen;
    seen.result = ResultCode(decoder::DecodeJob(nullptr, handle, false));
    const int16_t result = static_cast<int16_t>(seen.result);
    if (result != 0 && result != 1 && result != -1 && result != -2 && result != -3) {
        Fail("result", std::to_string(result));
    }
    // The checksum report, with every value it compares.
    const decoder::DecodeContext& c = decoder::TheDecodeContext();
    seen.report = std::to_string(decoder::ListChecksumErrors(nullptr)) + ":";
    if (c.fileSizeExpected > 0) {
        seen.report += " size " + std::to_string(c.fileSizeActual);
    }
    if (c.fileSumExpected != 0) {
        seen.report += " sum " + std::to_string(c.fileSumActual);
    }
    for (int k = 1; k <= TheJob().partCount && k <= MAX_PARTS; ++k) {
        const PartRecord& record = PartAt(k);
        if (record.expectedSize > 0) {
            seen.report += " part size " + std::to_string(record.actualSize);
        }
        if (record.expectedSum != 0) {
            seen.report += " part sum " + std::to_string(record.actualSum);
        }
    }
    seen.messages = messages;

    const KvSlot* slots = KVTEST();
    for (int h = 0; h < KV_MAX_HANDLES; ++h) {
        if (slots[h].systemHandle >= 0) {
            Fail("handle left open", std::to_string(h));
        }
    }
    if (ReadAll(INPUT_NAME) != input) {
        Fail("the input was changed or removed", INPUT_NAME);
    }
    const std::vector<std::string> outside = Names(setup.top);
    if (outside.size() != 1 || outside[0] != "work") {
        Fail("a file was written outside the job's directory",
             outside.empty() ? "(the job's directory is gone)" : outside.back());
    }
    // A posting of parts leaves its output after a success and nothing after
    // a failure; the files of a Single File input that were finished stay.
    const bool singleFile = TheJob().fileFormat == codec::FORMAT_SINGLE_FILE;
    const std::string output = BaseName(TheJob().outputPath);
    for (const std::string& name : Names(setup.work)) {
        if (name == INPUT_NAME) {
            continue;
        }
        if (!singleFile && (result != 0 || name != output)) {
            Fail(result != 0 ? "a failed job left a file behind" : "a part file was left behind",
                 name);
        }
        seen.files[name] = ReadAll(name);
        std::remove(name.c_str());
    }
    return seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Setup setup;
    if (size < 1) {
        return 0;
    }
    const uint8_t choice = data[0];
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    const fuzzsupport::InScratch inScratch;
    setup.Enter();

    decoder::UseDecodeFastPaths(false);
    const Seen slow = DecodeOnce(setup, choice, input);
    constexpr decoder::GroupCoder CODERS[] = {
        decoder::GroupCoder::TABLES, decoder::GroupCoder::SSSE3, decoder::GroupCoder::AVX2};
    decoder::UseGroupCoder(CODERS[size % 3]);
    decoder::UseDecodeFastPaths(true);
    const Seen fast = DecodeOnce(setup, choice, input);
    decoder::UseGroupCoder(decoder::BestGroupCoder());
    if (!(fast == slow)) {
        Fail("the fast paths changed what the job leaves",
             "result " + std::to_string(slow.result) + "/" + std::to_string(fast.result) +
                 ", files " + std::to_string(slow.files.size()) + "/" +
                 std::to_string(fast.files.size()) + ", messages " +
                 std::to_string(slow.messages.size()) + "/" + std::to_string(fast.messages.size()) +
                 ", report " + slow.report + " / " + fast.report);
    }
    return 0;
}
