// Other programs, run without a shell: found along PATH, started to live on
// their own, or run and waited for.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The program file a word names: itself when it holds a '/', else the first
// executable of that name along PATH. Empty, with `error` an errno value,
// when there is none.
std::string FindProgram(const std::string& word, int& error);

// Starts `program` with `words` as its arguments (the first is its name) in
// a session of its own, not to be waited for. 0, or the errno value of the
// failed start.
int StartDetached(const std::string& program, const std::vector<std::string>& words);

// Runs `program` with `words` and waits for it: its exit status, or -1 when
// it could not be run or did not exit normally.
int RunAndWait(const std::string& program, const std::vector<std::string>& words);

}  // namespace platform
