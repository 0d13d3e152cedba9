// The separator line between a posting's header and its data, by the kind
// that the style's row names.
#include <cstddef>
#include <iterator>

#include "codec/file_formats.h"
#include "headers.h"
#include "input_lines.h"
#include "jobcore/jobstate.h"
#include "text_scan.h"

namespace decoder {
namespace {

using codec::SeparatorKind;

// "BEGIN", and behind it both "--" and "cut here".
bool IsGeneralSeparator(DecodeContext&, LineBuffer& line, int16_t) {
    return StartsWith(line, "BEGIN") && FindText(line + 5, "--") != nullptr &&
           ContainsCutHere(line + 5);
}

// The style has no separator: any line.
bool AnyLine(DecodeContext&, LineBuffer&, int16_t) {
    return true;
}

bool IsBeginCutHereOrPart(DecodeContext&, LineBuffer& line, int16_t) {
    return StartsWith(line, "BEGIN") && (ContainsCutHere(line) || ContainsPart(line));
}

bool IsBlankSeparator(DecodeContext&, LineBuffer& line, int16_t) {
    return IsBlankLine(line);
}

// "The following line ...": the line behind it shows the alphabet; it is no
// data.
bool IsFollowingLine(DecodeContext& context, LineBuffer& line, int16_t input) {
    if (!StartsWithNoCase(line, "The following line")) {
        return false;
    }
    ReadAheadLine(context, input, line);
    return true;
}

bool IsDashesCutHere(DecodeContext&, LineBuffer& line, int16_t) {
    return StartsWith(line, "-----") && ContainsCutHere(line + 5);
}

using SeparatorTest = bool (*)(DecodeContext&, LineBuffer&, int16_t);

// The test of each kind, in the order of codec::SeparatorKind.
constexpr SeparatorTest SEPARATOR_TESTS[] = {
    IsGeneralSeparator,    // General
    AnyLine,               // None
    IsBeginCutHereOrPart,  // BeginCutHereOrPart
    IsBlankSeparator,      // BlankLine
    IsFollowingLine,       // FollowingLine
    IsDashesCutHere,       // DashesCutHere
};
static_assert(std::size(SEPARATOR_TESTS) == static_cast<size_t>(SeparatorKind::DashesCutHere) + 1,
              "one test for every separator kind");

}  // namespace

bool IsSeparator(DecodeContext& context, LineBuffer& line, int16_t input) {
    const SeparatorKind kind = codec::FormatRow(TheJob().fileFormat).reading.separator;
    if (SEPARATOR_TESTS[static_cast<size_t>(kind)](context, line, input)) {
        return true;
    }
    // Every style that has a separator also takes the general one.
    return kind != SeparatorKind::None && kind != SeparatorKind::General &&
           IsGeneralSeparator(context, line, input);
}

}  // namespace decoder
