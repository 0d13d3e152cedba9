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
// input is `input` (a file descriptor) or /dev/null.
ProbeRun RunProbe(int input) {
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
    char* argv[] = {program.data(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data()) == 0) {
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

}  // namespace
