// The header rules: which posting style a line opens, which part it is and
// how many parts there are.
#include <cstring>

#include "codec/file_formats.h"
#include "headers.h"
#include "input_lines.h"
#include "jobcore/jobstate.h"
#include "names.h"
#include "part_numbers.h"
#include "text_scan.h"
#include "yenc_reader.h"

namespace decoder {
namespace {

using codec::FormatId;

// What a rule found: the part numbers it read and the format it answers (or
// RULE_PASS / RULE_STOP).
struct Found {
    int16_t part = 0;
    int16_t total = 0;
};

// 1. "begin 644 x.zip" or "*begin x.zip": part 1 of the format in force, or a
// single file.
int BeginLineRule(DecodeContext& context, LineBuffer& line, int16_t, Found& found,
                  NameBuffer& name) {
    const bool begins = (StartsWith(line, "begin") && IsBlank(line[5])) ||
                        (StartsWith(line, "*begin") && IsBlank(line[6]));
    if (!begins) {
        return RULE_PASS;
    }
    if (!ParseBeginLine(context, line, name)) {
        return RULE_STOP;
    }
    found.part = 1;
    const int format = TheJob().fileFormat;
    if (codec::FormatRow(format).multiPart) {
        found.total = TheJob().partCount;
        return format;
    }
    found.total = 1;
    return codec::FORMAT_SINGLE_FILE;
}

// 1a. "begin-base64 644 x.zip": base64 data of a single file up to "====".
int BeginBase64Rule(DecodeContext& context, LineBuffer& line, int16_t, Found& found,
                    NameBuffer& name) {
    if (!StartsWith(line, "begin-base64")) {
        return RULE_PASS;
    }
    if (!ParseBase64BeginLine(context, line, name)) {
        return RULE_STOP;
    }
    SetJobMethod(codec::CodeMethod::MIME);
    found.part = 1;
    found.total = 1;
    return codec::FORMAT_SINGLE_FILE;
}

// 1b. "=ybegin part=2 total=5 line=128 size=123456 name=x.zip": yEnc data
// of a single file, or (with "part=") one part of several: of the posting
// style in force, or of yEnc parts of their own. A header without "total="
// stands for the number of parts known so far.
int YEncBeginRule(DecodeContext& context, LineBuffer& line, int16_t, Found& found,
                  NameBuffer& name) {
    YEncKeywords words;
    if (!ReadYEncKeywords(line, "=ybegin", words)) {
        return RULE_PASS;
    }
    if ((words.hasPart && !PartInRange(words.part)) ||
        (words.hasPart && words.hasTotal && !PartInRange(words.total))) {
        return RULE_STOP;
    }
    TakeYEncBegin(context, words, name);
    if (!words.hasPart) {
        found.part = 1;
        found.total = 1;
        return codec::FORMAT_SINGLE_FILE;
    }
    found.part = static_cast<int16_t>(words.part);
    found.total = words.hasTotal ? static_cast<int16_t>(words.total) : TheJob().partCount;
    const int format = TheJob().fileFormat;
    return codec::FormatRow(format).multiPart ? format : codec::FORMAT_YENC;
}

// 1c. uuenview's banner: "_=_ Part 002 of 005 of file x.zip"; the name is
// the rest of the line.
int BannerRule(DecodeContext& context, LineBuffer& line, int16_t input, Found& found,
               NameBuffer& name) {
    if (!StartsWith(line, "_=_ ")) {
        return RULE_PASS;
    }
    const char* p = SkipBlanks(line + 4);
    if (!StartsWithNoCase(p, "part") ||
        ParsePartOf(p, found.part, found.total) != PART_TEXT_PLAIN) {
        return RULE_PASS;
    }
    const char* file = FindText(p, " of file ");
    if (file == nullptr) {
        return RULE_PASS;
    }
    if (CopyRestOfLine(SkipBlanks(file + 9), name) > 0) {
        context.nameFromHeader = true;
    }
    // The banner's closing "_=_" lines belong to it.
    LineBuffer ahead;
    int length = 0;
    while ((length = ReadAheadLine(context, input, ahead)) > 0 && StartsWith(ahead, "_=_")) {
    }
    if (length > 0) {
        UnreadLine(context, input, length);
    }
    return codec::FORMAT_UUENVIEW;
}

// 2. "------------ Part 2 of 5 ------------".
int SimTelRule(DecodeContext&, LineBuffer& line, int16_t, Found& found, NameBuffer&) {
    if (!StartsWith(line, "------------")) {
        return RULE_PASS;
    }
    if (ParsePartOf(SkipBlanks(SkipWord(line)), found.part, found.total) != PART_TEXT_NONE) {
        return codec::FORMAT_SIMTEL;
    }
    return RULE_PASS;
}

// 3. "Archive-name: xfile/part03". The line is cut at the "/", also when the
// rule fails.
int ArchiveNameRule(DecodeContext&, LineBuffer& line, int16_t, Found& found, NameBuffer& name) {
    if (!StartsWithNoCase(line, "Archive-name:")) {
        return RULE_PASS;
    }
    char* text = line + (SkipBlanks(line + 13) - line);
    char* slash = std::strchr(text, '/');
    if (slash == nullptr) {
        return RULE_PASS;
    }
    *slash = '\0';
    CopyName(text, name, COPY_NAME_CHARS);
    const char* after = slash + 1;
    if (!StartsWithNoCase(after, "part")) {
        return RULE_PASS;
    }
    int32_t number = 0;
    bool digits = false;
    ReadNumber(after + 4, number, digits);
    if (!digits || !PartInRange(number)) {
        return RULE_PASS;
    }
    found.part = static_cast<int16_t>(number);
    return codec::FORMAT_COMP_BINARIES;
}

// 4. "Subject: x.zip (2/5)" (Alt.binaries 1), "[part 2/5]" (2), "[2/5]" (3);
// a name without "." makes "(2/5)" Alt.binaries 3 and "[2/5]" Alt.binaries 4.
// "Subject: x, Part 001 of 004 (UUencoded)" is bitftp.
int SubjectRule(DecodeContext&, LineBuffer& line, int16_t, Found& found, NameBuffer& name) {
    if (!StartsWithNoCase(line, "Subject:")) {
        return RULE_PASS;
    }
    const char* p = SkipBlanks(line + 8);
    if (*p == '-') {
        p = SkipWord(p);
        if (*p != '\0') {
            ++p;
        }
        p = SkipBlanks(p);
    }
    p = SkipBlanks(CopyName(p, name, COPY_NAME_TO_WHITE_SPACE));
    const bool dotted = std::strchr(name, '.') != nullptr;

    if (const char* paren = std::strchr(p, '(')) {
        const int kind = ParsePartOf(paren, found.part, found.total);
        if (kind != PART_TEXT_NONE) {
            return dotted ? kind : codec::FORMAT_ALT_BINARIES_3;
        }
    }
    if (const char* bracket = std::strchr(p, '[')) {
        const int kind = ParsePartOf(bracket, found.part, found.total);
        if (kind != PART_TEXT_NONE) {
            return dotted ? kind : codec::FORMAT_ALT_BINARIES_4;
        }
    }
    if (StartsWithNoCase(p, "Part") && ParsePartOf(p, found.part, found.total) != PART_TEXT_NONE &&
        FindText(p, "encoded") != nullptr) {
        return codec::FORMAT_BITFTP;
    }
    return RULE_PASS;
}

// 5. "section 2/5   file x.zip   [ Tressil v2.3 ]" and "section 2 of
// uuencode 5.24 of file x.zip ...".
int SectionRule(DecodeContext& context, LineBuffer& line, int16_t input, Found& found,
                NameBuffer& name) {
    if (!StartsWith(line, "section")) {
        return RULE_PASS;
    }
    int32_t number = 0;
    bool digits = false;
    const char* p = ReadNumber(line + 7, number, digits);
    if (!digits || !PartInRange(number)) {
        return RULE_PASS;
    }
    const int16_t part = static_cast<int16_t>(number);
    p = SkipBlanks(p);
    if (*p == '/') {
        p = ReadNumber(p + 1, number, digits);
        if (!digits || !PartInRange(number)) {
            return RULE_PASS;
        }
        p = SkipBlanks(p);
        if (!StartsWithNoCase(p, "file")) {
            return RULE_PASS;
        }
        CopyName(SkipBlanks(p + 4), name, COPY_NAME_CHARS);
        if (part == 1) {
            SkipTranslationTable(context, input);
        }
        found.part = part;
        found.total = static_cast<int16_t>(number);
        return codec::FORMAT_TRESSIL;
    }
    if (StartsWith(p, "of uuencode") || StartsWith(p, "of xxencode")) {
        p = SkipBlanks(SkipWord(SkipBlanks(p + 11)));
        if (!StartsWith(p, "of file")) {
            return RULE_PASS;
        }
        CopyName(SkipBlanks(p + 7), name, COPY_NAME_CHARS);
        if (part == 1) {
            SkipTranslationTable(context, input);
        }
        found.part = part;
        return codec::FORMAT_QXZ;
    }
    return RULE_STOP;
}

// 6. "BEGIN------------ x.zip ------------ part 2/5 ---" (shar) and "BEGIN ---
// CUT HERE --- Cut Here --- cut here --- x.zip 2/5" (xmitBin).
int BeginSeparatorRule(DecodeContext&, LineBuffer& line, int16_t, Found& found, NameBuffer& name) {
    if (!StartsWith(line, "BEGIN")) {
        return RULE_PASS;
    }
    const char* p = SkipWord(line);
    if (FindText(p, "part") != nullptr) {
        const char* q = SkipBlanks(CopyName(SkipBlanks(p), name, COPY_NAME_CHARS));
        if (StartsWith(q, "----------") &&
            ParsePartOf(SkipBlanks(SkipWord(q)), found.part, found.total) != PART_TEXT_NONE) {
            return codec::FORMAT_SHAR;
        }
        // Not shar: an xmitBin header whose file name holds "part" is still
        // recognised below.
    }
    int groups = 0;
    const char* q = p;
    for (int i = 0; i < 4; ++i) {
        q = SkipBlanks(q);
        if (StartsWith(q, "---")) {
            q = SkipBlanks(q + 3);
        }
        if (!StartsWithNoCase(q, "CUT HERE")) {
            break;
        }
        ++groups;
        q += 8;
    }
    if (groups >= 3) {
        q = SkipBlanks(CopyName(q, name, COPY_NAME_CHARS));
        if (ParsePartOf(q, found.part, found.total) != PART_TEXT_NONE) {
            return codec::FORMAT_XMITBIN;
        }
    }
    return RULE_PASS;
}

// 7. "X-File-Name: x.zip", then "X-Part: 2", "X-Part-Total: 5" and an
// optional "X-File-Sum: 1234"; any other fourth line is put back.
int XFileRule(DecodeContext& context, LineBuffer& line, int16_t input, Found& found,
              NameBuffer& name) {
    if (!StartsWithNoCase(line, "X-File-Name:")) {
        return RULE_PASS;
    }
    CopyName(SkipBlanks(line + 12), name, COPY_NAME_CHARS);
    LineBuffer ahead;
    bool digits = false;

    int32_t part = 0;
    if (ReadAheadLine(context, input, ahead) <= 0) {
        return RULE_PASS;
    }
    if (StartsWithNoCase(ahead, "X-Part:")) {
        ReadNumber(ahead + 7, part, digits);
        if (!digits) {
            return RULE_PASS;
        }
    }

    int32_t total = 0;
    bool totalGiven = false;
    if (ReadAheadLine(context, input, ahead) <= 0) {
        return RULE_PASS;
    }
    if (StartsWithNoCase(ahead, "X-Part-Total:")) {
        ReadNumber(ahead + 13, total, digits);
        if (!digits) {
            return RULE_PASS;
        }
        totalGiven = true;
    }

    const int length = ReadAheadLine(context, input, ahead);
    if (length <= 0) {
        return RULE_PASS;
    }
    if (StartsWithNoCase(ahead, "X-File-Sum:")) {
        int32_t sum = 0;
        ReadNumber(ahead + 11, sum, digits);
        if (!digits) {
            return RULE_PASS;
        }
    } else {
        UnreadLine(context, input, length);
    }

    if (!PartInRange(part) || (totalGiven && !PartInRange(total))) {
        return RULE_PASS;
    }
    found.part = static_cast<int16_t>(part);
    found.total = static_cast<int16_t>(total);
    return codec::FORMAT_X_FILE;
}

// 8. "POST V1.2.0 x.zip (Part 2/5)"; a version other than 1 is POST V2.0.1.
int PostRule(DecodeContext&, LineBuffer& line, int16_t, Found& found, NameBuffer& name) {
    if (!StartsWith(line, "POST V")) {
        return RULE_PASS;
    }
    const int format = line[6] == '1' ? codec::FORMAT_POST_120 : codec::FORMAT_POST_201;
    const char* p = SkipBlanks(SkipWord(line + 5));
    p = SkipBlanks(CopyName(p, name, COPY_NAME_CHARS));
    if (ParsePartOf(p, found.part, found.total) != PART_TEXT_NONE) {
        return format;
    }
    return RULE_PASS;
}

// 10. The BinHex notice. macutils' binhex writes "(This file must be
// converted; you knew that already.)", so only the common beginning counts.
int BinHexMarkerRule(DecodeContext&, LineBuffer& line, int16_t, Found& found, NameBuffer&) {
    if (!StartsWithNoCase(line, "(This file must be converted")) {
        return RULE_PASS;
    }
    SetJobMethod(codec::CodeMethod::BinHex);
    found.part = 1;
    found.total = 1;
    return codec::FORMAT_SINGLE_FILE;
}

// 11. "Subj: #2(5)".
int AolRule(DecodeContext&, LineBuffer& line, int16_t, Found& found, NameBuffer&) {
    if (!StartsWithNoCase(line, "Subj:")) {
        return RULE_PASS;
    }
    const char* p = SkipBlanks(line + 5);
    if (*p != '#') {
        return RULE_PASS;
    }
    int32_t part = 0;
    bool digits = false;
    p = ReadNumber(p + 1, part, digits);
    if (!digits || !PartInRange(part) || *p != '(') {
        return RULE_PASS;
    }
    int32_t total = 0;
    p = ReadNumber(p + 1, total, digits);
    if (!digits || !PartInRange(total) || *p != ')') {
        return RULE_PASS;
    }
    found.part = static_cast<int16_t>(part);
    found.total = static_cast<int16_t>(total);
    return codec::FORMAT_AOL;
}

// 12. "------ begin of x.zip part 2/5".
int SquirrelRule(DecodeContext&, LineBuffer& line, int16_t, Found& found, NameBuffer& name) {
    if (!StartsWith(line, "------")) {
        return RULE_PASS;
    }
    const char* p = SkipBlanks(SkipWord(line));
    if (!StartsWith(p, "begin of")) {
        return RULE_PASS;
    }
    p = CopyName(SkipBlanks(p + 8), name, COPY_NAME_CHARS);
    const char* part = FindText(p, "part");
    if (part != nullptr && ParsePartOf(part, found.part, found.total) != PART_TEXT_NONE) {
        return codec::FORMAT_SQUIRREL;
    }
    return RULE_PASS;
}

// 13. "x.zip    section  2/5   TOVRIX 2.0 by ...".
int TovrixRule(DecodeContext&, LineBuffer& line, int16_t, Found& found, NameBuffer& name) {
    if (FindText(line, "TOVRIX") == nullptr) {
        return RULE_PASS;
    }
    const char* p = SkipBlanks(CopyName(line, name, COPY_NAME_CHARS));
    if (!StartsWithNoCase(p, "section")) {
        return RULE_PASS;
    }
    if (ParsePartOf(SkipBlanks(p + 7), found.part, found.total) != PART_TEXT_NONE) {
        return codec::FORMAT_TOVRIX;
    }
    return RULE_PASS;
}

// 9. A MIME part header (ReadMimeHeader).
int MimeRule(DecodeContext& context, LineBuffer& line, int16_t input, Found& found,
             NameBuffer& name) {
    if (!StartsWithNoCase(line, "Content-Type:")) {
        return RULE_PASS;
    }
    Found mime;
    const int answer = ReadMimeHeader(context, line, input, mime.part, mime.total, name);
    if (answer != RULE_PASS) {
        found = mime;
    }
    return answer;
}

using HeaderRule = int (*)(DecodeContext&, LineBuffer&, int16_t, Found&, NameBuffer&);

// The rules in the order they are tried; the first that answers decides.
constexpr HeaderRule HEADER_RULES[] = {
    BeginLineRule,       // 1
    BeginBase64Rule,     // 1a
    YEncBeginRule,       // 1b
    BannerRule,          // 1c
    SimTelRule,          // 2
    ArchiveNameRule,     // 3
    SubjectRule,         // 4
    SectionRule,         // 5
    BeginSeparatorRule,  // 6
    XFileRule,           // 7
    PostRule,            // 8
    MimeRule,            // 9
    BinHexMarkerRule,    // 10
    AolRule,             // 11
    SquirrelRule,        // 12
    TovrixRule,          // 13
};

int TryRules(DecodeContext& context, LineBuffer& line, int16_t input, Found& found,
             NameBuffer& name) {
    for (const HeaderRule rule : HEADER_RULES) {
        const int answer = rule(context, line, input, found, name);
        if (answer != RULE_PASS) {
            return answer;
        }
    }
    if (HoldsHighByte(line)) {
        context.binarySeen = true;
    }
    return RULE_PASS;
}

}  // namespace

int DetectHeader(DecodeContext& context, LineBuffer& line, int16_t input, int16_t& part,
                 int16_t& total, NameBuffer& name) {
    line[LINE_BUFFER_SIZE - 1] = '\0';
    SetName(name, UNKNOWN_NAME);
    Found found;
    const int answer = TryRules(context, line, input, found, name);
    if (answer <= 0) {
        part = 0;
        total = 0;
        return 0;
    }
    part = found.part;
    // A style whose header carries no total stays at the one known so far.
    total = codec::FormatRow(answer).reading.headerHasTotal ? found.total : TheJob().partCount;
    return answer;
}

}  // namespace decoder
