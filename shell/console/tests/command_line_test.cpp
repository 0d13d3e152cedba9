// The command line: which arguments are options and which are names, what
// each option sets for the run, and what is refused with a hint.
#include "console/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "codec/file_formats.h"
#include "console/options.h"
#include "jobcore/jobstate.h"
#include "jobcore/settings.h"
#include "testsupport/files.h"

namespace {

using console::ApplyCommandLine;
using console::CommandLine;
using console::ParseCommandLine;
using console::ReportLevel;

// Runs argument lists through ParseCommandLine and ApplyCommandLine and checks what comes out.
// Parsing yields names, flags and an error text; applying writes to the global settings and job
// state, which the tests then read back. Because that state is shared, the fixture resets it
// around each test, and the table loops that apply their rows call SetUp again for each row. Path
// tests run inside a scratch directory, and the last two tests compare the table of long options
// with the manual page and the help.
class CommandLineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetSettings();
        ResetJobState();
    }
    void TearDown() override {
        ResetSettings();
        ResetJobState();
    }
};

// The brackets keep argument borders visible in a failure message: one argument "a b" shows as [a
// b], two as [a][b].
std::string Shown(const std::vector<std::string>& arguments) {
    std::string shown;
    for (const std::string& a : arguments) {
        shown += "[" + a + "]";
    }
    return shown;
}

// The single letters, and where the options end.
struct LetterCase {
    std::vector<std::string> arguments;
    // Expected in the order given, with words that look like options but come after the end of the
    // options.
    std::vector<std::string> names;
    bool forceEncode;
    int16_t encodemethod;  // the setting after ApplyCommandLine (UU unless changed)
    // True unless -n was taken as an option, in either case.
    bool askUser;
    std::string output;  // -o as given, "" for none
};

