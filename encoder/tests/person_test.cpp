// The encode job with the person in the loop, through the job seam: its
// messages, the save dialog and the overwrite question, the progress it
// reports, and Cancel pressed while a part is being written, found by the
// message pump that the job runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "encode_context.h"
#include "encoder/encoder.h"
#include "jobcore/jobstate.h"
#include "jobcore/services.h"
#include "jobcore/settings.h"
#include "kavril3.h"
#include "platform/syscalls.h"
#include "posting.h"
#include "seam_recorder.h"
#include "support.h"
#include "testsupport/files.h"
#include "testsupport/random_bytes.h"

namespace encoder_test {
namespace {

using codec::CodeMethod;
using jobtest::SeamMessage;
using jobtest::SeamOutputName;
using jobtest::SeamRecorder;
using testsupport::Exists;
using testsupport::RandomBytes;
using testsupport::ReadFile;
using testsupport::ScratchDirectory;
using testsupport::WriteFile;

// The names of the temporary files of outputs in the making, in the current
// directory.
std::vector<std::string> WritingFiles() {
    std::vector<std::string> names;
    for (const std::string& name : testsupport::ListDirectory(".")) {
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        if (name.rfind("~TR", 0) == 0) {
            names.push_back(name);
        }
    }
    return names;
}

// A person at the window: once armed, at every turn of the job's pump, looks
// whether the job is writing the part it waits for, and then presses Cancel.
// The part being written is under a temporary name, not yet under its own.
struct CancelWhenWriting {
    explicit CancelWhenWriting(SeamRecorder& seam) {
        // The hook keeps a pointer to this object, so the object must not be copied or moved, and
        // it must live as long as the job pumps.
        seam.onPump = [this] {
            // An empty part means not armed yet, which lets a test run an earlier job undisturbed.
            // Once pressed, later turns of the pump change nothing.
            if (!pressed && !part.empty() && TheJob().outputPath == part) {
                pressed = true;
                // This has to be noted at the moment of the press, because the job's clean-up
                // removes the temporary file before the test can look again.
                partBeingWritten = !Exists(TheJob().outputPath) && WritingFiles().size() == 1;
                // The press is only a flag; the job has to find it by itself after the pump
                // returns.
                TheJob().cancelRequested = true;
            }
        };
    }
    std::string part;  // a part's file name, or ""
    bool pressed = false;
    bool partBeingWritten = false;
};

// Every message box of the job, answered with `answer`.
class Boxes {
  public:
    explicit Boxes(int answer = IDOK) {
        // The answer is captured by value, since the parameter is gone when the first box appears.
        seam.answerMessage = [answer](const SeamMessage&) { return answer; };
    }
    SeamRecorder seam;
    const std::vector<SeamMessage>& seen() const { return seam.messages; }
};

TEST(EncoderCancel, DuringPartThreeOfFiveDeletesPartsOneToThree) {
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    Boxes boxes;
    CancelWhenWriting person(boxes.seam);
    Apply({codec::FORMAT_SIMTEL, CodeMethod::UU, true, false, 4500});
    // Five parts of some 3000 bytes each.
    WriteFile("NAME.EXT", RandomBytes(14000, 1));
    // The part's number goes between the base name and the extension, so part 3 of NAME.EXT is
    // NAME3.uue.
    person.part = "NAME3.uue";
    // A cancelled job returns 1, unlike a failure (-2) or a declined question or dialog (-3).
    EXPECT_EQ(RunEncode("NAME.EXT"), 1);
    // The count is the planned one: it stays at five although only three parts were begun.
    EXPECT_EQ(TheJob().partCount, 5);
    EXPECT_TRUE(person.pressed);
    EXPECT_TRUE(person.partBeingWritten);
    // Parts 1 and 2 were already finished when Cancel came, and they must go together with the
    // unfinished third.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"NAME.EXT"});
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(PartAt(k).path[0], '\0') << k;
    }
    EXPECT_TRUE(boxes.seen().empty());  // a cancel is reported by the shell, not here
    // A systemHandle of -1 marks a free entry in the table, so an input or output left open by the
    // cancel would show here.
    for (int h = 0; h < KV_MAX_HANDLES; ++h) {
        EXPECT_EQ(KVTEST()[h].systemHandle, -1) << h;
    }
}

TEST(EncoderCancel, DuringASingleFileBatchRemovesTheWholeOutput) {
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    SeamRecorder seam;
    CancelWhenWriting person(seam);
    Apply({codec::FORMAT_SINGLE_FILE, CodeMethod::MIME, true, false, 60000});
    WriteFile("ONE.BIN", RandomBytes(5000, 2));
    WriteFile("TWO.BIN", RandomBytes(5000, 3));
    QueueAppend("ONE.BIN");
    QueueAppend("TWO.BIN");
    TheFileQueue().current = 0;
    // The first job succeeds but leaves the output open under its temporary name, for the next
    // queued file to be added to.
    ASSERT_EQ(RunEncode("ONE.BIN"), 0);
    // The batch's output is complete only when its last file is in it.
    ASSERT_FALSE(Exists("ONE.mme"));
    ASSERT_EQ(WritingFiles().size(), 1u);
    TheFileQueue().current = 1;
    // Armed only now, because the output of both jobs is ONE.mme: set earlier, it would have
    // cancelled the first file instead of the second.
    person.part = "ONE.mme";
    EXPECT_EQ(RunEncode("TWO.BIN"), 1);
    // The data of ONE.BIN, coded without error by the earlier job, is given up too, as both files
    // share one output.
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"ONE.BIN", "TWO.BIN"}));
    // The batch record outlives a single job, so a cancel has to close it; left open, it would
    // tell the next job that there is an output to continue.
    EXPECT_FALSE(encoder::TheEncoderBatch().outputOpen);
    QueueClear();
}

