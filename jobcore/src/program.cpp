// The program's own paths and main window.
#include "jobcore/program.h"

#include <cstring>
#include <string>

namespace {

// Holds the one record of the program's paths and fills it from the module path, placing the
// settings and help files in the same folder. SetProgramPaths has to run before settings are read
// or written, since those calls take configPath from here.
ProgramState theProgram;

constexpr char CONFIG_NAME[] = "TRESSIL.INI";
constexpr char HELP_NAME[] = "TRESSIL.HLP";

}  // namespace

ProgramState& TheProgram() {
    return theProgram;
}

// Keeps the slash in the folder part: "/opt/t/prog" gives "/opt/t/TRESSIL.INI". A null path or one
// without a slash leaves bare file names.
int SetProgramPaths(const char* modulePath) {
    std::string module = modulePath ? modulePath : "";
    std::string directory;
    if (size_t slash = module.rfind('/'); slash != std::string::npos) {
        directory = module.substr(0, slash + 1);
    }
    std::string config = directory + CONFIG_NAME;
    std::string help = directory + HELP_NAME;
    // A length equal to the size is refused too, as the terminating NUL needs a place; one misfit
    // clears all three paths.
    if (module.size() >= GIVEN_NAME_SIZE || config.size() >= GIVEN_NAME_SIZE ||
        help.size() >= GIVEN_NAME_SIZE) {
        theProgram.modulePath[0] = '\0';
        theProgram.configPath[0] = '\0';
        theProgram.helpPath[0] = '\0';
        return -1;
    }
    SetText(theProgram.modulePath, module.c_str());
    SetText(theProgram.configPath, config.c_str());
    SetText(theProgram.helpPath, help.c_str());
    return 0;
}
