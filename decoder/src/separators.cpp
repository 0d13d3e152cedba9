// The separator line between a posting's header and its data.
#include "codec/file_formats.h"
#include "headers.h"
#include "input_lines.h"
#include "jobcore/jobstate.h"
#include "text_scan.h"

namespace decoder {
namespace {

// "BEGIN", and behind it both "--" and "cut here".
bool IsGeneralSeparator(const char* line) {
    return StartsWith(line, "BEGIN") && FindText(line + 5, "--") != nullptr &&
           ContainsCutHere(line + 5);
}

}  // namespace

bool IsSeparator(DecodeContext& context, LineBuffer& line, int16_t input) {
    switch (TheJob().fileFormat) {
        case codec::FORMAT_SINGLE_FILE:
        case codec::FORMAT_SIMTEL:
        case codec::FORMAT_SHAR:
        case codec::FORMAT_TRESSIL:
        case codec::FORMAT_SQUIRREL:
        case codec::FORMAT_QXZ:
            // These formats have no separator.
            return true;
        case codec::FORMAT_COMP_BINARIES:
        case codec::FORMAT_ALT_BINARIES_1:
        case codec::FORMAT_ALT_BINARIES_2:
        case codec::FORMAT_ALT_BINARIES_4:
        case codec::FORMAT_X_FILE:
        case codec::FORMAT_TOVRIX:
        case codec::FORMAT_POST_120:
        case codec::FORMAT_POST_201:
            if (StartsWith(line, "BEGIN") && (ContainsCutHere(line) || ContainsPart(line))) {
                return true;
            }
            break;
        case codec::FORMAT_ALT_BINARIES_3:
            if (IsBlankLine(line)) {
                return true;
            }
            break;
        case codec::FORMAT_BITFTP:
            if (StartsWithNoCase(line, "The following line")) {
                // The line behind it shows the alphabet; it is no data.
                ReadAheadLine(context, input, line);
                return true;
            }
            break;
        case codec::FORMAT_AOL:
            if (StartsWith(line, "-----") && ContainsCutHere(line + 5)) {
                return true;
            }
            break;
        default:
            break;
    }
    return IsGeneralSeparator(line);
}

}  // namespace decoder