TEST_F(CommandLineTest, SingleLettersAndNames) {
    // A bundle counts as a whole: in "-nq" the q is no option, so the argument becomes a name and
    // its n has no effect, which is why askUser stays true. "-jneb" reads as -j, -n and -e with
    // the letter b. A bare "-e" forces encoding and leaves the method at UU.
    const LetterCase cases[] = {
        // -eu -n and one name: UU whatever the configuration says, no
        // questions.
        {{"-eu", "-n", "FILE.ZIP"}, {"FILE.ZIP"}, true, METHOD_UU, false, ""},
        {{"-EB", "a"}, {"a"}, true, METHOD_BINHEX, true, ""},
        {{"-eX", "a"}, {"a"}, true, METHOD_XX, true, ""},
        {{"-ey", "a"}, {"a"}, true, METHOD_YENC, true, ""},
        {{"-em", "a"}, {"a"}, true, METHOD_MIME, true, ""},
        {{"-e"}, {}, true, METHOD_UU, true, ""},
        // "/" starts a path, never an option.
        {{"/em", "/x", "a"}, {"/em", "/x", "a"}, false, METHOD_UU, true, ""},
        {{"-n", "/opt/in.uue"}, {"/opt/in.uue"}, false, METHOD_UU, false, ""},
        // A letter that is no option ends the options: it and all that
        // follows are names.
        {{"-q", "FILE"}, {"-q", "FILE"}, false, METHOD_UU, true, ""},
        {{"-n", "-q", "-j", "FILE"}, {"-q", "-j", "FILE"}, false, METHOD_UU, false, ""},
        {{"-nq", "FILE"}, {"-nq", "FILE"}, false, METHOD_UU, true, ""},
        {{"-h", "FILE"}, {"-h", "FILE"}, false, METHOD_UU, true, ""},
        {{"-j", "-N", "x"}, {"x"}, false, METHOD_UU, false, ""},
        // Letters may be bundled; -e takes the rest of its argument.
        {{"-jneb", "x"}, {"x"}, true, METHOD_BINHEX, false, ""},
        {{"-Jnu", "x"}, {"-Jnu", "x"}, false, METHOD_UU, true, ""},
        // -o takes the name behind it, glued or not, as given.
        {{"-o", "/out/SEND.TXT", "IN"}, {"IN"}, false, METHOD_UU, true, "/out/SEND.TXT"},
        {{"-Oa:b\\c~d", "-n", "IN"}, {"IN"}, false, METHOD_UU, false, "a:b\\c~d"},
        {{"-oa,b", "IN"}, {"IN"}, false, METHOD_UU, true, "a,b"},
        {{"-n", "-o", "-", "IN"}, {"IN"}, false, METHOD_UU, false, "-"},
        {{"-no", "x y", "IN"}, {"IN"}, false, METHOD_UU, false, "x y"},
        // "--" ends the options; a lone "-" is a name (standard input).
        {{"-n", "--", "-n", "--"}, {"-n", "--"}, false, METHOD_UU, false, ""},
        {{"--", "-eu"}, {"-eu"}, false, METHOD_UU, true, ""},
        {{"-n", "-", "x"}, {"-", "x"}, false, METHOD_UU, false, ""},
        // Each argument is one name, blanks and all.
        {{"-n", "my file.uue", "x"}, {"my file.uue", "x"}, false, METHOD_UU, false, ""},
        {{"plain", "-n"}, {"plain", "-n"}, false, METHOD_UU, true, ""},
        {{}, {}, false, METHOD_UU, true, ""},
    };
    for (const LetterCase& c : cases) {
        // GoogleTest calls SetUp once for the test, not for each row. Without this call the -n of
        // the first row would leave askUser false for the second.
        SetUp();
        const CommandLine line = ParseCommandLine(c.arguments);
        EXPECT_EQ(line.error, "") << Shown(c.arguments);
        EXPECT_EQ(line.names, c.names) << Shown(c.arguments);
        // output is an optional, so a missing -o compares as the empty string used in the table.
        EXPECT_EQ(line.output.value_or(""), c.output) << Shown(c.arguments);
        // Holds for the "-h" row as well, because a name follows it there; -h alone does ask for
        // help.
        EXPECT_FALSE(line.help) << Shown(c.arguments);
        // Only the letters: -o is applied in tests of its own.
        CommandLine letters = line;
        // Applying -o looks for the directory on disk, and "/out" need not exist on the machine
        // that runs the test. The copy leaves the parsed line as it was.
        letters.output.reset();
        // Stops at the first refused row, since the checks below would otherwise read settings
        // that were not applied.
        ASSERT_EQ(ApplyCommandLine(letters), "") << Shown(c.arguments);
        EXPECT_EQ(TheJob().forceEncode, c.forceEncode) << Shown(c.arguments);
        EXPECT_EQ(TheSettings().encodemethod, c.encodemethod) << Shown(c.arguments);
        EXPECT_EQ(TheJob().askUser, c.askUser) << Shown(c.arguments);
    }
}

// There is no reset between the calls on purpose of the check: each one has to overwrite what the
// last one set, from 0 to 1, back to 0 and to 1 again.
TEST_F(CommandLineTest, JAndTheLongJoinOptionsSetTheJoinForThisRun) {
    TheSettings().decodejoin = 0;
    ASSERT_EQ(ApplyCommandLine(ParseCommandLine({"-j", "A", "B"})), "");
    EXPECT_EQ(TheSettings().decodejoin, 1);
    ASSERT_EQ(ApplyCommandLine(ParseCommandLine({"--no-join", "A", "B"})), "");
    EXPECT_EQ(TheSettings().decodejoin, 0);
    ASSERT_EQ(ApplyCommandLine(ParseCommandLine({"--join", "A"})), "");
    EXPECT_EQ(TheSettings().decodejoin, 1);
}

