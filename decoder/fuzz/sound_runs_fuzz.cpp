// The decode job's buffer path against the job without fast paths. The
// first byte of an input chooses the header put before the rest (a UU or XX
// begin line, a MIME part header, or none) and the line end of that header;
// the second the blocks the buffer path reads (from one byte at a time up to
// blocks of a few lines, so that line ends fall on block boundaries
// everywhere). Both jobs must leave the same result, files, messages,
// dialogs (each invalid line is asked about, and skipped) and checksum
// values.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "decode_context.h"
#include "decoder/decoder.h"
#include "jobcore/job_notes.h"
#include "jobcore/jobstate.h"
#include "jobcore/questions.h"
#include "jobcore/seam.h"
#include "jobcore/settings.h"
#include "kavril3.h"
#include "platform/files.h"
#include "platform/message_box_styles.h"
#include "sound_runs.h"
#include "testsupport/fuzz_files.h"
#include "testsupport/fuzz_scratch.h"

namespace {

using fuzzsupport::ReadAll;

constexpr char INPUT_NAME[] = "input.txt";

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "buffer path fault: %s\n", what);
    std::abort();
}

// What was said to the person: messages and questions, in order.
std::vector<std::string> said;

struct Setup {
    Setup() {
        JobSeam seam = QuietJobSeam();
        seam.showMessage = [](HWND, UINT style, const char* text) {
            said.push_back(std::string("message: ") + text);
            return DefaultMessageBoxAnswer(style);
        };
        seam.askAboutLine = [](HWND, const char* problem) {
            said.push_back(std::string("line: ") + problem);
            return static_cast<int>(IDC_SKIPLINE);
        };
        InstallJobSeam(seam);
    }
};

struct Seen {
    int result = 0;
    std::map<std::string, std::string> files;
    std::vector<std::string> said;
    std::string values;
    bool operator==(const Seen&) const = default;
};

Seen DecodeOnce(const std::string& input, bool fast) {
    ResetSettings();
    ResetJobState();
    ClearJobNotes(false);
    Settings& settings = TheSettings();
    settings.usedefaultnames = 1;
    settings.overwriteexisting = 1;
    TheJob().operation = codec::Operation::Decode;
    TheJob().codeMethod = codec::CodeMethod::Auto;
    SetText(TheJob().inputPath, INPUT_NAME);
    if (FILE* file = std::fopen(INPUT_NAME, "wb")) {
        if (!input.empty() && std::fwrite(input.data(), 1, input.size(), file) != input.size()) {
            Fail("cannot write the input");
        }
        std::fclose(file);
    } else {
        Fail("cannot write the input");
    }
    const int16_t handle = KVLOPEN(INPUT_NAME, OF_READ, 12);
    if (handle < 0) {
        Fail("cannot open the input");
    }
    said.clear();
    decoder::UseDecodeFastPaths(fast);
    Seen seen;
    seen.result = ResultCode(decoder::DecodeJob(nullptr, handle, true));
    decoder::UseDecodeFastPaths(true);
    seen.said = said;
    // The checksum report, with every value it compares.
    const decoder::DecodeContext& c = decoder::TheDecodeContext();
    seen.values = std::to_string(decoder::ListChecksumErrors(nullptr)) + " invalid " +
                  std::to_string(TheJobNotes().invalidLines);
    if (c.fileSizeExpected > 0) {
        seen.values += " size " + std::to_string(c.fileSizeActual);
    }
    if (c.fileSumExpected != 0) {
        seen.values += " sum " + std::to_string(c.fileSumActual);
    }
    for (int k = 1; k <= TheJob().partCount && k <= MAX_PARTS; ++k) {
        if (PartAt(k).expectedSize > 0) {
            seen.values += " part size " + std::to_string(PartAt(k).actualSize);
        }
        if (PartAt(k).expectedSum != 0) {
            seen.values += " part sum " + std::to_string(PartAt(k).actualSum);
        }
    }
    if (DIR* dir = opendir(".")) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && name != INPUT_NAME) {
                seen.files[name] = ReadAll(name);
                std::remove(name.c_str());
            }
        }
        closedir(dir);
    }
    return seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Setup setup;
    if (size < 2) {
        return 0;
    }
    // The jobs run in the process's scratch folder, current only while an
    // input runs and emptied after it.
    const fuzzsupport::InScratch inScratch;
    const char* eol = (data[0] & 4) != 0 ? "\r\n" : "\n";
    std::string input;
    switch (data[0] & 3) {
        case 0:
            input = std::string("begin 644 f.bin") + eol;
            break;
        case 1:
            input = std::string("begin 644 f.xxe") + eol;
            break;
        case 2:
            input = std::string("Content-Type: application/octet-stream; name=\"f.bin\"") + eol +
                    "Content-Transfer-Encoding: base64" + eol + eol;
            break;
        default:
            break;
    }
    input.append(reinterpret_cast<const char*>(data + 2), size - 2);
    const int first = 1 + data[1] % 64;
    const int most = first * (1 + data[1] / 64 * 3);

    const Seen slow = DecodeOnce(input, false);
    decoder::UseSoundRunBlocks({first, most});
    const Seen fast = DecodeOnce(input, true);
    decoder::UseSoundRunBlocks({});
    if (!(fast == slow)) {
        std::fprintf(stderr, "result %d/%d, files %zu/%zu, said %zu/%zu, values [%s] / [%s]\n",
                     slow.result, fast.result, slow.files.size(), fast.files.size(),
                     slow.said.size(), fast.said.size(), slow.values.c_str(), fast.values.c_str());
        for (size_t k = 0; k < slow.said.size() && k < fast.said.size(); ++k) {
            if (slow.said[k] != fast.said[k]) {
                std::fprintf(stderr, "said [%s] / [%s]\n", slow.said[k].c_str(),
                             fast.said[k].c_str());
                break;
            }
        }
        Fail("the buffer path changed what the job leaves");
    }
    return 0;
}
