// The MIME part header: a "Content-Type:" line and the header lines behind
// it up to the blank line that ends them, with folded lines unfolded. A part
// in base64 or quoted-printable transfer encoding is a single file; a
// message/partial header opens one part of a message split over several;
// a multipart header gives the boundary of its parts.
#include <string>

#include "codec/file_formats.h"
#include "headers.h"
#include "input_lines.h"
#include "jobcore/jobstate.h"
#include "kavril3.h"
#include "mime_params.h"
#include "names.h"
#include "part_numbers.h"
#include "platform/files.h"
#include "text_scan.h"

namespace decoder {
namespace {

// Header lines read at most for one block: a block longer than this is no
// part header of ours.
constexpr int BLOCK_LINES_MAX = 500;

// The fields of one part header that count, each unfolded into one text.
struct HeaderBlock {
    std::string contentType;  // the value behind "Content-Type:"
    std::string encoding;     // behind "Content-Transfer-Encoding:"
    std::string disposition;  // behind "Content-Disposition:"
};

std::string LineText(const char* line) {
    return std::string(line, static_cast<size_t>(LineTextLength(line)));
}

std::string Trimmed(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsWhiteSpace(text[begin])) {
        ++begin;
    }
    while (end > begin && IsWhiteSpace(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

bool EqualNoCase(const std::string& text, const char* word) {
    return StartsWithNoCase(text.c_str(), word) && text.size() == std::string(word).size();
}

// Reads the header lines behind the Content-Type line up to the blank line
// that ends the block; false when the input ends first (the lines read stay
// consumed). Lines that begin with a blank continue the field before them.
bool ReadBlock(DecodeContext& context, int16_t input, HeaderBlock& block) {
    std::string* field = &block.contentType;
    LineBuffer ahead;
    for (int lines = 0; lines < BLOCK_LINES_MAX; ++lines) {
        if (ReadAheadLine(context, input, ahead) <= 0) {
            return false;
        }
        if (IsBlankLine(ahead)) {
            return true;
        }
        if (IsBlank(ahead[0])) {
            if (field != nullptr) {
                *field += " " + Trimmed(LineText(ahead));
            }
            continue;
        }
        field = nullptr;
        if (StartsWithNoCase(ahead, "Content-Transfer-Encoding:")) {
            field = &block.encoding;
            *field = LineText(ahead + 26);
        } else if (StartsWithNoCase(ahead, "Content-Disposition:")) {
            field = &block.disposition;
            *field = LineText(ahead + 20);
        }
    }
    return false;
}

// The parameters of a field's value: the text behind its first ";".
const char* Parameters(const std::string& value) {
    const size_t semicolon = value.find(';');
    return semicolon == std::string::npos ? "" : value.c_str() + semicolon + 1;
}

// The file's name: the Content-Disposition filename before the Content-Type
// name, as mailers intend it.
bool FileNameOf(const HeaderBlock& block, std::string& name) {
    return MimeParameter(Parameters(block.disposition), "filename", name) ||
           MimeParameter(Parameters(block.contentType), "name", name);
}

int ReadNumberParameter(const char* parameters, const char* key) {
    std::string value;
    if (!MimeParameter(parameters, key, value)) {
        return -1;
    }
    int32_t number = 0;
    bool digits = false;
    const char* end = ReadNumber(value.c_str(), number, digits);
    return digits && *SkipBlanks(end) == '\0' ? number : -1;
}

// message/partial: the part's number and the set's total and id.
int PartialRule(DecodeContext& context, const HeaderBlock& block, int16_t& part, int16_t& total) {
    const char* parameters = Parameters(block.contentType);
    const int number = ReadNumberParameter(parameters, "number");
    const int count = ReadNumberParameter(parameters, "total");
    std::string id;
    // A set is told by its id: a part without one belongs to none.
    if (number <= 0 || !PartInRange(number) || (count >= 0 && !PartInRange(count)) ||
        !MimeParameter(parameters, "id", id) || id.empty()) {
        return RULE_PASS;
    }
    // Only the parts of the first set met are joined.
    if (context.partialId[0] != '\0' && id != context.partialId) {
        return RULE_PASS;
    }
    SetText(context.partialId, id.c_str());
    part = static_cast<int16_t>(number);
    // Only the last part need say how many there are.
    total = count > 0 ? static_cast<int16_t>(count) : TheJob().partCount;
    return codec::FORMAT_MIME_PARTIAL;
}

// "Name:" and a blank (or the line's end): a line that may begin a header.
bool LooksLikeHeaderField(const char* line) {
    const char* p = line;
    if (!((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z'))) {
        return false;
    }
    while ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z') || IsDigit(*p) || *p == '-') {
        ++p;
    }
    return *p == ':' && (IsBlank(p[1]) || IsLineEnd(p[1]));
}

bool IsPartialContentType(const char* line) {
    return StartsWithNoCase(line, "Content-Type:") &&
           StartsWithNoCase(SkipBlanks(line + 13), "message/partial");
}

// Header lines looked through at most for a message/partial Content-Type.
constexpr int LOOK_AHEAD_LINES = 100;

}  // namespace

void NoteEarlyMimeField(DecodeContext& context, const char* line) {
    if (IsBlankLine(line)) {
        context.earlyEncoding[0] = '\0';
        context.earlyDisposition[0] = '\0';
        context.earlyField = 0;
        return;
    }
    // A folded line continues the field before it.
    if (IsBlank(line[0]) && context.earlyField != 0) {
        auto& field = context.earlyField == 1 ? context.earlyEncoding : context.earlyDisposition;
        AppendText(field, " ");
        AppendText(field, Trimmed(LineText(line)).c_str());
        return;
    }
    context.earlyField = 0;
    if (StartsWithNoCase(line, "Content-Transfer-Encoding:")) {
        SetText(context.earlyEncoding, LineText(line + 26).c_str());
        context.earlyField = 1;
    } else if (StartsWithNoCase(line, "Content-Disposition:")) {
        SetText(context.earlyDisposition, LineText(line + 20).c_str());
        context.earlyField = 2;
    }
}

bool StartsAnotherMessage(DecodeContext& context, const char* line, int16_t input) {
    if (StartsWith(line, "From ")) {
        return true;
    }
    if (!LooksLikeHeaderField(line)) {
        return false;
    }
    if (IsPartialContentType(line)) {
        return true;
    }
    const int32_t at = PositionBehindLine(input, line);
    const int32_t lineNumber = context.lineNumber;
    bool found = false;
    LineBuffer ahead;
    for (int i = 0; i < LOOK_AHEAD_LINES && !found; ++i) {
        if (ReadAheadLine(context, input, ahead) <= 0 || IsBlankLine(ahead)) {
            break;
        }
        found = IsPartialContentType(ahead);
    }
    KVSEEK(input, at, FILE_BEGIN);
    context.lineNumber = lineNumber;
    return found;
}

int ReadMimeHeader(DecodeContext& context, const char* line, int16_t input, int16_t& part,
                   int16_t& total, NameBuffer& name) {
    if (!StartsWithNoCase(line, "Content-Type:")) {
        return RULE_PASS;
    }
    // The media type, up to "/" or the line's end.
    const char* p = SkipBlanks(line + 13);
    while (*p != '\0' && *p != '/' && *p != '\r' && *p != '\n') {
        ++p;
    }
    if (*p == '\0') {
        return RULE_PASS;
    }
    HeaderBlock block;
    block.contentType = LineText(line + 13);
    // Fields met before the Content-Type line count unless the block has its own.
    const std::string earlyEncoding = context.earlyEncoding;
    const std::string earlyDisposition = context.earlyDisposition;
    context.earlyEncoding[0] = '\0';
    context.earlyDisposition[0] = '\0';
    if (!ReadBlock(context, input, block)) {
        return RULE_PASS;
    }
    if (block.encoding.empty()) {
        block.encoding = earlyEncoding;
    }
    if (block.disposition.empty()) {
        block.disposition = earlyDisposition;
    }
    const std::string value = Trimmed(block.contentType);
    const std::string media = Trimmed(value.substr(0, value.find(';')));
    const size_t slash = media.find('/');
    const std::string type = Trimmed(media.substr(0, slash));
    const std::string subtype = slash == std::string::npos ? "" : Trimmed(media.substr(slash + 1));

    if (EqualNoCase(type, "message") && EqualNoCase(subtype, "partial")) {
        return PartialRule(context, block, part, total);
    }
    if (EqualNoCase(type, "multipart")) {
        std::string boundary;
        if (MimeParameter(Parameters(block.contentType), "boundary", boundary)) {
            SetText(context.mimeBoundary, boundary.c_str());
        }
        return RULE_PASS;
    }
    const std::string encoding = Trimmed(block.encoding);
    const bool base64 = StartsWithNoCase(encoding.c_str(), "BASE64");
    std::string fileName;
    const bool named = FileNameOf(block, fileName);
    // A quoted-printable part is a file when it is named or attached; the
    // text of the mail itself is none.
    const bool quoted =
        EqualNoCase(encoding, "quoted-printable") &&
        (named || StartsWithNoCase(Trimmed(block.disposition).c_str(), "attachment"));
    if (StartsWithNoCase(subtype.c_str(), "mac-binhex40")) {
        // The BinHex notice that follows is recognised on its own.
        return base64 ? RULE_STOP : RULE_PASS;
    }
    if (!base64 && !quoted) {
        return RULE_PASS;
    }
    if (named) {
        FitName(fileName.c_str(), name);
    } else {
        SetName(name, UNKNOWN_NAME);
    }
    MakeNameUsable(name);
    SetJobMethod(codec::CodeMethod::MIME);
    context.quotedPrintable = quoted;
    context.qpBreakPending = false;
    part = 1;
    total = 1;
    context.nameFromHeader = true;
    return codec::FORMAT_SINGLE_FILE;
}

}  // namespace decoder
