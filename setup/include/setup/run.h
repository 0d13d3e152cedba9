// What the setup program knows for the whole run, beside the script store:
// its caption, the platform's directories and shell, the source and
// destination, the space figures, the steps, the cancel flag and the
// progress dialog.
#pragma once

#include <string>

#include "platform/types.h"
#include "platform/user.h"
#include "setup/space.h"

namespace setup {

enum class ShellMode { ProgramManager, Explorer };

struct SetupRun {
    std::string caption = "Setup";
    std::string windowsDirectory;
    std::string systemDirectory;
    ShellMode shellMode = ShellMode::Explorer;
    // The directory of the setup program, or the one typed in the disk
    // prompt; always ends in '/', so that a source path is it and a name.
    std::string sourceDirectory;
    // The full path chosen in the install dialog, in the case it was typed.
    std::string destinationDirectory;
    // `setup DIR`: shown in the install dialog in place of the script's
    // default directory ("" for none).
    std::string destinationArgument;
    SpaceFigures space;
    WORD stepCounter = 0;
    WORD stepTotal = 1;
    bool cancelRequested = false;
    HWND progressDialog = nullptr;
    // Without a display, and no terminal to ask: questions that would only
    // repeat a failure take their way out.
    bool unattended = false;
    // How often the install dialog has been shown in this run.
    int installDialogShown = 0;
};

SetupRun& Run();

// Starts a new run: every value as at the start of the program.
void ResetRun();

// "Explorer" or "Program Manager".
const char* ShellName();

// A numbered message (setup/strings.h), filled with `args`, in a message box
// with the caption of the run; returns the box's answer.
int ShowSetupMessage(HWND owner, int id, UINT style, std::initializer_list<std::string> args = {});

// The same with another caption (the load failures are told under "Setup").
int ShowSetupMessageWithCaption(HWND owner, int id, const char* caption, UINT style,
                                std::initializer_list<std::string> args = {});

// Places a dialog as the setup program places its windows: centred across
// the screen and a third of the way down the space left above and below it.
void PlaceDialog(HWND dialog);

// The message a dialog posts to itself from WM_INITDIALOG to be placed again
// once the desktop has given it its frame.
inline constexpr UINT WM_PLACEDIALOG = WM_USER + 100;

}  // namespace setup
