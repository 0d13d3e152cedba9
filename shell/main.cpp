// The program tressil: hands its arguments to the platform layer and runs.
#include <string>
#include <vector>

#include "platform/user.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
    InitProgram(argc, argv);
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return TressilMain(GetProgramInstance(), nullptr, arguments, SW_SHOWNORMAL);
}
