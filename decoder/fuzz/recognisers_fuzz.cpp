// Arbitrary lines through the line recognisers and decoders: DetectHeader,
// IsSeparator, ParseBeginLine, CheckDataEnd, DecodeTextLine and
// DetectLineMethod, with the job in any format and method.
//
// The first three bytes of an input choose the job's format, its method and
// a few flags; the rest is the text file that the lines come from, so the
// rules that read ahead read on in the same input. No recogniser may crash,
// read or write outside its buffers, or answer outside its range, and every
// name that SanitizeFileName gives back is a plain name in the current
// directory.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "codec/file_formats.h"
#include "data_end.h"
#include "headers.h"
#include "jobcore/jobstate.h"
#include "jobcore/seam.h"
#include "jobcore/settings.h"
#include "kavril3.h"
#include "line_decoding.h"
#include "names.h"
#include "platform/files.h"
#include "platform/message_box_styles.h"
#include "silent_seam.h"
#include "testsupport/fuzz_scratch.h"

namespace {

using namespace decoder;

// The lines of one input that are looked at; enough for every rule that reads
// ahead, small enough to keep each run short.
constexpr int LINES_PER_INPUT = 48;

// The flags byte.
constexpr uint8_t FLAG_FORCE = 0x01;        // decode lines as if the user said so
constexpr uint8_t FLAG_KEEP_FORMAT = 0x02;  // the format stays what the rules made it

[[noreturn]] void Fail(const char* what, const char* detail) {
    std::fprintf(stderr, "recogniser fault: %s [%s]\n", what, detail);
    std::abort();
}

void Check(bool holds, const char* what, const char* detail = "") {
    if (!holds) {
        Fail(what, detail);
    }
}

// A name that SanitizeFileName gave back: not empty, no path, not "." or
// "..", not dots only, only name characters, within its buffer.
void CheckPlainName(const NameBuffer& name) {
    const size_t length = strnlen(name, NAME_BUFFER_SIZE);
    Check(length > 0 && length <= NAME_LENGTH_MAX, "name length", name);
    bool onlyDots = true;
    for (size_t i = 0; i < length; ++i) {
        Check(FileNameCharClass(name[i]) == NAME_CHAR_NAME, "name character", name);
        onlyDots = onlyDots && name[i] == '.';
    }
    Check(!onlyDots, "dots-only name", name);
    Check(std::strchr(name, '/') == nullptr, "path in name", name);
}

void CheckSanitized(NameBuffer& name) {
    Check(strnlen(name, NAME_BUFFER_SIZE) <= NAME_LENGTH_MAX, "unterminated name");
    SanitizeFileName(name);
    CheckPlainName(name);
}

struct Setup {
    std::string path;
    Setup() {
        // Message boxes (part numbers out of range) are answered at once.
        JobSeam seam = jobtest::SilentJobSeam();
        InstallJobSeam(seam);
        // In the process's scratch folder, removed when it ends.
        path = fuzzsupport::Scratch::Get().File("input.txt");
    }
};

int16_t OpenInput(const Setup& setup, const uint8_t* data, size_t size) {
    FILE* file = std::fopen(setup.path.c_str(), "wb");
    if (file == nullptr) {
        Fail("cannot write the input", setup.path.c_str());
    }
    if (size > 0 && std::fwrite(data, 1, size, file) != size) {
        Fail("cannot write the input", setup.path.c_str());
    }
    std::fclose(file);
    return KVLOPEN(setup.path.c_str(), OF_READ, 12);
}

void OneLine(DecodeContext& context, const LineBuffer& read, int16_t input, int16_t format,
             codec::CodeMethod method, uint8_t flags) {
    // DetectHeader, on a copy (rule 3 cuts the line).
    LineBuffer line;
    std::memcpy(line, read, sizeof line);
    NameBuffer name;
    int16_t part = -1;
    int16_t total = -1;
    const int found = DetectHeader(context, line, input, part, total, name);
    Check(found == 0 || (found >= codec::FORMAT_SINGLE_FILE && found < codec::FORMAT_COUNT),
          "header format");
    if (found != 0) {
        Check(part >= 1 && part <= MAX_PARTS, "header part");
        Check(total >= 0 && total <= MAX_PARTS, "header total");
    }
    CheckSanitized(name);

    // The same bytes as a name taken whole.
    SetName(name, read);
    CheckSanitized(name);

    if (!(flags & FLAG_KEEP_FORMAT)) {
        TheJob().fileFormat = format;
        TheJob().codeMethod = method;
    }

    std::memcpy(line, read, sizeof line);
    IsSeparator(context, line, input);

    NameBuffer beginName;
    if (ParseBeginLine(context, read, beginName)) {
        CheckSanitized(beginName);
    }

    std::memcpy(line, read, sizeof line);
    int16_t trailerPart = -1;
    int16_t trailerTotal = -1;
    const EndKind kind = CheckDataEnd(context, line, part, trailerPart, trailerTotal, input);
    Check(kind >= DATA_LINE && kind <= NEW_FILE, "end kind");

    // The decoders, in the job's method and in each line method, on the line
    // CheckDataEnd left.
    const bool force = (flags & FLAG_FORCE) != 0;
    uint8_t out[DECODED_LINE_MAX];
    for (codec::CodeMethod each : {TheJob().codeMethod, codec::CodeMethod::UU,
                                   codec::CodeMethod::XX, codec::CodeMethod::MIME}) {
        const codec::CodeMethod kept = TheJob().codeMethod;
        TheJob().codeMethod = each;
        LineBuffer copy;
        std::memcpy(copy, line, sizeof copy);
        context.errorText[0] = '\0';
        const int n = DecodeTextLine(context, copy, out, CurrentPart(), force);
        Check(n >= -1 && n <= DECODED_LINE_MAX, "decoded count");
        if (each == codec::CodeMethod::UU || each == codec::CodeMethod::XX) {
            Check(n <= 63, "decoded count of a UU or XX line");
            Check(n < 0 || IsSoundDataLine(line, each) || force, "accepted an unsound line");
        }
        if (force && (each == codec::CodeMethod::UU || each == codec::CodeMethod::XX ||
                      each == codec::CodeMethod::MIME)) {
            Check(n >= 0, "forced line rejected");
        }
        Check(strnlen(context.errorText, ERROR_TEXT_SIZE) < ERROR_TEXT_SIZE, "error text end");
        TheJob().codeMethod = kept;
    }
    DetectLineMethod(line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Setup setup;
    if (size < 3) {
        return 0;
    }
    const auto format = static_cast<int16_t>(data[0] % codec::FORMAT_COUNT);
    const auto method = static_cast<codec::CodeMethod>(data[1] % codec::METHOD_COUNT);
    const uint8_t flags = data[2];

    ResetJobState();
    ClearPartTable();
    TheJob().fileFormat = format;
    TheJob().codeMethod = method;
    TheJob().partCount = static_cast<int16_t>((flags >> 2) % (MAX_PARTS + 1));
    DecodeContext context;

    const int16_t input = OpenInput(setup, data + 3, size - 3);
    if (input < 0) {
        Fail("cannot open the input", setup.path.c_str());
    }
    LineBuffer line;
    for (int i = 0; i < LINES_PER_INPUT; ++i) {
        const int16_t count = KVGETS(input, line, LINE_BUFFER_SIZE);
        if (count <= 0) {
            break;
        }
        Check(count < LINE_BUFFER_SIZE, "line longer than its buffer");
        OneLine(context, line, input, format, method, flags);
    }
    KVCLOSE(input);
    return 0;
}
