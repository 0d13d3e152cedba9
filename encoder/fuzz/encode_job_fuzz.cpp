// Any settings row and any input through the encode job, and what it wrote
// through the decoder: the input must come back. The first bytes choose the
// settings as a hand-edited TRESSIL.INI might hold them (any posting style,
// method, line end, checksum choice and output limit); the rest is the
// input file. The job may not crash or read or write outside its buffers;
// when it writes parts, they are joined as a set of input files is and
// decoded, and the decoded file is the input, byte for byte, with no
// checksum difference; it leaves no temporary file and no open handle.
#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "codec/file_formats.h"
#include "decoder/decoder.h"
#include "encoder/encoder.h"
#include "jobcore/jobstate.h"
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

constexpr char INPUT[] = "DATA.BIN";
constexpr size_t SETTINGS_BYTES = 4;

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "encode job fault: %s [%s]\n", what, detail.c_str());
    std::abort();
}

void CheckHandlesAndTemporaries(const char* after) {
    const KvSlot* slots = KVTEST();
    for (int h = 0; h < KV_MAX_HANDLES; ++h) {
        if (slots[h].systemHandle >= 0) {
            Fail("a handle left open", after);
        }
    }
    for (const std::string& name : Names()) {
        if (fuzzsupport::IsTemporaryName(name)) {
            Fail("a temporary file was left", std::string(after) + ": " + name);
        }
    }
}

// The part number in a part's name (NAME12.uue), 0 for none.
int PartNumber(const std::string& name) {
    const size_t dot = name.find('.');
    size_t start = dot;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(name[start - 1]))) {
        --start;
    }
    return start < dot ? std::atoi(name.substr(start, dot - start).c_str()) : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < SETTINGS_BYTES) {
        return 0;
    }
    static const bool quiet = [] {
        JobSeam seam = jobtest::SilentJobSeam();
        InstallJobSeam(seam);
        return true;
    }();
    (void)quiet;
    const std::string input(reinterpret_cast<const char*>(data + SETTINGS_BYTES),
                            size - SETTINGS_BYTES);
    const fuzzsupport::InScratch inScratch;

    ResetSettings();
    Settings& settings = TheSettings();
    // Every row of the table, then one beyond each end of it.
    const int row = data[0] % (codec::FORMAT_COUNT + 2);
    settings.encodetype = static_cast<int16_t>(row < codec::FORMAT_COUNT    ? row
                                               : row == codec::FORMAT_COUNT ? -1
                                                                            : codec::FORMAT_COUNT);
    constexpr int16_t METHODS[] = {METHOD_UU,   METHOD_XX, METHOD_MIME, METHOD_BINHEX,
                                   METHOD_YENC, 0,         99,          METHOD_BY_DATA};
    settings.encodemethod = METHODS[data[1] % std::size(METHODS)];
    settings.encodecrlf = (data[2] & 1) ? EOL_LF : EOL_CRLF;
    settings.encodechecksum = (data[2] & 2) ? 1 : 0;
    constexpr int32_t LIMITS[] = {4500, 5000,      9000,      60000,  1048576,  300,  2000, 0,
                                  -1,   INT32_MAX, INT32_MIN, 100000, 20000000, 4600, 3000, 1000};
    settings.encodeoutputsize = LIMITS[data[3] % 16];
    settings.overwriteexisting = 1;
    settings.usedefaultnames = 1;

    std::FILE* file = std::fopen(INPUT, "wb");
    if (file == nullptr ||
        (!input.empty() && std::fwrite(input.data(), 1, input.size(), file) != input.size())) {
        Fail("cannot write the input", INPUT);
    }
    std::fclose(file);
    ResetJobState();
    QueueClear();
    TheJob().operation = codec::Operation::Encode;
    SetText(TheJob().inputPath, INPUT);
    const int16_t in = KVLOPEN(INPUT, OF_READ, 0);
    const JobResult encoded = encoder::EncodeJob(nullptr, in, 0);
    encoder::EndEncodeBatch();
    CheckHandlesAndTemporaries("the encode");
    std::vector<std::string> parts;
    for (const std::string& name : Names()) {
        if (name != INPUT) {
            parts.push_back(name);
        }
    }
    if (encoded != JobResult::Done) {
        if (!parts.empty()) {
            Fail("a failed encode left files", parts.front());
        }
        return 0;
    }
    if (parts.empty()) {
        Fail("an encode that succeeded wrote nothing", "");
    }
    std::remove(INPUT);
    std::sort(parts.begin(), parts.end(), [](const std::string& a, const std::string& b) {
        return PartNumber(a) < PartNumber(b);
    });

    // As the shell does: one output is decoded as it is, a set of parts is
    // joined into one input first.
    std::string text = parts.front();
    ResetJobState();
    ClearPartTable();
    if (parts.size() > 1) {
        for (size_t k = 0; k < parts.size(); ++k) {
            PartAt(static_cast<int>(k + 1)).part = static_cast<int16_t>(k + 1);
            SetText(PartAt(static_cast<int>(k + 1)).path, parts[k].c_str());
        }
        text = "joined.txt";
        SetText(TheJob().outputPath, text.c_str());
        TheJob().fileFormat = codec::FORMAT_DECODE_MULTIPLE;
        if (decoder::JoinParts(nullptr, static_cast<int>(parts.size()), false,
                               decoder::JOIN_INPUT_FILES) != JobResult::Done) {
            Fail("the parts cannot be joined", parts.front());
        }
        ResetJobState();
    }
    TheJob().operation = codec::Operation::Decode;
    SetText(TheJob().inputPath, text.c_str());
    const int16_t encodedText = KVLOPEN(text.c_str(), OF_READ, 12);
    const JobResult decoded = decoder::DecodeJob(nullptr, encodedText, false);
    CheckHandlesAndTemporaries("the decode");
    if (decoded != JobResult::Done) {
        Fail("what the encoder wrote does not decode",
             std::string(codec::FormatName(settings.encodetype)) + ", " +
                 std::to_string(parts.size()) + " parts");
    }
    if (ReadAll(INPUT) != input) {
        Fail("the decoded file is not the input", parts.front());
    }
    if (decoder::ListChecksumErrors(nullptr) != 0) {
        Fail("checksum differences on the encoder's own output", parts.front());
    }
    return 0;
}
