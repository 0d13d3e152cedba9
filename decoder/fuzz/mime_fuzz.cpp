// The MIME part header and its parameters, as the decoder reads them.
//
// The first byte of an input chooses the settings (long names or short
// ones, a boundary or message/partial id already known); the rest is a
// "Content-Type:" value and the header lines behind it. The header rule must
// answer no header, a single file in MIME (base64 or quoted-printable) with
// a name that is a plain name of the current directory, or a
// message/partial part with its numbers in range; it must never read past
// the end of the block it was given. The same text as the parameters of a
// field must give values for every key GMime is asked (the plain reading
// agreeing with GMime wherever it answers), and every line of it
// read as the start of another message must put the read position back.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "codec/file_formats.h"
#include "decode_context.h"
#include "headers.h"
#include "jobcore/jobstate.h"
#include "jobcore/seam.h"
#include "jobcore/settings.h"
#include "kavril3.h"
#include "mime_params.h"
#include "names.h"
#include "platform/files.h"
#include "platform/message_box_styles.h"
#include "silent_seam.h"
#include "testsupport/fuzz_scratch.h"

namespace {

[[noreturn]] void Fail(const char* what, const char* detail = "") {
    std::fprintf(stderr, "MIME fault: %s [%s]\n", what, detail);
    std::abort();
}

void Check(bool ok, const char* what, const char* detail = "") {
    if (!ok) {
        Fail(what, detail);
    }
}

// The input file, in the process's scratch folder (removed when it ends).
struct Scratch {
    std::string path;
    Scratch() {
        JobSeam seam = jobtest::SilentJobSeam();
        InstallJobSeam(seam);
        path = fuzzsupport::Scratch::Get().File("input.txt");
    }
};

// A name the decoder would create: not empty, no directory, not only dots,
// within its buffer.
void CheckPlainName(const char* name) {
    const size_t length = strnlen(name, decoder::NAME_BUFFER_SIZE);
    Check(length > 0 && length <= decoder::NAME_LENGTH_MAX, "name length", name);
    Check(std::strchr(name, '/') == nullptr, "path in name", name);
    Check(std::strspn(name, ".") < length, "dots-only name", name);
    for (size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        Check(c >= 0x20 && c != 0x7F, "control in name", name);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Scratch scratch;
    if (size < 1) {
        return 0;
    }
    const uint8_t flags = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    ResetJobState();
    ClearPartTable();
    TheSettings().decodelongnames = (flags & 1) != 0 ? 1 : 0;
    TheJob().partCount = static_cast<int16_t>((flags >> 1) % 5);
    decoder::DecodeContext context;
    if ((flags & 0x20) != 0) {
        SetText(context.partialId, "id@example");
    }

    // The parameters alone.
    for (const char* key : {"name", "filename", "boundary", "id", "number", "total", "charset"}) {
        std::string value;
        if (decoder::MimeParameter(text.c_str(), key, value)) {
            Check(value.size() <= text.size() * 4 + 16, "a value longer than its text");
        }
        // The plain reading answers as GMime does, or leaves the list to it.
        std::string plain;
        const decoder::PlainReading reading = decoder::ReadPlainParameter(text.c_str(), key, plain);
        if (reading != decoder::PlainReading::NotPlain) {
            std::string reference;
            const bool found = decoder::MimeParameterByGMime(text.c_str(), key, reference);
            Check(found == (reading == decoder::PlainReading::Found),
                  "the plain reading and GMime disagree on a parameter's presence", key);
            Check(!found || reference == plain,
                  "the plain reading and GMime read a value differently", key);
        }
    }

    // The header rule over "Content-Type:" and the text as its value and the
    // lines behind it.
    FILE* file = std::fopen(scratch.path.c_str(), "wb");
    if (file == nullptr) {
        Fail("cannot write the input", scratch.path.c_str());
    }
    const size_t firstEnd = std::min(text.find('\n'), text.size());
    const std::string rest = firstEnd < text.size() ? text.substr(firstEnd + 1) : "";
    if (!rest.empty() && std::fwrite(rest.data(), 1, rest.size(), file) != rest.size()) {
        Fail("cannot write the input", scratch.path.c_str());
    }
    std::fclose(file);
    const int16_t input = KVLOPEN(scratch.path.c_str(), OF_READ, 12);
    Check(input >= 0, "cannot open the input");

    decoder::LineBuffer line;
    std::snprintf(line, sizeof line, "Content-Type: %.*s\n",
                  static_cast<int>(std::min<size_t>(firstEnd, 200)), text.c_str());
    decoder::NameBuffer name;
    int16_t part = -1;
    int16_t total = -1;
    const int found = decoder::DetectHeader(context, line, input, part, total, name);
    if (found == codec::FORMAT_SINGLE_FILE) {
        Check(TheJob().codeMethod == codec::CodeMethod::MIME ||
                  TheJob().codeMethod == codec::CodeMethod::BinHex,
              "a single file of another method");
        if (TheJob().codeMethod == codec::CodeMethod::MIME) {
            CheckPlainName(name);
        }
    } else if (found == codec::FORMAT_MIME_PARTIAL) {
        Check(part >= 1 && part <= MAX_PARTS, "partial number");
        Check(total >= 0 && total <= MAX_PARTS, "partial total");
        Check(context.partialId[0] != '\0', "partial without its id");
    } else {
        Check(found == 0 || (found >= codec::FORMAT_SINGLE_FILE && found < codec::FORMAT_COUNT),
              "header format");
    }
    Check(strnlen(context.mimeBoundary, sizeof context.mimeBoundary) < sizeof context.mimeBoundary,
          "unterminated boundary");

    // Each line that is left, looked at as the start of another message.
    decoder::LineBuffer next;
    for (int i = 0; i < 64 && KVGETS(input, next, decoder::LINE_BUFFER_SIZE) > 0; ++i) {
        const int32_t at = KVTELL(input);
        decoder::StartsAnotherMessage(context, next, input);
        const int32_t after = KVTELL(input);
        Check(after == at || after == at + 1, "the look ahead moved the input");
    }
    KVCLOSE(input);

    // Every name rule on the text as a name.
    decoder::NameBuffer taken;
    decoder::FitName(text.c_str(), taken);
    decoder::MakeNameUsable(taken);
    CheckPlainName(taken);
    return 0;
}
