// The encode job as the shell sees it: output names, results, the part table,
// files closed and cleaned up, read and write failures through the system
// call seam, inputs whose size is not what the platform said, and names that
// must not break the text they go into.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "encoder/encoder.h"
#include "jobcore/jobstate.h"
#include "jobcore/settings.h"
#include "kavril3.h"
#include "platform/syscalls.h"
#include "posting.h"
#include "seam_recorder.h"
#include "support.h"
#include "templates.h"
#include "testsupport/files.h"
#include "testsupport/random_bytes.h"

namespace encoder_test {
namespace {

using codec::CodeMethod;
using testsupport::Exists;
using testsupport::RandomBytes;
using testsupport::ReadFile;
using testsupport::ScratchDirectory;
using testsupport::WriteFile;

// Walks the library's whole handle table, where a free slot has a systemHandle of -1. It looks at
// every slot and not just the ones a test used, so an input or a part left open by any earlier
// step in the same process also makes it false.
bool AllHandlesFree() {
    for (int h = 0; h < KV_MAX_HANDLES; ++h) {
        if (KVTEST()[h].systemHandle != -1) {
            return false;
        }
    }
    return true;
}

// An empty override lets the name come from input. Parts count from 1, and total decides whether a
// number goes into the name at all.
struct NameCase {
    const char* input;
    const char* override;
    CodeMethod method;
    int part;
    int total;
    const char* expected;
};

// With "Keep Long File Names" off: the names of 8 and 3 characters.
TEST(EncoderPartNames, SingleAndNumberedNames) {
    // Numbered names cut the base to six characters, even for a one-digit part: PICTURES gives
    // PICTUR1 and PICTUR12. The base ends at the first dot, so A.TAR.GZ gives A. An override is
    // taken whole for a single part, but in a set its extension gives way to the number and the
    // method's own. The dot in /o.d/ belongs to the directory and must not be taken for the start
    // of an extension.
    const NameCase cases[] = {
        {"PICTURES.ZIP", "", CodeMethod::UU, 1, 1, "PICTURES.uue"},
        {"PICTURES.ZIP", "", CodeMethod::UU, 1, 12, "PICTUR1.uue"},
        {"PICTURES.ZIP", "", CodeMethod::UU, 12, 12, "PICTUR12.uue"},
        {"AB.EXE", "", CodeMethod::XX, 1, 3, "AB1.xxe"},
        {"AB.EXE", "", CodeMethod::MIME, 1, 1, "AB.mme"},
        {"AB.EXE", "", CodeMethod::BinHex, 1, 1, "AB.hqx"},
        {"AB.EXE", "", CodeMethod::YEnc, 2, 3, "AB2.yenc"},
        {"A.TAR.GZ", "", CodeMethod::UU, 1, 1, "A.uue"},
        {"NODOT", "", CodeMethod::UU, 1, 1, "NODOT.uue"},
        {"NODOT", "", CodeMethod::XX, 2, 5, "NODOT2.xxe"},
        {"NAME.EXT", "/out/SEND.TXT", CodeMethod::UU, 1, 1, "/out/SEND.TXT"},
        {"NAME.EXT", "/out/SEND.TXT", CodeMethod::UU, 3, 4, "/out/SEND3.uue"},
        {"NAME.EXT", "/o.d/LONGERNAME", CodeMethod::UU, 10, 11, "/o.d/LONGER10.uue"},
    };
    ResetSettings();
    TheSettings().decodelongnames = 0;
    for (const NameCase& c : cases) {
        // The job state is one global record, so each case starts from a fresh one and sets its
        // override after the reset.
        ResetJobState();
        SetText(TheJob().outputOverride, c.override);
        char out[PATH_TEXT_SIZE];
        encoder::BuildPartName(c.input, out, c.method, c.part, c.total);
        EXPECT_STREQ(out, c.expected) << c.input << " " << c.part << "/" << c.total;
    }
    // Settings and job state outlive the test, so they are put back for the tests that follow. The
    // checks in the loop are EXPECT and not ASSERT, so a failed case still gets here.
    ResetJobState();
    ResetSettings();
}

// With "Keep Long File Names" on (the default): the whole base name, and part
// numbers of as many digits as the set needs, so that the names sort.
TEST(EncoderPartNames, LongNamesKeepTheWholeBaseAndSortByPart) {
    // The width of the number comes from the total and not from the part: part 7 of 9 is 7, part 5
    // of 99 is 05, part 3 of 40 is 03. Here the base ends at the last dot, so A.TAR.GZ keeps
    // A.TAR, and a dot that opens the name, as in .profile, starts no extension.
    const NameCase cases[] = {
        {"PICTURES.ZIP", "", CodeMethod::UU, 1, 1, "PICTURES.uue"},
        {"PICTURES.ZIP", "", CodeMethod::UU, 1, 12, "PICTURES01.uue"},
        {"PICTURES.ZIP", "", CodeMethod::UU, 12, 12, "PICTURES12.uue"},
        {"PICTURES.ZIP", "", CodeMethod::UU, 7, 9, "PICTURES7.uue"},
        {"photo.zip", "", CodeMethod::YEnc, 5, 99, "photo05.yenc"},
        {"my holiday.tar.gz", "", CodeMethod::XX, 3, 5, "my holiday.tar3.xxe"},
        {"résumé.pdf", "", CodeMethod::MIME, 1, 1, "résumé.mme"},
        {"A.TAR.GZ", "", CodeMethod::UU, 1, 1, "A.TAR.uue"},
        {".profile", "", CodeMethod::UU, 1, 1, ".profile.uue"},
        {"NODOT", "", CodeMethod::XX, 2, 15, "NODOT02.xxe"},
        {"NAME.EXT", "/out/SEND.TXT", CodeMethod::UU, 1, 1, "/out/SEND.TXT"},
        {"NAME.EXT", "/out/SEND.TXT", CodeMethod::UU, 3, 40, "/out/SEND03.uue"},
        {"NAME.EXT", "/o.d/LONGERNAME", CodeMethod::UU, 10, 11, "/o.d/LONGERNAME10.uue"},
    };
    ResetSettings();
    for (const NameCase& c : cases) {
        ResetJobState();
        SetText(TheJob().outputOverride, c.override);
        char out[PATH_TEXT_SIZE];
        encoder::BuildPartName(c.input, out, c.method, c.part, c.total);
        EXPECT_STREQ(out, c.expected) << c.input << " " << c.part << "/" << c.total;
    }
    ResetJobState();
}

// The input name fills a path buffer to its last character. If the extension were simply cut off
// at the end of the buffer, the output name would equal the input name and the job would write
// over its own source.
TEST(EncoderPartNames, ALongNameKeepsItsExtensionAndNeverNamesTheInput) {
    for (const std::int16_t longNames : {std::int16_t{0}, std::int16_t{1}}) {
        ResetJobState();
        TheSettings().decodelongnames = longNames;
        const std::string input(PATH_TEXT_SIZE - 1, 'n');
        char out[PATH_TEXT_SIZE];
        encoder::BuildPartName(input.c_str(), out, CodeMethod::UU, 1, 1);
        // The base gives up four characters for the extension: PATH_TEXT_SIZE - 5 letters, four
        // for .uue and one for the closing null fill the buffer exactly. The result is the same
        // with either setting, as a single part's base is not cut to six.
        EXPECT_EQ(std::string(out), std::string(PATH_TEXT_SIZE - 5, 'n') + ".uue");
    }
    ResetSettings();
}

// The estimates are read from the settings at each call, so the same functions are asked again
// after the line end and the checksum setting change.
TEST(EncoderEstimates, FollowTheLineEndAndTheChecksumSetting) {
    ResetSettings();
    TheSettings().encodecrlf = EOL_CRLF;
    TheSettings().encodechecksum = 1;
    EXPECT_EQ(encoder::HeaderEstimate(codec::FORMAT_SIMTEL), 50);
    EXPECT_EQ(encoder::TrailerEstimate(codec::FORMAT_SIMTEL), 99);
    EXPECT_EQ(encoder::HeaderEstimate(codec::FORMAT_BITFTP), 186);
    TheSettings().encodecrlf = EOL_LF;
    TheSettings().encodechecksum = 0;
    EXPECT_EQ(encoder::HeaderEstimate(codec::FORMAT_SHAR), 276);
    EXPECT_EQ(encoder::TrailerEstimate(codec::FORMAT_SHAR), 401);
    EXPECT_EQ(encoder::TrailerEstimate(codec::FORMAT_BITFTP), 2);
    // These formats add no text of their own, so both estimates must be 0. The list also holds 0,
    // which stands for no format chosen, and the number 2.
    for (const int none :
         {static_cast<int>(codec::FORMAT_SINGLE_FILE), static_cast<int>(codec::FORMAT_POST_201),
          static_cast<int>(codec::FORMAT_AOL), static_cast<int>(codec::FORMAT_SQUIRREL), 0, 2}) {
        // The checksum is switched back on, as the lines above left it off; otherwise a zero could
        // come from the setting and not from the format.
        TheSettings().encodechecksum = 1;
        EXPECT_EQ(encoder::HeaderEstimate(static_cast<int16_t>(none)), 0) << none;
        EXPECT_EQ(encoder::TrailerEstimate(static_cast<int16_t>(none)), 0) << none;
    }
    ResetSettings();
}

// Having no format gives -1, apart from the 0 of a finished job and the -2 of one that failed. The
// job closes the input on this path too, although it never wrote anything.
TEST(EncoderResults, NoFormatChosenWritesNothingAndClosesTheInput) {
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    Apply({0, CodeMethod::UU, true, false, 60000});
    WriteFile("NAME.EXT", "abc");
    EXPECT_EQ(RunEncode("NAME.EXT"), -1);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"NAME.EXT"});
    EXPECT_TRUE(AllHandlesFree());
}

