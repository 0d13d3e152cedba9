// The setup program from start to end: the script, the install dialog, the
// destination tree, the copy, the program group and the file types.
#pragma once

#include <string>

#include "platform/user.h"

namespace setup {

// How the program was started.
struct SetupStart {
    // The full path of the setup program's own file; the script lies beside
    // it, and so do the files to install.
    std::string modulePath;
    // `setup DIR`: the destination shown in place of the script's default
    // directory ("" for none).
    std::string destination;
    // Nobody can be asked (no display, and no terminal on standard input).
    bool unattended = false;
};

// Exit statuses.
enum SetupExit : int {
    EXIT_INSTALLED = 0,      // messages 1009 or 1010
    EXIT_START_FAILED = 1,   // another copy runs, a class or the script or LZEXPAND failed
    EXIT_NOT_INSTALLED = 2,  // message 1006: the copy failed or was cancelled
    EXIT_USER_EXITED = 3,    // "Exit Installation"
};

// The steps that come after the copy.
struct SetupSteps {
    // Creates the program group and its items: 1 when all were made, else 0.
    int (*createGroup)(HWND progressDialog);
    // Offers the file type registration (asked only in Explorer mode); NULL
    // for none.
    void (*registerFileTypes)(HWND progressDialog);
};

// The steps in force: CreateProgramGroup and RegisterFileTypes, unless a
// test puts others in their place.
SetupSteps& Steps();

// The name of the one-copy lock.
inline constexpr char SETUP_LOCK_NAME[] = "tressil-setup";

// Runs the whole sequence and returns the exit status.
int SetupMain(const SetupStart& start);

}  // namespace setup
