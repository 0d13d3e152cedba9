// Any file as the help file: the look over its markup, the reader of its
// topics, and the help window showing it at its first topic, which gives Qt
// only a file within the bounds and lets it read nothing else. No file may
// crash any of them or make them read or write outside their buffers; one
// that the look refuses gives no topics; one that it takes is shown, at the
// first of its topics when it has one. The time a file takes is bounded:
// libFuzzer's timeout stops a file that hangs the reader or the window's
// layout, as the markup that held the window at full load did.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/help.h"
#include "platform/helpwindow.h"
#include "testsupport/fuzz_scratch.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "help file fault: %s [%s]\n", what, detail.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // No display: Qt's offscreen platform, as in the tests.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string problem = platform::help::HelpMarkupProblem(text);
    // Two names in turn, one for each file shown: the window reads a file
    // anew only when its name is not the one it shows.
    static unsigned shown = 0;
    const std::string path = fuzzsupport::Scratch::Get().File(shown % 2 == 0 ? "A.HLP" : "B.HLP");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || (size > 0 && std::fwrite(data, 1, size, file) != size)) {
        Fail("cannot write the help file", path);
    }
    std::fclose(file);
    const std::vector<std::string> topics = platform::help::HelpTopics(path.c_str());
    if (!problem.empty()) {
        if (!topics.empty()) {
            Fail("a refused file gave topics", problem);
        }
        return 0;
    }
    // A refused file is not shown (the window would say so in a message box).
    // A keyword is a C string: a topic whose name holds a NUL cannot be asked
    // for by its name (the index is shown instead).
    const bool key = !topics.empty() && topics.front().find('\0') == std::string::npos;
    ++shown;
    if (!HelpWindowProvider(nullptr, path.c_str(), key ? HELP_KEY : HELP_INDEX,
                            key ? reinterpret_cast<ULONG_PTR>(topics.front().c_str()) : 0)) {
        Fail("a file the look takes is not shown", path);
    }
    const platform::help::HelpView view = platform::help::CurrentHelpView();
    if (!view.open || view.file != path) {
        Fail("the help window does not show the file", view.file);
    }
    if (key && !view.found) {
        Fail("the window does not find the file's first topic", topics.front());
    }
    return 0;
}