TEST(EncoderResults, AStoredRowThatCannotBeEncodedWritesTheRowTheDialogWouldSelect) {
    const std::string input = RandomBytes(10000, 4);
    // Runs one job in a fresh directory and returns the format recorded in the job, then every
    // output name with its contents. Two runs compare equal only if the job recorded the same
    // format and wrote the same files. The input is left out of the string.
    const auto encodeAs = [&](int16_t format) {
        ScratchDirectory dir(ScratchDirectory::Enter::Yes);
        Apply({format, CodeMethod::UU, true, false, 4500});
        WriteFile("NAME.EXT", input);
        EXPECT_EQ(RunEncode("NAME.EXT"), 0) << format;
        std::string parts = std::to_string(TheJob().fileFormat) + ":";
        for (const std::string& name : dir.Entries()) {
            if (name != "NAME.EXT") {
                parts += name + "=" + ReadFile(name) + ";";
            }
        }
        return parts;
    };
    // A named format that cannot be encoded falls to another named one, while numbers outside the
    // known rows, negative ones included, fall to the single file. The recorded format is compared
    // as well, so the job must store the row it wrote and not the one it was given.
    const struct {
        int16_t stored;
        int16_t written;
    } cases[] = {
        {codec::FORMAT_POST_201, codec::FORMAT_XMITBIN},
        {codec::FORMAT_AOL, codec::FORMAT_QXZ},
        {codec::FORMAT_SQUIRREL, codec::FORMAT_QXZ},
        {1, codec::FORMAT_SINGLE_FILE},
        {99, codec::FORMAT_SINGLE_FILE},
        {-5, codec::FORMAT_SINGLE_FILE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encodeAs(c.stored), encodeAs(c.written)) << c.stored;
    }
}

