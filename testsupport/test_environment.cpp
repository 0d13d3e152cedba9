// Linked into every test executable: before main runs, the process forgets
// any display it inherited and takes Qt's offscreen platform, so a test never
// opens a window on someone's screen, however it is started.
#include <cstdlib>

namespace {

struct TestEnvironment {
    TestEnvironment() {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
};

const TestEnvironment testEnvironment;

}  // namespace
