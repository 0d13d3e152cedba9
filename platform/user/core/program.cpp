// The program entry helper and the choice between a desktop and the console
// behaviour as far as it is made without Qt.
#include "program.h"

#include <cstdlib>

#include "platform/display.h"
#include "platform/user.h"
#include "qt_backend.h"

namespace platform::user {
namespace {

struct ProgramState {
    std::string name = "tressil";
    bool givenToQt = false;
};

ProgramState& TheProgram() {
    static ProgramState state;
    return state;
}

bool NonEmpty(const char* value) {
    return value != nullptr && value[0] != '\0';
}

}  // namespace

char* ProgramNameForQt() {
    ProgramState& state = TheProgram();
    state.givenToQt = true;
    return state.name.data();
}

std::string RequestedPlatform() {
    const char* value = std::getenv("QT_QPA_PLATFORM");
    if (!NonEmpty(value)) {
        return {};
    }
    std::string name(value);
    return name.substr(0, name.find(':'));
}

bool HasDisplay() {
    return platform::HasUsableDisplay();
}

bool IsHeadlessPlatform(const std::string& name) {
    return name == "offscreen" || name == "minimal";
}

bool ConsoleModeByEnvironment() {
    return !HasDisplay();
}

}  // namespace platform::user

using namespace platform::user;

void InitProgram(int argc, char** argv) {
    ProgramState& state = TheProgram();
    if (argc > 0 && argv != nullptr && argv[0] != nullptr && !state.givenToQt) {
        state.name = argv[0];
    }
}

HINSTANCE GetProgramInstance() {
    static char instanceTag;
    return reinterpret_cast<HINSTANCE>(&instanceTag);
}

BOOL IsConsoleMode() {
    // Once Qt is there, its platform decides.
    if (const QtBackendEntries* backend = LoadedQtBackend()) {
        return backend->IsConsoleMode();
    }
    return ConsoleModeByEnvironment() ? TRUE : FALSE;
}
