// The built program run as a script runs it: without a display, in a work
// directory of its own, with its TRESSIL.INI and TRESSIL.HLP beside it. Each
// case gives the command line and the files it starts from, and says the
// exit status, the files there afterwards and a pattern of the report on
// standard error.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "support.h"
#include "testsupport/files.h"
#include "testsupport/random_bytes.h"
#include "testsupport/run_shell.h"

namespace {

namespace fs = std::filesystem;

using shelltest::ProgramCopy;
using testsupport::Exists;
using testsupport::RandomBytes;
using testsupport::ReadFile;
using testsupport::WriteFile;

// The exit statuses the README documents.
constexpr int ALL_DONE = 0;
// The numbers are written out here instead of being taken from the program's own header, so a
// status that changes in the program makes the cases fail instead of changing along with them.
constexpr int STARTUP_FAILED = 1;
// Expected when at least one input could not be brought to its output: an unreadable name, no
// encoded data, a missing part, a declined overwrite or an aborted decode. Other files of the same
// set may still have been written.
constexpr int JOB_FAILED = 2;
// The output is written in full here too; only a checksum or size line of the posting disagrees
// with it.
constexpr int CHECKSUM_ERRORS = 3;
// Expected when an output was written although invalid lines were skipped or decoded anyway, so
// its bytes may not be those of the original.
constexpr int APPARENTLY = 4;

// Plain substring search, for texts whose brackets, dots and question marks would need escaping in
// a pattern.
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// UU lines written one byte at a time, as uuencode writes them ("`" for a
// zero six-bit group).
std::string Uu(const std::string& name, const std::string& bytes) {
    // Takes a six-bit value: 1 becomes '!' and 63 becomes '_'. A larger value would leave the
    // alphabet, which is why the callers below shift or mask down to six bits first.
    auto c = [](unsigned v) { return static_cast<char>(v == 0 ? '`' : v + 32); };
    std::string text = "begin 644 " + name + "\n";
    // A full line holds 45 bytes, which make 60 characters after the length character 'M' (45 + 32
    // = 77). The last line takes what remains: 20000 bytes give 444 full lines and one of 20
    // bytes.
    for (size_t i = 0; i < bytes.size(); i += 45) {
        const size_t n = std::min<size_t>(45, bytes.size() - i);
        // The length character counts the real bytes of the line, so a decoder can drop the zeros
        // that pad the last group of three.
        text += c(static_cast<unsigned>(n));
        for (size_t j = 0; j < n; j += 3) {
            // Reads byte k of this line, or zero beyond its end, so that the last group can be
            // encoded even when only one or two bytes are left. The cast to unsigned char keeps
            // bytes above 127 from turning negative.
            auto at = [&](size_t k) {
                return k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u;
            };
            const unsigned b0 = at(j), b1 = at(j + 1), b2 = at(j + 2);
            // Three bytes become four characters of six bits each. For "A\n" the bytes are 65, 10
            // and a padding 0, the six-bit values 16, 16, 40 and 0, and the characters "00H`",
            // after the length character '"' for 2.
            text += c(b0 >> 2);
            // The shift to the left pushes bits of the byte above the six wanted ones; the mask
            // removes those that the character before already carries.
            text += c(((b0 << 4) | (b1 >> 4)) & 63);
            text += c(((b1 << 2) | (b2 >> 6)) & 63);
            text += c(b2 & 63);
        }
        text += "\n";
    }
    // The line of length zero ends the data before "end". Line ends here are a bare LF, whereas
    // the program's own encodes are checked for CR LF unless --line-ends=lf is given, so the
    // decodes of this text cover the other kind.
    return text + "`\nend\n";
}

// A local static is built at the first call. The case tables call these functions while the
// objects of the namespace are still being initialised, so a plain namespace constant would depend
// on its place in the source.
const std::string& Picture() {
    static const std::string bytes = RandomBytes(20000, 7);
    return bytes;
}

// The begin line carries "pic.jpg", so a decode proposes that name whatever the posting itself is
// called; the cases rely on it when they name their output.
const std::string& PictureUu() {
    static const std::string text = Uu("pic.jpg", Picture());
    return text;
}

// Line 100 (the 99th data line) of the picture's UU text with a character
// outside the alphabet.
const std::string& BadPictureUu() {
    // Works on a copy, so the good text stays as it is for the other cases.
    static const std::string text = [] {
        std::string t = PictureUu();
        size_t line = 0;
        for (int n = 1; n < 100; ++n) {
            line = t.find('\n', line) + 1;
        }
        // Character 0 of the line is its length, so column 10 lies within the data. '~' is 126,
        // above the '`' (96) at which the alphabet ends. It replaces one character, so the length
        // of the line still fits its length character.
        t[line + 10] = '~';
        return t;
    }();
    return text;
}

// The picture without the 45 bytes of that line.
const std::string& PictureWithoutLine100() {
    static const std::string bytes = [] {
        std::string b = Picture();
        b.erase(98 * 45, 45);
        return b;
    }();
    return bytes;
}

// Serves both ways: as a file to write before the run and as a file that must be there, byte for
// byte, after it.
struct Given {
    std::string name;  // under the work directory; folders are made
    std::string bytes;
};

// The tables fill this by position, so the order of the fields is part of every case. A case that
// needs only prepare or check has to write out the fields before it, hence the runs of
// std::nullopt, std::nullopt, false. A new field belongs at the end, with a default.
struct ConsoleCase {
    const char* title;
    // Handed to Configure before any file is written; an empty map adds no setting of the case's
    // own.
    std::map<std::string, std::string> config;
    std::vector<Given> files;
    // "{work}" stands for the work directory's full name.
    std::vector<std::string> arguments;
    // One of the statuses above; a mismatch prints the run's standard error beside it.
    int status;
    // May stay empty even for a run that writes something, when the bytes are not known
    // beforehand; such cases look at the output in check instead.
    std::vector<Given> outputs;              // files that must hold exactly these bytes
    // Mostly the names an output would have had if a rule were broken, such as the default name
    // beside an output given with -o.
    std::vector<std::string> absent;         // names that must not be there
    // Searched for anywhere, so a case that must rule out further text anchors it with ^ and $;
    // "^$" demands an empty report. Parentheses of the report are escaped, while an unescaped dot
    // also matches any other character but a line end. A null pointer skips the check.
    const char* report;                      // an ECMAScript pattern found in standard error
    // No value and an empty string are different here: the field is handed on as it is, so only a
    // case that gives a value feeds the program something to read.
    std::optional<std::string> input = {};   // standard input, through a pipe
    // Without a value standard output is not compared. An empty string is a demand of its own:
    // nothing may have been written, as in the case that refuses parts on standard output.
    std::optional<std::string> output = {};  // what standard output must hold
    // Handed on to the run's streams; set by the cases that send an output to standard output with
    // "-o -".
    bool outputPipe = false;
    // Further setup with the program itself, and further checks.
    std::function<void(const ProgramCopy&)> prepare = {};
    // Runs last, after the general checks, and may start the program's output through other tools
    // or read files whose exact bytes the table cannot give.
    std::function<void(const ProgramCopy&, const ProgramCopy::Run&)> check = {};
};

// GoogleTest finds this overload by the argument's type and prints the title when a case fails.
// Without it the failure would show the raw bytes of the structure.
void PrintTo(const ConsoleCase& c, std::ostream* out) {
    *out << c.title;
}

// Used for arguments and for the report pattern alike. In a pattern the placeholder has to go
// before the regex is built, because braces are syntax there.
std::string WithWork(const std::string& text, const ProgramCopy& program) {
    std::string replaced = text;
    for (size_t at = replaced.find("{work}"); at != std::string::npos;
         at = replaced.find("{work}", at)) {
        // 6 is the length of "{work}". The search then goes on from the start of the inserted
        // name, so the name of the work directory must not hold the placeholder itself.
        replaced.replace(at, 6, program.workDir());
    }
    return replaced;
}

// Adds nothing to the fixture; it exists to give the table below a test suite of its own.
class ConsoleRun : public ::testing::TestWithParam<ConsoleCase> {};

// The order of the steps matters: settings, given files, the case's own preparation, the run, then
// status, outputs, absent names, report, standard output and last the case's own check.
TEST_P(ConsoleRun, DoesWhatItSays) {
    const ConsoleCase& c = GetParam();
    // A fresh copy for each case, so no file or setting of one case can decide the result of
    // another.
    ProgramCopy program;
    program.Configure(c.config);
    for (const Given& file : c.files) {
        // Makes "in" for "in/pic.uue". A case that only needs an empty-looking folder gives a file
        // such as "out/.keep" for the same effect.
        fs::create_directories(fs::path(program.Work(file.name)).parent_path());
        // Stops the case at once, since a run without its input would only report a failure that
        // says nothing about the program.
        ASSERT_TRUE(WriteFile(program.Work(file.name), file.bytes));
    }
    // Comes after the given files and before the run under test, so it can change what was written
    // or start the program itself to make the inputs.
    if (c.prepare) {
        c.prepare(program);
    }
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments) {
        // The work directory is known only once the copy exists, so the table holds the
        // placeholder and the full name goes in here.
        arguments.push_back(WithWork(argument, program));
    }
    ProgramCopy::Streams streams;
    streams.input = c.input;
    streams.outputPipe = c.outputPipe;
    const ProgramCopy::Run run = program.Start(arguments, streams);
    EXPECT_EQ(run.status, c.status) << run.errors;
    for (const Given& expected : c.outputs) {
        // An ASSERT, so that a missing output is told as missing, with the report, and is not
        // compared as if it had been read.
        ASSERT_TRUE(Exists(program.Work(expected.name))) << expected.name << "\n" << run.errors;
        const std::string bytes = ReadFile(program.Work(expected.name));
        // The sizes are compared on their own because their failure prints two useful numbers; the
        // contents go through a plain == so that a failure does not print thousands of binary
        // bytes.
        EXPECT_EQ(bytes.size(), expected.bytes.size()) << expected.name;
        EXPECT_TRUE(bytes == expected.bytes) << expected.name;
    }
    for (const std::string& name : c.absent) {
        // A file found here fails the case even when status and report are right.
        EXPECT_FALSE(Exists(program.Work(name))) << name << "\n" << run.errors;
    }
    if (c.report != nullptr) {
        // The pattern is searched in the whole of standard error, so the lines of several files
        // can be matched in one go with "\n" between them.
        EXPECT_TRUE(std::regex_search(run.errors, std::regex(WithWork(c.report, program))))
            << "pattern: " << c.report << "\nreport:\n"
            << run.errors;
    }
    // Standard error is no terminal: no progress bar, not a trace of one.
    EXPECT_FALSE(Contains(run.errors, "\r")) << run.errors;
    // ESC opens the control sequences of a terminal. This and the check above run for every case
    // of the table, whatever its report pattern allows.
    EXPECT_FALSE(Contains(run.errors, "\033")) << run.errors;
    // The size goes first for the same reason as with the files: a wrong length is readable, a
    // dump of a picture is not.
    if (c.output.has_value()) {
        EXPECT_EQ(run.output.size(), c.output->size());
        EXPECT_TRUE(run.output == *c.output);
    }
    if (c.check) {
        c.check(program, run);
    }
}

