/*
 * Rebuilds the text that every part file of an encode job should hold and compares it with the
 * file on disk. CheckPosting finds the number of parts by probing for file names, then walks them
 * in order with one index into the reference data lines, so a part starts where the one before it
 * stopped. How many lines a part holds is read off the file itself; the rest comes from the header
 * and trailer builders and the reference sums. The job must have finished, with its output in the
 * current directory, before the check runs.
 */
#include "posting.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>

#include "testsupport/files.h"

namespace encoder_test {
namespace {

using codec::CodeMethod;
using testsupport::Exists;
using testsupport::ReadFile;

// The cut is at the first dot, so "a.tar.gz" gives "a". Without a dot, find returns npos and the
// whole name comes back.
std::string Stem(const std::string& name) {
    return name.substr(0, name.find('.'));
}

// The attribute lets the compiler check the arguments against the format string. It sits on a
// separate declaration because GCC does not accept it there on a definition.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    // vsnprintf stores at most 2047 characters and the terminator, so the text of a single call
    // has to stay below that; longer headers are joined from several calls.
    char text[2048];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

std::string MethodWord(CodeMethod method) {
    return method == CodeMethod::UU ? "UU" : "XX";
}

}  // namespace

// A header that is not empty brings its own line ends, so the caller can append the "begin" line
// or the first data line directly.
std::string ExpectedHeader(int16_t format, const PartWords& w) {
    // Format is variadic and cannot take std::string, hence the C pointers. They stay valid
    // because w outlives the call.
    const char* e = w.eol.c_str();
    const char* name = w.name.c_str();
    const std::string stem = Stem(w.name);
    const int p = w.part;
    const int t = w.total;
    switch (format) {
        case codec::FORMAT_SINGLE_FILE:
            return "";
        case codec::FORMAT_COMP_BINARIES:
            // The stem is cut to 8 characters and the part padded to two digits: part 3 of
            // "holidayphotos.jpg" gives "holidayp/part03".
            return Format("Archive-name: %.8s/part%02d%sBEGIN--cut here--cut here--%s",
                          stem.c_str(), p, e, e);
        case codec::FORMAT_SIMTEL:
            return Format("------------ Part %d of %d ------------%s", p, t, e);
        case codec::FORMAT_ALT_BINARIES_1:
            return Format("Subject: %s (%d/%d)%s%s", name, p, t, e, e) +
                   Format("BEGIN --- CUT HERE --- Cut Here --- cut here --- %s%s", name, e);
        case codec::FORMAT_ALT_BINARIES_2:
            return Format("Subject: %s [part %d/%d]%s%s", name, p, t, e, e) +
                   Format("BEGIN------------------>  cut here  <------------------------%s", e);
        case codec::FORMAT_ALT_BINARIES_3:
            return Format("Subject: %s [%d/%d]%s%s", name, p, t, e, e);
        case codec::FORMAT_ALT_BINARIES_4:
            return Format("Subject: %s [%d/%d]%s%s", stem.c_str(), p, t, e, e) +
                   Format("BEGIN----------------------CUT HERE--------------------------%s", e);
        case codec::FORMAT_SHAR:
            // The backslash before End_of_Section quotes the here-document, so the shell leaves
            // backquotes and dollar signs in the UU data alone. The sed patterns drop the BEGIN
            // and END marker lines, while the lowercase "begin" and "end" that uudecode needs pass
            // through.
            return Format("#!/bin/sh%s#%s# This is a shell archive. Cut everything off before%s", e,
                          e, e) +
                   Format("# the #!/bin/sh and feed the rest to /bin/sh%s#%s", e, e) +
                   Format("part=%d%sfile=%s%s", p, e, name, e) +
                   Format(
                       "sed -e '/^BEGIN-* /d' -e '/^END-* /d' << \\End_of_Section > "
                       "\"$file.uue.$part\"%s",
                       e) +
                   Format("BEGIN------------ %s ------------ part %d/%d ---%s", name, p, t, e);
        case codec::FORMAT_X_FILE:
            return Format("X-File-Name: %s%sX-Part: %d%sX-Part-Total: %d%s%s", name, e, p, e, t, e,
                          e) +
                   Format("BEGIN------------------------cut here------------------------%s", e);
        case codec::FORMAT_TOVRIX:
            return Format("%s    section  %d/%d   TOVRIX 2.0 by Quorvane, Inc.%s%s", name, p, t, e,
                          e) +
                   Format("BEGIN----------------------CUT HERE--------------------------%s", e);
        case codec::FORMAT_TRESSIL:
            return Format("section %d/%d   file %s   [ Tressil v2.3 ]%s%s", p, t, name, e, e);
        case codec::FORMAT_POST_120:
            return Format("POST V1.2.0 %s (Part %d/%d)%s%sBEGIN -- Cut Here -- cut here%s", name, p,
                          t, e, e, e);
        case codec::FORMAT_XMITBIN:
            return Format("BEGIN --- CUT HERE --- Cut Here --- cut here --- %s %d/%d%s", name, p, t,
                          e);
        case codec::FORMAT_BITFTP: {
            // The UU alphabet is shown with a 65th character, the space, which decoders read as
            // zero just like the backquote. XX has no such second form.
            const std::string alphabet = w.method == CodeMethod::UU
                                             ? AlphabetOf(CodeMethod::UU) + " "
                                             : AlphabetOf(CodeMethod::XX);
            return Format("Subject: %s, Part %03d of %03d (%sencoded)%s%s", name, p, t,
                          MethodWord(w.method).c_str(), e, e) +
                   "The following line should contain ASCII characters 0x20-0x5F" + w.eol +
                   alphabet + w.eol + w.eol;
        }
        case codec::FORMAT_QXZ:
            return Format("section %d of %sencode 5.24 of file %s    by Quorvane, Inc.%s%s", p,
                          w.method == CodeMethod::UU ? "uu" : "xx", name, e, e);
        default:
            return "";
    }
}

std::string ExpectedTrailer(int16_t format, const PartWords& w) {
    const char* e = w.eol.c_str();
    const char* name = w.name.c_str();
    const int p = w.part;
    const int t = w.total;
    std::string lines;
    switch (format) {
        case codec::FORMAT_COMP_BINARIES:
            lines = "END--cut here--cut here";
            break;
        case codec::FORMAT_SIMTEL:
            lines = Format("-------- End of part %d of %d --------", p, t);
            break;
        case codec::FORMAT_ALT_BINARIES_1:
        case codec::FORMAT_ALT_BINARIES_3:
            // The space after the dashes belongs to the line and is compared too.
            lines = "-- ";
            break;
        case codec::FORMAT_ALT_BINARIES_2:
            lines = "END-------------------->  cut here  <------------------------";
            break;
        case codec::FORMAT_ALT_BINARIES_4:
            lines = "END------------------------CUT HERE--------------------------";
            break;
        case codec::FORMAT_SHAR:
            // The script first counts which of the t pieces exist. Only when all are there does it
            // decode them in number order, and it removes them only if uudecode succeeded. The
            // last line, "exit 0", gets its line end from the return below.
            lines =
                Format("END-------------- %s ------------ part %d/%d ---%s", name, p, t, e) +
                Format("End_of_Section%secho \"$file, part $part extracted.\"%s", e, e) +
                Format(
                    "have=0; n=1; while [ $n -le %d ]; do [ -f \"./$file.uue.$n\" ] && "
                    "have=`expr $have + 1`; n=`expr $n + 1`; done%s",
                    t, e) +
                Format("if [ $have = %d ]; then %s", t, e) +
                Format(
                    "n=1; while [ $n -le %d ]; do cat \"./$file.uue.$n\"; n=`expr $n + 1`; "
                    "done | uudecode%s",
                    t, e) +
                Format("if [ $? -gt 0 ]; then%s", e) +
                Format("  echo Error encountered when uudecoding pieces...%sexit 1%sfi%s", e, e,
                       e) +
                Format("echo \"$file successfully uudecoded. Removing uuencoded pieces.\"%s", e) +
                Format(
                    "n=1; while [ $n -le %d ]; do rm -f \"./$file.uue.$n\"; n=`expr $n + "
                    "1`; done%sfi%sexit 0",
                    t, e, e);
            break;
        case codec::FORMAT_X_FILE:
            lines = "END------------------------cut here--------------------------";
            break;
        case codec::FORMAT_TOVRIX:
            // This line end and the one added at the return make a blank line after the marker.
            lines = "END------------------------CUT HERE--------------------------" + w.eol;
            break;
        case codec::FORMAT_TRESSIL:
            lines = Format("section %d/%d   file %s   [ Tressil v2.3 ]%s%s", p, t, name, e, e);
            break;
        case codec::FORMAT_POST_120:
            lines = "END -- Cut Here -- cut here" + w.eol;
            break;
        case codec::FORMAT_XMITBIN:
            lines =
                Format("END --- CUT HERE --- Cut Here --- cut here --- %s %d/%d%s", name, p, t, e);
            break;
        case codec::FORMAT_BITFTP:
            // With the line end added at the return, the trailer is three line ends and no text.
            lines = w.eol + w.eol;
            break;
        case codec::FORMAT_QXZ:
            lines = w.eol;
            break;
        default:
            // Leaves without the common line end, so a format with no trailer adds nothing at all
            // to the part.
            return "";
    }
    return lines + w.eol;
}

std::string ExpectedPartName(const std::string& name, CodeMethod method, int part, int total) {
    const char* extension = method == CodeMethod::UU     ? ".uue"
                            : method == CodeMethod::XX   ? ".xxe"
                            : method == CodeMethod::MIME ? ".mme"
                            : method == CodeMethod::YEnc ? ".yenc"
                                                         : ".hqx";
    // A lone part carries no number: "photos.jpg" in UU becomes "photos.uue".
    if (part == 1 && total == 1) {
        return name.substr(0, name.find('.')) + extension;
    }
    // Six characters of the stem leave room for a two-digit number within eight: part 12 of
    // "holidays.jpg" in UU is "holida12.uue".
    return Stem(name).substr(0, 6) + std::to_string(part) + extension;
}

PostingReport CheckPosting(const JobSetup& asked, const std::string& name, const std::string& input,
                           bool dataMayEndEarly) {
    // A shell archive ignores the line end and method asked for, so file names, alphabet and line
    // ends below must all come from this adjusted copy.
    const JobSetup setup = AsWritten(asked);
    PostingReport report;
    // The parts are the files named for them, 1 to P, and nothing else.
    int total = 0;
    // The unnumbered name decides for a single part, so files left by an earlier job would mislead
    // the count.
    if (Exists(ExpectedPartName(name, setup.method, 1, 1))) {
        total = 1;
    } else {
        // The total of 2 only selects the numbered form of the name; the real total is not known
        // yet.
        while (Exists(ExpectedPartName(name, setup.method, total + 1, 2))) {
            ++total;
        }
        EXPECT_GE(total, 2) << "no output files";
    }
    report.parts = total;
    const std::string eol = setup.crlf ? "\r\n" : "\n";
    const std::vector<std::string> lines = ReferenceLines(setup.method, input);
    // A shell archive gets no checksum lines even when they are asked for.
    const bool sums = setup.checksum && setup.format != codec::FORMAT_SHAR;
    // The character for value 0 is also the length character of an empty line, which closes the
    // data: a backquote in UU, "+" in XX.
    const std::string zero(1, AlphabetOf(setup.method)[0]);
    // Kept across the parts, so a line that is missing, repeated or out of order between two files
    // shows up as a mismatch.
    size_t next = 0;
    uint16_t entire = ReferenceSumR(input);
    for (int p = 1; p <= total; ++p) {
        const std::string file = ExpectedPartName(name, setup.method, p, total);
        const std::string text = ReadFile(file);
        report.sizes.push_back(text.size());
        const PartWords words{p, total, name, eol, setup.method};
        std::string expected = ExpectedHeader(setup.format, words);
        // The same lines as in the file, but ended by a bare LF whatever the file uses, since the
        // section sum and size are taken over that form. A full UU line counts 62 bytes here and
        // 63 in a CRLF file.
        std::string section;
        if (p == 1) {
            expected += "begin 644 " + name + eol;
            section += "begin 644 " + name + "\n";
        }
        // As many of the input's lines as the part holds, in order.
        size_t at = expected.size();
        // Without a matching header the offset of the data is unknown, so the check stops here;
        // the report then has sizes only up to this part.
        if (text.substr(0, at) != expected) {
            ADD_FAILURE() << file << " does not begin with its header:\n"
                          << expected << "\nbut with:\n"
                          << text.substr(0, at);
            return report;
        }
        // The offset never passes the end of the text, as the header and each accepted line were
        // found there, so compare cannot throw. A wrong line just ends the run, and the full
        // comparison below reports it.
        while (next < lines.size() &&
               text.compare(at, lines[next].size() + eol.size(), lines[next] + eol) == 0) {
            expected += lines[next] + eol;
            section += lines[next] + "\n";
            at += lines[next].size() + eol.size();
            ++next;
        }
        const bool last = p == total;
        if (last) {
            expected += zero + eol + "end" + eol;
            section += zero + "\n" + "end\n";
        }
        if (sums) {
            // In the last part the sums follow "end" directly; in the others a blank line
            // separates them from the data.
            if (!last) {
                expected += eol;
            }
            // The wording depends on whether the section holds the "begin" line, the "end" line,
            // both or neither. Each text brings its closing parenthesis.
            const char* range =
                p == 1 ? (last ? "\"begin\" to \"end\")" : "\"begin\" to last encoded line)")
                       : (last ? "first encoded line to \"end\")" : "first to last encoded line)");
            expected += "sum -r/size " + std::to_string(ReferenceSumR(section)) + "/" +
                        std::to_string(section.size()) + " section (from " + range + eol;
            if (last) {
                // This sum covers the raw input bytes, not the encoded lines.
                expected += "sum -r/size " + std::to_string(entire) + "/" +
                            std::to_string(input.size()) + " entire input file" + eol;
            }
        }
        expected += ExpectedTrailer(setup.format, words);
        EXPECT_EQ(text, expected) << file;
        // Otherwise the last part would hold only the closing lines and no data.
        if (!last && !dataMayEndEarly) {
            EXPECT_LT(next, lines.size())
                << "part " << p << " of " << total << " took the last data line";
        }
    }
    EXPECT_EQ(next, lines.size()) << "data lines missing";
    // With a single part this looks for a stray numbered second file, which the count above did
    // not probe.
    EXPECT_FALSE(Exists(ExpectedPartName(name, setup.method, total + 1, total + 1)));
    return report;
}

}  // namespace encoder_test
