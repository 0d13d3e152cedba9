// The built program run as a script runs it: without a display, in a work
// directory of its own, with its TRESSIL.INI and TRESSIL.HLP beside it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"
#include "testsupport/files.h"
#include "testsupport/random_bytes.h"
#include "testsupport/run_shell.h"

namespace {

using shelltest::ProgramCopy;
using testsupport::Exists;
using testsupport::RandomBytes;
using testsupport::ReadFile;
using testsupport::WriteFile;

// The exit statuses the README documents.
constexpr int ALL_DONE = 0;
constexpr int STARTUP_FAILED = 1;
constexpr int JOB_FAILED = 2;
constexpr int CHECKSUM_ERRORS = 3;
constexpr int APPARENTLY = 4;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

struct MethodCase {
    const char* option;     // -e and the method letter
    const char* extension;  // of the output
    const char* firstLine;  // what the output starts with
};

void PrintTo(const MethodCase& c, std::ostream* out) {
    *out << c.option;
}

class ConsoleEncode : public ::testing::TestWithParam<MethodCase> {};

TEST_P(ConsoleEncode, EncodesWithoutQuestionsAndDecodesWhatItWrote) {
    const MethodCase& c = GetParam();
    ProgramCopy program;
    program.Configure({});
    const std::string input = RandomBytes(20000, 7);
    WriteFile(program.Work("DATA.BIN"), input);

    ProgramCopy::Run encoded = program.Start({"-n", c.option, "DATA.BIN"});
    EXPECT_EQ(encoded.status, ALL_DONE) << encoded.errors;
    // A command-line set is not reported.
    EXPECT_EQ(encoded.errors, "");
    const std::string output = program.Work(std::string("DATA") + c.extension);
    ASSERT_TRUE(Exists(output));
    EXPECT_TRUE(Contains(ReadFile(output), c.firstLine));

    std::remove(program.Work("DATA.BIN").c_str());
    ProgramCopy::Run decoded = program.Start({"-n", std::string("DATA") + c.extension});
    EXPECT_EQ(decoded.status, ALL_DONE) << decoded.errors;
    EXPECT_EQ(decoded.errors, "");
    EXPECT_TRUE(ReadFile(program.Work("DATA.BIN")) == input);
}

INSTANTIATE_TEST_SUITE_P(
    EachMethod, ConsoleEncode,
    ::testing::Values(MethodCase{"-eu", ".uue", "begin 644 DATA.BIN"},
                      MethodCase{"-ex", ".xxe", "begin 644 DATA.BIN"},
                      MethodCase{"-em", ".mme", "Content-Transfer-Encoding: BASE64"},
                      MethodCase{"-eb", ".hqx", "(This file must be converted with BinHex"}),
    [](const auto& info) { return std::string(info.param.extension + 1); });

TEST(ConsoleCommandLine, MultiPartOutputIsJoinedAgainWithJ) {
    ProgramCopy program;
    // SimTel parts of at most 4500 bytes take a little less than 3150 bytes
    // of input each; the join is off in the file, so that only -J turns it
    // on.
    program.Configure({{"encodetype", "5"},
                       {"encodeoutputsize", "4500"},
                       {"decodejoin", "0"},
                       {"encodechecksum", "1"}});
    const std::string input = RandomBytes(9000, 11);
    WriteFile(program.Work("PICTURES.ZIP"), input);
    ProgramCopy::Run encoded = program.Start({"-n", "-eu", "PICTURES.ZIP"});
    ASSERT_EQ(encoded.status, ALL_DONE) << encoded.errors;
    for (const char* part : {"PICTUR1.uue", "PICTUR2.uue", "PICTUR3.uue"}) {
        EXPECT_TRUE(Exists(program.Work(part))) << part;
    }
    EXPECT_FALSE(Exists(program.Work("PICTUR4.uue")));

    std::remove(program.Work("PICTURES.ZIP").c_str());
    ProgramCopy::Run decoded =
        program.Start({"-n", "-j", "PICTUR1.uue", "PICTUR2.uue", "PICTUR3.uue"});
    EXPECT_EQ(decoded.status, ALL_DONE) << decoded.errors;
    EXPECT_TRUE(ReadFile(program.Work("PICTURES.ZIP")) == input);
    // The joined input was a temporary file beside the inputs, and it is gone;
    // the inputs stay.
    EXPECT_EQ(
        testsupport::ListDirectory(program.workDir()),
        (std::vector<std::string>{"PICTUR1.uue", "PICTUR2.uue", "PICTUR3.uue", "PICTURES.ZIP"}));
}

TEST(ConsoleCommandLine, OutputNamedWithO) {
    ProgramCopy program;
    program.Configure({});
    const std::string input = RandomBytes(1000, 3);
    WriteFile(program.Work("DATA.BIN"), input);
    ProgramCopy::Run encoded = program.Start({"-n", "-eu", "-o", "SEND.TXT", "DATA.BIN"});
    EXPECT_EQ(encoded.status, ALL_DONE) << encoded.errors;
    EXPECT_FALSE(Exists(program.Work("DATA.uue")));
    ASSERT_TRUE(Exists(program.Work("SEND.TXT")));
    EXPECT_TRUE(ReadFile(program.Work("SEND.TXT")).starts_with("begin 644 DATA.BIN"));

    ProgramCopy::Run decoded = program.Start({"-n", "-oCOPY.BIN", "SEND.TXT"});
    EXPECT_EQ(decoded.status, ALL_DONE) << decoded.errors;
    EXPECT_TRUE(ReadFile(program.Work("COPY.BIN")) == input);

    // A decoded file is made beside its input under the name alone, cut as
    // names from the input are.
    ProgramCopy::Run elsewhere =
        program.Start({"-n", "-o", "/nonexistent/dir/LONGNAME.BINARY", "SEND.TXT"});
    EXPECT_EQ(elsewhere.status, ALL_DONE) << elsewhere.errors;
    EXPECT_TRUE(ReadFile(program.Work("LONGNAME.BIN")) == input);
}

TEST(ConsoleCommandLine, EOnAnEncodedNameEncodesIt) {
    ProgramCopy program;
    // By file name a .UUE is decoded; -e encodes it all the same.
    program.Configure({{"decodemethod", "180"}});
    WriteFile(program.Work("FILE.UUE"), "not really encoded\r\n");
    ProgramCopy::Run run = program.Start({"-n", "-e", "FILE.UUE"});
    EXPECT_EQ(run.status, ALL_DONE) << run.errors;
    ASSERT_TRUE(Exists(program.Work("FILE.uue")));
    EXPECT_TRUE(ReadFile(program.Work("FILE.uue")).starts_with("begin 644 FILE.UUE"));
}

TEST(ConsoleCommandLine, QEndsTheOptionsAndIsQueuedAsAName) {
    ProgramCopy program;
    program.Configure({});
    WriteFile(program.Work("-q"), "a file named -q\n");
    WriteFile(program.Work("FILE.BIN"), "the second file\n");
    ProgramCopy::Run run = program.Start({"-n", "-eu", "-q", "FILE.BIN"});
    EXPECT_EQ(run.status, ALL_DONE) << run.errors;
    // Both went into the one Single File output of the set, named after the
    // first.
    ASSERT_TRUE(Exists(program.Work("-q.uue")));
    const std::string text = ReadFile(program.Work("-q.uue"));
    EXPECT_TRUE(Contains(text, "begin 644 -q\r\n"));
    EXPECT_TRUE(Contains(text, "begin 644 FILE.BIN\r\n"));
}

TEST(ConsoleCommandLine, SettingsComeFromBesideTheProgramNotFromTheWorkDirectory) {
    ProgramCopy program;
    program.Configure({{"encodemethod", "183"}});
    shelltest::WriteConfig(program.Work("TRESSIL.INI"), {{"encodemethod", "185"}});
    WriteFile(program.Work("DATA.BIN"), RandomBytes(100, 5));
    ProgramCopy::Run run = program.Start({"-n", "-e", "DATA.BIN"});
    EXPECT_EQ(run.status, ALL_DONE) << run.errors;
    EXPECT_TRUE(Exists(program.Work("DATA.xxe")));
    EXPECT_FALSE(Exists(program.Work("DATA.hqx")));
}

TEST(ConsoleCommandLine, NamesMayHoldBlanks) {
    ProgramCopy program;
    program.Configure({});
    WriteFile(program.Work("my data.bin"), RandomBytes(300, 9));
    ProgramCopy::Run run = program.Start({"-n", "-eu", "my data.bin"});
    EXPECT_EQ(run.status, ALL_DONE) << run.errors;
    EXPECT_TRUE(Exists(program.Work("my data.uue")));
}

TEST(ConsoleStartup, MissingHelpFileEndsWithItsMessage) {
    ProgramCopy program;
    program.Configure({});
    program.RemoveHelpFile();
    WriteFile(program.Work("DATA.BIN"), "data\n");
    ProgramCopy::Run run = program.Start({"-n", "-eu", "DATA.BIN"});
    EXPECT_EQ(run.status, STARTUP_FAILED);
    EXPECT_TRUE(
        Contains(run.errors, "File " + program.programDir() +
                                 "/TRESSIL.HLP is missing.\nPlease re-install Tressil or\n"))
        << run.errors;
    EXPECT_TRUE(Contains(run.errors, "Tressil project")) << run.errors;
    EXPECT_FALSE(Exists(program.Work("DATA.uue")));
}

TEST(ConsoleStartup, NoDisplayAndNoFileSaysWhatToDo) {
    ProgramCopy program;
    program.Configure({});
    ProgramCopy::Run run = program.Start({"-n"});
    EXPECT_EQ(run.status, STARTUP_FAILED);
    EXPECT_TRUE(Contains(run.errors, "file...")) << run.errors;
}

TEST(ConsoleQueue, FileThatCannotBeReadEndsTheProgram) {
    ProgramCopy program;
    program.Configure({});
    WriteFile(program.Work("DATA.BIN"), "data\n");
    ProgramCopy::Run run = program.Start({"-n", "-eu", "GONE.BIN", "DATA.BIN"});
    EXPECT_EQ(run.status, JOB_FAILED);
    EXPECT_TRUE(Contains(run.errors, "Can't read GONE.BIN")) << run.errors;
    // The rest of the set is abandoned.
    EXPECT_FALSE(Exists(program.Work("DATA.uue")));
}

TEST(ConsoleQueue, MoreFilesThanSlotsAreRefused) {
    ProgramCopy program;
    program.Configure({});
    std::vector<std::string> arguments = {"-n", "-eu"};
    for (int i = 0; i < 130; ++i) {
        std::string name = "F" + std::to_string(i) + ".BIN";
        WriteFile(program.Work(name), "file " + std::to_string(i) + "\n");
        arguments.push_back(name);
    }
    ProgramCopy::Run run = program.Start(arguments);
    EXPECT_EQ(run.status, JOB_FAILED);
    EXPECT_TRUE(Contains(run.errors,
                         "Tressil takes at most 128 files at a time.\n"
                         "2 files from F128.BIN on are left out."))
        << run.errors;
    // The 128 that found a slot are encoded, one after the other into the
    // output of the first.
    const std::string text = ReadFile(program.Work("F0.uue"));
    EXPECT_TRUE(Contains(text, "begin 644 F127.BIN"));
    EXPECT_FALSE(Contains(text, "begin 644 F128.BIN"));
}

TEST(ConsoleQueue, MoreThan99FilesAreNotJoined) {
    ProgramCopy program;
    program.Configure({{"decodemethod", "180"}});
    const std::string input = RandomBytes(500, 13);
    WriteFile(program.Work("ORIGINAL.BIN"), input);
    ASSERT_EQ(program.Start({"-n", "-eu", "ORIGINAL.BIN"}).status, ALL_DONE);
    std::remove(program.Work("ORIGINAL.BIN").c_str());
    // The first file holds the whole posting; the others only blank lines.
    std::vector<std::string> arguments = {"-n", "-j", "ORIGINAL.uue"};
    for (int i = 1; i < 101; ++i) {
        std::string name = "P" + std::to_string(i) + ".UUE";
        WriteFile(program.Work(name), "\r\n");
        arguments.push_back(name);
    }
    ProgramCopy::Run run = program.Start(arguments);
    EXPECT_EQ(run.status, JOB_FAILED);
    EXPECT_TRUE(Contains(run.errors,
                         "At most 99 files can be joined into one input.\n"
                         "2 files from P99.UUE on are left out."))
        << run.errors;
    EXPECT_TRUE(ReadFile(program.Work("ORIGINAL.BIN")) == input);
}

// Decodes that end with result 0 but are not clean successes for a script.
TEST(ConsoleExitStatus, ChecksumDifferencesHaveTheirOwnStatus) {
    ProgramCopy program;
    // A multi-part posting carries the checksum of each part and of the
    // whole file.
    program.Configure({{"encodetype", "5"}, {"encodeoutputsize", "4500"}, {"encodechecksum", "1"}});
    WriteFile(program.Work("DATA.BIN"), RandomBytes(9000, 17));
    ASSERT_EQ(program.Start({"-n", "-eu", "DATA.BIN"}).status, ALL_DONE);
    std::string last = ReadFile(program.Work("DATA3.uue"));
    const size_t size = last.find("/9000 entire input file");
    ASSERT_NE(size, std::string::npos) << last;
    last.replace(size, 5, "/9001");
    WriteFile(program.Work("DATA3.uue"), last);
    std::remove(program.Work("DATA.BIN").c_str());
    ProgramCopy::Run run = program.Start({"-n", "-j", "DATA1.uue", "DATA2.uue", "DATA3.uue"});
    EXPECT_EQ(run.status, CHECKSUM_ERRORS) << run.errors;
    EXPECT_TRUE(Exists(program.Work("DATA.BIN")));

    // With the test of checksums off, the same decode is a success.
    program.Configure({{"decodetestchecksum", "0"}});
    std::remove(program.Work("DATA.BIN").c_str());
    run = program.Start({"-n", "-j", "DATA1.uue", "DATA2.uue", "DATA3.uue"});
    EXPECT_EQ(run.status, ALL_DONE) << run.errors;
}

TEST(ConsoleExitStatus, DecodeInSpiteOfInvalidLinesHasItsOwnStatus) {
    ProgramCopy program;
    program.Configure({});
    WriteFile(program.Work("DATA.BIN"), RandomBytes(4000, 19));
    ASSERT_EQ(program.Start({"-n", "-eu", "DATA.BIN"}).status, ALL_DONE);
    std::string text = ReadFile(program.Work("DATA.uue"));
    // A byte outside the UU alphabet in the third data line.
    size_t third = text.find("\r\nM", text.find("\r\nM", text.find("\r\nM") + 1) + 1);
    ASSERT_NE(third, std::string::npos);
    text[third + 10] = '~';
    WriteFile(program.Work("DATA.uue"), text);
    std::remove(program.Work("DATA.BIN").c_str());
    ProgramCopy::Run run = program.Start({"-n", "DATA.uue"});
    EXPECT_EQ(run.status, APPARENTLY) << run.errors;
    EXPECT_TRUE(Exists(program.Work("DATA.BIN")));
}

TEST(ConsoleProgram, IsBoundToBothLibrariesWhenLoaded) {
    std::string dynamic;
    ASSERT_EQ(testsupport::RunShell("readelf -d '" + std::string(TRESSIL_BIN_DIR) + "/tressil'",
                                    &dynamic),
              0);
    EXPECT_TRUE(Contains(dynamic, "(NEEDED)             Shared library: [libkavril3.so]"))
        << dynamic;
    EXPECT_TRUE(Contains(dynamic, "(NEEDED)             Shared library: [libvoltan.so]"))
        << dynamic;
}

}  // namespace