TEST(EncoderResults, DoneLeavesThePartTableAndNoOpenHandle) {
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    Apply({codec::FORMAT_SIMTEL, CodeMethod::UU, true, false, 4500});
    WriteFile("NAME.EXT", RandomBytes(10000, 1));
    ASSERT_EQ(RunEncode("NAME.EXT"), 0);
    const int total = TheJob().partCount;
    // With fewer than three parts the loop would not test a middle entry, one that is neither
    // first nor last.
    ASSERT_GE(total, 3);
    for (int k = 1; k <= total; ++k) {
        EXPECT_EQ(PartAt(k).part, k);
        EXPECT_STREQ(PartAt(k).path,
                     ExpectedPartName("NAME.EXT", CodeMethod::UU, k, total).c_str());
    }
    // The entry after the last part has part number 0, which marks the end of the table.
    EXPECT_EQ(PartAt(total + 1).part, 0);
    EXPECT_EQ(TheJob().fileFormat, codec::FORMAT_SIMTEL);
    EXPECT_EQ(TheJob().codeMethod, CodeMethod::UU);
    // After the job the output path still holds the name of the last part written.
    EXPECT_STREQ(TheJob().outputPath,
                 ExpectedPartName("NAME.EXT", CodeMethod::UU, total, total).c_str());
    EXPECT_TRUE(AllHandlesFree());
}

