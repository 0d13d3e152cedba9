// Header and trailer templates of the file formats.
#include "templates.h"

#include <cctype>
#include <cstring>

#include "codec/alphabets.h"
#include "jobcore/jobstate.h"
#include "mime_binhex.h"
#include "put_text.h"

namespace encoder {
namespace {

using codec::CodeMethod;

constexpr int NAME_SIZE = PATH_TEXT_SIZE;

bool IsLineCoded(CodeMethod method) {
    return method == CodeMethod::UU || method == CodeMethod::XX;
}

// The name cut at its first ".".
void Stem(const char* name, char (&stem)[NAME_SIZE]) {
    size_t length = std::strcspn(name, ".");
    if (length > NAME_SIZE - 1) {
        length = NAME_SIZE - 1;
    }
    std::memcpy(stem, name, length);
    stem[length] = '\0';
}

// Lower-case method name for the Q.X.Z. header ("uu", "xx").
void LowerName(CodeMethod method, char (&out)[8]) {
    const char* name = codec::MethodName(method);
    size_t i = 0;
    for (; name[i] != '\0' && i + 1 < sizeof out; ++i) {
        out[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    }
    out[i] = '\0';
}

int32_t SharHeader(EncodeContext& ctx, const char* heldName, const char* name, int part,
                   int total) {
    const char* e = ctx.eol;
    // A name that is not a plain word is quoted, so that the script never
    // runs anything a file name says.
    char word[4 * NAME_SIZE + 3];
    if (!ShellWord(name, word, sizeof word)) {
        word[0] = '\0';
    }
    int32_t n = 0;
    n += PutFormat(ctx, "#!/bin/sh%s#%s# This is a shell archive. Cut everything off before%s", e,
                   e, e);
    n += PutFormat(ctx, "# the #!/bin/sh and feed the rest to /bin/sh%s#%s", e, e);
    n += PutFormat(ctx, "part=%d%sfile=%s%s", part, e, word, e);
    // Only the separator lines carry a space after their word and dashes; a
    // data line never holds a space, so none can be taken for a separator.
    n += PutFormat(ctx,
                   "sed -e '/^BEGIN-* /d' -e '/^END-* /d' << \\End_of_Section > "
                   "\"$file.uue.$part\"%s",
                   e);
    n += PutFormat(ctx, "BEGIN------------ %s ------------ part %d/%d ---%s", heldName, part, total,
                   e);
    return n;
}

int32_t SharTrailer(EncodeContext& ctx, const char* name, int part, int total) {
    const char* e = ctx.eol;
    int32_t n = 0;
    n += PutFormat(ctx, "END-------------- %s ------------ part %d/%d ---%s", name, part, total, e);
    n += PutFormat(ctx, "End_of_Section%secho \"$file, part $part extracted.\"%s", e, e);
    // The pieces are counted and joined by their numbers, 1 to total, so that
    // piece 10 never comes before piece 2.
    n += PutFormat(ctx,
                   "have=0; n=1; while [ $n -le %d ]; do [ -f \"./$file.uue.$n\" ] && "
                   "have=`expr $have + 1`; n=`expr $n + 1`; done%s",
                   total, e);
    n += PutFormat(ctx, "if [ $have = %d ]; then %s", total, e);
    n += PutFormat(ctx,
                   "n=1; while [ $n -le %d ]; do cat \"./$file.uue.$n\"; n=`expr $n + 1`; done | "
                   "uudecode%s",
                   total, e);
    n += PutFormat(ctx, "if [ $? -gt 0 ]; then%s", e);
    n +=
        PutFormat(ctx, "  echo Error encountered when uudecoding pieces...%sexit 1%sfi%s", e, e, e);
    n += PutFormat(ctx, "echo \"$file successfully uudecoded. Removing uuencoded pieces.\"%s", e);
    n += PutFormat(ctx,
                   "n=1; while [ $n -le %d ]; do rm -f \"./$file.uue.$n\"; n=`expr $n + 1`; "
                   "done%sfi%sexit 0",
                   total, e, e);
    return n;
}

int32_t FormatHeader(EncodeContext& ctx, const char* heldName, int part, int total) {
    const char* e = ctx.eol;
    char nameBuffer[NAME_SIZE];
    std::strncpy(nameBuffer, BaseName(heldName), NAME_SIZE - 1);
    nameBuffer[NAME_SIZE - 1] = '\0';
    const char* name = nameBuffer;
    char stem[NAME_SIZE];
    Stem(name, stem);
    switch (ctx.format) {
        case codec::FORMAT_SINGLE_FILE:
            if (ctx.method == CodeMethod::MIME || ctx.method == CodeMethod::BinHex) {
                return WriteMimeLeadIn(ctx, name);
            }
            return 0;
        case codec::FORMAT_COMP_BINARIES:
            return PutFormat(ctx, "Archive-name: %.8s/part%02d%sBEGIN--cut here--cut here--%s",
                             stem, part, e, e);
        case codec::FORMAT_SIMTEL:
            return PutFormat(ctx, "------------ Part %d of %d ------------%s", part, total, e);
        case codec::FORMAT_ALT_BINARIES_1:
            return PutFormat(ctx, "Subject: %s (%d/%d)%s%s", name, part, total, e, e) +
                   PutFormat(ctx, "BEGIN --- CUT HERE --- Cut Here --- cut here --- %s%s", name, e);
        case codec::FORMAT_ALT_BINARIES_2:
            return PutFormat(ctx, "Subject: %s [part %d/%d]%s%s", name, part, total, e, e) +
                   PutFormat(ctx, "BEGIN------------------>  cut here  <------------------------%s",
                             e);
        case codec::FORMAT_ALT_BINARIES_3:
            return PutFormat(ctx, "Subject: %s [%d/%d]%s%s", name, part, total, e, e);
        case codec::FORMAT_ALT_BINARIES_4:
            return PutFormat(ctx, "Subject: %s [%d/%d]%s%s", stem, part, total, e, e) +
                   PutFormat(ctx, "BEGIN----------------------CUT HERE--------------------------%s",
                             e);
        case codec::FORMAT_SHAR:
            return SharHeader(ctx, heldName, name, part, total);
        case codec::FORMAT_X_FILE:
            return PutFormat(ctx, "X-File-Name: %s%s", name, e) +
                   PutFormat(ctx, "X-Part: %d%s", part, e) +
                   PutFormat(ctx, "X-Part-Total: %d%s%s", total, e, e) +
                   PutFormat(ctx, "BEGIN------------------------cut here------------------------%s",
                             e);
        case codec::FORMAT_TOVRIX:
            return PutFormat(ctx, "%s    section  %d/%d   TOVRIX 2.0 by Quorvane, Inc.%s%s", name,
                             part, total, e, e) +
                   PutFormat(ctx, "BEGIN----------------------CUT HERE--------------------------%s",
                             e);
        case codec::FORMAT_TRESSIL:
            return PutFormat(ctx, "section %d/%d   file %s   [ Tressil v2.3 ]%s", part, total, name,
                             e) +
                   PutText(ctx, e);
        case codec::FORMAT_POST_120:
            return PutFormat(ctx, "POST V1.2.0 %s (Part %d/%d)%s%sBEGIN -- Cut Here -- cut here%s",
                             name, part, total, e, e, e);
        case codec::FORMAT_XMITBIN:
            return PutFormat(ctx, "BEGIN --- CUT HERE --- Cut Here --- cut here --- %s %d/%d%s",
                             name, part, total, e);
        case codec::FORMAT_BITFTP:
            return PutFormat(ctx, "Subject: %s, Part %03d of %03d (%sencoded)%s%s", name, part,
                             total, codec::MethodName(ctx.method), e, e) +
                   PutFormat(ctx,
                             "The following line should contain ASCII characters 0x20-0x5F%s%s%s%s",
                             e, codec::Alphabet(ctx.method), e, e);
        case codec::FORMAT_QXZ: {
            char lower[8];
            LowerName(ctx.method, lower);
            return PutFormat(ctx, "section %d of %sencode 5.24 of file %s    by Quorvane, Inc.%s%s",
                             part, lower, name, e, e);
        }
        default:
            return 0;
    }
}

// The format's trailer lines, without the line end that follows them.
// Returns -1 for a row that has none (then no line end follows either).
int32_t FormatTrailer(EncodeContext& ctx, const char* name, int part, int total) {
    const char* e = ctx.eol;
    switch (ctx.format) {
        case codec::FORMAT_COMP_BINARIES:
            return PutText(ctx, "END--cut here--cut here");
        case codec::FORMAT_SIMTEL:
            return PutFormat(ctx, "-------- End of part %d of %d --------", part, total);
        case codec::FORMAT_ALT_BINARIES_1:
        case codec::FORMAT_ALT_BINARIES_3:
            return PutText(ctx, "-- ");
        case codec::FORMAT_ALT_BINARIES_2:
            return PutText(ctx, "END-------------------->  cut here  <------------------------");
        case codec::FORMAT_ALT_BINARIES_4:
            return PutText(ctx, "END------------------------CUT HERE--------------------------");
        case codec::FORMAT_SHAR:
            return SharTrailer(ctx, name, part, total);
        case codec::FORMAT_X_FILE:
            return PutText(ctx, "END------------------------cut here--------------------------");
        case codec::FORMAT_TOVRIX:
            return PutFormat(ctx, "END------------------------CUT HERE--------------------------%s",
                             e);
        case codec::FORMAT_TRESSIL:
            return PutFormat(ctx, "section %d/%d   file %s   [ Tressil v2.3 ]%s", part, total, name,
                             e) +
                   PutText(ctx, e);
        case codec::FORMAT_POST_120:
            return PutFormat(ctx, "END -- Cut Here -- cut here%s", e);
        case codec::FORMAT_XMITBIN:
            return PutFormat(ctx, "END --- CUT HERE --- Cut Here --- cut here --- %s %d/%d%s", name,
                             part, total, e);
        case codec::FORMAT_BITFTP:
            return PutFormat(ctx, "%s%s", e, e);
        case codec::FORMAT_QXZ:
            return PutText(ctx, e);
        default:
            return -1;
    }
}

const char* RangeText(int part, int total) {
    const bool last = part == total;
    if (part == 1) {
        return last ? "\"begin\" to \"end\")" : "\"begin\" to last encoded line)";
    }
    return last ? "first encoded line to \"end\")" : "first to last encoded line)";
}

}  // namespace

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
        if (!add(*p == '\'' ? "'\\''" : one)) {
            return false;
        }
    }
    return add("'");
}

