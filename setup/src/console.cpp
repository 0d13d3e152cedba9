// The console's answers to the setup program's dialogs.
#include "setup/console.h"

#include <cstdio>
#include <string>

#include "platform/automation.h"
#include "setup/ids.h"
#include "setup/install_dialog.h"
#include "setup/program_group.h"
#include "setup/run.h"
#include "setup/script.h"

namespace setup {
namespace {

using platform::automation::ClickButton;

// Ask reads from this stream. It may be null, but gInteractive is then false and nothing is read.
std::FILE* gInput = nullptr;
// True while someone can still be asked. Ask clears it at the end of the input and nothing here
// sets it again, which ends the question loops below.
bool gInteractive = false;

// Gives at most 1023 characters of the control's text, since the buffer holds the ending zero as
// well.
std::string Text(HWND dialog, int id) {
    char text[1024] = "";
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
}

// Shown text with its line ends as one line each.
void Print(const std::string& text) {
    std::string shown;
    for (size_t i = 0; i < text.size(); ++i) {
        // Only the carriage return is dropped, so "a\r\nb" prints as the two lines "a" and "b".
        if (text[i] == '\r') {
            continue;
        }
        shown += text[i];
    }
    std::printf("%s\n", shown.c_str());
    // The prompts go to stderr, a different stream, so this text must be out before the next
    // question appears.
    std::fflush(stdout);
}

// A line typed at the terminal, without its line end; false at the end of
// the input, after which nobody is asked again.
bool Ask(const std::string& prompt, std::string& answer) {
    if (!gInteractive) {
        return false;
    }
    std::fprintf(stderr, "%s", prompt.c_str());
    std::fflush(stderr);
    char line[1024];
    if (std::fgets(line, sizeof line, gInput) == nullptr) {
        std::fprintf(stderr, "\n");
        gInteractive = false;
        // The rest of the run must know it too: RetryStyle in the copy engine then makes Cancel
        // the default button.
        Run().unattended = true;
        return false;
    }
    answer = line;
    // Takes off "\r\n" as well as "\n". A bare Enter gives "", which the callers read as keeping
    // the value shown in brackets.
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) {
        answer.pop_back();
    }
    return true;
}

// Notes on stderr an answer that nobody typed. It is called before the click, so the note precedes
// whatever the click brings up.
void Answered(const char* what) {
    std::fprintf(stderr, "%s: answered %s\n", Run().caption.c_str(), what);
}

// A control that the dialog does not have counts as not shown.
bool Shown(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    return control != nullptr && IsWindowVisible(control);
}

// Reads everything from the controls at the time of the call, so calling it again after a refused
// answer shows the figures and the warning as they are then.
void PrintInstallDialog(HWND dialog) {
    Print(Run().caption);
    Print(Text(dialog, IDC_INSTALLTEXT));
    Print("Destination: " + Text(dialog, IDC_DESTINATION));
    // The ids run in step: slot k has its check box at IDC_OPTION_FIRST + k and its size at
    // IDC_OPTIONSIZE_FIRST + k. Hidden slots are passed over.
    for (int k = 0; k < INSTALL_OPTION_SLOTS; ++k) {
        if (!Shown(dialog, IDC_OPTION_FIRST + k)) {
            continue;
        }
        const bool checked = IsDlgButtonChecked(dialog, IDC_OPTION_FIRST + k) == BST_CHECKED;
        Print(std::string(checked ? "[x] " : "[ ] ") + Text(dialog, IDC_OPTION_FIRST + k) + ": " +
              Text(dialog, IDC_OPTIONSIZE_FIRST + k));
    }
    Print("Space Required: " + Text(dialog, IDC_SPACEREQUIRED));
    Print(Text(dialog, IDC_AVAILABLELABEL) + ": " + Text(dialog, IDC_SPACEAVAILABLE));
    const std::string warning = Text(dialog, IDC_INSUFFICIENT);
    if (!warning.empty()) {
        Print(warning);
    }
}

bool InstallEnabled(HWND dialog) {
    return IsWindowEnabled(GetDlgItem(dialog, INSTALL_ANSWER_INSTALL)) != FALSE;
}

// Each round asks for the destination and then for the button. The loop returns once the dialog
// has ended and breaks when the input runs out, which leads to the answers for an unattended run.
void AnswerInstallDialog(HWND dialog) {
    PrintInstallDialog(dialog);
    std::string typed;
    while (gInteractive) {
        const std::string current = Text(dialog, IDC_DESTINATION);
        if (!Ask("Destination [" + current + "]? ", typed)) {
            break;
        }
        if (!typed.empty()) {
            SetDlgItemText(dialog, IDC_DESTINATION, typed.c_str());
        }
        std::string choice;
        if (!Ask("Install or Exit [Install/Exit, Enter for Install]? ", choice)) {
            break;
        }
        // Setting bit 0x20 turns an ASCII capital into its small letter: 'E' (0x45) becomes 'e'
        // (0x65). Only the first letter counts, so "E" and "exit" are the same answer.
        const char first = choice.empty() ? 'i' : static_cast<char>(choice.front() | 0x20);
        if (first == 'e') {
            ClickButton(dialog, INSTALL_ANSWER_EXIT);
            return;
        }
        if (first != 'i') {
            continue;
        }
        // The destination just set may have left the button disabled, and a click may still leave
        // the dialog open. Only InstallDialogEnded tells that the answer was taken.
        if (InstallEnabled(dialog)) {
            ClickButton(dialog, INSTALL_ANSWER_INSTALL);
            if (InstallDialogEnded()) {
                return;
            }
        }
        // Not accepted: the dialog says why; show what it says now.
        PrintInstallDialog(dialog);
    }
    // Nobody to ask. The dialog comes back only after its destination was
    // refused, and the same answer would be refused again.
    if (Run().installDialogShown == 1 && InstallEnabled(dialog)) {
        Answered("Install");
        ClickButton(dialog, INSTALL_ANSWER_INSTALL);
        if (InstallDialogEnded()) {
            return;
        }
    }
    // Also reached when Install is disabled or its click did not end the dialog, so the dialog is
    // left in every case.
    Answered("Exit Installation");
    ClickButton(dialog, INSTALL_ANSWER_EXIT);
}

void AnswerDiskPrompt(HWND dialog) {
    Print(Run().caption);
    Print("Setup needs the following disk: " + Text(dialog, IDC_DISKLABEL));
    Print("Source: " + Text(dialog, IDC_SOURCEDIR));
    std::string typed;
    if (Ask("Directory of that disk [" + Text(dialog, IDC_SOURCEDIR) + "]? ", typed)) {
        if (!typed.empty()) {
            SetDlgItemText(dialog, IDC_SOURCEDIR, typed.c_str());
        }
        // After OK, CopyFiles tries the same file again. If the click is not taken, control falls
        // through to Cancel.
        if (ClickButton(dialog, DISK_ANSWER_OK)) {
            return;
        }
    }
    // Without anyone to bring the disk, the same directory would be tried
    // for ever.
    Answered("Cancel");
    ClickButton(dialog, DISK_ANSWER_CANCEL);
}

void PrintGroupDialog(HWND dialog) {
    Print(Run().caption);
    Print(Text(dialog, IDC_GROUPTEXT));
    Print("Group: " + Text(dialog, IDC_GROUPNAME));
}

// Works like AnswerInstallDialog: ask while someone is there, then fall back to the default
// button, and to not creating the group if that fails.
void AnswerGroupDialog(HWND dialog) {
    PrintGroupDialog(dialog);
    std::string typed;
    while (gInteractive) {
        if (!Ask("Group name [" + Text(dialog, IDC_GROUPNAME) + "]? ", typed)) {
            break;
        }
        if (!typed.empty()) {
            SetDlgItemText(dialog, IDC_GROUPNAME, typed.c_str());
        }
        std::string choice;
        if (!Ask("Create or Do Not Create [Create/Do Not Create, Enter for Create]? ", choice)) {
            break;
        }
        const char first = choice.empty() ? 'c' : static_cast<char>(choice.front() | 0x20);
        if (first == 'd') {
            ClickButton(dialog, GROUP_ANSWER_DO_NOT_CREATE);
            return;
        }
        // The order of the tests matters: the button is clicked only for 'c', and the dialog is
        // asked whether it ended only after a click that was taken. Another letter shows the
        // dialog again.
        if (first == 'c' && ClickButton(dialog, GROUP_ANSWER_CREATE) && GroupDialogEnded()) {
            return;
        }
        // Not taken: the name was refused, and the message says why.
        PrintGroupDialog(dialog);
    }
    // Nobody to ask: the default button; a name it refuses would be refused
    // again, so the group is not made then.
    Answered("Create or Use Existing");
    if (ClickButton(dialog, GROUP_ANSWER_CREATE) && GroupDialogEnded()) {
        return;
    }
    Answered("Do Not Create");
    ClickButton(dialog, GROUP_ANSWER_DO_NOT_CREATE);
}

// Another dialog: its default button, else Cancel.
void AnswerOther(HWND dialog) {
    // The reply to DM_GETDEFID holds DC_HASDEFID in its high word when there is a default button,
    // and the button's id in its low word.
    const LRESULT defaultId = SendMessage(dialog, DM_GETDEFID, 0, 0);
    if (HIWORD(defaultId) == DC_HASDEFID && ClickButton(dialog, LOWORD(defaultId))) {
        return;
    }
    ClickButton(dialog, IDCANCEL);
}

// Tells the dialogs apart by the controls they contain. Both controls of a pair must be there, so
// a dialog that shares just one id goes on to the later tests.
void Answer(HWND dialog) {
    if (GetDlgItem(dialog, IDC_INSTALLTEXT) != nullptr &&
        GetDlgItem(dialog, IDC_DESTINATION) != nullptr) {
        AnswerInstallDialog(dialog);
    } else if (GetDlgItem(dialog, IDC_DISKLABEL) != nullptr &&
               GetDlgItem(dialog, IDC_SOURCEDIR) != nullptr) {
        AnswerDiskPrompt(dialog);
    } else if (GetDlgItem(dialog, IDC_GROUPTEXT) != nullptr &&
               GetDlgItem(dialog, IDC_GROUPNAME) != nullptr) {
        AnswerGroupDialog(dialog);
    } else {
        AnswerOther(dialog);
    }
}

}  // namespace

// The handler is set even when nobody can be asked, since the dialogs then still need their
// unattended answers. The stream must stay open as long as questions may come.
void InstallConsoleAnswers(std::FILE* input, bool interactive) {
    gInput = input;
    gInteractive = interactive && input != nullptr;
    platform::automation::SetDialogHandler(Answer);
}

}  // namespace setup