TEST(EncoderResults, AnOutputNameInAnotherDirectoryIsUsedAndRecordedWhole) {
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    // The directory is made beforehand, so the test does not rely on the job to create it.
    ASSERT_EQ(mkdir("out", 0700), 0);
    Apply({codec::FORMAT_X_FILE, CodeMethod::UU, true, false, 4500});
    // The override names a .TXT file, but in a set only its directory and base are kept, so the
    // parts become out/SEND1.uue, out/SEND2.uue and so on.
    SetText(TheJob().outputOverride, "out/SEND.TXT");
    const std::string input = RandomBytes(10000, 2);
    WriteFile("NAME.EXT", input);
    ASSERT_EQ(RunEncode("NAME.EXT", 1), 0);
    const int total = TheJob().partCount;
    for (int k = 1; k <= total; ++k) {
        EXPECT_TRUE(Exists("out/SEND" + std::to_string(k) + ".uue"));
        EXPECT_EQ(std::string(PartAt(k).path), "out/SEND" + std::to_string(k) + ".uue");
    }
    // The records name the very files, so cleanup takes these and nothing beside the input.
    WriteFile("SEND1.uue", "not ours");
    RemovePartFiles();
    EXPECT_EQ(ReadFile("SEND1.uue"), "not ours");
    EXPECT_FALSE(Exists("out/SEND1.uue"));
}

TEST(EncoderResults, UnknownMethodSettingEncodesUu) {
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    Apply({codec::FORMAT_SINGLE_FILE, CodeMethod::UU, false, false, 60000});
    // Set after Apply, which puts a valid method into the settings.
    TheSettings().encodemethod = 181;
    WriteFile("A.B", "abc");
    ASSERT_EQ(RunEncode("A.B"), 0);
    // The character # is 32 + 3, for a line of three bytes. The bytes of abc split into the
    // six-bit values 24, 22, 9 and 35, and adding 32 to each gives 86)C. The lone backtick is the
    // line of length zero that ends the data.
    EXPECT_EQ(ReadFile("A.uue"), "begin 644 A.B\n#86)C\n`\nend\n");
}

// --- Failures of the system ---------------------------------------------------

int gFailFd = -1;
// The number of calls let through before the failure begins. It is tested and then lowered, so 3
// lets three calls pass and fails the fourth. It goes on below zero, so every later call fails
// too.
int gCallsBeforeFailure = 0;

// Only reads of the input are counted and failed. The descriptor is compared first, so reads of
// other files do not use up the count.
ssize_t FailingRead(int fd, void* buffer, size_t count) {
    if (fd == gFailFd && gCallsBeforeFailure-- <= 0) {
        errno = EIO;
        return -1;
    }
    return platform::RealSysCalls().read(fd, buffer, count);
}

// Fails writes to anything but the input. It claims half the bytes and sets ENOSPC, though nothing
// is written, so code that takes any positive result as success would leave a cut file. Code that
// retries the rest gets ever smaller halves, 100 left, then 50, 25, 13, 7, 4, 2 and 1, where the
// result is -1 and the retries end.
ssize_t FullDiskWrite(int fd, const void* buffer, size_t count) {
    if (fd != gFailFd && gCallsBeforeFailure-- <= 0) {
        errno = ENOSPC;
        return count > 1 ? static_cast<ssize_t>(count / 2) : -1;
    }
    return platform::RealSysCalls().write(fd, buffer, count);
}

