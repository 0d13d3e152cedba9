// The run-wide values, the numbered messages and the placing of dialogs.
#include "setup/run.h"

#include "setup/strings.h"

namespace setup {

namespace {
// Holds the single set of run-wide values and the helpers that depend on them. Messages are looked
// up by number, filled with their arguments and shown, by default under the run's caption.
SetupRun gRun;
}  // namespace

SetupRun& Run() {
    return gRun;
}

void ResetRun() {
    // References from Run() stay valid, since the object is assigned and not replaced.
    gRun = SetupRun{};
}

const char* ShellName() {
    return gRun.shellMode == ShellMode::Explorer ? "Explorer" : "Program Manager";
}

int ShowSetupMessageWithCaption(HWND owner, int id, const char* caption, UINT style,
                                std::initializer_list<std::string> args) {
    const std::string text = FormatSetupText(SetupString(id), args);
    return MessageBox(owner, text.c_str(), caption, style);
}

int ShowSetupMessage(HWND owner, int id, UINT style, std::initializer_list<std::string> args) {
    return ShowSetupMessageWithCaption(owner, id, gRun.caption.c_str(), style, args);
}

void PlaceDialog(HWND dialog) {
    RECT frame;
    if (!GetWindowRect(dialog, &frame)) {
        return;
    }
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    // A third of the spare height lies above: (768 - 168) / 3 = 200. A dialog larger than the
    // screen starts at 0.
    const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 3;
    SetWindowPos(dialog, HWND_TOP, x > 0 ? x : 0, y > 0 ? y : 0, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace setup