// An input cut short by another program while it is encoded (or grown): the
// job ends with a message, and nothing of its output is left.
TEST(EncoderInput, ThatChangesItsSizeWhileEncodedEndsTheJobAndLeavesNothing) {
    // The limit of 100000 keeps the third setup within 99 parts: 2000000 bytes make 44445 lines of
    // up to 62 characters, about 2.76 million in all, or some 28 parts.
    const JobSetup setups[] = {{codec::FORMAT_SINGLE_FILE, CodeMethod::UU, true, true, 60000},
                               {codec::FORMAT_SINGLE_FILE, CodeMethod::BinHex, true, false, 60000},
                               {codec::FORMAT_SIMTEL, CodeMethod::XX, false, true, 100000}};
    for (const JobSetup& setup : setups) {
        for (bool grow : {false, true}) {
            ScratchDirectory dir(ScratchDirectory::Enter::Yes);
            SeamRecorder seam;
            Apply(setup);
            const std::string input = RandomBytes(2000000, 7);
            WriteFile("BIG.BIN", input);
            bool changed = false;
            seam.onProgress = [&](int percent) {
                // At 30 percent some 600000 bytes have been read, so cutting the file to 100000
                // puts its end behind the reader, while growing it adds 4 bytes far ahead. The
                // flag keeps later reports from changing the file again.
                if (percent >= 30 && !changed) {
                    changed = true;
                    if (grow) {
                        WriteFile("BIG.BIN", input + "more");
                    } else {
                        // A failed ASSERT leaves only this lambda, not the test; the job runs on
                        // and the checks after it still count.
                        ASSERT_EQ(truncate("BIG.BIN", 100000), 0);
                    }
                }
            };
            EXPECT_EQ(RunEncode("BIG.BIN"), -2);
            EXPECT_TRUE(changed);
            EXPECT_EQ(seam.MessageTexts(),
                      std::vector<std::string>{
                          "Input File BIG.BIN Changed While Being Read:\r\nSize 2000000 Bytes at "
                          "the Start, " +
                          std::string(grow ? "2000004" : "100000") + " Bytes Now."});
            // With the multi-part setup several parts are complete by the time of the change, and
            // they have to be removed as well.
            EXPECT_EQ(dir.Entries(), std::vector<std::string>{"BIG.BIN"});
            for (int h = 0; h < KV_MAX_HANDLES; ++h) {
                EXPECT_EQ(KVTEST()[h].systemHandle, -1) << h;
            }
        }
    }
}

