// The program group step and the steps in force.
#include "setup/sequence.h"

namespace setup {

int CreateProgramGroup(HWND /*progressDialog*/) {
    // The group is made by the desktop shell's window of class "PROGMAN",
    // through its DDE commands. This desktop has no such window, so no
    // group is made and the setup program says so (message 1010); a desktop
    // with the shell's stand-in installs its own step in Steps().
    return 0;
}

SetupSteps& Steps() {
    static SetupSteps steps{CreateProgramGroup, nullptr};
    return steps;
}

}  // namespace setup