// A SimTel posting of DATA.BIN (9000 bytes) in three parts with checksums.
void PostDataInThreeParts(const ProgramCopy& program) {
    // 9000 bytes are 200 UU lines of 61 characters and a line end, about 12600 bytes of text. At
    // 4500 bytes a part that fills two parts and some of a third, which is why the posting has
    // three files and not two.
    WriteFile(program.Work("DATA.BIN"), RandomBytes(9000, 17));
    // An ASSERT returns from this function only. The case that called it goes on and fails at its
    // own checks as well, so the first failure printed is the one to read.
    ASSERT_EQ(
        program
            .Start({"-n", "-eu", "--format=simtel", "--part-size=4500", "--checksums", "DATA.BIN"})
            .status,
        ALL_DONE);
    // The third part is the one that shows the split went as the cases expect; several of them
    // name it or change its lines.
    ASSERT_TRUE(Exists(program.Work("DATA3.uue")));
    // Frees the name DATA.BIN. A file of that name after the decode is then the decoded one, and
    // the original is kept under another name to compare it with.
    fs::rename(program.Work("DATA.BIN"), program.Work("ORIGINAL.BIN"));
}

// Counts from 0, so a count of 130 ends at 129: Numbered("F", ".BIN", 130) gives F0.BIN to
// F129.BIN, the same names the two functions below write.
std::vector<std::string> Numbered(const std::string& stem, const std::string& extension,
                                  int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        names.push_back(stem + std::to_string(i) + extension);
    }
    return names;
}

// Takes the front part by value and extends that copy, so a table entry can put its options before
// a generated list of names in one expression.
std::vector<std::string> Join(std::vector<std::string> front,
                              const std::vector<std::string>& back) {
    front.insert(front.end(), back.begin(), back.end());
    return front;
}

// 130 small files, F0.BIN to F129.BIN.
void MakeManyFiles(const ProgramCopy& program) {
    // Each file holds its own number, so a mix-up of two files shows in the contents.
    for (int i = 0; i < 130; ++i) {
        WriteFile(program.Work("F" + std::to_string(i) + ".BIN"),
                  "file " + std::to_string(i) + "\n");
    }
}

// The same 130 files, each in a UU file of its own.
void MakeManyPostings(const ProgramCopy& program) {
    for (int i = 0; i < 130; ++i) {
        const std::string n = std::to_string(i);
        // The begin line names F0.BIN and so on, so the postings decode to the same names as the
        // files above. The last one holds "file 129\n", the 9 bytes its report line must give.
        WriteFile(program.Work("F" + n + ".uue"), Uu("F" + n + ".BIN", "file " + n + "\n"));
    }
}

// Has the signature of a case's check, though it needs nothing of the run, so that the joined and
// the separate decode can share it.
void ExpectManyDecoded(const ProgramCopy& program, const ProgramCopy::Run&) {
    for (int i = 0; i < 130; ++i) {
        const std::string n = std::to_string(i);
        // The number is printed on a failure, since the loop would otherwise not tell which of the
        // 130 files was wrong.
        EXPECT_EQ(ReadFile(program.Work("F" + n + ".BIN")), "file " + n + "\n") << n;
    }
}

