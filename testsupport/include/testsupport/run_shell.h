// Runs a command line through /bin/sh, for tests that use other programs as
// peers.
#pragma once

#include <string>

namespace testsupport {

// Runs `command` with /bin/sh in the current directory; what it writes on
// standard output goes to `output` when given (standard error is left
// alone). Returns its exit status, -1 when it did not exit normally.
int RunShell(const std::string& command, std::string* output = nullptr);

}  // namespace testsupport
