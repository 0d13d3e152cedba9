// Any name through the naming of outputs: the name a decoder takes from its
// input (SanitizeFileName), the names of an encoder's parts (BuildPartName,
// with and without an output name given), the numbered name that keeps an
// open file alone, and MakeOutFile, which makes the file under a temporary
// name beside it and completes or gives it up. Nothing may crash or read or
// write outside its buffers; every name ends within its field; a file is
// only ever made in the job's folder, under its final name once complete and
// under no name once given up; no temporary file is left.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "encoder/encoder.h"
#include "jobcore/job_files.h"
#include "jobcore/jobstate.h"
#include "jobcore/outputs.h"
#include "jobcore/seam.h"
#include "jobcore/services.h"
#include "jobcore/settings.h"
#include "kavril3.h"
#include "names.h"
#include "platform/message_box_styles.h"
#include "silent_seam.h"
#include "testsupport/fuzz_files.h"
#include "testsupport/fuzz_scratch.h"

namespace {

using fuzzsupport::Names;

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "output naming fault: %s [%s]\n", what, detail.c_str());
    std::abort();
}

void CheckEnds(const char (&field)[PATH_TEXT_SIZE], const char* what) {
    if (strnlen(field, PATH_TEXT_SIZE) >= static_cast<size_t>(PATH_TEXT_SIZE)) {
        Fail("a name runs past its field", what);
    }
}

// Makes the output `name` in the job's folder "work" and completes it or
// gives it up; afterwards the folder above holds only "work", and "work"
// what it held before and, when completed, the one file MakeOutFile named
// (which is then removed again).
void MakeAndEnd(const std::string& top, char (&name)[PATH_TEXT_SIZE], bool complete) {
    std::vector<std::string> before = Names(".");
    const int handle = MakeOutFile(nullptr, name, codec::Operation::Decode, false);
    CheckEnds(name, "the name MakeOutFile used");
    if (handle >= 0) {
        KVPUTS(static_cast<int16_t>(handle), "contents");
        if (complete) {
            if (CloseOutFile(handle) == 0) {
                struct stat status {};
                if (std::strchr(name, '/') != nullptr || stat(name, &status) != 0 ||
                    !S_ISREG(status.st_mode)) {
                    Fail("a completed output is not a file of the job's folder", name);
                }
                std::remove(name);
                // A file it replaced went with it.
                before.erase(std::remove(before.begin(), before.end(), std::string(name)),
                             before.end());
            }
        } else {
            DiscardOutFile(handle);
        }
    }
    std::vector<std::string> after = Names(".");
    for (const std::string& file : after) {
        if (fuzzsupport::IsTemporaryName(file)) {
            Fail("a temporary file was left", file);
        }
    }
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    if (after != before) {
        Fail("the job's folder holds other files than before", name);
    }
    if (Names(top) != std::vector<std::string>{"work"}) {
        Fail("a file was made outside the job's folder", name);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    static const bool quiet = [] {
        JobSeam seam = jobtest::SilentJobSeam();
        InstallJobSeam(seam);
        return true;
    }();
    (void)quiet;
    const uint8_t choice = data[0];
    const std::string raw(reinterpret_cast<const char*>(data + 1), size - 1);
    const fuzzsupport::InScratch inScratch;
    const std::string top = fuzzsupport::Scratch::Get().path();
    if (mkdir("work", 0700) != 0 || chdir("work") != 0) {
        Fail("no work folder", top);
    }
    ResetSettings();
    ResetJobState();
    TheSettings().overwriteexisting = 1;

    // A name from an input, made plain.
    decoder::NameBuffer fromInput;
    decoder::SetName(fromInput, raw.c_str());
    decoder::SanitizeFileName(fromInput);
    if (strnlen(fromInput, decoder::NAME_BUFFER_SIZE) > decoder::NAME_LENGTH_MAX ||
        std::strchr(fromInput, '/') != nullptr || fromInput[0] == '\0') {
        Fail("a name from the input is no plain name", fromInput);
    }
    char name[PATH_TEXT_SIZE];
    SetText(name, fromInput);
    // Sometimes the name is taken already, or open (then numbered).
    if (choice & 0x01) {
        std::FILE* file = std::fopen(name, "wb");
        if (file != nullptr) {
            std::fputs("older", file);
            std::fclose(file);
        }
    }
    const int16_t open = (choice & 0x02) ? KVLOPEN(name, OF_READ, 0) : -1;
    MakeAndEnd(top, name, (choice & 0x04) != 0);
    if (open >= 0) {
        KVCLOSE(open);
    }

    // The names of an encoder's parts, for the input's own name (the shell
    // leaves no directory in it) and for an output name given.
    char input[PATH_TEXT_SIZE];
    SetText(input, BaseName(raw.c_str()));
    // (An output name "-" is standard output, no file: left to the tests.)
    if ((choice & 0x08) != 0 && !IsStandardStreamName(input)) {
        SetText(TheJob().outputOverride, input);
    }
    const codec::CodeMethod method = static_cast<codec::CodeMethod>(1 + (choice >> 4) % 4);
    const int totals[][2] = {{1, 1}, {1, 2}, {9, 9}, {12, 99}, {99, 99}};
    for (const auto& [part, total] : totals) {
        char partName[PATH_TEXT_SIZE];
        encoder::BuildPartName(input, partName, method, part, total);
        CheckEnds(partName, "a part's name");
        if (input[0] != '\0' && std::strchr(partName, '/') == nullptr) {
            MakeAndEnd(top, partName, ((choice >> 6) & 1) != 0);
        }
    }
    const KvSlot* slots = KVTEST();
    for (int h = 0; h < KV_MAX_HANDLES; ++h) {
        if (slots[h].systemHandle >= 0) {
            Fail("a handle left open", std::to_string(h));
        }
    }
    if (OpenOutFileCount() != 0) {
        Fail("an output left in the making", "");
    }
    return 0;
}
