// The files of a job besides its outputs' names: inputs opened by the name
// the person gave (standard input, pipes and devices read into scratch
// copies), the output that goes to standard output, what MakeOutFile notes,
// and where a job's outputs go.
#include "jobcore/job_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "jobcore/job_notes.h"
#include "jobcore/jobstate.h"
#include "jobcore/outputs.h"
#include "jobcore/services.h"
#include "jobcore/settings.h"
#include "kavril3.h"
#include "platform/syscalls.h"
#include "seam_recorder.h"
#include "testsupport/files.h"
#include "testsupport/random_bytes.h"

namespace {

using testsupport::ReadFile;
using testsupport::ScratchDirectory;
using testsupport::WriteFile;

// Scratch files go to a folder of the test's own, which is checked to be
// empty again; the job state and the notes start afresh.
class JobFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* before = std::getenv("TMPDIR");
        previousTmp_ = before != nullptr ? before : "";
        hadTmp_ = before != nullptr;
        setenv("TMPDIR", scratch_.path().c_str(), 1);
        ResetJobState();
        ResetSettings();
        ClearJobNotes(true);
        ResetStandardOutput();
    }
    void TearDown() override {
        ClearJobNotes(true);
        ResetStandardOutput();
        ResetJobState();
        ResetSettings();
        if (hadTmp_) {
            setenv("TMPDIR", previousTmp_.c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }
    // What a KAVRIL3 handle reads to its end (closing it).
    static std::string ReadHandle(int handle) {
        std::string bytes;
        char block[4096];
        int32_t got = 0;
        while ((got = KVGETBL(static_cast<int16_t>(handle), block, sizeof block)) > 0) {
            bytes.append(block, static_cast<size_t>(got));
        }
        KVCLOSE(static_cast<int16_t>(handle));
        return bytes;
    }

    ScratchDirectory scratch_;  // the scratch folder (TMPDIR)
    ScratchDirectory work_{ScratchDirectory::Enter::Yes};
    jobtest::SeamRecorder seam_;
    std::string previousTmp_;
    bool hadTmp_ = false;
};

TEST_F(JobFiles, ARegularFileIsOpenedAsItIs) {
    WriteFile(work_.File("in.bin"), "bytes\n");
    const int handle = OpenJobInput("in.bin", codec::Operation::Encode);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(FileSizeOfHandle(handle), 6);
    EXPECT_EQ(ReadHandle(handle), "bytes\n");
}

TEST_F(JobFiles, WhatCannotBeAnInputSaysWhy) {
    std::filesystem::create_directory(work_.File("dir"));
    errno = 0;
    EXPECT_LT(OpenJobInput("dir", codec::Operation::Decode), 0);
    EXPECT_EQ(errno, EISDIR);
    EXPECT_LT(OpenJobInput("gone", codec::Operation::Decode), 0);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_LT(OpenJobInput("", codec::Operation::Decode), 0);
}

// A named pipe is read once into a scratch copy, which the job can measure
// and read again; nothing of it stays in the scratch folder.
TEST_F(JobFiles, APipeIsReadIntoAScratchCopy) {
    const std::string fifo = work_.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string bytes = testsupport::RandomBytes(200000, 3);
    std::thread writer([&] {
        const int fd = open(fifo.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(fd);
    });
    const int handle = OpenJobInput("fifo", codec::Operation::Encode);
    writer.join();
    ASSERT_GE(handle, 0);
    EXPECT_EQ(testsupport::ListDirectory(scratch_.path()), std::vector<std::string>{});
    EXPECT_EQ(FileSizeOfHandle(handle), static_cast<LONG>(bytes.size()));
    char first[16];
    ASSERT_EQ(KVGETBL(static_cast<int16_t>(handle), first, sizeof first), 16);
    ASSERT_EQ(KVSEEK(static_cast<int16_t>(handle), 0, FILE_BEGIN), 0);
    EXPECT_TRUE(ReadHandle(handle) == bytes);
}

TEST_F(JobFiles, StandardInputIsReadIntoAScratchCopy) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const int savedInput = dup(STDIN_FILENO);
    ASSERT_GE(dup2(pipeEnds[0], STDIN_FILENO), 0);
    close(pipeEnds[0]);
    ASSERT_EQ(write(pipeEnds[1], "from a pipe\n", 12), 12);
    close(pipeEnds[1]);
    const int handle = OpenJobInput(STANDARD_STREAM_NAME, codec::Operation::Decode);
    dup2(savedInput, STDIN_FILENO);
    close(savedInput);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(ReadHandle(handle), "from a pipe\n");
    EXPECT_EQ(testsupport::ListDirectory(scratch_.path()), std::vector<std::string>{});
}

// The disk fills while a pipe is copied: the input cannot be had, errno says
// why, and the scratch copy is gone.
TEST_F(JobFiles, AScratchCopyThatDoesNotFitFailsWithItsCause) {
    const std::string fifo = work_.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] {
        const int fd = open(fifo.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        // Less than a pipe holds: the write is done before the copy stops
        // reading.
        const std::string bytes(1000, 'x');
        EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(fd);
    });
    platform::SysCalls calls = platform::RealSysCalls();
    calls.write = [](int, const void*, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    int handle = 0;
    int error = 0;
    {
        platform::ScopedSysCalls full(calls);
        handle = OpenJobInput("fifo", codec::Operation::Encode);
        error = errno;
    }
    writer.join();
    EXPECT_LT(handle, 0);
    EXPECT_EQ(error, ENOSPC);
    EXPECT_EQ(testsupport::ListDirectory(scratch_.path()), std::vector<std::string>{});
}

// -o -: MakeOutFile makes a scratch file for it, noted as the output of
// standard output, whose bytes reach standard output when the job is done.
TEST_F(JobFiles, StandardOutputTakesOneOutputOnceItIsComplete) {
    SetText(TheJob().outputOverride, STANDARD_STREAM_NAME);
    char name[PATH_TEXT_SIZE] = "-";
    const int handle = MakeOutFile(nullptr, name, codec::Operation::Encode, true);
    ASSERT_GE(handle, 0);
    EXPECT_NE(std::string(name), "-");
    EXPECT_EQ(std::string(name).rfind(scratch_.path(), 0), 0u) << name;
    ASSERT_EQ(TheJobNotes().outputs.size(), 1u);
    EXPECT_TRUE(TheJobNotes().outputs[0].standardOutput);
    EXPECT_EQ(TheJobNotes().outputs[0].path, name);
    ASSERT_EQ(KVPUTS(static_cast<int16_t>(handle), "the output\n"), 11);
    ASSERT_EQ(CloseOutFile(handle), 0);
    EXPECT_TRUE(seam_.messages.empty());
    EXPECT_TRUE(StandardOutputUsed());

    // A second output has nowhere to go.
    char second[PATH_TEXT_SIZE] = "-";
    EXPECT_EQ(MakeOutFile(nullptr, second, codec::Operation::Encode, false), OUTFILE_FAILED);
    EXPECT_EQ(seam_.MessageTexts(),
              std::vector<std::string>{"Only one output can go to standard output."});

    const std::string sent = work_.File("sent");
    const int file = open(sent.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int savedOutput = dup(STDOUT_FILENO);
    ASSERT_GE(dup2(file, STDOUT_FILENO), 0);
    close(file);
    const long long copied = FinishStandardOutput();
    dup2(savedOutput, STDOUT_FILENO);
    close(savedOutput);
    EXPECT_EQ(copied, 11);
    EXPECT_EQ(ReadFile(sent), "the output\n");
    EXPECT_EQ(testsupport::ListDirectory(scratch_.path()), std::vector<std::string>{});
    EXPECT_EQ(FinishStandardOutput(), 0);
}

// A name "-" from an input is a file of that name: only the person's -o
// stands for standard output.
TEST_F(JobFiles, ANameFromAnInputNeverMeansStandardOutput) {
    char name[PATH_TEXT_SIZE] = "-";
    const int handle = MakeOutFile(nullptr, name, codec::Operation::Decode, false);
    ASSERT_GE(handle, 0);
    ASSERT_EQ(CloseOutFile(handle), 0);
    EXPECT_STREQ(name, "-");
    EXPECT_TRUE(testsupport::Exists(work_.File("-")));
    EXPECT_FALSE(StandardOutputUsed());
    ASSERT_EQ(TheJobNotes().outputs.size(), 1u);
    EXPECT_EQ(TheJobNotes().outputs[0].path, work_.File("-"));
    EXPECT_FALSE(TheJobNotes().outputs[0].standardOutput);
}

TEST_F(JobFiles, NoToOverwriteLeavesTheFileAloneAndMayLetTheJobGoOn) {
    WriteFile(work_.File("pic.jpg"), "old");
    seam_.answerMessage = [](const jobtest::SeamMessage&) { return IDNO; };
    char name[PATH_TEXT_SIZE] = "pic.jpg";
    EXPECT_EQ(MakeOutFile(nullptr, name, codec::Operation::Decode, true), OUTFILE_CANCELLED);
    EXPECT_EQ(TheJobNotes().declined, std::vector<std::string>{"pic.jpg"});
    EXPECT_FALSE(TheJobNotes().setCancelled);

    // Going on, the job writes into a scratch file that is thrown away.
    TheJobNotes().goOnWhenDeclined = true;
    const int handle = MakeOutFile(nullptr, name, codec::Operation::Decode, true);
    ASSERT_GE(handle, 0);
    EXPECT_NE(std::string(name), "pic.jpg");
    KVPUTS(static_cast<int16_t>(handle), "new");
    ASSERT_EQ(CloseOutFile(handle), 0);
    EXPECT_EQ(ReadFile(work_.File("pic.jpg")), "old");
    EXPECT_EQ(TheJobNotes().declined.size(), 2u);
    EXPECT_TRUE(TheJobNotes().outputs.empty());
    EXPECT_EQ(testsupport::ListDirectory(scratch_.path()).size(), 1u);
    ThrowAwayDeclinedOutputs();
    EXPECT_EQ(testsupport::ListDirectory(scratch_.path()), std::vector<std::string>{});
}

TEST_F(JobFiles, CancelToOverwriteEndsTheSet) {
    WriteFile(work_.File("pic.jpg"), "old");
    seam_.answerMessage = [](const jobtest::SeamMessage&) { return IDCANCEL; };
    TheJobNotes().goOnWhenDeclined = true;
    char name[PATH_TEXT_SIZE] = "pic.jpg";
    EXPECT_EQ(MakeOutFile(nullptr, name, codec::Operation::Decode, true), OUTFILE_CANCELLED);
    EXPECT_TRUE(TheJobNotes().setCancelled);
    EXPECT_EQ(ReadFile(work_.File("pic.jpg")), "old");
    // The next job of the set still knows; a new set does not.
    ClearJobNotes(false);
    EXPECT_TRUE(TheJobNotes().setCancelled);
    ClearJobNotes(true);
    EXPECT_FALSE(TheJobNotes().setCancelled);
}

struct CauseCase {
    const char* name;
    int error;
};

// What keeps an output from being made is in errno when its message shows.
TEST_F(JobFiles, AnOutputThatCannotBeMadeSaysItsCause) {
    std::filesystem::create_directory(work_.File("dir"));
    const CauseCase cases[] = {{"nodir/x.bin", ENOENT}, {"dir", EISDIR}};
    for (const CauseCase& c : cases) {
        seam_.messages.clear();
        char name[PATH_TEXT_SIZE];
        SetText(name, c.name);
        EXPECT_EQ(MakeOutFile(nullptr, name, codec::Operation::Decode, false), OUTFILE_FAILED)
            << c.name;
        EXPECT_EQ(seam_.MessageTexts(),
                  std::vector<std::string>{"Can't Write to " + std::string(c.name) + "."});
        EXPECT_EQ(MessageError(), c.error) << c.name;
        EXPECT_TRUE(TheJobNotes().outputs.empty());
    }
    EXPECT_FALSE(testsupport::Exists(work_.File("nodir")));
}

TEST_F(JobFiles, OutputsGoBesideARegularInputOnly) {
    std::filesystem::create_directory(work_.File("in"));
    WriteFile(work_.File("in/a.uue"), "x");
    WriteFile(work_.File("b.uue"), "x");
    ASSERT_EQ(mkfifo(work_.File("fifo").c_str(), 0600), 0);
    EXPECT_EQ(OutputDirectoryFor("in/a.uue"), "in");
    EXPECT_EQ(OutputDirectoryFor(work_.File("in/a.uue").c_str()), work_.File("in"));
    EXPECT_EQ(OutputDirectoryFor("b.uue"), "");
    EXPECT_EQ(OutputDirectoryFor("fifo"), "");
    EXPECT_EQ(OutputDirectoryFor(work_.File("fifo").c_str()), "");
    EXPECT_EQ(OutputDirectoryFor("/dev/null"), "");
    EXPECT_EQ(OutputDirectoryFor("-"), "");
    EXPECT_EQ(OutputDirectoryFor("gone/x"), "");
    TheJob().outputDirectory = "/elsewhere";
    EXPECT_EQ(OutputDirectoryFor("in/a.uue"), "/elsewhere");
    EXPECT_EQ(OutputDirectoryFor("-"), "/elsewhere");
}

TEST(JobNotes, InvalidLinesAreKeptTenAndCountedAll) {
    ClearJobNotes(true);
    for (long line = 1; line <= 25; ++line) {
        NoteInvalidLine(line * 10, line % 2 == 0 ? LineFate::Decoded : LineFate::Skipped);
    }
    JobNotes& notes = TheJobNotes();
    EXPECT_EQ(notes.invalidLines, 25);
    ASSERT_EQ(notes.firstInvalidLines.size(), static_cast<size_t>(INVALID_LINES_KEPT));
    EXPECT_EQ(notes.firstInvalidLines[0].line, 10);
    EXPECT_EQ(notes.firstInvalidLines[0].fate, LineFate::Skipped);
    EXPECT_EQ(notes.firstInvalidLines[1].fate, LineFate::Decoded);
    // The decoder read its input again from the start: that attempt counts.
    NoteInvalidLine(5, LineFate::DecodedWithRest);
    EXPECT_EQ(notes.invalidLines, 1);
    ASSERT_EQ(notes.firstInvalidLines.size(), 1u);
    EXPECT_EQ(notes.firstInvalidLines[0].fate, LineFate::DecodedWithRest);
    NoteDecodeFailure("why", true);
    EXPECT_EQ(notes.failure, "why");
    EXPECT_TRUE(notes.noEncodedData);
    ClearJobNotes(true);
    EXPECT_EQ(TheJobNotes().invalidLines, 0);
    EXPECT_TRUE(TheJobNotes().failure.empty());
}

}  // namespace
