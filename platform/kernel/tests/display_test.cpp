// The display check that decides between the window and the console: what
// the environment names, and an X server that does not answer. Each case
// runs in a child process of its own, since the answer is kept for the run.
#include "platform/display.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Environment {
    const char* display;
    const char* wayland;
    const char* platform;
};

struct Answer {
    bool usable = false;
    bool namedUnreachable = false;
};

void Put(const char* name, const char* value) {
    if (value == nullptr) {
        unsetenv(name);
    } else {
        setenv(name, value, 1);
    }
}

// A display number on which no X server listens here.
constexpr const char* DEAD_DISPLAY = ":4711";

Answer AskInChild(const Environment& environment) {
    const pid_t child = fork();
    if (child == 0) {
        Put("DISPLAY", environment.display);
        Put("WAYLAND_DISPLAY", environment.wayland);
        Put("QT_QPA_PLATFORM", environment.platform);
        const bool usable = platform::HasUsableDisplay();
        // Asked again, the same answer without a second connection.
        const bool again = platform::HasUsableDisplay();
        const char* unreachable = platform::UnreachableDisplay();
        const bool named = unreachable != nullptr && environment.display != nullptr &&
                           std::strcmp(unreachable, environment.display) == 0;
        _exit(usable != again ? 9 : (usable ? 1 : 0) + (named ? 2 : 0));
    }
    int status = 0;
    waitpid(child, &status, 0);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    EXPECT_TRUE(code >= 0 && code <= 3) << "child ended with " << code;
    return {(code & 1) != 0, (code & 2) != 0};
}

struct Case {
    const char* label;
    Environment environment;
    bool usable;
    bool namedUnreachable;
};

constexpr Case CASES[] = {
    {"nothing set", {nullptr, nullptr, nullptr}, false, false},
    {"empty DISPLAY", {"", nullptr, nullptr}, false, false},
    {"X server that does not answer", {DEAD_DISPLAY, nullptr, nullptr}, false, true},
    {"Wayland named", {nullptr, "wayland-0", nullptr}, true, false},
    {"Wayland beside a dead X server", {DEAD_DISPLAY, "wayland-0", nullptr}, true, false},
    {"offscreen asked for", {nullptr, "wayland-0", "offscreen"}, false, false},
    {"minimal with options", {DEAD_DISPLAY, "wayland-0", "minimal:enable_fonts"}, false, false},
    {"xcb asked for, server dead", {DEAD_DISPLAY, nullptr, "xcb"}, false, true},
};

TEST(DisplayCheck, AnswersByTheEnvironmentAndTheXServer) {
    for (const Case& c : CASES) {
        const Answer answer = AskInChild(c.environment);
        EXPECT_EQ(answer.usable, c.usable) << c.label;
        EXPECT_EQ(answer.namedUnreachable, c.namedUnreachable) << c.label;
    }
}

}  // namespace