// What each long option sets, in the settings of the run.
struct LongCase {
    std::vector<std::string> arguments;
    // The number of the posting style: 3 when no --format is given, 5 for "simtel", 10 for "shar".
    int16_t encodetype;
    int32_t encodeoutputsize;
    // Goes to 1 with --checksums and is 0 otherwise, while decodetestchecksum starts at 1 and is
    // cleared by --no-checksums. One option thus acts on both encoding and decoding.
    int16_t encodechecksum;
    int16_t decodetestchecksum;
    int16_t encodecrlf;
    // Empty unless --name was given; blanks within the name are kept.
    std::string nameOverride;
    // When both --quiet and --verbose are given, the later one holds.
    ReportLevel report;
};

TEST_F(CommandLineTest, LongOptionsSetTheirSettingsForThisRun) {
    // A fresh object, untouched by options. The simtel row takes its output size from here, so it
    // expects that choosing a style leaves the size alone.
    const Settings defaults;
    // Styles are found by full or short name and in either case: "UNIX shell (shar)" and "shar"
    // both give 10. Sizes take k and M as powers of 1024, so "64k" is 64 * 1024 = 65536 and "1M"
    // is 1048576, the largest size allowed. Values may be joined with "=" or stand in the next
    // argument.
    const LongCase cases[] = {
        {{"--format=simtel"},
         5,
         defaults.encodeoutputsize,
         0,
         1,
         EOL_CRLF,
         "",
         ReportLevel::Normal},
        {{"--format", "Alt.binaries 2"}, 7, 60000, 0, 1, EOL_CRLF, "", ReportLevel::Normal},
        {{"--format=UNIX shell (shar)"}, 10, 60000, 0, 1, EOL_CRLF, "", ReportLevel::Normal},
        {{"--format=shar"}, 10, 60000, 0, 1, EOL_CRLF, "", ReportLevel::Normal},
        {{"--format=single-file"}, 3, 60000, 0, 1, EOL_CRLF, "", ReportLevel::Normal},
        {{"--format=QXZ"}, 20, 60000, 0, 1, EOL_CRLF, "", ReportLevel::Normal},
        {{"--part-size=4500"}, 3, 4500, 0, 1, EOL_CRLF, "", ReportLevel::Normal},
        {{"--part-size", "64k"}, 3, 65536, 0, 1, EOL_CRLF, "", ReportLevel::Normal},
        {{"--part-size=1M"}, 3, 1048576, 0, 1, EOL_CRLF, "", ReportLevel::Normal},
        {{"--checksums"}, 3, 60000, 1, 1, EOL_CRLF, "", ReportLevel::Normal},
        {{"--no-checksums"}, 3, 60000, 0, 0, EOL_CRLF, "", ReportLevel::Normal},
        {{"--checksums", "--no-checksums"}, 3, 60000, 0, 0, EOL_CRLF, "", ReportLevel::Normal},
        {{"--line-ends=lf"}, 3, 60000, 0, 1, EOL_LF, "", ReportLevel::Normal},
        {{"--line-ends=CRLF"}, 3, 60000, 0, 1, EOL_CRLF, "", ReportLevel::Normal},
        {{"--name=pic.jpg"}, 3, 60000, 0, 1, EOL_CRLF, "pic.jpg", ReportLevel::Normal},
        {{"--name", "my pic.jpg"}, 3, 60000, 0, 1, EOL_CRLF, "my pic.jpg", ReportLevel::Normal},
        {{"--quiet"}, 3, 60000, 0, 1, EOL_CRLF, "", ReportLevel::Quiet},
        {{"--verbose"}, 3, 60000, 0, 1, EOL_CRLF, "", ReportLevel::Verbose},
        {{"--quiet", "--verbose"}, 3, 60000, 0, 1, EOL_CRLF, "", ReportLevel::Verbose},
        // Unambiguous beginnings of long names, as getopt_long takes them.
        {{"--form=simtel", "--verb"}, 5, 60000, 0, 1, EOL_CRLF, "", ReportLevel::Verbose},
    };
    for (const LongCase& c : cases) {
        SetUp();
        std::vector<std::string> arguments = c.arguments;
        // A name behind the options shows that a value in an argument of its own, as in "--format"
        // "Alt.binaries 2", is used up by its option and does not end up among the names.
        arguments.push_back("FILE");
        const CommandLine line = ParseCommandLine(arguments);
        ASSERT_EQ(line.error, "") << Shown(arguments);
        EXPECT_EQ(line.names, std::vector<std::string>{"FILE"}) << Shown(arguments);
        // The report level stays in the parsed line and is not a setting, so it is read from
        // there.
        EXPECT_EQ(line.report, c.report) << Shown(arguments);
        ASSERT_EQ(ApplyCommandLine(line), "") << Shown(arguments);
        const Settings& s = TheSettings();
        EXPECT_EQ(s.encodetype, c.encodetype) << Shown(arguments);
        EXPECT_EQ(s.encodeoutputsize, c.encodeoutputsize) << Shown(arguments);
        EXPECT_EQ(s.encodechecksum, c.encodechecksum) << Shown(arguments);
        EXPECT_EQ(s.decodetestchecksum, c.decodetestchecksum) << Shown(arguments);
        EXPECT_EQ(s.encodecrlf, c.encodecrlf) << Shown(arguments);
        EXPECT_EQ(std::string(TheJob().nameOverride), c.nameOverride) << Shown(arguments);
    }
}

