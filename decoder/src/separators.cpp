// The separator line between a posting's header and its data, by the kind
// that the style's row names.
#include <cstddef>
#include <iterator>

#include "codec/file_formats.h"
#include "headers.h"
#include "input_lines.h"
#include "jobcore/jobstate.h"
#include "line_decoding.h"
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

// A begin line as the header rules take it: "begin", a mode and a name,
// "*begin", "begin-base64", or yEnc's "=ybegin".
bool IsBeginLine(const char* line) {
    if (StartsWith(line, "=ybegin ") || (StartsWith(line, "*begin") && IsBlank(line[6]))) {
        return true;
    }
    const char* p = StartsWith(line, "begin-base64") ? line + 12
                    : StartsWith(line, "begin")      ? line + 5
                                                     : nullptr;
    if (p == nullptr || !IsBlank(*p)) {
        return false;
    }
    p = SkipBlanks(p);
    const char* digits = p;
    while (IsDigit(*p)) {
        ++p;
    }
    return p > digits && IsBlank(*p);
}

// The shortest line of data that starts a later part: most of a full line,
// so that no line of a mail header is taken for one.
constexpr int DATA_LINE_MIN = 41;

}  // namespace

bool StartsData(int part, const char* line, codec::CodeMethod method) {
    if (!codec::FormatRow(TheJob().fileFormat).reading.dataWithoutSeparator) {
        return false;
    }
    if (IsBeginLine(line)) {
        return true;
    }
    if (part <= 1 || LineTextLength(line) < DATA_LINE_MIN) {
        return false;
    }
    if (method == codec::CodeMethod::Auto) {
        return IsSoundDataLine(line, codec::CodeMethod::UU) ||
               IsSoundDataLine(line, codec::CodeMethod::XX);
    }
    return IsSoundDataLine(line, method);
}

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
