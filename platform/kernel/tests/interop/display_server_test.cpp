// The display check against a real X server (Xvfb): a display that answers
// is usable, and stops being so once its server is gone.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/display.h"

namespace {

bool UsableInChild(const std::string& display) {
    const pid_t child = fork();
    if (child == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("QT_QPA_PLATFORM");
        _exit(platform::HasUsableDisplay() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

TEST(DisplayServer, AnXvfbThatAnswersIsUsableAndNotOnceItIsGone) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) {
        GTEST_SKIP() << "no Xvfb (scripts/install-deps.sh)";
    }
    // A display number of this test's own, free of other runs.
    const int number = 300 + static_cast<int>(getpid() % 3000);
    const std::string display = ":" + std::to_string(number);
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    const pid_t server = fork();
    if (server == 0) {
        execl("/usr/bin/Xvfb", "Xvfb", display.c_str(), "-screen", "0", "320x240x24", "-nolisten",
              "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(server, 0);
    struct stat status {};
    for (int wait = 0; wait < 200 && stat(socket.c_str(), &status) != 0; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    bool usable = false;
    // The socket comes a moment before the server takes connections.
    for (int attempt = 0; attempt < 40 && !usable; ++attempt) {
        usable = UsableInChild(display);
        if (!usable) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    EXPECT_TRUE(usable) << display;
    EXPECT_FALSE(UsableInChild(display)) << display << " after its server ended";
}

}  // namespace
