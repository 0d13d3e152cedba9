/*
 * Collects a command's output through popen, reading to the end before pclose, since closing early
 * could kill a command that is still writing.
 */
#include "testsupport/run_shell.h"

#include <sys/wait.h>

#include <cstdio>

namespace testsupport {

int RunShell(const std::string& command, std::string* output) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    std::string text;
    char buffer[4096];
    size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        text.append(buffer, got);
    }
    const int status = pclose(pipe);
    if (output != nullptr) {
        *output = text;
    }
    // An exit with 3 gives 3; death by a signal gives -1.
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testsupport
