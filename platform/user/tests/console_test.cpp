// Without a display the layer answers for the user: the console probe runs
// in a child process with no display and no Qt platform chosen.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testsupport/files.h"

extern char** environ;

namespace {

struct ProbeRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the probe with no display and no Qt platform chosen; its standard
// input is `input` (a file descriptor) or /dev/null, its arguments
// `arguments`, and `environment` ("NAME=value") is added to its environment.
ProbeRun RunProbe(int input, const std::vector<std::string>& arguments = {},
                  const std::vector<std::string>& environment = {}) {
    ProbeRun run;
    testsupport::ScratchDirectory dir;
    if (dir.path().empty()) {
        return run;
    }
    std::string out = dir.File("out");
    std::string err = dir.File("err");

    std::vector<std::string> keep;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string variable(*entry);
        if (variable.rfind("DISPLAY=", 0) == 0 || variable.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
            variable.rfind("QT_QPA_PLATFORM=", 0) == 0) {
            continue;
        }
        keep.push_back(variable);
    }
    keep.insert(keep.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    for (std::string& variable : keep) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input >= 0) {
        posix_spawn_file_actions_adddup2(&actions, input, 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string program = std::string(TRESSIL_BIN_DIR) + "/user_console_probe";
    std::vector<std::string> texts{program};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : texts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
        waitpid(child, &run.status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = testsupport::ReadFile(out);
    run.err = testsupport::ReadFile(err);
    return run;
}

TEST(Console, MessageBoxesPrintToStandardErrorAndTheDefaultsAnswer) {
    ProbeRun run = RunProbe(-1);
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    // IDOK 1, IDNO 7 (the second button is the default), the dialog's
    // default button 250.
    EXPECT_EQ(run.out, "console=1 failure=1 question=7 dialog=250\n");
    EXPECT_NE(run.err.find("Tressil: Can't Write to /nonexistent/out.uue.\n"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("Tressil: Overwrite Existing out.uue\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("answered No"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("QStandardPaths"), std::string::npos) << "Qt's chatter stays out";
}

TEST(Console, AQuestionAsksOnTheTerminal) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    const char answer[] = "y\n";
    ASSERT_EQ(write(master, answer, 2), 2);
    ProbeRun run = RunProbe(terminal);
    close(terminal);
    close(master);
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(run.out, "console=1 failure=1 question=6 dialog=250\n");
    EXPECT_NE(run.err.find("[Yes/No/Cancel, Enter for No]"), std::string::npos) << run.err;
}

// The window layer over Qt is loaded when the first window, box or dialog
// is made, and not before: the dynamic loader, asked to tell every object it
// loads (LD_DEBUG=files), names it and Qt only for the probe that asks the
// user, and names the layer's Qt-free library for both.
struct LoadedObjectsCase {
    const char* title;
    std::vector<std::string> arguments;
    const char* out;
    bool windowLayer;
};

void PrintTo(const LoadedObjectsCase& c, std::ostream* out) {
    *out << c.title;
}

class LoadedObjects : public ::testing::TestWithParam<LoadedObjectsCase> {};

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

TEST_P(LoadedObjects, HoldTheWindowLayerOnlyOnceAWindowIsMade) {
    const LoadedObjectsCase& c = GetParam();
    ProbeRun run = RunProbe(-1, c.arguments, {"LD_DEBUG=files"});
    ASSERT_TRUE(WIFEXITED(run.status)) << run.err;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.err;
    EXPECT_EQ(run.out, c.out);
    EXPECT_TRUE(Contains(run.err, "file=libtressil_user.so")) << run.err;
    EXPECT_EQ(Contains(run.err, "libtressil_user_qt.so"), c.windowLayer) << run.err;
    EXPECT_EQ(Contains(run.err, "libQt6Core.so"), c.windowLayer) << run.err;
    EXPECT_EQ(Contains(run.err, "libQt6Widgets.so"), c.windowLayer) << run.err;
    EXPECT_EQ(Contains(run.err, "libfontconfig.so"), c.windowLayer) << run.err;
}

const LoadedObjectsCase LOADED_OBJECTS_CASES[] = {
    {"AsksTheUser", {}, "console=1 failure=1 question=7 dialog=250\n", true},
    // COLOR_WINDOW of the classic scheme, white.
    {"MakesNoWindow", {"windowless"}, "console=1 registered=1 known=1 window=ffffff\n", false},
};

INSTANTIATE_TEST_SUITE_P(Probes, LoadedObjects, ::testing::ValuesIn(LOADED_OBJECTS_CASES),
                         [](const auto& info) { return std::string(info.param.title); });

}  // namespace
