// The begin line that opens UU and XX data, and the translation table that
// may follow a "section" header.
#include "headers.h"

#include <cstdio>
#include "input_lines.h"
#include "jobcore/jobstate.h"
#include "jobcore/settings.h"
#include "names.h"
#include "text_scan.h"

namespace decoder {
namespace {

// "begin", blanks, the mode digits, then the name; the line's end counts as
// text here, so "begin 644" with its line end gives an empty name, while the
// same line without one is no begin line.
bool ReadBeginForm(const char* line, NameBuffer& name, int32_t& mode) {
    if (!StartsWith(line, "begin") || !IsBlank(line[5])) {
        return false;
    }
    const char* p = SkipBlanks(line + 5);
    const char* digits = p;
    int32_t octal = 0;
    bool isOctal = true;
    while (IsDigit(*p)) {
        isOctal = isOctal && *p <= '7' && p - digits < 7;
        octal = isOctal ? octal * 8 + (*p - '0') : 0;
        ++p;
    }
    mode = isOctal ? octal : -1;
    if (p == digits || *p == '\0') {
        return false;
    }
    p = SkipBlanks(p);
    if (*p == '\0') {
        return false;
    }
    // Long names are the rest of the line, blanks included, as GNU uudecode
    // reads them; short ones end at white space.
    if (TheSettings().decodelongnames != 0) {
        CopyRestOfLine(p, name);
    } else {
        CopyName(p, name, COPY_NAME_TO_WHITE_SPACE);
    }
    return true;
}

// "*begin", blanks and the name; no mode.
bool ReadStarBeginForm(const char* line, NameBuffer& name) {
    if (!StartsWith(line, "*begin")) {
        return false;
    }
    CopyName(SkipBlanks(line + 6), name, COPY_NAME_TO_WHITE_SPACE);
    return true;
}

}  // namespace

bool ParseBeginLine(DecodeContext& context, const char* line, NameBuffer& name) {
    int32_t mode = -1;
    if (!ReadBeginForm(line, name, mode) && !ReadStarBeginForm(line, name)) {
        SetName(name, UNKNOWN_NAME);
        return false;
    }
    context.fileMode = mode;
    context.nameFromHeader = true;
    StepSectionLine(CurrentPart(), line);
    return true;
}

bool ParseBase64BeginLine(DecodeContext& context, const char* line, NameBuffer& name) {
    if (!StartsWith(line, "begin-base64") || !IsBlank(line[12])) {
        return false;
    }
    // The same words as a begin line's: a mode, then the name.
    char rest[LINE_BUFFER_SIZE];
    std::snprintf(rest, sizeof rest, "begin%s", line + 12);
    int32_t mode = -1;
    if (!ReadBeginForm(rest, name, mode)) {
        SetName(name, UNKNOWN_NAME);
        return false;
    }
    context.fileMode = mode;
    context.nameFromHeader = true;
    return true;
}

bool SkipTranslationTable(DecodeContext& context, int16_t input) {
    LineBuffer ahead;
    int length = 0;
    do {
        length = ReadAheadLine(context, input, ahead);
        if (length <= 0) {
            return false;
        }
    } while (IsBlankLine(ahead));
    if (!StartsWith(ahead, "table")) {
        UnreadLine(context, input, length);
        return false;
    }
    // The table and its two lines of characters belong to part 1's section.
    SetCurrentPart(1);
    PartRecord& record = PartAt(1);
    StepSectionLine(record, ahead);
    for (int i = 0; i < 2 && ReadAheadLine(context, input, ahead) > 0; ++i) {
        StepSectionLine(record, ahead);
    }
    return true;
}

}  // namespace decoder