// Past 21 MB of input a 32-bit "read total x 100" would wrap.
TEST(EncoderProgress, EveryWholePercentOnceInOrderUpToAHundred) {
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    SeamRecorder seam;
    Apply({codec::FORMAT_SINGLE_FILE, CodeMethod::UU, true, false, 60000});
    // This is 25165824 bytes, and a hundred times that is 2516582400, above the 2147483647 of a
    // signed 32-bit number.
    WriteFile("BIG.BIN", std::string(24u << 20, 'x'));
    ASSERT_EQ(RunEncode("BIG.BIN"), 0);
    std::vector<int> expected;
    // Zero is expected as well, since the first 45 bytes are far less than one percent. A percent
    // is about 5600 blocks here, so no value is skipped.
    for (int percent = 0; percent <= 100; ++percent) {
        expected.push_back(percent);
    }
    expected.push_back(100);  // the job's closing report
    EXPECT_EQ(seam.progress, expected);
}

// Each whole percentage is sent at the very block that reaches it, as a job
// that reads 45 bytes at a time sends it, whatever the job codes in one go.
TEST(EncoderProgress, SmallInputsReportAtTheBlockThatChangesThePercentage) {
    for (const auto& [format, size] :
         std::vector<std::pair<int16_t, size_t>>{{codec::FORMAT_SINGLE_FILE, 2000},
                                                 {codec::FORMAT_SINGLE_FILE, 4499},
                                                 {codec::FORMAT_SIMTEL, 20000}}) {
        ScratchDirectory dir(ScratchDirectory::Enter::Yes);
        SeamRecorder seam;
        // The limit splits only the multi-part format. Its percentages still count against the
        // whole input and do not start again with each part.
        Apply({format, CodeMethod::UU, true, false, 4500});
        WriteFile("NAME.EXT", RandomBytes(size, 8));
        ASSERT_EQ(RunEncode("NAME.EXT"), 0);
        std::vector<int> expected;
        for (size_t read = 45;; read += 45) {
            // The last block may be short: 2000 bytes are 44 blocks of 45 and one of 20, so the
            // total goes from 1980 (99 percent) to 2000 (100).
            const size_t total = std::min(read, size);
            const int percent = static_cast<int>(total * 100 / size);
            // A small input skips values and a larger one repeats them: at 2000 bytes the blocks
            // give 2, 4, 6, 9, while at 20000 the first four all give 0, which is reported once.
            if (expected.empty() || expected.back() != percent) {
                expected.push_back(percent);
            }
            if (total == size) {
                break;
            }
        }
        expected.push_back(100);
        EXPECT_EQ(seam.progress, expected) << size;
    }
}

TEST(EncoderMessages, TooManyPartsIsToldAndNothingMade) {
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    Boxes boxes;
    Apply({codec::FORMAT_SIMTEL, CodeMethod::UU, true, true, 4500});
    WriteFile("NAME.EXT", RandomBytes(400000, 4));
    EXPECT_EQ(RunEncode("NAME.EXT"), -2);
    ASSERT_EQ(boxes.seen().size(), 1u);
    // A refused job still leaves the number of parts it would have needed in partCount, and the
    // message must quote that same number.
    const int required = TheJob().partCount;
    EXPECT_GT(required, 99);
    EXPECT_EQ(boxes.seen()[0].text,
              "Too Many Output Parts for NAME.EXT with\r\nSize 400000 and Output "
              "Limit of 4500\r\nMaximum Parts 99; Required Parts " +
                  std::to_string(required) + ".");
    EXPECT_EQ(boxes.seen()[0].style & MB_ICONHAND, MB_ICONHAND);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"NAME.EXT"});
}

// The replacement calls are plain function pointers and cannot capture anything, so the descriptor
// they look for is kept at namespace scope. RunFailing sets it before they are put in place.
int gInputFd = -1;
ssize_t FailingInputRead(int fd, void* buffer, size_t count) {
    // Only the job's input fails; reads on other descriptors go through to the system.
    if (fd == gInputFd) {
        errno = EIO;
        return -1;
    }
    return platform::RealSysCalls().read(fd, buffer, count);
}
ssize_t FailingWrite(int fd, const void* buffer, size_t count) {
    // The other way round: whatever is not the input counts as output and finds the disk full.
    if (fd != gInputFd) {
        errno = ENOSPC;
        return -1;
    }
    return platform::RealSysCalls().write(fd, buffer, count);
}