// Each title becomes part of a test name, so it must be unique in the table and made of letters,
// digits and underscores. A case that leaves out -n runs with questions allowed but without a
// terminal to ask them on; the invalid line cases show the default answer taken there.
const ConsoleCase CASES[] = {
    // --- paths are paths ---------------------------------------------------
    {"AnAbsolutePathIsAPathNotAnOption",
     {},
     {{"in/pic.uue", PictureUu()}},
     {"-n", "{work}/in/pic.uue"},
     ALL_DONE,
     {{"in/pic.jpg", Picture()}},
     {"pic.jpg"},
     "tressil: {work}/in/pic.uue: in/pic.jpg written, 20000 bytes \\(UU\\)\n"},
    {"TheOutputOfAnEncodeIsTakenAsGivenWithItsDirectory",
     {},
     {{"etc/hostname", "hostname\n"}, {"out/.keep", ""}},
     {"-n", "-eu", "-o", "out/x.uue", "{work}/etc/hostname"},
     ALL_DONE,
     {},
     {"etc/hostname.uue", "x.uue"},
     "hostname: out/x.uue written, [0-9]+ bytes \\(UU\\)",
     std::nullopt,
     std::nullopt,
     false,
     nullptr,
     [](const ProgramCopy& p, const ProgramCopy::Run&) {
         // The begin line must carry the name of the input without its folder, not the name given
         // with -o, and it ends in CR LF by default.
         EXPECT_TRUE(ReadFile(p.Work("out/x.uue")).starts_with("begin 644 hostname\r\n"));
     }},
    {"TheOutputOfADecodeIsTakenAsGivenWithItsDirectory",
     {},
     {{"pic.uue", PictureUu()}, {"out/.keep", ""}},
     {"-n", "-o", "out/a rather long name.binary", "pic.uue"},
     ALL_DONE,
     {{"out/a rather long name.binary", Picture()}},
     {"pic.jpg"},
     "pic.uue: out/a rather long name.binary written, 20000 bytes"},
    {"ARelativeOutputOfAnEncodeIsSeenFromTheCurrentDirectory",
     {},
     {{"in/DATA.BIN", "data\n"}},
     {"-n", "-eu", "-o", "SEND.TXT", "in/DATA.BIN"},
     ALL_DONE,
     {},
     {"in/SEND.TXT", "in/DATA.uue"},
     "in/DATA.BIN: SEND.TXT written",
     std::nullopt,
     std::nullopt,
     false,
     nullptr,
     [](const ProgramCopy& p, const ProgramCopy::Run&) {
         // The output stands in the current directory and not beside the input in "in". The begin
         // line still names the input, so SEND.TXT decodes to DATA.BIN.
         EXPECT_TRUE(ReadFile(p.Work("SEND.TXT")).starts_with("begin 644 DATA.BIN\r\n"));
     }},
    {"AnOutputInADirectoryThatIsNoneIsRefused",
     {},
     {{"pic.uue", PictureUu()}},
     {"-n", "-o", "/nonexistent/dir/x.bin", "pic.uue"},
     STARTUP_FAILED,
     {},
     {"pic.jpg", "x.bin"},
     "tressil: -o /nonexistent/dir/x.bin: no such directory: /nonexistent/dir\nTry 'tressil "
     "--help'"},
    {"DoubleDashEndsTheOptions",
     {},
     {{"-n", "a file named -n\n"}},
     {"-n", "-eu", "--", "-n"},
     ALL_DONE,
     {},
     {},
     "tressil: -n: -n.uue written"},
    {"AnUnknownLetterStartsTheNames",
     {},
     {{"-q", "a file named -q\n"}, {"FILE.BIN", "second\n"}},
     {"-n", "-eu", "-q", "FILE.BIN"},
     ALL_DONE,
     {},
     {"FILE.uue"},
     "-q.uue written, [0-9]+ bytes \\(2 files\\)",
     std::nullopt,
     std::nullopt,
     false,
     nullptr,
     [](const ProgramCopy& p, const ProgramCopy::Run&) {
         // Since -q is no option, both words are names and both files go into one output, which is
         // called after the first of them. Hence the two begin lines in "-q.uue" and the demand
         // that there is no FILE.uue.
         const std::string text = ReadFile(p.Work("-q.uue"));
         EXPECT_TRUE(Contains(text, "begin 644 -q\r\n"));
         EXPECT_TRUE(Contains(text, "begin 644 FILE.BIN\r\n"));
     }},
    {"NamesMayHoldBlanks",
     {},
     {{"my data.bin", "blanks\n"}},
     {"-n", "-eu", "my data.bin"},
     ALL_DONE,
     {},
     {},
     "my data.bin: my data.uue written"},
    {"ADirectoryIsNoInput",
     {},
     {{"in/DATA.BIN", "x"}},
     {"-n", "in"},
     JOB_FAILED,
     {},
     {},
     "tressil: in: cannot read: is a directory\n"},
    {"AFileThatCannotBeReadIsToldAndTheSetGoesOn",
     {},
     {{"DATA.BIN", "data\n"}},
     {"-n", "-eu", "GONE.BIN", "DATA.BIN"},
     JOB_FAILED,
     {},
     {},
     "tressil: GONE.BIN: cannot read: no such file or directory\n.*DATA.BIN: encoded into "
     "DATA.uue"},

    // --- the report --------------------------------------------------------
    {"ADecodedFileIsReported",
     {},
     {{"pic.uue", PictureUu()}},
     {"-n", "pic.uue"},
     ALL_DONE,
     {{"pic.jpg", Picture()}},
     {},
     "^tressil: pic.uue: pic.jpg written, 20000 bytes \\(UU\\)\n$"},
    {"AnInvalidLineIsSkippedByDefaultWithoutATerminal",
     {},
     {{"bad.uue", BadPictureUu()}},
     {"bad.uue"},
     APPARENTLY,
     {{"pic.jpg", PictureWithoutLine100()}},
     {},
     "bad.uue: pic.jpg written, 19955 bytes \\(UU\\)\ntressil: bad.uue: line 100: invalid UU "
     "line skipped\n"},
    {"AnInvalidLineOfAJoinedSetIsNamedByItsFile",
     {},
     {{"a.uue", Uu("a.bin", "A\n")}, {"bad.uue", BadPictureUu()}},
     {"a.uue", "bad.uue"},
     APPARENTLY,
     {{"a.bin", "A\n"}, {"pic.jpg", PictureWithoutLine100()}},
     {},
     "tressil: a.uue and 1 more file: bad.uue line 100: invalid UU line skipped\n"},
    {"WithNAnInvalidLineIsDecodedAnyway",
     {},
     {{"bad.uue", BadPictureUu()}},
     {"-n", "bad.uue"},
     APPARENTLY,
     {},
     {},
     "bad.uue: line 100: invalid UU line decoded anyway"},
    {"QuietKeepsTheInvalidLine",
     {},
     {{"bad.uue", BadPictureUu()}},
     {"-n", "--quiet", "bad.uue"},
     APPARENTLY,
     {},
     {},
     "^tressil: bad.uue: line 100: invalid UU line decoded anyway[^\n]*\n$"},
    {"QuietSaysNothingOfASuccess",
     {},
     {{"pic.uue", PictureUu()}},
     {"-n", "--quiet", "pic.uue"},
     ALL_DONE,
     {{"pic.jpg", Picture()}},
     {},
     "^$"},
    {"AFileWithoutEncodedDataSaysSo",
     {},
     {{"notes.txt", "just some notes\n"}},
     {"-n", "notes.txt"},
     JOB_FAILED,
     {},
     {},
     "^tressil: notes.txt: no encoded data\n$"},
    {"ChecksumsThatDisagreeAreReported",
     {},
     {},
     {"-n", "DATA1.uue", "DATA2.uue", "DATA3.uue"},
     CHECKSUM_ERRORS,
     {},
     {},
     "DATA1.uue and 2 more files: DATA.BIN written, 9000 bytes \\(UU, checksums differ\\)\n"
     "tressil: DATA1.uue and 2 more files: checksum error: Output File DATA.BIN Size: expected "
     "9001, calculated 9000\n",
     std::nullopt,
     std::nullopt,
     false,
     [](const ProgramCopy& p) {
         // Runs first because it writes the three parts that the lines below then change.
         PostDataInThreeParts(p);
         std::string last = ReadFile(p.Work("DATA3.uue"));
         const size_t size = last.find("/9000 entire input file");
         // Guards the replace: at npos it would throw instead of failing with a readable message.
         ASSERT_NE(size, std::string::npos);
         // "/9000" and "/9001" are both five characters, so nothing else in the part moves. Only
         // the size of the whole file is wrong; the data and the sums stay as written.
         last.replace(size, 5, "/9001");
         WriteFile(p.Work("DATA3.uue"), last);
     }},
    {"ChecksumsThatAgreeAreReported",
     {},
     {},
     {"-n", "DATA1.uue", "DATA2.uue", "DATA3.uue"},
     ALL_DONE,
     {},
     {},
     "DATA.BIN written, 9000 bytes \\(UU, checksums match\\)\n",
     std::nullopt,
     std::nullopt,
     false,
     PostDataInThreeParts,
     [](const ProgramCopy& p, const ProgramCopy::Run&) {
         // Both files are there only if the decode wrote DATA.BIN anew, because the preparation
         // renamed the original.
         EXPECT_TRUE(ReadFile(p.Work("DATA.BIN")) == ReadFile(p.Work("ORIGINAL.BIN")));
     }},
    {"MissingPartsAreNamed",
     {},
     {},
     {"-n", "DATA1.uue", "DATA3.uue"},
     JOB_FAILED,
     {},
     {"DATA.BIN"},
     "DATA1.uue and 1 more file: missing part 2 of 3; nothing written\n",
     std::nullopt,
     std::nullopt,
     false,
     [](const ProgramCopy& p) {
         // The whole posting is made first and the middle part then taken away, so that the
         // remaining parts still say there are three of them. DATA.BIN was renamed, so its absence
         // afterwards shows that the decode wrote nothing.
         PostDataInThreeParts(p);
         fs::remove(p.Work("DATA2.uue"));
     }},
    {"VerboseAddsTheStyleAndThePartTable",
     {},
     {},
     {"-n", "--verbose", "DATA1.uue", "DATA2.uue", "DATA3.uue"},
     ALL_DONE,
     {},
     {},
     "DATA.BIN written, 9000 bytes \\(UU, SimTel, 3 parts, checksums match\\)\n(.*\n)?"
     "tressil: DATA1.uue and 2 more files: part 1: [0-9]+ bytes, sum [0-9]+ \\(expected",
     std::nullopt,
     std::nullopt,
     false,
     PostDataInThreeParts},
    {"AMultiPartEncodeIsReportedWithItsParts",
     {},
     {},
     {"-n", "-eu", "--format=simtel", "--part-size=4500", "--verbose", "DATA.BIN"},
     ALL_DONE,
     {},
     {"DATA4.uue"},
     "DATA.BIN: DATA1.uue to DATA3.uue written, 3 parts, [0-9]+ bytes \\(UU, SimTel\\)\n"
     "tressil: DATA.BIN: part 1: DATA1.uue, [0-9]+ bytes\n",
     std::nullopt,
     std::nullopt,
     false,
     [](const ProgramCopy& p) { WriteFile(p.Work("DATA.BIN"), RandomBytes(9000, 3)); }},

    // --- help and mistakes ------------------------------------------------
    {"HelpGoesToStandardOutput",
     {},
     {},
     {"--help"},
     ALL_DONE,
     {},
     {},
     "^$",
     std::nullopt,
     std::nullopt,
     false,
     nullptr,
     [](const ProgramCopy&, const ProgramCopy::Run& run) {
         // Together with the report "^$" this shows that asked-for help goes to standard output
         // alone, where it can be piped on.
         EXPECT_TRUE(run.output.starts_with("Usage: tressil ")) << run.output;
         // The options with their values as the help must spell them. A new long option is not
         // checked until it is added to this list.
         for (const char* option :
              {"--format=STYLE", "--list-formats", "--part-size=BYTES", "--checksums",
               "--no-checksums", "--line-ends=lf|crlf", "--name=NAME", "--directory=DIR", "--join",
               "--no-join", "--quiet", "--verbose", "--help", "--version", "Exit status"}) {
             EXPECT_TRUE(Contains(run.output, option)) << option;
         }
     }},
    {"HAloneIsTheHelp",
     {},
     {},
     {"-h"},
     ALL_DONE,
     {},
     {},
     "^$",
     std::nullopt,
     std::nullopt,
     false,
     nullptr,
     [](const ProgramCopy&, const ProgramCopy::Run& run) {
         // Only the start is compared; the case above already goes through the options.
         EXPECT_TRUE(run.output.starts_with("Usage: tressil ")) << run.output;
     }},
    {"VersionNamesTheProgramAndTheLibrary",
     {},
     {},
     {"--version"},
     ALL_DONE,
     {},
     {},
     "^$",
     std::nullopt,
     "tressil 1.1.1\nKAVRIL3 3.04\n"},
    {"ListFormatsNamesTheStyles",
     {},
     {},
     {"--list-formats"},
     ALL_DONE,
     {},
     {},
     "^$",
     std::nullopt,
     std::nullopt,
     false,
     nullptr,
     [](const ProgramCopy&, const ProgramCopy::Run& run) {
         // The word in the first column is the one --format takes. starts_with also fixes the
         // default style as the first line.
         EXPECT_TRUE(run.output.starts_with("single           Single File (the default)\n"))
             << run.output;
         // The line end in front of the word pins it to the first column, so a mention of the
         // style elsewhere in a line does not count.
         EXPECT_TRUE(Contains(run.output, "\nsimtel           SimTel\n")) << run.output;
         EXPECT_TRUE(Contains(run.output, "\naol              AOL (decoded only)\n"));
     }},
    {"AnUnknownLongOptionIsRefusedWithAHint",
     {},
     {{"x", "x"}},
     {"--colour", "x"},
     STARTUP_FAILED,
     {},
     {"x.uue"},
     "^tressil: unrecognized option '--colour'\nTry 'tressil --help' for the options.\n$"},
    {"AMisspeltLongOptionIsNamed",
     {},
     {},
     {"--chcksums", "x"},
     STARTUP_FAILED,
     {},
     {},
     "unrecognized option '--chcksums'; did you mean '--checksums'\\?"},
    {"NoFileAndNoDisplaySaysWhatToDo",
     {},
     {},
     {"-n"},
     STARTUP_FAILED,
     {},
     {},
     "^tressil: no FILE named \\(and no display for the window\\)\nTry 'tressil --help'"},

    // --- pipes ---------------------------------------------------------------
    {"StandardInputIsDecodedIntoTheCurrentDirectory",
     {},
     {{"in/.keep", ""}},
     {"-n", "-"},
     ALL_DONE,
     {{"pic.jpg", Picture()}},
     {},
     "^tressil: standard input: pic.jpg written, 20000 "
     "bytes \\(UU\\)\n$",
     PictureUu()},
    {"DevStdinIsAPipeAndItsOutputsGoToTheCurrentDirectory",
     {},
     {},
     {"-n", "/dev/stdin"},
     ALL_DONE,
     {{"pic.jpg", Picture()}},
     {},
     "/dev/stdin: pic.jpg written",
     PictureUu()},
    {"ADeviceIsEncodedIntoTheCurrentDirectory",
     {},
     {},
     {"-n", "-eu", "/dev/null"},
     ALL_DONE,
     {{"null.uue", "begin 644 null\r\n`\r\nend\r\n"}},
     {},
     "/dev/null: null.uue written, 24 bytes"},
    {"ADeviceNamedWithOTakesTheOutputAsItIs",
     {},
     {{"pic.uue", PictureUu()}},
     {"-n", "-o", "/dev/null", "pic.uue"},
     ALL_DONE,
     {},
     {"pic.jpg", "null"},
     "^tressil: pic.uue: /dev/null written \\(UU\\)\n$"},
    {"AnEncodeGoesToStandardOutputUnderItsName",
     {},
     {{"photo.jpg", Picture()}},
     {"-n", "-eu", "--name=pic.jpg", "-o", "-", "photo.jpg"},
     ALL_DONE,
     {},
     {"photo.uue", "pic.uue"},
     "^tressil: photo.jpg: standard output written, [0-9]+ bytes \\(UU\\)\n$",
     std::nullopt,
     std::nullopt,
     true,
     nullptr,
     [](const ProgramCopy& p, const ProgramCopy::Run& run) {
         // Here --name goes into the begin line although the input is photo.jpg, and neither name
         // may turn up as a file, since the output went to standard output.
         EXPECT_TRUE(run.output.starts_with("begin 644 pic.jpg\r\n"));
         // GNU uudecode reads it back.
         WriteFile(p.Work("sent.uue"), run.output);
         // Needs the uudecode tool on the machine that runs the tests. Its -o keeps the result
         // apart from the name in the begin line, and the ASSERT stops before a file is compared
         // that was never made.
         ASSERT_EQ(
             testsupport::RunShell("cd '" + p.workDir() + "' && uudecode -o back.jpg sent.uue"), 0);
         EXPECT_TRUE(ReadFile(p.Work("back.jpg")) == Picture());
     }},
    {"PipesBothWays",
     {},
     {},
     {"-n", "-o", "-", "-"},
     ALL_DONE,
     {},
     {"pic.jpg"},
     "standard input: standard output written, 20000 bytes",
     PictureUu(),
     Picture(),
     true},
    {"StandardInputIsEncodedUnderItsName",
     {},
     {},
     {"-n", "-eu", "--name=pic.jpg", "-"},
     ALL_DONE,
     {},
     {"stdin.uue"},
     "standard input: pic.uue written",
     Picture(),
     std::nullopt,
     false,
     nullptr,
     [](const ProgramCopy& p, const ProgramCopy::Run&) {
         // Standard input has no file name, so --name serves twice here: it gives the output its
         // name, pic.uue, and stands in the begin line. Without the option the output would be
         // looked for under the name in the absent list, stdin.uue.
         EXPECT_TRUE(ReadFile(p.Work("pic.uue")).starts_with("begin 644 pic.jpg\r\n"));
     }},
    {"PartsNeverGoToStandardOutput",
     {},
     {{"DATA.BIN", "x"}},
     {"-n", "-eu", "--format=simtel", "-o", "-", "DATA.BIN"},
     STARTUP_FAILED,
     {},
     {"-1.uue"},
     "^tressil: -o - writes one output to standard output, but the style 'SimTel' writes "
     "parts; choose a single-part style \\(--format=single\\)\n",
     std::nullopt,
     ""},
    {"StandardInputIsNamedOnce",
     {},
     {},
     {"-n", "-", "-"},
     STARTUP_FAILED,
     {},
     {},
     "standard input \\(-\\) can be named only once",
     PictureUu()},

    // --- the long options ----------------------------------------------------
    {"LongOptionsChooseStylePartSizeChecksumsAndLineEnds",
     {},
     {},
     {"-n", "-ex", "--format=SimTel", "--part-size=4500", "--checksums", "--line-ends=lf",
      "DATA.BIN"},
     ALL_DONE,
     {},
     {"DATA4.xxe"},
     "DATA1.xxe to DATA3.xxe written, 3 parts",
     std::nullopt,
     std::nullopt,
     false,
     [](const ProgramCopy& p) { WriteFile(p.Work("DATA.BIN"), RandomBytes(9000, 5)); },
     [](const ProgramCopy& p, const ProgramCopy::Run&) {
         // The first part is used for line ends and the begin line, the last part for the sums,
         // because the posting holds the line of the whole file there.
         const std::string first = ReadFile(p.Work("DATA1.xxe"));
         // One CR anywhere in the part fails this, not just one at the end of the first line.
         EXPECT_FALSE(Contains(first, "\r")) << "LF line ends";
         EXPECT_TRUE(Contains(first, "begin 644 DATA.BIN\n"));
         // "sum -r/size" is the fixed text at the head of a checksum line; the numbers behind it
         // are not compared here.
         EXPECT_TRUE(Contains(ReadFile(p.Work("DATA3.xxe")), "sum -r/size")) << "checksums";
         // Nothing of it was written to TRESSIL.INI.
         EXPECT_FALSE(Contains(ReadFile(p.programDir() + "/TRESSIL.INI"), "encodetype"));
     }},
    {"NoChecksumsWritesNone",
     {{"encodechecksum", "1"}},
     {},
     {"-n", "-eu", "--format=simtel", "--part-size=4500", "--no-checksums", "DATA.BIN"},
     ALL_DONE,
     {},
     {},
     "DATA1.uue to DATA3.uue",
     std::nullopt,
     std::nullopt,
     false,
     [](const ProgramCopy& p) { WriteFile(p.Work("DATA.BIN"), RandomBytes(9000, 5)); },
     [](const ProgramCopy& p, const ProgramCopy::Run&) {
         // The settings of this case turn checksums on, so their absence shows that the option
         // wins over the setting.
         EXPECT_FALSE(Contains(ReadFile(p.Work("DATA3.uue")), "sum -r/size"));
     }},
    {"NameIsWrittenIntoTheBeginLine",
     {},
     {{"photo.jpg", "bytes\n"}},
     {"-n", "-eu", "--name=holiday.jpg", "photo.jpg"},
     ALL_DONE,
     {},
     {"holiday.uue"},
     "photo.jpg: photo.uue written",
     std::nullopt,
     std::nullopt,
     false,
     nullptr,
     [](const ProgramCopy& p, const ProgramCopy::Run&) {
         // With a named input --name reaches only the begin line: the output is still called after
         // the input, photo.uue, and holiday.uue must not exist.
         EXPECT_TRUE(ReadFile(p.Work("photo.uue")).starts_with("begin 644 holiday.jpg\r\n"));
     }},
    {"DirectoryTakesTheOutputs",
     {},
     {{"in/pic.uue", PictureUu()}, {"out/.keep", ""}},
     {"-n", "--directory=out", "in/pic.uue"},
     ALL_DONE,
     {{"out/pic.jpg", Picture()}},
     {"in/pic.jpg", "pic.jpg"},
     "in/pic.uue: out/pic.jpg written"},
    {"ADirectoryThatIsNoneIsRefused",
     {},
     {{"pic.uue", PictureUu()}},
     {"-n", "--directory=out", "pic.uue"},
     STARTUP_FAILED,
     {},
     {"pic.jpg"},
     "^tressil: --directory=out: no such directory\n"},
    {"NoJoinDecodesEachFileOnItsOwn",
     {},
     {{"a.uue", Uu("a.bin", "A\n")}, {"b.uue", Uu("b.bin", "B\n")}},
     {"-n", "--no-join", "a.uue", "b.uue"},
     ALL_DONE,
     {{"a.bin", "A\n"}, {"b.bin", "B\n"}},
     {},
     "tressil: a.uue: a.bin written, 2 bytes \\(UU\\)\ntressil: b.uue: b.bin written, 2 bytes "
     "\\(UU\\)\ntressil: 2 written\n"},
    {"JoinTakesTheFilesAsOneInput",
     {{"decodejoin", "0"}},
     {},
     {"-n", "--join", "DATA1.uue", "DATA2.uue", "DATA3.uue"},
     ALL_DONE,
     {},
     {},
     "DATA1.uue and 2 more files: DATA.BIN written, 9000 bytes",
     std::nullopt,
     std::nullopt,
     false,
     PostDataInThreeParts,
     [](const ProgramCopy& p, const ProgramCopy::Run&) {
         // The settings of this case turn joining off, so the three parts can only have become one
         // file because --join overrules them.
         EXPECT_TRUE(ReadFile(p.Work("DATA.BIN")) == ReadFile(p.Work("ORIGINAL.BIN")));
         // The joined input was scratch, and it is gone; the inputs stay.
         EXPECT_EQ(testsupport::ListDirectory(p.workDir()),
                   (std::vector<std::string>{"DATA.BIN", "DATA1.uue", "DATA2.uue", "DATA3.uue",
                                             "ORIGINAL.BIN"}));
     }},

    // --- sets larger than the queue and the part table once were -----------
    {"OneHundredThirtyFilesAreEncodedIntoOneOutput",
     {},
     {},
     Join({"-n", "-eu"}, Numbered("F", ".BIN", 130)),
     ALL_DONE,
     {},
     {},
     "F129.BIN: encoded into F0.uue \\(UU\\)\ntressil: F0.uue written, [0-9]+ bytes \\(130 "
     "files\\)\ntressil: 1 written\n$",
     std::nullopt,
     std::nullopt,
     false,
     MakeManyFiles,
     [](const ProgramCopy& p, const ProgramCopy::Run&) {
         const std::string text = ReadFile(p.Work("F0.uue"));
         for (int i = 0; i < 130; ++i) {
             // The begin line of every input must be there, each with its line end, so a file
             // dropped anywhere in the long set is named by its number.
             EXPECT_TRUE(Contains(text, "begin 644 F" + std::to_string(i) + ".BIN\r\n")) << i;
         }
     }},
    {"OneHundredThirtyFilesAreJoinedAndDecoded",
     {},
     {},
     Join({"-n"}, Numbered("F", ".uue", 130)),
     ALL_DONE,
     {},
     {},
     "F0.uue and 129 more files: F129.BIN written, 9 bytes \\(UU\\)\ntressil: 130 written\n$",
     std::nullopt,
     std::nullopt,
     false,
     MakeManyPostings,
     ExpectManyDecoded},
    {"OneHundredThirtyFilesAreDecodedOneByOne",
     {},
     {},
     Join({"-n", "--no-join"}, Numbered("F", ".uue", 130)),
     ALL_DONE,
     {},
     {},
     "F129.uue: F129.BIN written, 9 bytes \\(UU\\)\ntressil: 130 written\n$",
     std::nullopt,
     std::nullopt,
     false,
     MakeManyPostings,
     ExpectManyDecoded},

    // --- settings ---------------------------------------------------------------
    {"SettingsComeFromBesideTheProgramNotFromTheWorkDirectory",
     {{"encodemethod", "183"}},
     {{"TRESSIL.INI", "[TRESSIL]\nencodemethod=185\n"}, {"DATA.BIN", "data\n"}},
     {"-n", "-e", "DATA.BIN"},
     ALL_DONE,
     {},
     {"DATA.hqx"},
     "DATA.BIN: DATA.xxe written"},
    {"EOnAnEncodedNameEncodesIt",
     {{"decodemethod", "180"}},
     {{"FILE.UUE", "not encoded\r\n"}},
     {"-n", "-e", "FILE.UUE"},
     ALL_DONE,
     {},
     {},
     "FILE.UUE: FILE.uue written",
     std::nullopt,
     std::nullopt,
     false,
     nullptr,
     [](const ProgramCopy& p, const ProgramCopy::Run&) {
         // The name already looks encoded, yet -e must encode it and not decode it. FILE.UUE and
         // FILE.uue differ only in case, so the input and the output are two files only where the
         // file system tells them apart.
         EXPECT_TRUE(ReadFile(p.Work("FILE.uue")).starts_with("begin 644 FILE.UUE"));
     }},
};