// These requests are only flags in the parsed line; nothing is applied here. A request may follow
// other options, as --help does after -n.
TEST_F(CommandLineTest, HelpVersionAndTheStylesAreAskedFor) {
    EXPECT_TRUE(ParseCommandLine({"--help"}).help);
    EXPECT_TRUE(ParseCommandLine({"-h"}).help);
    EXPECT_TRUE(ParseCommandLine({"-n", "--help", "FILE"}).help);
    EXPECT_TRUE(ParseCommandLine({"--version"}).version);
    EXPECT_TRUE(ParseCommandLine({"--list-formats"}).listFormats);
    // After the options, they are names like any other.
    const CommandLine late = ParseCommandLine({"FILE", "--help"});
    EXPECT_FALSE(late.help);
    EXPECT_EQ(late.names, (std::vector<std::string>{"FILE", "--help"}));
}

// What is refused, and the start of what is said about it.
struct ErrorCase {
    std::vector<std::string> arguments;
    std::string error;
};

// These mistakes show from the arguments alone, so parsing reports them and no state needs a
// reset. The sizes 4499 and 1048577 lie one outside each end of the range, and the twenty nines
// are too large for a 64-bit integer. "--no" is the beginning of two options, so neither is
// chosen.
TEST_F(CommandLineTest, MistakesAreRefusedWithWhatIsWrong) {
    const ErrorCase cases[] = {
        {{"--frmat=simtel", "x"}, "unrecognized option '--frmat'; did you mean '--format'?"},
        {{"--colour", "x"}, "unrecognized option '--colour'"},
        {{"--no", "x"}, "option '--no' is ambiguous; it may be --no-checksums, --no-join"},
        {{"--join=yes", "x"}, "option '--join' takes no value"},
        {{"--format"}, "option '--format' takes a value"},
        {{"-o"}, "-o takes a name"},
        {{"-eq", "a"}, "-e takes one method letter, b, m, u, x or y (as in -eu), not 'q'"},
        {{"-eun", "a"}, "-e takes one method letter, b, m, u, x or y (as in -eu), not 'un'"},
        {{"--format=nonesuch", "x"}, "no posting style is named 'nonesuch'"},
        {{"--format=aol", "x"}, "the style 'AOL' is only decoded, never written"},
        {{"--part-size=4499", "x"}, "--part-size takes a number of bytes from 4500 to 1048576"},
        {{"--part-size=1048577", "x"}, "--part-size takes a number of bytes from 4500"},
        {{"--part-size=2M", "x"}, "--part-size takes a number of bytes from 4500"},
        {{"--part-size=10x", "x"}, "--part-size takes a number of bytes from 4500"},
        {{"--part-size=-5000", "x"}, "--part-size takes a number of bytes from 4500"},
        {{"--part-size=99999999999999999999", "x"}, "--part-size takes a number of bytes"},
        {{"--line-ends=cr", "x"}, "--line-ends takes lf or crlf, not 'cr'"},
        {{"--name=", "x"}, "--name takes a name"},
        {{"--directory=", "x"}, "--directory takes a directory"},
    };
    for (const ErrorCase& c : cases) {
        const CommandLine line = ParseCommandLine(c.arguments);
        // Only the beginning is compared, so a row can leave out the tail of a long message. An
        // empty error fails, as no row expects an empty text.
        EXPECT_TRUE(line.error.starts_with(c.error))
            << Shown(c.arguments) << " said: " << line.error;
    }
}

