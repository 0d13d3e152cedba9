#include "platform/module.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "testsupport/files.h"

extern char** environ;

namespace {

constexpr char PROBE_OUTPUT[] = "TRESSIL_MODULE_PROBE_OUTPUT";

std::string ModulePath() {
    char path[4096];
    int length = GetModuleFileName(nullptr, path, sizeof path);
    EXPECT_GT(length, 0);
    EXPECT_EQ(static_cast<size_t>(length), std::strlen(path));
    return path;
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

TEST(ModulePath, IsTheFullPathOfTheRunningProgram) {
    std::string path = ModulePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path[0], '/');
    EXPECT_TRUE(SameFile(path, "/proc/self/exe"));
    char* resolved = realpath(path.c_str(), nullptr);
    ASSERT_NE(resolved, nullptr);
    EXPECT_EQ(path, resolved);  // no link, no "." or ".." left in it
    std::free(resolved);
}

TEST(ModulePath, AnyInstanceNamesTheProgram) {
    std::string expected = ModulePath();
    static char tag;
    char path[4096];
    ASSERT_GT(GetModuleFileName(reinterpret_cast<HINSTANCE>(&tag), path, sizeof path), 0);
    EXPECT_EQ(expected, path);
}

TEST(ModulePath, BufferThatIsTooSmallGetsAnEmptyTextAndNothingBeyond) {
    std::string expected = ModulePath();
    const int length = static_cast<int>(expected.size());
    for (int size = 0; size <= length + 2; ++size) {
        std::vector<char> buffer(length + 8, '#');
        int result = GetModuleFileName(nullptr, buffer.data(), size);
        if (size > length) {
            EXPECT_EQ(result, length) << size;
            EXPECT_EQ(std::string(buffer.data()), expected) << size;
        } else {
            EXPECT_EQ(result, 0) << size;
            if (size > 0) {
                EXPECT_EQ(buffer[0], '\0') << size;
            }
        }
        for (int i = std::max(size, 1); i < length + 8; ++i) {
            if (size > length && i <= length) {
                continue;  // the path and its NUL
            }
            ASSERT_EQ(buffer[i], '#') << "size " << size << ", byte " << i;
        }
    }
    EXPECT_EQ(GetModuleFileName(nullptr, nullptr, 100), 0);
    char one = '#';
    EXPECT_EQ(GetModuleFileName(nullptr, &one, -1), 0);
    EXPECT_EQ(one, '#');
}

// Run by the test below in a copy of this program: writes what the copy
// reads as its module path, with a 129-byte buffer (the program's own) and a
// large one, into the file the environment names.
TEST(ModulePathProbe, WritesTheModulePathOfThisCopy) {
    const char* output = std::getenv(PROBE_OUTPUT);
    if (output == nullptr) {
        GTEST_SKIP() << "only run from a copy of this program";
    }
    char small[129];
    char large[4096];
    int smallLength = GetModuleFileName(nullptr, small, sizeof small);
    int largeLength = GetModuleFileName(nullptr, large, sizeof large);
    std::ofstream out(output);
    out << smallLength << '\n' << small << '\n' << largeLength << '\n' << large << '\n';
}

class ModuleCopy : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(root_.empty()); }

    // Runs `program` (a copy or a link) as the probe; returns its output lines.
    std::vector<std::string> RunProbe(const std::string& program) {
        std::string output = root_ + "/probe.txt";
        std::string variable = std::string(PROBE_OUTPUT) + "=" + output;
        // The copy finds the libraries of the build where the original does.
        std::string libraries = std::string("LD_LIBRARY_PATH=") + TRESSIL_BIN_DIR;
        std::vector<char*> env;
        for (char** e = environ; *e != nullptr; ++e) {
            if (std::strncmp(*e, "LD_LIBRARY_PATH=", 16) != 0) {
                env.push_back(*e);
            }
        }
        env.push_back(variable.data());
        env.push_back(libraries.data());
        env.push_back(nullptr);
        std::string filter = "--gtest_filter=ModulePathProbe.*";
        char* argv[] = {const_cast<char*>(program.c_str()), filter.data(), nullptr};
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, env.data()), 0);
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        std::vector<std::string> lines;
        std::ifstream in(output);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        std::remove(output.c_str());
        return lines;
    }

    testsupport::ScratchDirectory scratch_;
    const std::string root_ = scratch_.path();
};

TEST_F(ModuleCopy, ProgramInADeepDirectoryStartedThroughALink) {
    // A directory whose path is longer than the program's 128 characters.
    std::string dir = root_;
    while (dir.size() < 140) {
        dir += "/directory-with-a-long-name";
        ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    }
    std::string copy = dir + "/program";
    {
        std::ifstream in(ModulePath(), std::ios::binary);
        std::ofstream out(copy, std::ios::binary);
        out << in.rdbuf();
    }
    ASSERT_EQ(chmod(copy.c_str(), 0700), 0);
    std::string link = root_ + "/link";
    ASSERT_EQ(symlink(copy.c_str(), link.c_str()), 0);

    std::vector<std::string> lines = RunProbe(link);
    ASSERT_EQ(lines.size(), 4u);
    // The small buffer cannot hold the path: nothing rather than a cut path.
    EXPECT_EQ(lines[0], "0");
    EXPECT_EQ(lines[1], "");
    // The large one holds the copy's real path, not the link's.
    EXPECT_EQ(lines[2], std::to_string(copy.size()));
    EXPECT_EQ(lines[3], copy);
}

}  // namespace
