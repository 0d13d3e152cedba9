// The stand-in program against GNU uudecode, and its failures.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

// Runs the built program through the shell and checks its output by having uudecode turn it back
// into the original bytes. Each test works in a temporary directory that SetUp makes and TearDown
// removes, and passes data between the commands as files there. Paths are put in single quotes
// because the shell splits the command line.
const std::string PROGRAM = std::string(TRESSIL_BIN_DIR) + "/tressil";

class UuDriverTest : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "uu_driver_XXXXXX";
        // mkdtemp replaces the X's in place, so `pattern` holds the real name afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    static int ExitCode(const std::string& command) {
        // std::system gives a wait status, not an exit code; a shell ended by a signal becomes -1.
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static std::string Read(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    std::string dir_;
};

TEST_F(UuDriverTest, UudecodeGetsTheFileBack) {
    std::mt19937 generator(99);
    // A full uuencoded line carries 45 bytes, so 45 and 46 lie on both sides of a line's end, 90
    // fills two lines and 0 has no data line. The fixed seed gives the same bytes in every run.
    for (size_t size : {0, 1, 2, 45, 46, 90, 4097, 200000}) {
        std::string bytes(size, '\0');
        for (char& byte : bytes) {
            byte = static_cast<char>(generator());
        }
        std::ofstream(Path("in.bin"), std::ios::binary) << bytes;
        ASSERT_EQ(ExitCode("'" + PROGRAM + "' '" + Path("in.bin") + "' > '" + Path("in.uue") + "'"),
                  0);
        const std::string text = Read(Path("in.uue"));
        EXPECT_EQ(text.rfind("begin 644 in.bin\n", 0), 0u);
        EXPECT_EQ(text.substr(text.size() - 6), "`\nend\n");
        ASSERT_EQ(ExitCode("uudecode -o '" + Path("out.bin") + "' '" + Path("in.uue") + "'"), 0);
        // Comparing inside EXPECT_TRUE keeps up to 200000 random bytes out of a failure's message;
        // the size is shown instead.
        EXPECT_TRUE(Read(Path("out.bin")) == bytes) << size;
    }
}

TEST_F(UuDriverTest, FailsClearlyWithoutAReadableFile) {
    struct Failure {
        std::string arguments;
        int code;
    } failures[] = {
        {"", 2},
        {"'" + Path("missing") + "'", 1},
        {"'" + dir_ + "'", 1},
        {"a b", 2},
    };
    // No argument or two give 2; a missing file or a directory gives 1. In each case standard
    // output stays empty and the message goes to standard error.
    for (const Failure& failure : failures) {
        const std::string command = "'" + PROGRAM + "' " + failure.arguments + " > '" +
                                    Path("out.txt") + "' 2> '" + Path("err.txt") + "'";
        EXPECT_EQ(ExitCode(command), failure.code) << failure.arguments;
        EXPECT_EQ(Read(Path("out.txt")), "") << failure.arguments;
        EXPECT_NE(Read(Path("err.txt")), "") << failure.arguments;
    }
}

}  // namespace