int RunFailing(const char* name, ssize_t (*read)(int, void*, size_t),
               ssize_t (*write)(int, const void*, size_t)) {
    // The input is opened while the real calls are still in force. The job is given the handle,
    // but the replacements see the system's descriptor, hence the conversion on the next line.
    const int16_t input = KVLOPEN(name, OF_READ, 0);
    gInputFd = KVFDTONORMFD(input);
    SetText(TheJob().inputPath, name);
    // Starting from a copy of the real table leaves the other calls working, so the job can still
    // create and remove its files.
    platform::SysCalls calls = platform::RealSysCalls();
    calls.read = read;
    calls.write = write;
    // It must be a named local: a temporary would be gone before EncodeJob runs on the next line.
    platform::ScopedSysCalls scoped(calls);
    return ResultCode(encoder::EncodeJob(nullptr, input, 0));
}

TEST(EncoderMessages, ReadFailureIsToldAndLeavesNothing) {
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    Boxes boxes;
    Apply({codec::FORMAT_SINGLE_FILE, CodeMethod::UU, true, false, 60000});
    WriteFile("NAME.EXT", RandomBytes(1000, 5));
    EXPECT_EQ(RunFailing("NAME.EXT", FailingInputRead, platform::RealSysCalls().write), -2);
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].text, "Read Failure on NAME.EXT.");
    EXPECT_EQ(boxes.seen()[0].style & MB_ICONHAND, MB_ICONHAND);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"NAME.EXT"});
}

TEST(EncoderMessages, AFullDiskIsToldAndLeavesNothing) {
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    Boxes boxes;
    Apply({codec::FORMAT_SINGLE_FILE, CodeMethod::UU, true, false, 60000});
    WriteFile("NAME.EXT", RandomBytes(1000, 6));
    EXPECT_EQ(RunFailing("NAME.EXT", platform::RealSysCalls().read, FailingWrite), -2);
    ASSERT_EQ(boxes.seen().size(), 1u);
    // The message names the output the user expects, not the temporary file on which the write
    // failed.
    EXPECT_EQ(boxes.seen()[0].text, "Can't Write to NAME.uue.");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"NAME.EXT"});
}

// --- The output file and the user ---------------------------------------------------

TEST(EncoderOutput, DecliningToOverwriteKeepsTheFileAndEndsTheJob) {
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    Boxes boxes(IDNO);
    Apply({codec::FORMAT_SINGLE_FILE, CodeMethod::UU, true, false, 60000});
    TheSettings().overwriteexisting = 0;
    WriteFile("NAME.EXT", "abc");
    WriteFile("NAME.uue", "mine");
    // The result is -3 and not -2: the user ended the job, nothing failed.
    EXPECT_EQ(RunEncode("NAME.EXT", 1), -3);
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].text, "Overwrite Existing NAME.uue");
    EXPECT_EQ(ReadFile("NAME.uue"), "mine");
    for (int h = 0; h < KV_MAX_HANDLES; ++h) {
        EXPECT_EQ(KVTEST()[h].systemHandle, -1) << h;
    }
}

TEST(EncoderOutput, PartsOfSeveralReplaceOldFilesWithoutAQuestion) {
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    // The answer No makes a wrongly asked question show twice, as a recorded box and as a job that
    // does not return 0.
    Boxes boxes(IDNO);
    Apply({codec::FORMAT_SIMTEL, CodeMethod::UU, true, false, 4500});
    // These are the settings under which a single-file output brings up the overwrite question and
    // the save dialog; a part of several must pass both by.
    TheSettings().overwriteexisting = 0;
    TheSettings().usedefaultnames = 0;
    boxes.seam.answerOutputName = [](const SeamOutputName&, std::string&) {
        // ASSERT cannot be used in a lambda that returns a value, so the failure is recorded and
        // the dialog answered as cancelled.
        ADD_FAILURE() << "no save dialog for a part of several";
        return NameChoice::Cancelled;
    };
    WriteFile("NAME.EXT", RandomBytes(10000, 7));
    WriteFile("NAME1.uue", "old");
    EXPECT_EQ(RunEncode("NAME.EXT", 1), 0);
    EXPECT_TRUE(boxes.seen().empty());
    EXPECT_NE(ReadFile("NAME1.uue"), "old");
}

