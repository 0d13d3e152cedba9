// Linked into every test executable: before main runs, the process forgets
// any display it inherited and takes Qt's offscreen platform, so a test never
// opens a window on someone's screen, however it is started. And it gets a
// desktop of its own (XDG_DATA_HOME and XDG_CONFIG_HOME in a fresh temporary
// folder, removed at the end), so that a menu entry or a file association
// that a test makes never reaches the desktop of whoever runs it.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

struct TestEnvironment {
    TestEnvironment() {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const char* tmp = std::getenv("TMPDIR");
        std::string name =
            std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/tressil-desktop-XXXXXX";
        if (mkdtemp(name.data()) == nullptr) {
            // No folder of its own: none of the user's either.
            name = "/nonexistent/tressil-desktop";
        } else {
            desktop_ = name;
            owner_ = getpid();
        }
        setenv("XDG_DATA_HOME", (name + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (name + "/config").c_str(), 1);
    }
    ~TestEnvironment() {
        // A forked child that exits normally must not take its parent's
        // folder away.
        if (!desktop_.empty() && getpid() == owner_) {
            std::error_code ignored;
            std::filesystem::remove_all(desktop_, ignored);
        }
    }
    std::string desktop_;
    pid_t owner_ = 0;
};

const TestEnvironment testEnvironment;

}  // namespace