// -o and --directory, applied with the current directory a scratch one.
class CommandLinePaths : public CommandLineTest {
  protected:
    // As a member it is built before SetUp and destroyed after TearDown, and each test gets a new
    // one. Relative paths in the tests below resolve inside it.
    testsupport::ScratchDirectory scratch_{testsupport::ScratchDirectory::Enter::Yes};
};

// Applying splits the -o path: the last part goes to outputOverride and the directory, made
// absolute, to outputDirectory. "sub/out.bin" gives "out.bin" and the full path of sub, while a
// bare name gives the current directory.
TEST_F(CommandLinePaths, OutputNameIsTakenAsGivenFromTheCurrentDirectory) {
    // Has to exist first, because a path through a missing directory is refused.
    std::filesystem::create_directory(scratch_.File("sub"));
    ASSERT_EQ(ApplyCommandLine(ParseCommandLine({"-o", "sub/out.bin", "IN"})), "");
    EXPECT_STREQ(TheJob().outputOverride, "out.bin");
    EXPECT_EQ(TheJob().outputDirectory, scratch_.File("sub"));

    ASSERT_EQ(ApplyCommandLine(ParseCommandLine({"-o", "here.uue", "IN"})), "");
    EXPECT_STREQ(TheJob().outputOverride, "here.uue");
    EXPECT_EQ(TheJob().outputDirectory, scratch_.path());

    // An absolute path must end in the same split as a relative one.
    ASSERT_EQ(ApplyCommandLine(ParseCommandLine({"-o", scratch_.File("sub/abs.bin"), "IN"})), "");
    EXPECT_STREQ(TheJob().outputOverride, "abs.bin");
    EXPECT_EQ(TheJob().outputDirectory, scratch_.File("sub"));

    // --directory holds for the outputs that -o does not name.
    ASSERT_EQ(ApplyCommandLine(ParseCommandLine({"--directory=sub", "IN"})), "");
    // The calls before this one set a name, so the empty string shows that applying a line without
    // -o clears the old one.
    EXPECT_STREQ(TheJob().outputOverride, "");
    EXPECT_EQ(TheJob().outputDirectory, scratch_.File("sub"));
    // With both options given, -o decides: "x" lies in the current directory, so sub is not used.
    ASSERT_EQ(ApplyCommandLine(ParseCommandLine({"--directory=sub", "-o", "x", "IN"})), "");
    EXPECT_EQ(TheJob().outputDirectory, scratch_.path());

    // Standard output: scratch files go to the current directory, or the
    // one given.
    ASSERT_EQ(ApplyCommandLine(ParseCommandLine({"-o", "-", "IN"})), "");
    EXPECT_STREQ(TheJob().outputOverride, "-");
    EXPECT_EQ(TheJob().outputDirectory, scratch_.path());
    ASSERT_EQ(ApplyCommandLine(ParseCommandLine({"-o", "-", "--directory", "sub", "IN"})), "");
    EXPECT_EQ(TheJob().outputDirectory, scratch_.File("sub"));
}

