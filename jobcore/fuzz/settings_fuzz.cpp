// Any TRESSIL.INI through the settings reader, and the settings it gives
// through what reads them: the line end, the encode job's choice of row and
// method and its planner (for sizes up to far beyond 4 GiB), and a small
// encode and decode. However large or negative a value, nothing may crash,
// overflow (the sanitizer stops at any undefined behaviour) or read or write
// outside its buffers; the file the settings are saved to reads back as the
// same settings; a job leaves no temporary file.
#include <dirent.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "decoder/decoder.h"
#include "encode_context.h"
#include "encoder/encoder.h"
#include "jobcore/jobstate.h"
#include "jobcore/program.h"
#include "jobcore/seam.h"
#include "jobcore/settings.h"
#include "kavril3.h"
#include "part_plan.h"
#include "platform/message_box_styles.h"
#include "silent_seam.h"
#include "testsupport/fuzz_files.h"
#include "testsupport/fuzz_scratch.h"

namespace {

using fuzzsupport::Names;

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "settings fault: %s [%s]\n", what, detail.c_str());
    std::abort();
}

bool WriteAll(const std::string& path, const void* data, size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

bool SameSettings(const Settings& a, const Settings& b) {
    return a.minimizewhenrun == b.minimizewhenrun && a.stayiconwhendone == b.stayiconwhendone &&
           a.usedefaultnames == b.usedefaultnames && a.overwriteexisting == b.overwriteexisting &&
           a.nostatusmessages == b.nostatusmessages && a.encodetype == b.encodetype &&
           a.encodecrlf == b.encodecrlf && a.encodeoutputsize == b.encodeoutputsize &&
           a.encodemethod == b.encodemethod && a.encodechecksum == b.encodechecksum &&
           a.decodejoin == b.decodejoin && a.decodeautodetect == b.decodeautodetect &&
           a.decodetype == b.decodetype && a.decodetestchecksum == b.decodetestchecksum &&
           a.decodemethod == b.decodemethod;
}

void ReadAll() {
    ReadSettings(GeneralSettings());
    ReadSettings(EncodeSettings());
    ReadSettings(DecodeSettings());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        JobSeam seam = jobtest::SilentJobSeam();
        InstallJobSeam(seam);
        return true;
    }();
    (void)quiet;
    const fuzzsupport::InScratch inScratch;
    const std::string ini = fuzzsupport::Scratch::Get().File("TRESSIL.INI");
    if (!WriteAll(ini, data, size)) {
        Fail("cannot write the file", ini);
    }
    SetText(TheProgram().configPath, ini.c_str());
    ResetSettings();
    ReadAll();
    const Settings read = TheSettings();

    // Saved and read again: the same settings.
    const std::string saved = fuzzsupport::Scratch::Get().File("SAVED.INI");
    SetText(TheProgram().configPath, saved.c_str());
    WriteSettings(GeneralSettings());
    WriteSettings(EncodeSettings());
    WriteSettings(DecodeSettings());
    ResetSettings();
    ReadAll();
    if (!SameSettings(read, TheSettings())) {
        Fail("the saved settings read back otherwise", "");
    }
    std::remove(saved.c_str());
    std::remove(ini.c_str());
    if (std::strcmp(EndOfLine(), "\r\n") != 0 && std::strcmp(EndOfLine(), "\n") != 0) {
        Fail("a line end of neither kind", EndOfLine());
    }

    // The planner with the output limit as read, for any size.
    encoder::EncodeContext ctx;
    ctx.format = static_cast<int16_t>(codec::EncodableFormat(read.encodetype));
    ctx.eol = EndOfLine();
    ctx.eolLength = EndOfLineLength();
    ctx.checksum = read.encodechecksum != 0;
    static encoder::PartPlan plan;
    for (const int64_t inputSize :
         {int64_t{0}, int64_t{1}, int64_t{100000}, int64_t{5} << 30, INT64_MAX / 64}) {
        plan = encoder::PartPlan{};
        ctx.sums.inputSize = inputSize;
        encoder::PlanParts(ctx, "PICTURES.ZIP", inputSize, read.encodeoutputsize, plan);
        if (plan.parts < 1) {
            Fail("no part planned", std::to_string(inputSize));
        }
    }

    // A small encode and the decode of what it wrote, with these settings.
    const char input[] = "a small input of the fuzz target's own, 60 bytes or so long!";
    if (!WriteAll("IN.BIN", input, sizeof input - 1)) {
        Fail("cannot write the input", "IN.BIN");
    }
    ResetJobState();
    TheSettings().usedefaultnames = 1;
    TheSettings().overwriteexisting = 1;
    SetText(TheJob().inputPath, "IN.BIN");
    const int16_t in = KVLOPEN("IN.BIN", OF_READ, 0);
    encoder::EncodeJob(nullptr, in, 0);
    encoder::EndEncodeBatch();
    for (const std::string& name : Names()) {
        if (name == "IN.BIN" || fuzzsupport::IsTemporaryName(name)) {
            if (name != "IN.BIN") {
                Fail("an encode left a temporary file", name);
            }
            continue;
        }
        ResetJobState();
        SetText(TheJob().inputPath, name.c_str());
        const int16_t text = KVLOPEN(name.c_str(), OF_READ, 12);
        decoder::DecodeJob(nullptr, text, false);
    }
    for (const std::string& name : Names()) {
        if (fuzzsupport::IsTemporaryName(name)) {
            Fail("a job left a temporary file", name);
        }
    }
    const KvSlot* slots = KVTEST();
    for (int h = 0; h < KV_MAX_HANDLES; ++h) {
        if (slots[h].systemHandle >= 0) {
            Fail("a handle left open", std::to_string(h));
        }
    }
    return 0;
}
