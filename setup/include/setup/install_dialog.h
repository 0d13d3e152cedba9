// The install dialog (dialog 4): the destination, the installation options
// with their sizes, and the space the choice needs and the destination has.
#pragma once

#include <string>

#include "platform/user.h"

namespace setup {

// Runs the dialog: INSTALL_ANSWER_INSTALL with Run().destinationDirectory
// set, or INSTALL_ANSWER_EXIT.
INT_PTR RunInstallDialog();

// Whether the dialog now open has ended (for the console's answers, which
// press its buttons).
bool InstallDialogEnded();

// A destination as typed, made a full path: a leading "~" is the home
// directory, a relative path is taken from the current directory, and the
// result is normalised (OpenFile with OF_PARSE). "" when it cannot be made
// or is too long for a path of the file layer.
std::string MakeDestination(const std::string& typed);

// Computes the space for `destination` into the run and shows it in the
// dialog. True when the space is enough.
bool ComputeAndShowSpace(HWND dialog, const std::string& destination);

const DialogTemplate& InstallTemplate();

}  // namespace setup