// The generator turns the title into the last part of the test's name, so a single case can be run
// by a filter; without it the cases would only have numbers.
INSTANTIATE_TEST_SUITE_P(Walls, ConsoleRun, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.title); });

// One row for each encoding method; the same test goes through encode and decode for all of them.
struct MethodCase {
    const char* option;     // -e and the method letter
    const char* extension;  // of the output
    const char* firstLine;  // what the output starts with
};

void PrintTo(const MethodCase& c, std::ostream* out) {
    *out << c.option;
}

class ConsoleEncode : public ::testing::TestWithParam<MethodCase> {};

// A round trip: encode, delete the input, decode from the output alone, compare. The decode is
// given no method, so the program has to recognise each one from the file.
TEST_P(ConsoleEncode, EncodesWithoutQuestionsAndDecodesWhatItWrote) {
    const MethodCase& c = GetParam();
    ProgramCopy program;
    program.Configure({});
    const std::string input = RandomBytes(20000, 7);
    WriteFile(program.Work("DATA.BIN"), input);

    ProgramCopy::Run encoded = program.Start({"-n", c.option, "DATA.BIN"});
    EXPECT_EQ(encoded.status, ALL_DONE) << encoded.errors;
    // The stem stays that of the input; only the extension follows the method.
    const std::string output = std::string("DATA") + c.extension;
    // Anchored at both ends, so one line is all the program may say. The letters in parentheses
    // stand for the method's name, which the table does not give.
    EXPECT_TRUE(std::regex_search(
        encoded.errors,
        std::regex("^tressil: DATA.BIN: " + output + " written, [0-9]+ bytes \\([A-Za-z]+\\)\n$")))
        << encoded.errors;
    ASSERT_TRUE(Exists(program.Work(output)));
    // Looks for the text anywhere in the output, so it also holds where other lines come before
    // it.
    EXPECT_TRUE(Contains(ReadFile(program.Work(output)), c.firstLine));

    // Without this the comparison at the end would pass on the old input even if the decode had
    // written nothing, and the program would find a file in its way.
    std::remove(program.Work("DATA.BIN").c_str());
    ProgramCopy::Run decoded = program.Start({"-n", output});
    EXPECT_EQ(decoded.status, ALL_DONE) << decoded.errors;
    EXPECT_TRUE(Contains(decoded.errors, output + ": DATA.BIN written, 20000 bytes"))
        << decoded.errors;
    // All 20000 random bytes must come back, which covers byte values that a text sample would
    // miss.
    EXPECT_TRUE(ReadFile(program.Work("DATA.BIN")) == input);
}