// These lines are well formed, so parsing accepts them; the refusal comes from ApplyCommandLine,
// which looks at the disk, the length of names and the chosen style.
TEST_F(CommandLinePaths, PathsThatCannotBeUsedAreRefused) {
    std::filesystem::create_directory(scratch_.File("sub"));
    // A plain file, to stand where the rows below need a directory.
    testsupport::WriteFile(scratch_.File("file"), "x");
    // The limit of 128 applies to the last part of the path, so "sub/" is not counted and 129
    // letters are one too many. "sub/.." ends in no file name but leads to a directory, so it is
    // refused like "sub" itself.
    const ErrorCase cases[] = {
        {{"-o", "sub", "IN"}, "-o sub: is a directory"},
        {{"-o", "sub/", "IN"}, "-o sub/: is a directory"},
        {{"-o", "sub/..", "IN"}, "-o sub/..: is a directory"},
        {{"-o", "gone/x.bin", "IN"}, "-o gone/x.bin: no such directory: gone"},
        {{"-o", "file/x.bin", "IN"}, "-o file/x.bin: no such directory: file"},
        {{"-o", "sub/" + std::string(129, 'n'), "IN"},
         "the output name given with -o is longer than 128 characters"},
        {{"--directory=gone", "IN"}, "--directory=gone: no such directory"},
        {{"--directory=file", "IN"}, "--directory=file: not a directory"},
        {{"--name=" + std::string(129, 'n'), "IN"},
         "the name given with --name is longer than 128 characters"},
        // Standard output takes one output, never parts.
        {{"-eu", "--format=simtel", "-o", "-", "IN"},
         "-o - writes one output to standard output, but the style 'SimTel' writes parts"},
    };
    for (const ErrorCase& c : cases) {
        SetUp();
        const CommandLine line = ParseCommandLine(c.arguments);
        // Makes sure that the refusal checked below comes from applying and not from parsing.
        ASSERT_EQ(line.error, "") << Shown(c.arguments);
        const std::string problem = ApplyCommandLine(line);
        EXPECT_TRUE(problem.starts_with(c.error)) << Shown(c.arguments) << " said: " << problem;
    }
    // A name of 128 characters fits; a MIME message is one output in any
    // style.
    SetUp();
    // The whole argument has 132 characters, yet only the 128 after the slash count.
    EXPECT_EQ(ApplyCommandLine(ParseCommandLine({"-o", "sub/" + std::string(128, 'n'), "IN"})), "");
    SetUp();
    // The same style and output are refused with -eu in the table above; only the method differs.
    EXPECT_EQ(ApplyCommandLine(ParseCommandLine({"-em", "--format=simtel", "-o", "-", "IN"})), "");
}

// Walks the option table up to the entry with a null name, so a new option without a line in the
// manual fails here. Needs no fixture, as it changes no settings.
TEST(LongOptions, EveryOneIsToldInTheManualPage) {
    const std::string manual = testsupport::ReadFile(TRESSIL_SOURCE_DIR "/shell/tressil.1");
    // Gives one clear failure if the page could not be read, instead of one for each option.
    ASSERT_FALSE(manual.empty());
    for (const ::option* o = console::LongOptions(); o->name != nullptr; ++o) {
        // mdoc writes a hyphen of an option as "\-".
        std::string written = "Fl \\-";
        // "no-join" becomes "Fl \-no\-join", the form searched for in the page.
        for (const char* c = o->name; *c != '\0'; ++c) {
            // Both branches build a std::string because the two sides of a conditional need a
            // common type.
            written += *c == '-' ? std::string("\\-") : std::string(1, *c);
        }
        EXPECT_NE(manual.find(written), std::string::npos) << written;
    }
}

// Collects the option column of the help first and then looks for each long name in it, so the
// order of the two tables does not matter.
TEST(LongOptions, EveryOneIsToldInTheHelp) {
    std::string rows;
    for (const console::HelpRow* row = console::HelpRows(); row->option != nullptr; ++row) {
        // The line break keeps a match from running over the border between two rows.
        rows += std::string(row->option) + "\n";
    }
    for (const ::option* o = console::LongOptions(); o->name != nullptr; ++o) {
        // The table holds names without dashes, so they are added before the search.
        EXPECT_NE(rows.find(std::string("--") + o->name), std::string::npos) << o->name;
    }
}

}  // namespace
