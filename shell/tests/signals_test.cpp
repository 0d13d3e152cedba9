// The built program stopped by a signal in the middle of a job, as a shell's
// Ctrl-C, a kill or a closed terminal stops it: SIGINT, SIGTERM and SIGHUP end
// the job as Cancel does, the program exits with 128 + the signal's number,
// and nothing is left but the inputs (and the older files that the job was
// to replace, as they were).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support.h"
#include "testsupport/files.h"

extern char** environ;

namespace {

using shelltest::ProgramCopy;
using testsupport::Exists;
using testsupport::ListDirectory;
using testsupport::ReadFile;
using testsupport::WriteFile;

constexpr auto MOST_WAIT = std::chrono::seconds(120);

// A sparse file of `size` zero bytes: nothing of it is on the disk.
void MakeSparse(const std::string& path, off_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, size), 0);
    close(fd);
}

// A UU file of `lines` full lines of zero bytes.
void MakeZeroUu(const std::string& path, const std::string& name, size_t lines) {
    const std::string line = "M" + std::string(60, '`') + "\n";
    std::string block;
    for (int i = 0; i < 4096; ++i) {
        block += line;
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs(("begin 644 " + name + "\n").c_str(), file);
    for (size_t done = 0; done < lines; done += 4096) {
        ASSERT_EQ(std::fwrite(block.data(), 1, block.size(), file), block.size());
    }
    std::fputs("`\nend\n", file);
    std::fclose(file);
}

off_t SizeOf(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_size : -1;
}

// The largest temporary file of an output in the making in `folder`.
off_t LargestWritingFile(const std::string& folder) {
    off_t largest = -1;
    for (const std::string& name : ListDirectory(folder)) {
        if (name.rfind("~TR", 0) == 0) {
            largest = std::max(largest, SizeOf(folder + "/" + name));
        }
    }
    return largest;
}

// The program copy started without a display, in its work directory, and
// left running.
pid_t Spawn(const ProgramCopy& program, const std::vector<std::string>& arguments) {
    const std::string path = program.programDir() + "/tressil";
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    for (char** v = environ; *v != nullptr; ++v) {
        const std::string variable = *v;
        if (!variable.starts_with("DISPLAY=") && !variable.starts_with("WAYLAND_DISPLAY=") &&
            !variable.starts_with("QT_QPA_PLATFORM=")) {
            variables.push_back(variable);
        }
    }
    if (std::getenv("LSAN_OPTIONS") == nullptr) {
        variables.push_back(std::string("LSAN_OPTIONS=suppressions=") + TRESSIL_SOURCE_DIR +
                            "/scripts/lsan.supp:print_suppressions=0");
    }
    std::vector<char*> envp;
    for (std::string& variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, program.workDir().c_str());
    pid_t child = -1;
    if (posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
        child = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

struct SignalCase {
    const char* name;
    int signal;
    // Sets the work directory up: the inputs, and older files under the
    // names of the outputs.
    std::function<void(const ProgramCopy&)> prepare;
    std::map<std::string, std::string> settings;
    std::vector<std::string> arguments;
    // True once the job is well under way (it is then stopped).
    std::function<bool(const ProgramCopy&)> underWay;
    // What the work directory holds afterwards, and the older files' texts.
    std::vector<std::string> left;
    std::map<std::string, std::string> kept;
};

void PrintTo(const SignalCase& c, std::ostream* out) {
    *out << c.name;
}

class Signals : public ::testing::TestWithParam<SignalCase> {};

TEST_P(Signals, EndTheJobAsCancelDoesAndLeaveNothingButTheInputs) {
    const SignalCase& c = GetParam();
    ProgramCopy program;
    program.Configure(c.settings);
    c.prepare(program);
    const pid_t child = Spawn(program, c.arguments);
    ASSERT_GT(child, 0);
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    bool exited = false;
    while (!c.underWay(program)) {
        if (waitpid(child, &status, WNOHANG) == child) {
            exited = true;
            break;
        }
        ASSERT_LT(std::chrono::steady_clock::now() - start, MOST_WAIT) << "the job never got going";
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_FALSE(exited) << "the job ended before it was stopped, status " << status;
    // An older file keeps its contents while the job writes its replacement.
    for (const auto& [name, text] : c.kept) {
        EXPECT_EQ(ReadFile(program.Work(name)), text) << name;
    }
    ASSERT_EQ(kill(child, c.signal), 0);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal);
    EXPECT_EQ(ListDirectory(program.workDir()), c.left);
    for (const auto& [name, text] : c.kept) {
        EXPECT_EQ(ReadFile(program.Work(name)), text) << name;
    }
}

constexpr off_t MiB = 1 << 20;

bool WritingAtLeast(const ProgramCopy& program, off_t bytes) {
    return LargestWritingFile(program.workDir()) >= bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Program, Signals,
    ::testing::Values(
        // A Single File encode replacing an older output.
        SignalCase{"EncodeOnSIGTERM",
                   SIGTERM,
                   [](const ProgramCopy& p) {
                       MakeSparse(p.Work("BIG.BIN"), 2048 * MiB);
                       WriteFile(p.Work("BIG.uue"), "the older BIG.uue");
                   },
                   {},
                   {"-n", "-eu", "BIG.BIN"},
                   [](const ProgramCopy& p) { return WritingAtLeast(p, 4 * MiB); },
                   {"BIG.BIN", "BIG.uue"},
                   {{"BIG.uue", "the older BIG.uue"}}},
        // A multi-part encode stopped with parts done and parts to come.
        SignalCase{"PartsOnSIGINT",
                   SIGINT,
                   [](const ProgramCopy& p) { MakeSparse(p.Work("BIG.BIN"), 480 * MiB); },
                   {{"encodetype", "5"}, {"encodeoutputsize", "30000000"}},
                   {"-n", "-eu", "BIG.BIN"},
                   [](const ProgramCopy& p) {
                       // Part names keep the whole base name and two digits ("Keep Long File
                       // Names"): BIG01.uue, BIG02.uue, ...
                       return Exists(p.Work("BIG03.uue")) && WritingAtLeast(p, 1 * MiB);
                   },
                   {"BIG.BIN"},
                   {}},
        // A decode replacing an older output.
        SignalCase{"DecodeOnSIGHUP",
                   SIGHUP,
                   [](const ProgramCopy& p) {
                       MakeZeroUu(p.Work("big.uue"), "big.bin", 3u << 20);
                       WriteFile(p.Work("big.bin"), "the older big.bin");
                   },
                   {},
                   {"-n", "big.uue"},
                   [](const ProgramCopy& p) { return WritingAtLeast(p, 4 * MiB); },
                   {"big.bin", "big.uue"},
                   {{"big.bin", "the older big.bin"}}},
        // A join of several inputs into the temporary input of a decode.
        SignalCase{"JoinOnSIGTERM",
                   SIGTERM,
                   [](const ProgramCopy& p) {
                       MakeZeroUu(p.Work("one.uue"), "one.bin", 1u << 20);
                       MakeZeroUu(p.Work("two.uue"), "two.bin", 1u << 20);
                   },
                   {},
                   {"-n", "-j", "one.uue", "two.uue"},
                   [](const ProgramCopy& p) { return WritingAtLeast(p, 4 * MiB); },
                   {"one.uue", "two.uue"},
                   {}}),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

}  // namespace