// The + 1 skips the dot of the extension, because a dot may not stand in a test name: ".uue" gives
// a test that ends in "uue".
INSTANTIATE_TEST_SUITE_P(
    EachMethod, ConsoleEncode,
    ::testing::Values(MethodCase{"-eu", ".uue", "begin 644 DATA.BIN"},
                      MethodCase{"-ex", ".xxe", "begin 644 DATA.BIN"},
                      MethodCase{"-em", ".mme", "Content-Transfer-Encoding: BASE64"},
                      MethodCase{"-eb", ".hqx", "(This file must be converted with BinHex"},
                      MethodCase{"-ey", ".yenc", "=ybegin line=128 size="}),
    [](const auto& info) { return std::string(info.param.extension + 1); });

// --- questions on a terminal ---------------------------------------------------

struct TerminalCase {
    const char* title;
    std::map<std::string, std::string> config;
    std::vector<Given> files;
    std::vector<std::string> arguments;
    // Pairs of a text the terminal must show and the answer to type, in the order they come up. An
    // empty answer belongs to a text that asks nothing, such as a message ahead of a question. An
    // empty script goes with a run that asks nothing at all.
    std::vector<ProgramCopy::Exchange> script;
    int status;
    std::vector<Given> outputs;
    std::vector<std::string> absent;
    std::vector<std::string> shown;     // texts the terminal shows
    std::vector<std::string> notShown;  // and texts it must not
};

