// The texts around each part: the style's header and trailer templates of
// the file format filled in, the begin and end lines of the data and the
// checksum lines.
#include "templates.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "codec/alphabets.h"
#include "codec/file_formats.h"
#include "codec/style_templates.h"
#include "jobcore/jobstate.h"
#include "mime_binhex.h"
#include "put_text.h"
#include "yenc.h"

namespace encoder {
namespace {

using codec::CodeMethod;

constexpr int NAME_SIZE = PATH_TEXT_SIZE;

// These methods get the "begin" line in part 1 and the empty line and "end" in the last part.
bool IsLineCoded(CodeMethod method) {
    return method == CodeMethod::UU || method == CodeMethod::XX;
}

bool IsMimeMessage(CodeMethod method) {
    return method == CodeMethod::MIME || method == CodeMethod::BinHex;
}

// What the placeholders of a style's texts stand for in one part.
struct StyleWords {
    // Both names are borrowed pointers and must outlive the writing of the text.
    const char* heldName;  // the input's name as the job holds it
    const char* name;      // without its directory
    int part;
    int total;
};

// `text`, cut to `most` characters when `most` is not 0.
int32_t PutCut(EncodeContext& ctx, const char* text, size_t length, int most) {
    if (most > 0 && length > static_cast<size_t>(most)) {
        length = static_cast<size_t>(most);
    }
    return Put(*ctx.out, text, static_cast<int32_t>(length));
}

// `digits` is a least width, filled with zeros: 3 with two digits gives "03", while 12 with one
// digit still gives "12".
int32_t PutNumber(EncodeContext& ctx, int value, int digits) {
    char number[16];
    const int length = std::snprintf(number, sizeof number, "%0*d", digits, value);
    return length > 0 ? Put(*ctx.out, number, length) : 0;
}

int32_t PutField(EncodeContext& ctx, const codec::TemplatePiece& piece, const StyleWords& words) {
    using codec::TemplateField;
    switch (piece.field) {
        case TemplateField::Literal:
            return Put(*ctx.out, piece.text.data(), static_cast<int32_t>(piece.text.size()));
        case TemplateField::LineEnd:
            return PutText(ctx, ctx.eol);
        case TemplateField::Name:
            return PutCut(ctx, words.name, std::strlen(words.name), piece.most);
        case TemplateField::HeldName:
            return PutCut(ctx, words.heldName, std::strlen(words.heldName), piece.most);
        case TemplateField::Stem:
            // The stem stops at the first dot, so "a.tar.gz" gives "a" and a name that starts with
            // a dot gives nothing.
            return PutCut(ctx, words.name, std::strcspn(words.name, "."), piece.most);
        case TemplateField::ShellName: {
            // Room for the worst case: every character a quote that grows to four, the two
            // enclosing quotes and the terminator.
            char word[4 * NAME_SIZE + 3];
            if (!ShellWord(words.name, word, sizeof word)) {
                word[0] = '\0';
            }
            return PutText(ctx, word);
        }
        case TemplateField::Part:
            return PutNumber(ctx, words.part, piece.digits);
        case TemplateField::Total:
            return PutNumber(ctx, words.total, piece.digits);
        case TemplateField::MethodName:
            return PutText(ctx, codec::MethodName(ctx.method));
        case TemplateField::MethodLower: {
            const char* name = codec::MethodName(ctx.method);
            char lower[8];
            size_t i = 0;
            // Stops one short of the array, which leaves room for the terminator; a longer method
            // name is cut to seven characters.
            for (; name[i] != '\0' && i + 1 < sizeof lower; ++i) {
                lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
            }
            lower[i] = '\0';
            return PutText(ctx, lower);
        }
        case TemplateField::Alphabet:
            return PutText(ctx, codec::Alphabet(ctx.method));
        case TemplateField::MimeLeadIn:
            return IsMimeMessage(ctx.method) ? WriteMimeLeadIn(ctx, words.name) : 0;
    }
    return 0;
}

// Writes a style's text with its placeholders filled in; returns the
// characters written.
int32_t WriteStyleText(EncodeContext& ctx, std::string_view text, const StyleWords& words) {
    // The sum of what the pieces put is also the measured length when the writer only counts.
    int32_t n = 0;
    size_t at = 0;
    codec::TemplatePiece piece;
    while (codec::NextPiece(text, at, piece)) {
        n += PutField(ctx, piece, words);
    }
    return n;
}

// Each text closes the parenthesis that "section (from " opens in WritePartTrailer. Part 2 of 3
// gives "first to last encoded line)"; a single part is both first and last and runs from "begin"
// to "end".
const char* RangeText(int part, int total) {
    const bool last = part == total;
    if (part == 1) {
        return last ? "\"begin\" to \"end\")" : "\"begin\" to last encoded line)";
    }
    return last ? "first encoded line to \"end\")" : "first to last encoded line)";
}

}  // namespace

// Copies a name with control characters turned into "?", so that it cannot break a line; bytes
// from 0x80 up stay. A null name gives an empty text, a long one is cut to size - 1 characters,
// and a size of 0 or less leaves `out` untouched.
void TextName(const char* name, char* out, int size) {
    if (size <= 0) {
        return;
    }
    int i = 0;
    for (; name != nullptr && name[i] != '\0' && i < size - 1; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        out[i] = c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
    }
    out[i] = '\0';
}

// Copies a word of harmless characters as it is and puts any other, the empty word included, in
// single quotes. On false `out` may hold an unfinished word, so the caller must discard it, as
// PutField does.
bool ShellWord(const char* word, char* out, int size) {
    bool plain = word[0] != '\0';
    for (const char* p = word; *p != '\0'; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (!std::isalnum(c) && std::strchr("._-+,@%:=", c) == nullptr) {
            plain = false;
            break;
        }
    }
    int used = 0;
    auto add = [&](const char* text) {
        const int length = static_cast<int>(std::strlen(text));
        // Equality fails too, since the terminator needs a place: with 5 used, 3 more do not fit a
        // size of 8.
        if (used + length >= size) {
            return false;
        }
        std::memcpy(out + used, text, static_cast<size_t>(length) + 1);
        used += length;
        return true;
    };
    if (plain) {
        return add(word);
    }
    if (!add("'")) {
        return false;
    }
    for (const char* p = word; *p != '\0'; ++p) {
        const char one[2] = {*p, '\0'};
        // Nothing can be escaped inside single quotes, so a quote closes the string, adds an
        // escaped quote and opens it again: it's becomes 'it'\''s'.
        if (!add(*p == '\'' ? "'\\''" : one)) {
            return false;
        }
    }
    return add("'");
}

int32_t WritePartHeader(EncodeContext& ctx, const char* heldName, int part, int total) {
    // Must come before any line of the part is summed, so that the section sum covers this part
    // alone.
    codec::ResetSection(ctx.sums);
    char name[NAME_SIZE];
    // strncpy writes no terminator when the name fills the limit, so the last byte is set by hand.
    std::strncpy(name, BaseName(heldName), NAME_SIZE - 1);
    name[NAME_SIZE - 1] = '\0';
    int32_t n = WriteStyleText(ctx, codec::FormatRow(ctx.format).writing.header,
                               {heldName, name, part, total});
    if (ctx.method == CodeMethod::YEnc) {
        n += WriteYEncBegin(ctx, name, part, total);
    }
    if (part == 1 && IsLineCoded(ctx.method)) {
        char line[TEMPLATE_BUFFER_SIZE];
        std::snprintf(line, sizeof line, "begin 644 %s", BaseName(heldName));
        n += PutText(ctx, line);
        // The line goes into the sums without its line end, which is put separately.
        codec::SumSectionLine(ctx.sums, line);
        n += PutText(ctx, ctx.eol);
    }
    return n;
}

// Runs after the part's data, on the context that coded it, because it prints the running sums.
// The lines that close the data come first, so that "end" is already summed when the sum lines are
// printed.
int32_t WritePartTrailer(EncodeContext& ctx, int part, int total, const char* name) {
    const char* e = ctx.eol;
    int32_t n = 0;
    if (ctx.method == CodeMethod::YEnc) {
        n += WriteYEncEnd(ctx, part, total);
    }
    if (part == total) {
        if (IsLineCoded(ctx.method)) {
            // A line that carries no bytes ends the data: decoders such as
            // GNU uudecode read up to it and refuse a file without it.
            const char empty[2] = {codec::Alphabet(ctx.method)[0], '\0'};
            n += PutFormat(ctx, "%s%s", empty, e);
            codec::SumSectionLine(ctx.sums, empty);
            n += PutFormat(ctx, "end%s", e);
            codec::SumSectionLine(ctx.sums, "end");
        } else if (ctx.method == CodeMethod::MIME) {
            n += WriteMimeClosing(ctx);
        } else if (ctx.method == CodeMethod::BinHex) {
            n += WriteBinHexClosing(ctx);
        }
    }
    const codec::StyleWriting& style = codec::FormatRow(ctx.format).writing;
    if (ctx.checksum && style.sumLines) {
        // A part before the last gets an extra line end ahead of its sum line; in the last part
        // the sum line directly follows what closed the data.
        if (part != total) {
            n += PutText(ctx, e);
        }
        const unsigned widest = 0xFFFF;
        // While measuring, the sum is not known yet. 65535 has the five digits a 16-bit sum can
        // need at most, so the measured length is never too short on its account.
        n += PutFormat(ctx, "sum -r/size %u/%ld section (from ",
                       ctx.widestSums ? widest : unsigned{ctx.sums.sectionSum},
                       static_cast<long>(ctx.sums.sectionSize));
        n += PutFormat(ctx, "%s%s", RangeText(part, total), e);
        // The sum of the whole input is complete only once the last part is coded.
        if (part == total) {
            n += PutFormat(ctx, "sum -r/size %u/%ld entire input file%s",
                           ctx.widestSums ? widest : unsigned{ctx.sums.entireSum},
                           static_cast<long>(ctx.sums.inputSize), e);
        }
    }
    // Both name fields get the same name here, so a HeldName placeholder in a trailer prints what
    // Name does.
    return n + WriteStyleText(ctx, style.trailer, {name, name, part, total});
}

}  // namespace encoder
