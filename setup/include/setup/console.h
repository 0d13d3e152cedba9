// The setup program without a display: each dialog is printed on standard
// output as it shows itself, and answered with its default button, or by
// the person at the terminal when standard input is one (the destination,
// then Install or Exit; the directory that holds a missing disk).
#pragma once

#include <cstdio>

namespace setup {

// Installs the console's answers for the program's dialogs, reading from
// `input` (standard input in the program) when `interactive`.
void InstallConsoleAnswers(std::FILE* input, bool interactive);

}  // namespace setup
