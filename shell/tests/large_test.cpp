// A real file beyond 4 GiB, encoded and decoded by the built program: a
// sparse input (its bytes cost no disk, but its text and its decoded copy
// do: about 10 GB), so this test has a label of its own (large), which
// scripts/test.sh runs only when the disk has room.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support.h"
#include "testsupport/files.h"
#include "testsupport/random_bytes.h"
#include "testsupport/run_shell.h"

namespace {

using shelltest::ProgramCopy;

constexpr off_t SIZE = (off_t{4} << 30) + 4099;

// A sparse file of SIZE bytes, zero but for random bytes at its start, just
// below 2 GiB and 4 GiB, across 4 GiB and at its end.
void MakeInput(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, SIZE), 0);
    const off_t places[] = {0, (off_t{1} << 31) - 3000, (off_t{1} << 32) - 5000,
                            (off_t{1} << 32) - 100, SIZE - 4000};
    unsigned seed = 1;
    for (const off_t place : places) {
        const std::string bytes = testsupport::RandomBytes(4000, seed++);
        ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), place),
                  static_cast<ssize_t>(bytes.size()));
    }
    close(fd);
}

off_t SizeOf(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_size : -1;
}

TEST(LargeFile, AboveFourGiBIsEncodedAndDecodedByTheProgram) {
    ProgramCopy program;
    program.Configure({});
    MakeInput(program.Work("BIG.BIN"));
    MakeInput(program.Work("EXPECTED"));

    const ProgramCopy::Run encoded = program.Start({"-n", "-eu", "BIG.BIN"});
    ASSERT_EQ(encoded.status, 0) << encoded.errors;
    // One line of 45 bytes in 63 characters, and the texts around them.
    const off_t lines = (SIZE + 44) / 45;
    EXPECT_GT(SizeOf(program.Work("BIG.uue")), lines * 63 - 100);
    EXPECT_LT(SizeOf(program.Work("BIG.uue")), lines * 63 + 200);

    std::remove(program.Work("BIG.BIN").c_str());
    const ProgramCopy::Run decoded = program.Start({"-n", "BIG.uue"});
    ASSERT_EQ(decoded.status, 0) << decoded.errors;
    EXPECT_EQ(SizeOf(program.Work("BIG.BIN")), SIZE);
    EXPECT_EQ(testsupport::RunShell("cmp '" + program.Work("BIG.BIN") + "' '" +
                                    program.Work("EXPECTED") + "'"),
              0);
    EXPECT_EQ(testsupport::ListDirectory(program.workDir()),
              (std::vector<std::string>{"BIG.BIN", "BIG.uue", "EXPECTED"}));
}

}  // namespace