off_t gReportedSize = 0;

// The real call runs first and only the size is replaced, so the file type and mode stay true.
// Other descriptors get true answers.
int LyingFstat(int fd, struct stat* status) {
    const int result = platform::RealSysCalls().fstat(fd, status);
    if (fd == gFailFd && result == 0) {
        status->st_size = gReportedSize;
    }
    return result;
}

// Runs the job with the system call table `calls` in force from the moment
// the input is open.
int RunWithCalls(const std::string& name, platform::SysCalls calls) {
    const int16_t input = KVLOPEN(name.c_str(), OF_READ, 0);
    EXPECT_GE(input, 0);
    gFailFd = KVFDTONORMFD(input);
    SetText(TheJob().inputPath, name.c_str());
    platform::ScopedSysCalls scoped(calls);
    return ResultCode(encoder::EncodeJob(nullptr, input, 0));
}

// The reads of the input: how many bytes went through the library's own
// buffer and how many in all.
int16_t gInput = -1;
size_t gBufferedBytes = 0;
size_t gAllBytes = 0;

// A read counts as buffered when its target is the start of the handle's own buffer. Results of 0
// or -1 are not added, since -1 turned into a size_t would wrap to a huge number.
ssize_t CountingRead(int fd, void* buffer, size_t count) {
    const ssize_t got = platform::RealSysCalls().read(fd, buffer, count);
    if (fd == gFailFd && got > 0) {
        gAllBytes += static_cast<size_t>(got);
        if (buffer == KVTEST()[gInput].buffer) {
            gBufferedBytes += static_cast<size_t>(got);
        }
    }
    return got;
}

// Past the library's first 64 KiB, a large input goes from the file straight
// into the encoder's memory: none of it is copied through the library's
// buffer. The text is that of the lines one by one.
TEST(EncoderReads, PastTheFirst64KiBTheInputIsReadStraightIntoTheEncoder) {
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    Apply({codec::FORMAT_SINGLE_FILE, CodeMethod::UU, false, false, 60000});
    // The odd 17 bytes keep the size from being a multiple of 45, the bytes in a full UU line, so
    // the last line is a short one of 20 bytes.
    const std::string input = RandomBytes(3 * 1024 * 1024 + 17, 21);
    WriteFile("BIG.BIN", input);
    // Opened here and not through RunWithCalls, because CountingRead needs the library handle to
    // find the buffer it compares with.
    gInput = KVLOPEN("BIG.BIN", OF_READ, 0);
    ASSERT_GE(gInput, 0);
    gFailFd = KVFDTONORMFD(gInput);
    gBufferedBytes = 0;
    gAllBytes = 0;
    SetText(TheJob().inputPath, "BIG.BIN");
    platform::SysCalls calls = platform::RealSysCalls();
    calls.read = CountingRead;
    {
        platform::ScopedSysCalls scoped(calls);
        ASSERT_EQ(ResultCode(encoder::EncodeJob(nullptr, gInput, 0)), 0);
    }
    // Equality means each byte was read from the system once: nothing was skipped and nothing read
    // again on the change from buffered to direct reading.
    EXPECT_EQ(gAllBytes, input.size());
    // The bound leaves 32 KiB above the first 64 KiB, 98304 bytes in all, far below the three
    // megabytes that would show up if the buffer were still in use.
    EXPECT_LE(gBufferedBytes, size_t{65536} + 32768);
    std::string expected = "begin 644 BIG.BIN\n";
    for (const std::string& line : ReferenceLines(CodeMethod::UU, input)) {
        expected += line + "\n";
    }
    expected += "`\nend\n";
    EXPECT_TRUE(SameBytes(ReadFile("BIG.uue"), expected));
}

// The parameter is the output format.
class ReadFailure : public ::testing::TestWithParam<int16_t> {};