void PrintTo(const TerminalCase& c, std::ostream* out) {
    *out << c.title;
}

// With this setting a decode takes its proposed name without asking, so the first question of a
// case is the one it is about. It has to stay above the table: objects of one source are
// initialised in the order they stand, and the table copies it.
const std::map<std::string, std::string> NO_SAVE_QUESTION = {{"usedefaultnames", "1"}};
// Stands in pic.jpg before the run. Finding it there afterwards shows that the file was not
// replaced, and the picture in its place that it was.
const std::string OLD = "an older picture\n";
// 13 bytes, the size the report gives for other.bin.
const std::string OTHER = "another file\n";

// The pic.jpg that is already there brings up the overwrite question for the first posting. The
// second one has nothing in its way, so whether other.bin is written tells if the set went on
// after the answer.
std::vector<Given> PictureAndAnother() {
    return {{"pic.uue", PictureUu()}, {"pic.jpg", OLD}, {"other.uue", Uu("other.bin", OTHER)}};
}

// Prompts are given in full once and shortened in the cases that repeat them. The declined
// overwrite comes with --no-join and without it, because the report names the files differently in
// a joined set.
const TerminalCase TERMINAL_CASES[] = {
    {"NoToOverwriteSkipsThatFileAndTheSetGoesOn",
     NO_SAVE_QUESTION,
     PictureAndAnother(),
     {"--no-join", "pic.uue", "other.uue"},
     {{"tressil: pic.uue: Overwrite Existing pic.jpg? [Y Yes, n No, c Cancel; Enter: Yes] ",
       "n\n"}},
     JOB_FAILED,
     {{"pic.jpg", OLD}, {"other.bin", OTHER}},
     {},
     {"tressil: pic.uue: pic.jpg exists; not replaced", "tressil: other.uue: other.bin written",
      "tressil: 1 written, 1 not replaced"},
     {"(Cancel: the rest"}},
    {"NoInAJoinedSetSkipsOnlyThatFile",
     NO_SAVE_QUESTION,
     PictureAndAnother(),
     {"pic.uue", "other.uue"},
     {{"Overwrite Existing pic.jpg? [", "n\n"}},
     JOB_FAILED,
     {{"pic.jpg", OLD}, {"other.bin", OTHER}},
     {},
     {"pic.uue and 1 more file: pic.jpg exists; not replaced",
      "pic.uue and 1 more file: other.bin written, 13 bytes"},
     {}},
    {"CancelToOverwriteEndsTheSet",
     NO_SAVE_QUESTION,
     PictureAndAnother(),
     {"--no-join", "pic.uue", "other.uue"},
     {{"Overwrite Existing pic.jpg? [", "c\n"}},
     JOB_FAILED,
     {{"pic.jpg", OLD}},
     {"other.bin"},
     {"pic.jpg exists; not replaced (Cancel: the rest of the set is left)",
      "tressil: 0 written, 1 not replaced, 1 left"},
     {"other.uue:"}},
    {"YesToOverwriteReplaces",
     NO_SAVE_QUESTION,
     PictureAndAnother(),
     {"--no-join", "pic.uue", "other.uue"},
     {{"Overwrite Existing pic.jpg? [", "y\n"}},
     ALL_DONE,
     {{"pic.jpg", Picture()}, {"other.bin", OTHER}},
     {},
     {"tressil: 2 written"},
     {}},
    {"WithNNothingIsAsked",
     {},
     PictureAndAnother(),
     {"-n", "--no-join", "pic.uue", "other.uue"},
     {},
     ALL_DONE,
     {{"pic.jpg", Picture()}, {"other.bin", OTHER}},
     {},
     {"tressil: 2 written"},
     {"Overwrite", "name of the"}},
    {"TheSaveNameIsAskedWithItsDefault",
     {},
     {{"pic.uue", PictureUu()}},
     {"pic.uue"},
     {{"tressil: pic.uue: name of the decoded output [pic.jpg] ", "renamed.bin\n"}},
     ALL_DONE,
     {{"renamed.bin", Picture()}},
     {"pic.jpg"},
     {"pic.uue: renamed.bin written, 20000 bytes"},
     {}},
    {"EnterTakesTheProposedName",
     {},
     {{"pic.uue", PictureUu()}},
     {"pic.uue"},
     {{"name of the decoded output [pic.jpg] ", "\n"}},
     ALL_DONE,
     {{"pic.jpg", Picture()}},
     {},
     {"pic.uue: pic.jpg written, 20000 bytes"},
     {}},
    {"DecodeErrorShowsTheLineAndSkipsItByDefault",
     NO_SAVE_QUESTION,
     {{"bad.uue", BadPictureUu()}},
     {"bad.uue"},
     {{"tressil: bad.uue: Line 100: Invalid UU Encoded Data!", ""},
      {"tressil: bad.uue: Offending Line Follows:", ""},
      {"Decode Error [S skip this line, l decode this line, d decode all invalid lines, i skip all "
       "invalid lines, a abort decode; Enter: skip this line] ",
       "\n"}},
     APPARENTLY,
     {{"pic.jpg", PictureWithoutLine100()}},
     {},
     {"bad.uue: line 100: invalid UU line skipped"},
     {}},
    {"DecodeErrorDecodesTheLineWhenAsked",
     NO_SAVE_QUESTION,
     {{"bad.uue", BadPictureUu()}},
     {"bad.uue"},
     {{"Decode Error [", "l\n"}},
     APPARENTLY,
     {},
     {},
     {"bad.uue: pic.jpg written, 20000 bytes", "line 100: invalid UU line decoded anyway"},
     {}},
    {"DecodeErrorAbortsWhenAsked",
     NO_SAVE_QUESTION,
     {{"bad.uue", BadPictureUu()}},
     {"bad.uue"},
     {{"Decode Error [", "a\n"}},
     JOB_FAILED,
     {},
     {"pic.jpg"},
     {"bad.uue: decode cancelled"},
     {"written"}},
    {"RetryDecodingShowsTheReasonAndTheStyles",
     {},
     {{"notes.txt", "just notes\n"}},
     {"notes.txt"},
     {{"tressil: notes.txt: Unable to Determine File Format for notes.txt.", ""},
      {"tressil: notes.txt: Cannot Find Any Encoding Header Information.", ""},
      {"tressil: notes.txt: the styles: 3 Single File, 4 Comp.binaries", ""},
      {"Retry Decoding [A abort decode, t try all formats, or a style's number; Enter: abort "
       "decode] ",
       "\n"}},
     JOB_FAILED,
     {},
     {},
     {},
     {"no encoded data"}},
    {"RetryDecodingTriesAllFormatsWhenAsked",
     {},
     {{"notes.txt", "just notes\n"}},
     {"notes.txt"},
     {{"Retry Decoding [", "t\n"}},
     JOB_FAILED,
     {},
     {},
     {"You must manually piece together the files"},
     {}},
};

class TerminalRun : public ::testing::TestWithParam<TerminalCase> {};

