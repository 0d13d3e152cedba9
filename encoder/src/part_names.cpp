// Output names and the fixed size estimates.
#include <cstdio>
#include <cstring>

#include "codec/file_formats.h"
#include "encoder/encoder.h"
#include "jobcore/jobstate.h"
#include "jobcore/settings.h"

namespace encoder {
namespace {

constexpr size_t NAME_LIMIT = PATH_TEXT_SIZE - 1;

// Joins head (cut from its end where the whole would not fit) and tail.
void Join(const char* head, size_t headLength, size_t keepAtLeast, const char* tail,
          char (&out)[PATH_TEXT_SIZE]) {
    const size_t tailLength = std::strlen(tail);
    // A name cut at its end could lose its extension and name the input
    // itself: the stem gives way instead.
    if (headLength + tailLength > NAME_LIMIT && keepAtLeast + tailLength <= NAME_LIMIT) {
        headLength = NAME_LIMIT - tailLength;
    }
    char joined[2 * PATH_TEXT_SIZE];
    std::memcpy(joined, head, headLength);
    std::memcpy(joined + headLength, tail, tailLength + 1);
    SetText(out, joined);
}

// The estimate's characters for a line end of `eolLength`.
int16_t Estimate(codec::SizeEstimate estimate, int eolLength) {
    return static_cast<int16_t>(estimate.fixed + estimate.perLineEnd * eolLength);
}

// Long names: the whole base name (up to the extension that its last "."
// begins) and for one part of several its number with as many digits as the
// set needs, so that the names sort in part order.
void BuildLongPartName(const char* inputName, const char* given, char (&out)[PATH_TEXT_SIZE],
                       const char* extension, int part, int total) {
    if (part == 1 && total == 1 && given[0] != '\0') {
        SetText(out, given);
        return;
    }
    const char* source = given[0] != '\0' ? given : inputName;
    const char* slash = std::strrchr(source, '/');
    const size_t directory = slash != nullptr ? static_cast<size_t>(slash + 1 - source) : 0;
    const char* file = source + directory;
    const char* dot = std::strrchr(file, '.');
    const size_t base = directory + (dot != nullptr && dot > file ? static_cast<size_t>(dot - file)
                                                                  : std::strlen(file));
    char tail[32];
    if (part == 1 && total == 1) {
        std::snprintf(tail, sizeof tail, "%s", extension);
    } else {
        const int digits = total >= 10 ? (total >= 100 ? 3 : 2) : 1;
        std::snprintf(tail, sizeof tail, "%0*d%s", digits, part, extension);
    }
    Join(source, base, directory, tail, out);
}

}  // namespace

void BuildPartName(const char* inputName, char (&out)[PATH_TEXT_SIZE], codec::CodeMethod method,
                   int part, int total) {
    const char* given = TheJob().outputOverride;
    const char* extension = codec::MethodExtension(method);
    if (TheSettings().decodelongnames != 0) {
        BuildLongPartName(inputName, given, out, extension, part, total);
        return;
    }
    if (part == 1 && total == 1) {
        if (given[0] != '\0') {
            SetText(out, given);
            return;
        }
        const char* slash = std::strrchr(inputName, '/');
        const size_t directory = slash != nullptr ? static_cast<size_t>(slash + 1 - inputName) : 0;
        const size_t stem = directory + std::strcspn(inputName + directory, ".");
        Join(inputName, stem, directory, extension, out);
        return;
    }
    const char* source = given[0] != '\0' ? given : inputName;
    const char* slash = std::strrchr(source, '/');
    const size_t directory = slash != nullptr ? static_cast<size_t>(slash + 1 - source) : 0;
    size_t kept = std::strcspn(source + directory, ".");
    if (kept > 6) {
        kept = 6;
    }
    char tail[32];
    std::snprintf(tail, sizeof tail, "%d%s", part, extension);
    Join(source, directory + kept, directory, tail, out);
}

int16_t HeaderEstimate(int16_t format) {
    const codec::SizeEstimates& estimates = codec::FormatRow(format).writing.estimates;
    return estimates.given ? Estimate(estimates.header, EndOfLineLength()) : 0;
}

int16_t TrailerEstimate(int16_t format) {
    const codec::SizeEstimates& estimates = codec::FormatRow(format).writing.estimates;
    if (!estimates.given) {
        return 0;
    }
    const int e = EndOfLineLength();
    const int checksumShare =
        TheSettings().encodechecksum != 0 ? Estimate(codec::SUM_LINES_ESTIMATE, e) : 0;
    return static_cast<int16_t>(Estimate(estimates.trailer, e) + checksumShare);
}

}  // namespace encoder