TEST_P(ReadFailure, EndsTheJobAndLeavesNothing) {
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    Apply({GetParam(), CodeMethod::UU, true, false, 4500});
    WriteFile("NAME.EXT", RandomBytes(100000, 3));
    platform::SysCalls calls = platform::RealSysCalls();
    calls.read = FailingRead;
    gCallsBeforeFailure = 3;  // after a few parts are written
    EXPECT_EQ(RunWithCalls("NAME.EXT", calls), -2);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"NAME.EXT"});
    EXPECT_TRUE(AllHandlesFree());
    // The batch record outlives the job, so its open flag is checked apart from the handle table:
    // a closed handle alone would not show that the flag was cleared.
    EXPECT_FALSE(encoder::TheEncoderBatch().outputOpen);
}

INSTANTIATE_TEST_SUITE_P(EncoderFormats, ReadFailure,
                         ::testing::Values(codec::FORMAT_SINGLE_FILE, codec::FORMAT_SIMTEL));

// The parameters are the format, the code method and the number of writes that succeed before the
// disk is full.
class WriteFailure : public ::testing::TestWithParam<std::tuple<int16_t, CodeMethod, int>> {};

// A full disk never ends as a finished job with a cut file.
TEST_P(WriteFailure, EndsTheJobAndRemovesTheOutput) {
    const auto [format, method, writesBefore] = GetParam();
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    Apply({format, method, true, false, 4500});
    WriteFile("NAME.EXT", RandomBytes(100000, 4));
    platform::SysCalls calls = platform::RealSysCalls();
    calls.write = FullDiskWrite;
    gCallsBeforeFailure = writesBefore;
    EXPECT_EQ(RunWithCalls("NAME.EXT", calls), -2);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"NAME.EXT"});
    EXPECT_TRUE(AllHandlesFree());
}

// A count of 0 fails the very first write, before any output exists on disk; the higher counts
// fail after some of the text has gone out.
INSTANTIATE_TEST_SUITE_P(
    EncoderCases, WriteFailure,
    ::testing::Values(std::make_tuple(codec::FORMAT_SINGLE_FILE, CodeMethod::UU, 0),
                      std::make_tuple(codec::FORMAT_SINGLE_FILE, CodeMethod::UU, 5),
                      std::make_tuple(codec::FORMAT_SINGLE_FILE, CodeMethod::MIME, 3),
                      std::make_tuple(codec::FORMAT_SINGLE_FILE, CodeMethod::BinHex, 3),
                      std::make_tuple(codec::FORMAT_SIMTEL, CodeMethod::UU, 0),
                      std::make_tuple(codec::FORMAT_SIMTEL, CodeMethod::XX, 7)));

// The name becomes the test's suffix, so it may hold only letters, digits and underscores, as
// GoogleTest requires.
struct SizeCase {
    const char* name;
    JobSetup setup;
    size_t bytes;          // in the file
    int64_t reportedSize;  // what the platform says
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SizeCase. Without it a failure would print the struct as raw bytes.
void PrintTo(const SizeCase& c, std::ostream* out) {
    *out << c.name;
}

class InputSize : public ::testing::TestWithParam<SizeCase> {};

// The parts, the sizes in the texts and a BinHex header's length come from
// the size the platform gives at the start: an input that holds more or
// fewer bytes (one that grew or shrank while it was read) ends the job with
// a message, and nothing of it is left.
TEST_P(InputSize, OtherThanTheSizeSaidEndsTheJobAndLeavesNothing) {
    const SizeCase& c = GetParam();
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    // Must be alive before the job runs, as it collects the messages the job shows.
    jobtest::SeamRecorder seam;
    Apply(c.setup);
    WriteFile("NAME.EXT", RandomBytes(c.bytes, 5));
    platform::SysCalls calls = platform::RealSysCalls();
    calls.fstat = LyingFstat;
    gReportedSize = c.reportedSize;
    EXPECT_EQ(RunWithCalls("NAME.EXT", calls), -2);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"NAME.EXT"});
    EXPECT_TRUE(AllHandlesFree());
    // Exactly one message is wanted, and the check is an ASSERT because the next line reads the
    // first entry.
    ASSERT_EQ(seam.messages.size(), 1u);
    // The second figure is the file's true size, while LyingFstat repeats the false one for as
    // long as the job runs. So the job cannot get it by asking fstat about the input again.
    EXPECT_EQ(seam.messages[0].text, "Input File NAME.EXT Changed While Being Read:\r\nSize " +
                                         std::to_string(c.reportedSize) + " Bytes at the Start, " +
                                         std::to_string(c.bytes) + " Bytes Now.");
}