// Differs from ConsoleRun in that the program has a terminal and so may ask; all it shows is read
// from one transcript.
TEST_P(TerminalRun, AsksAndDoesWhatItWasAnswered) {
    const TerminalCase& c = GetParam();
    ProgramCopy program;
    program.Configure(c.config);
    for (const Given& file : c.files) {
        // No folders are made here, so the names in this table must be plain ones.
        ASSERT_TRUE(WriteFile(program.Work(file.name), file.bytes));
    }
    const ProgramCopy::TerminalRun run = program.StartOnTerminal(c.arguments, c.script);
    // The whole script must have been played. This tells a question that never came up apart from
    // an answer that was taken wrongly.
    EXPECT_TRUE(run.scriptDone) << run.transcript;
    EXPECT_EQ(run.status, c.status) << run.transcript;
    for (const Given& expected : c.outputs) {
        ASSERT_TRUE(Exists(program.Work(expected.name))) << expected.name << "\n" << run.transcript;
        EXPECT_TRUE(ReadFile(program.Work(expected.name)) == expected.bytes) << expected.name;
    }
    for (const std::string& name : c.absent) {
        EXPECT_FALSE(Exists(program.Work(name))) << name;
    }
    for (const std::string& text : c.shown) {
        // A substring and not a pattern, so the brackets and question marks of the prompts stand
        // in the table as they are shown.
        EXPECT_TRUE(Contains(run.transcript, text)) << text << "\n" << run.transcript;
    }
    for (const std::string& text : c.notShown) {
        // Catches a run that did the right thing but said too much, such as a question asked in
        // spite of -n or a second file touched after Cancel.
        EXPECT_FALSE(Contains(run.transcript, text)) << text << "\n" << run.transcript;
    }
    // Nothing of a declined output is left behind in the scratch folder.
    EXPECT_EQ(run.output, "");
}

INSTANTIATE_TEST_SUITE_P(Questions, TerminalRun, ::testing::ValuesIn(TERMINAL_CASES),
                         [](const auto& info) { return std::string(info.param.title); });

// StartProgram checks the help file before TressilMain applies the command line and queues any
// name, so the run must end with the start-up status and without an output.
TEST(ConsoleStartup, MissingHelpFileEndsWithItsMessage) {
    ProgramCopy program;
    program.Configure({});
    program.RemoveHelpFile();
    WriteFile(program.Work("DATA.BIN"), "data\n");
    // Without the file, and with a folder of its name in its place.
    for (const bool folder : {false, true}) {
        // Tells in a failure message which of the two rounds it came from.
        SCOPED_TRACE(folder ? "a folder" : "no file");
        if (folder) {
            // The name then exists but is no file, so a check for the bare name would not be
            // enough to pass. The folder is made in the second round only, after the run without
            // it.
            ASSERT_EQ(::mkdir((program.programDir() + "/TRESSIL.HLP").c_str(), 0755), 0);
        }
        ProgramCopy::Run run = program.Start({"-n", "-eu", "DATA.BIN"});
        EXPECT_EQ(run.status, STARTUP_FAILED);
        EXPECT_TRUE(Contains(run.errors, "tressil: File " + program.programDir() +
                                             "/TRESSIL.HLP is missing. Please re-install Tressil "
                                             "or ask the Tressil project for help.\n"))
            << run.errors;
        // The input was there and could have been encoded, so a DATA.uue would mean that work
        // began before the check.
        EXPECT_FALSE(Exists(program.Work("DATA.uue")));
    }
}

// A DISPLAY whose X server does not answer (left over in a remote shell):
// the run works in the console and says why, where Qt would have ended it.
TEST(ConsoleStartup, ADisplayThatDoesNotAnswerLeavesTheRunInTheConsole) {
    ProgramCopy program;
    program.Configure({});
    WriteFile(program.Work("DATA.BIN"), "data\n");
    ProgramCopy::Streams streams;
    // Set for this run alone. The number is one at which no X server is expected to listen, so
    // opening the display has to fail.
    streams.environment = {"DISPLAY=:4711"};
    ProgramCopy::Run run = program.Start({"-n", "-eu", "DATA.BIN"}, streams);
    // The failed display is only a notice: the job is done and the status is that of a success.
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(Contains(run.errors, "tressil: can't open display :4711; working in the console\n"))
        << run.errors;
    EXPECT_TRUE(Exists(program.Work("DATA.uue"))) << run.errors;
}

// A folder the program may not write: its outputs go where --directory says.
TEST(ConsolePaths, AReadOnlyInputFolderIsDecodedIntoTheDirectoryGiven) {
    ProgramCopy program;
    program.Configure({});
    // Goes with the run without root below, which may belong to another user than the one who made
    // the copy.
    program.OpenToEveryone();
    const std::string in = program.Work("in");
    const std::string out = program.Work("out");
    fs::create_directory(in);
    fs::create_directory(out);
    WriteFile(program.Work("in/pic.uue"), PictureUu());
    // Open to all, for the same reason: the user of the run need not be the owner of this folder.
    fs::permissions(out, fs::perms::all);
    // Reading and entering stay allowed for everybody and only writing is taken away, so the
    // posting can be read but nothing can be created beside it.
    fs::permissions(in, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                            fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec);
    ProgramCopy::Streams notRoot;
    // Root is not held back by permission bits. If the tests ran as root without this, the refusal
    // below would never come.
    notRoot.withoutRoot = true;

    // Beside its input it cannot be made.
    const ProgramCopy::Run refused = program.Start({"-n", "in/pic.uue"}, notRoot);
    // The input could be read and only its output failed, so it is a failed job and not a failed
    // start-up.
    EXPECT_EQ(refused.status, JOB_FAILED) << refused.errors;
    EXPECT_TRUE(Contains(refused.errors, "in/pic.uue: Can't Write to pic.jpg: permission denied"))
        << refused.errors;

    // The same input and the same folder, with only --directory added, so the change of place
    // alone makes the difference.
    const ProgramCopy::Run run = program.Start({"-n", "--directory=out", "in/pic.uue"}, notRoot);
    EXPECT_EQ(run.status, ALL_DONE) << run.errors;
    EXPECT_TRUE(Contains(run.errors, "tressil: in/pic.uue: out/pic.jpg written, 20000 bytes"))
        << run.errors;
    EXPECT_TRUE(ReadFile(program.Work("out/pic.jpg")) == Picture());
    // Both runs must leave the input folder as it was, without a partly written or temporary file.
    EXPECT_EQ(testsupport::ListDirectory(in), std::vector<std::string>{"pic.uue"});
    // Entries can be deleted from a folder only with write permission on it, so it is given back
    // before the work directory is cleared away.
    fs::permissions(in, fs::perms::owner_all);
}

// The sum -r number of the checksum line of `part` that ends in `kind`
// ("section" or "entire input file") moved by `delta`, modulo 65536.
bool MoveSum(std::string& part, const std::string& kind, int delta) {
    // The kind stands at the end of its checksum line, so it is found first and the search then
    // goes back to the nearest "sum -r/size " before it. That picks the right line where a part
    // holds more than one.
    const size_t end = part.find(kind);
    const size_t start = part.rfind("sum -r/size ", end);
    if (end == std::string::npos || start == std::string::npos) {
        return false;
    }
    // 12 is the length of "sum -r/size ", so this is the first digit of the sum; the sum ends at
    // the slash before the size.
    const size_t number = start + 12;
    const size_t slash = part.find('/', number);
    const long sum = std::stol(part.substr(number, slash - number));
    // The added 65536 keeps the value positive before the remainder is taken: a sum of 100 moved
    // by -256 gives 65380, and 65500 moved by 256 gives 220. Either way the low byte stays as it
    // was.
    part.replace(number, slash - number, std::to_string((sum + delta + 65536) % 65536));
    return true;
}

// Takes out the whole line of `part` that holds `text`.
bool DropLine(std::string& part, const std::string& text) {
    const size_t at = part.find(text);
    if (at == std::string::npos) {
        return false;
    }
    // On the first line rfind finds nothing and returns npos; adding 1 wraps it to 0, the start of
    // the text. On later lines it gives the character after the line end.
    const size_t start = part.rfind('\n', at) + 1;
    // The line end goes with the line, so no empty line is left in its place.
    part.erase(start, part.find('\n', at) + 1 - start);
    return true;
}

// The change returns false when it did not find the text it was to alter. The test stops on that,
// so a case cannot pass on a posting that stayed as written.
struct PostingChange {
    const char* name;
    // Changes the three parts of a SimTel posting of 9000 bytes with sums.
    std::function<bool(std::vector<std::string>&)> change;
    int status;
};

void PrintTo(const PostingChange& c, std::ostream* out) {
    *out << c.name;
}

class ConsoleChecksums : public ::testing::TestWithParam<PostingChange> {};