TEST(EncoderOutput, TheSaveDialogProposesTheNameAndItsChoiceIsUsed) {
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    Boxes boxes;
    Apply({codec::FORMAT_SINGLE_FILE, CodeMethod::XX, true, false, 60000});
    TheSettings().usedefaultnames = 0;
    std::string proposed;
    // The start value differs from the one expected, so the check below cannot pass unless the
    // dialog was really asked for.
    codec::Operation operation = codec::Operation::None;
    // Another base name and extension than the proposed ones, with a full path, so the output
    // cannot land there by default.
    const std::string chosen = dir.path() + "/CHOSEN.TXT";
    boxes.seam.answerOutputName = [&](const SeamOutputName& request, std::string& name) {
        proposed = request.proposed;
        operation = request.operation;
        name = chosen;
        return NameChoice::Chosen;
    };
    WriteFile("NAME.EXT", "abc");
    EXPECT_EQ(RunEncode("NAME.EXT", 1), 0);
    EXPECT_EQ(proposed, "NAME.xxe");
    EXPECT_EQ(operation, codec::Operation::Encode);
    // The bytes of abc split into the 6-bit values 24, 22, 9 and 35, which are M, K, 7 and X in
    // the XX alphabet. The leading 1 stands for the count 3, and the lone + is the closing line of
    // length 0.
    EXPECT_EQ(ReadFile(chosen), "begin 644 NAME.EXT\r\n1MK7X\r\n+\r\nend\r\n");
    EXPECT_EQ(std::string(TheJob().outputPath), chosen);
    EXPECT_FALSE(Exists("NAME.xxe"));
}

TEST(EncoderOutput, CancellingTheSaveDialogEndsTheJobWithNothingMade) {
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    Apply({codec::FORMAT_SINGLE_FILE, CodeMethod::UU, true, false, 60000});
    TheSettings().usedefaultnames = 0;
    SeamRecorder seam;
    seam.answerOutputName = [](const SeamOutputName&, std::string&) {
        return NameChoice::Cancelled;
    };
    WriteFile("NAME.EXT", "abc");
    // Leaving the dialog gives the same result as refusing to overwrite, so callers see both as
    // the user's decision.
    EXPECT_EQ(RunEncode("NAME.EXT", 1), -3);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"NAME.EXT"});
}

TEST(EncoderOutput, ACommandLineNameAsksNothing) {
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    Boxes boxes(IDNO);
    Apply({codec::FORMAT_SINGLE_FILE, CodeMethod::UU, true, false, 60000});
    TheSettings().usedefaultnames = 0;
    TheSettings().overwriteexisting = 0;
    boxes.seam.answerOutputName = [](const SeamOutputName&, std::string&) {
        ADD_FAILURE() << "no save dialog with an output name given";
        return NameChoice::Cancelled;
    };
    // The given name takes the place of both the default name and the dialog, and an existing file
    // of that name is replaced even though overwriteexisting is 0.
    SetText(TheJob().outputOverride, "GIVEN.OUT");
    WriteFile("NAME.EXT", "abc");
    WriteFile("GIVEN.OUT", "old");
    EXPECT_EQ(RunEncode("NAME.EXT", 1), 0);
    EXPECT_TRUE(boxes.seen().empty());
    // UU adds 32 to each 6-bit value: the count 3 becomes #, and 24, 22, 9 and 35 become 8, 6, )
    // and C. The empty closing line is written as a backquote instead of a space.
    EXPECT_EQ(ReadFile("GIVEN.OUT"), "begin 644 NAME.EXT\r\n#86)C\r\n`\r\nend\r\n");
}

}  // namespace
}  // namespace encoder_test