// The two SingleUu cases differ by one byte in each direction, 3000 against 3001, so a comparison
// that is off by one fails. The others are far apart: SimTelMore plans its parts for 9000 bytes
// and meets 20000, and BinHexMore announces 10 bytes and meets 1000.
INSTANTIATE_TEST_SUITE_P(
    EncoderInputSize, InputSize,
    ::testing::Values(
        SizeCase{
            "SimTelMore", {codec::FORMAT_SIMTEL, CodeMethod::UU, true, false, 4500}, 20000, 9000},
        SizeCase{
            "SimTelFewer", {codec::FORMAT_SIMTEL, CodeMethod::UU, false, false, 4500}, 3000, 20000},
        SizeCase{"SingleUuFewer",
                 {codec::FORMAT_SINGLE_FILE, CodeMethod::UU, true, true, 4500},
                 3000,
                 3001},
        SizeCase{"SingleUuMore",
                 {codec::FORMAT_SINGLE_FILE, CodeMethod::UU, true, true, 4500},
                 3001,
                 3000},
        SizeCase{"MimeFewer",
                 {codec::FORMAT_SINGLE_FILE, CodeMethod::MIME, true, false, 4500},
                 100,
                 100000},
        SizeCase{"BinHexMore",
                 {codec::FORMAT_SINGLE_FILE, CodeMethod::BinHex, false, false, 4500},
                 1000,
                 10}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

// --- Names in the text ---------------------------------------------------------

TEST(EncoderNames, ControlCharactersNeverReachTheText) {
    char out[64];
    encoder::TextName("a\nb\rc\x7f\x01.zip", out, sizeof out);
    EXPECT_STREQ(out, "a?b?c??.zip");
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    Apply({codec::FORMAT_ALT_BINARIES_1, CodeMethod::UU, false, false, 4500});
    const std::string name = "x\nEnd_of_Section\n.zip";
    WriteFile(name, "abc");
    ASSERT_EQ(RunEncode(name), 0);
    // The file on disk keeps the raw line feeds; only the name written into the text is changed.
    const std::string text = ReadFile("x\nEnd_of_Section\n.uue");
    // A search from the back that may start only at position 0 tests whether the text begins with
    // this string.
    EXPECT_EQ(text.rfind("Subject: x?End_of_Section?.zip (1/1)\n\n", 0), 0u) << text;
    EXPECT_NE(text.find("\nbegin 644 x?End_of_Section?.zip\n"), std::string::npos);
}

struct WordCase {
    const char* word;
    const char* expected;
};

// Words made of plain characters stay bare, and the rest go into single quotes, where the shell
// expands nothing. A single quote cannot stand inside such quotes, so it closes them, adds an
// escaped quote and opens them again. The empty word becomes two quotes, or it would vanish from
// the command.
TEST(EncoderNames, ShellWordsAreTakenLiterally) {
    const WordCase cases[] = {
        {"NAME.EXT", "NAME.EXT"},
        {"a-b_c+d,e@f%g:h=i", "a-b_c+d,e@f%g:h=i"},
        {"my file.zip", "'my file.zip'"},
        {"it's", "'it'\\''s'"},
        {"$(rm -rf ~)", "'$(rm -rf ~)'"},
        {"`x`;y|z&", "'`x`;y|z&'"},
        {"~user", "'~user'"},
        {"", "''"},
    };
    for (const WordCase& c : cases) {
        char out[128];
        ASSERT_TRUE(encoder::ShellWord(c.word, out, sizeof out)) << c.word;
        EXPECT_STREQ(out, c.expected);
    }
    // The word needs seven bytes with its null and has four. The call must report failure and not
    // hand back a shortened word, which would name a different file.
    char small[4];
    EXPECT_FALSE(encoder::ShellWord("abcdef", small, sizeof small));
}

}  // namespace
}  // namespace encoder_test
