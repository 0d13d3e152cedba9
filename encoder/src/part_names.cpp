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

}  // namespace

void BuildPartName(const char* inputName, char (&out)[PATH_TEXT_SIZE], codec::CodeMethod method,
                   int part, int total) {
    const char* given = TheJob().outputOverride;
    const char* extension = codec::MethodExtension(method);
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
    const int e = EndOfLineLength();
    switch (format) {
        case codec::FORMAT_COMP_BINARIES:
            return static_cast<int16_t>(27 + e);
        case codec::FORMAT_SIMTEL:
            return static_cast<int16_t>(48 + e);
        case codec::FORMAT_ALT_BINARIES_1:
            return static_cast<int16_t>(90 + 2 * e);
        case codec::FORMAT_ALT_BINARIES_2:
            return static_cast<int16_t>(95 + 2 * e);
        case codec::FORMAT_ALT_BINARIES_3:
            return static_cast<int16_t>(29 + e);
        case codec::FORMAT_ALT_BINARIES_4:
            return static_cast<int16_t>(96 + e);
        case codec::FORMAT_SHAR:
            return static_cast<int16_t>(275 + e);
        case codec::FORMAT_X_FILE:
            return static_cast<int16_t>(145 + e);
        case codec::FORMAT_TOVRIX:
            return static_cast<int16_t>(125 + e);
        case codec::FORMAT_TRESSIL:
            return static_cast<int16_t>(53 + e);
        case codec::FORMAT_POST_120:
            return static_cast<int16_t>(66 + 2 * e);
        case codec::FORMAT_XMITBIN:
            return static_cast<int16_t>(67 + e);
        case codec::FORMAT_BITFTP:
            return static_cast<int16_t>(174 + 6 * e);
        case codec::FORMAT_QXZ:
            return static_cast<int16_t>(e);
        default:
            return 0;
    }
}

int16_t TrailerEstimate(int16_t format) {
    const int e = EndOfLineLength();
    int base = 0;
    switch (format) {
        case codec::FORMAT_COMP_BINARIES:
            base = 25 + e;
            break;
        case codec::FORMAT_SIMTEL:
            base = 38 + e;
            break;
        case codec::FORMAT_ALT_BINARIES_1:
            base = 3 + e;
            break;
        case codec::FORMAT_ALT_BINARIES_2:
            base = 61 + e;
            break;
        case codec::FORMAT_ALT_BINARIES_3:
            base = 3 + e;
            break;
        case codec::FORMAT_ALT_BINARIES_4:
            base = 61 + e;
            break;
        case codec::FORMAT_SHAR:
            base = 400 + e;
            break;
        case codec::FORMAT_X_FILE:
            base = 59 + e;
            break;
        case codec::FORMAT_TOVRIX:
            base = 61 + e;
            break;
        case codec::FORMAT_TRESSIL:
            base = 53 + e;
            break;
        case codec::FORMAT_POST_120:
            base = 27 + e;
            break;
        case codec::FORMAT_XMITBIN:
            base = 65 + e;
            break;
        case codec::FORMAT_BITFTP:
            base = 2 * e;
            break;
        case codec::FORMAT_QXZ:
            base = e;
            break;
        default:
            return 0;
    }
    const int checksumShare = TheSettings().encodechecksum != 0 ? e + 57 : 0;
    return static_cast<int16_t>(base + checksumShare);
}

}  // namespace encoder
