// The MIME part header: a "Content-Type:" line and the header lines behind
// it up to the blank line that ends them. A part in BASE64 transfer encoding
// is a single file in MIME base64.
#include "codec/file_formats.h"
#include "headers.h"
#include "input_lines.h"
#include "names.h"
#include "text_scan.h"

namespace decoder {
namespace {

enum class BodyKind { None, Mime, BinHex };

bool AnnouncesBase64(const char* line) {
    return StartsWithNoCase(line, "Content-Transfer-Encoding:") &&
           StartsWithNoCase(SkipBlanks(line + 26), "BASE64");
}

}  // namespace

int ReadMimeHeader(DecodeContext& context, const char* line, int16_t input, int16_t& part,
                   int16_t& total, NameBuffer& name) {
    if (!StartsWithNoCase(line, "Content-Type:")) {
        return RULE_PASS;
    }
    BodyKind kind = BodyKind::None;
    bool named = false;

    // The media type, up to "/" or the line's end.
    const char* p = SkipBlanks(line + 13);
    while (*p != '\0' && *p != '/' && *p != '\r' && *p != '\n') {
        ++p;
    }
    if (*p == '\0') {
        return RULE_PASS;
    }
    if (*p == '/') {
        ++p;
    }
    // The subtype, up to white space or ";".
    p = SkipBlanks(p);
    if (StartsWithNoCase(p, "mac-binhex40")) {
        kind = BodyKind::BinHex;
    }
    while (*p != '\0' && !IsWhiteSpace(*p) && *p != ';') {
        ++p;
    }

    SetName(name, UNKNOWN_NAME);
    for (; *p != '\0'; ++p) {
        if (*p == ';') {
            named = ReadNameParameter(p + 1, name);
            break;
        }
    }

    // The header lines up to the one that announces BASE64.
    LineBuffer ahead;
    bool base64 = false;
    while (!base64) {
        if (ReadAheadLine(context, input, ahead) <= 0 || IsBlankLine(ahead)) {
            return RULE_PASS;
        }
        if (!named) {
            named = ReadNameParameter(ahead, name);
        }
        base64 = AnnouncesBase64(ahead);
    }
    // The rest of the part header, up to its blank line.
    for (;;) {
        if (ReadAheadLine(context, input, ahead) <= 0) {
            return RULE_PASS;
        }
        if (IsBlankLine(ahead)) {
            break;
        }
        if (!named) {
            named = ReadNameParameter(ahead, name);
        }
    }

    MakeNameUsable(name);
    if (kind == BodyKind::None) {
        kind = BodyKind::Mime;
    }
    if (kind != BodyKind::Mime) {
        return RULE_STOP;
    }
    SetJobMethod(codec::CodeMethod::MIME);
    part = 1;
    total = 1;
    context.nameFromHeader = true;
    return codec::FORMAT_SINGLE_FILE;
}

}  // namespace decoder