// What the checksums of a posting say, and what the exit status says of it:
// a sum that differs by 256 (its low byte as it should be) is a difference, an
// output larger than its size line is one, a last part with only the line of
// the whole file is none, and a first file whose last line has no line end is
// joined as well as any.
TEST_P(ConsoleChecksums, TellTheStatusOfTheDecode) {
    const PostingChange& c = GetParam();
    ProgramCopy program;
    // The style, part size and sums come from the settings here and not from options, so the
    // encode below needs only the method.
    program.Configure({{"encodetype", "5"}, {"encodeoutputsize", "4500"}, {"encodechecksum", "1"}});
    const std::string input = RandomBytes(9000, 17);
    WriteFile(program.Work("DATA.BIN"), input);
    ASSERT_EQ(program.Start({"-n", "-eu", "DATA.BIN"}).status, ALL_DONE);
    // Makes room for the decoded file, so that the comparison at the end is with new output.
    std::remove(program.Work("DATA.BIN").c_str());
    const std::vector<std::string> names = {"DATA1.uue", "DATA2.uue", "DATA3.uue"};
    // The parts are changed in memory, in the order of the names: index 0 is the first part and
    // index 2 the last.
    std::vector<std::string> parts;
    for (const std::string& name : names) {
        parts.push_back(ReadFile(program.Work(name)));
    }
    ASSERT_TRUE(c.change(parts));
    for (size_t i = 0; i < names.size(); ++i) {
        WriteFile(program.Work(names[i]), parts[i]);
    }
    // All three parts are named in their order and joined into one input, so that the sums of the
    // sections and of the whole file can both be checked.
    ProgramCopy::Run run = program.Start({"-n", "-j", names[0], names[1], names[2]});
    EXPECT_EQ(run.status, c.status) << run.errors;
    // Holds for every change in the table: they touch checksum lines or a line end and never the
    // data, so only the status may differ.
    EXPECT_EQ(ReadFile(program.Work("DATA.BIN")), input);
    // The full listing, so a leftover joined input or an extra output fails the case.
    EXPECT_EQ(testsupport::ListDirectory(program.workDir()),
              (std::vector<std::string>{"DATA.BIN", "DATA1.uue", "DATA2.uue", "DATA3.uue"}));
}

// Each sum is moved by exactly 256, once for the whole file and once for a section, so a
// comparison of the low byte alone would call them equal and the case would fail.
INSTANTIATE_TEST_SUITE_P(
    ConsoleExitStatus, ConsoleChecksums,
    ::testing::Values(
        PostingChange{"AsWritten", [](std::vector<std::string>&) { return true; }, ALL_DONE},
        PostingChange{
            "WholeFileSumOff256",
            [](std::vector<std::string>& p) { return MoveSum(p[2], "entire input file", 256); },
            CHECKSUM_ERRORS},
        PostingChange{"SectionSumOff256",
                      [](std::vector<std::string>& p) { return MoveSum(p[1], "section", -256); },
                      CHECKSUM_ERRORS},
        PostingChange{"OutputLargerThanItsSize",
                      [](std::vector<std::string>& p) {
                          // The size is looked for together with the text behind it, because the
                          // same number could stand elsewhere in the part.
                          const size_t at = p[2].find("/9000 entire input file");
                          if (at == std::string::npos) {
                              return false;
                          }
                          // One less than the 9000 bytes written, the opposite direction from the
                          // case that claims 9001. Both texts are five characters long.
                          p[2].replace(at, 5, "/8999");
                          return true;
                      },
                      CHECKSUM_ERRORS},
        PostingChange{"LastPartWithoutItsSectionLine",
                      [](std::vector<std::string>& p) { return DropLine(p[2], " section"); },
                      ALL_DONE},
        PostingChange{"FirstFileWithoutItsLastLineEnd",
                      [](std::vector<std::string>& p) {
                          // Takes off CR and LF alike, and empty lines at the end too. If the
                          // files were simply put one after the other, the last line of the first
                          // would then run into the first line of the second.
                          while (!p[0].empty() && (p[0].back() == '\n' || p[0].back() == '\r')) {
                              p[0].pop_back();
                          }
                          return true;
                      },
                      ALL_DONE}),
    [](const auto& info) { return std::string(info.param.name); });

// Entries marked NEEDED are resolved by the dynamic loader before the program starts. A library
// opened later by the program itself would not be listed, so this tells the two ways of binding
// apart.
TEST(ConsoleProgram, IsBoundToBothLibrariesWhenLoaded) {
    std::string dynamic;
    // Needs readelf on the machine; TRESSIL_BIN_DIR has to be defined by the build as the folder
    // of the built program.
    ASSERT_EQ(testsupport::RunShell("readelf -d '" + std::string(TRESSIL_BIN_DIR) + "/tressil'",
                                    &dynamic),
              0);
    // The blanks are the column layout of readelf's output and belong to the text that is
    // compared.
    EXPECT_TRUE(Contains(dynamic, "(NEEDED)             Shared library: [libkavril3.so]"))
        << dynamic;
    EXPECT_TRUE(Contains(dynamic, "(NEEDED)             Shared library: [libvoltan.so]"))
        << dynamic;
}

// The console run never loads the window layer: the dynamic loader, asked to
// tell every object it loads (LD_DEBUG=files), names the libraries of ours
// and none of Qt's (the platform layer's tests show the same check naming Qt
// once a window is made). GMime comes in only for a MIME parameter that is
// not plain (here a name with a charset).
struct LoadedObjectsCase {
    const char* title;
    std::vector<std::string> arguments;
    const char* output;  // under the work directory
    // Only has to occur in the output, so the encode case gives just its begin line while the
    // decodes give their whole contents.
    std::string bytes;   // what the output holds
    // Checked in both directions: where it is false, the library must not have been loaded.
    bool gmime;
};

void PrintTo(const LoadedObjectsCase& c, std::ostream* out) {
    *out << c.title;
}

class ConsoleObjects : public ::testing::TestWithParam<LoadedObjectsCase> {};

TEST_P(ConsoleObjects, LeaveOutTheWindowLayer) {
    const LoadedObjectsCase& c = GetParam();
    ProgramCopy program;
    program.Configure({});
    WriteFile(program.Work("DATA.BIN"), "data\n");
    // All the inputs are written for every case, so a row of the table only has to name the one it
    // uses.
    WriteFile(program.Work("PIC.uue"), PictureUu());
    // A plain quoted name, which must be read without GMime. The body decodes to the "data\n" the
    // table expects.
    WriteFile(program.Work("MAIL.txt"),
              "Content-Type: application/octet-stream; name=\"m.bin\"\n"
              "Content-Transfer-Encoding: base64\n\nZGF0YQo=\n");
    // The same mail with the name in its extended form, with charset and percent escapes; %C3%A9
    // are the two bytes of the accented letter in the expected file name.
    WriteFile(program.Work("MAIL2.txt"),
              "Content-Type: application/octet-stream; name*=UTF-8''m%C3%A9.bin\n"
              "Content-Transfer-Encoding: base64\n\nZGF0YQo=\n");
    ProgramCopy::Streams streams;
    // The loader writes its lines to standard error, where they mix with the program's report.
    // That is why the checks below look for single texts and do not match the report as a whole.
    streams.environment = {"LD_DEBUG=files"};
    ProgramCopy::Run run = program.Start(c.arguments, streams);
    EXPECT_EQ(run.status, ALL_DONE) << run.errors;
    EXPECT_TRUE(Contains(ReadFile(program.Work(c.output)), c.bytes)) << run.errors;
    // The loader's lines name every object it maps: ours are among them.
    EXPECT_TRUE(Contains(run.errors, "file=libkavril3.so")) << run.errors;
    // The presence of our own libraries proves that the loader's lines arrived at all; without
    // that, the checks for absent names would pass on an empty log.
    EXPECT_TRUE(Contains(run.errors, "file=libtressil_user.so")) << run.errors;
    EXPECT_FALSE(Contains(run.errors, "libtressil_user_qt.so")) << run.errors;
    // The common beginning of the Qt 6 library names, so one check covers whichever of them might
    // be loaded.
    EXPECT_FALSE(Contains(run.errors, "libQt6")) << run.errors;
    EXPECT_FALSE(Contains(run.errors, "libfontconfig")) << run.errors;
    // Compares two truth values, so it fails when GMime is missing where it is needed as well as
    // when it is loaded for a plain case.
    EXPECT_EQ(Contains(run.errors, "libgmime-3.0.so"), c.gmime) << run.errors;
}

// Three everyday runs without GMime and one that needs it. The last two differ only in how the
// mail writes the name, so that alone decides about the library.
const LoadedObjectsCase CONSOLE_OBJECTS_CASES[] = {
    {"UuEncode", {"-n", "-eu", "DATA.BIN"}, "DATA.uue", "begin 644 DATA.BIN", false},
    {"UuDecode", {"-n", "PIC.uue"}, "pic.jpg", Picture(), false},
    {"MimeDecode", {"-n", "MAIL.txt"}, "m.bin", "data\n", false},
    {"MimeDecodeOfANameWithACharset", {"-n", "MAIL2.txt"}, "m\xc3\xa9.bin", "data\n", true},
};

INSTANTIATE_TEST_SUITE_P(Runs, ConsoleObjects, ::testing::ValuesIn(CONSOLE_OBJECTS_CASES),
                         [](const auto& info) { return std::string(info.param.title); });

}  // namespace