int32_t WritePartHeader(EncodeContext& ctx, const char* heldName, int part, int total) {
    codec::ResetSection(ctx.sums);
    int32_t n = FormatHeader(ctx, heldName, part, total);
    if (part == 1 && IsLineCoded(ctx.method)) {
        char line[TEMPLATE_BUFFER_SIZE];
        std::snprintf(line, sizeof line, "begin 644 %s", BaseName(heldName));
        n += PutText(ctx, line);
        codec::SumSectionLine(ctx.sums, line);
        n += PutText(ctx, ctx.eol);
    }
    return n;
}

int32_t WritePartTrailer(EncodeContext& ctx, int part, int total, const char* name) {
    const char* e = ctx.eol;
    int32_t n = 0;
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
    if (ctx.checksum && ctx.format != codec::FORMAT_SHAR) {
        if (part != total) {
            n += PutText(ctx, e);
        }
        const unsigned widest = 0xFFFF;
        n += PutFormat(ctx, "sum -r/size %u/%ld section (from ",
                       ctx.widestSums ? widest : unsigned{ctx.sums.sectionSum},
                       static_cast<long>(ctx.sums.sectionSize));
        n += PutFormat(ctx, "%s%s", RangeText(part, total), e);
        if (part == total) {
            n += PutFormat(ctx, "sum -r/size %u/%ld entire input file%s",
                           ctx.widestSums ? widest : unsigned{ctx.sums.entireSum},
                           static_cast<long>(ctx.sums.inputSize), e);
        }
    }
    const int32_t lines = FormatTrailer(ctx, name, part, total);
    if (lines >= 0) {
        n += lines + PutText(ctx, e);
    }
    return n;
}

}  // namespace encoder
