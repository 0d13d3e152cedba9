// The program group: the group dialog, the commands, and the items.
#include "setup/program_group.h"

#include <cctype>
#include <string>

#include "platform/dde.h"
#include "platform/winexec.h"
#include "setup/ids.h"
#include "setup/progress.h"
#include "setup/run.h"
#include "setup/script.h"

namespace setup {
namespace {

// Messages waiting between items are handled this many at a time.
constexpr int PUMP_BETWEEN_ITEMS = 16;

// The Create id doubles as the dialog's answer, which RunGroupDialog compares against; declining
// ends with 0 instead. Create is also the default button, so Enter in the edit acts like a click
// on it.
constexpr DialogControl GROUP_CONTROLS[] = {
    {"static", "", IDC_GROUPTEXT, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 10, 8, 220, 34},
    {"edit", "", IDC_GROUPNAME, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 10,
     46, 220, 12},
    {"button", "&Create or Use Existing", GROUP_ANSWER_CREATE,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 20, 68, 95, 14},
    {"button", "&Do Not Create", GROUP_ANSWER_DO_NOT_CREATE,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 125, 68, 95, 14},
};

constexpr DialogTemplate GROUP_TEMPLATE = {
    "", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 240, 90, "System", 10, GROUP_CONTROLS,
};

// Cleared when the group dialog is initialized and set just before it ends, with either answer.
bool gGroupDialogEnded = false;
// The name the dialog ends with, while it runs.
std::string* gGroupName = nullptr;

// Chooses only the wording shown to the user; the commands sent to the shell are the same in both
// modes.
bool Explorer() {
    return Run().shellMode == ShellMode::Explorer;
}

// For requests of which only the text matters: the result is dropped, and the buffer starts empty
// so that a request that writes nothing yields an empty string. Callers that need the number call
// ScriptRequest themselves.
std::string Request(int request, WORD index = 0) {
    char text[SCRIPT_TEXT_SIZE] = "";
    ScriptRequest(request, index, text);
    return text;
}

void EndGroupDialog(HWND dialog, INT_PTR answer) {
    gGroupDialogEnded = true;
    EndDialog(dialog, answer);
}

void EnableCreate(HWND dialog) {
    EnableWindow(GetDlgItem(dialog, GROUP_ANSWER_CREATE),
                 GetWindowTextLength(GetDlgItem(dialog, IDC_GROUPNAME)) > 0);
}

// Accepts ASCII letters, digits and spaces: "My Tools 2" passes, "My-Tools" does not. An empty
// name passes too, so OnCreateChosen tests for that first.
bool AlphaNumeric(const std::string& name) {
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // The bound keeps bytes of 0x80 and above out whatever the locale says of them, so a UTF-8
        // accented letter is refused.
        if (c != ' ' && !(byte < 0x80 && std::isalnum(byte))) {
            return false;
        }
    }
    return true;
}

// The parameter points to the string that RunGroupDialog owns, which stays alive as long as the
// modal dialog runs.
INT_PTR OnGroupInit(HWND dialog, LPARAM param) {
    gGroupDialogEnded = false;
    SetWindowText(dialog, Run().caption.c_str());
    SetDlgItemText(dialog, IDC_GROUPTEXT,
                   Explorer() ? "Setup will create the following Explorer folder if you want. If "
                                "you want a different name, type the new name below:"
                              : "Setup will create the following Program Manager Group if you "
                                "want. If you want a different name, type the new name below:");
    SendDlgItemMessage(dialog, IDC_GROUPNAME, EM_LIMITTEXT, GROUP_NAME_LIMIT, 0);
    SetDlgItemText(dialog, IDC_GROUPNAME, reinterpret_cast<const std::string*>(param)->c_str());
    EnableCreate(dialog);
    PlaceDialog(dialog);
    PostMessage(dialog, WM_PLACEDIALOG, 0, 0);
    return TRUE;
}

// Writes the name only after it has passed the checks; an empty or refused one leaves the dialog
// open.
void OnCreateChosen(HWND dialog, std::string& name) {
    char text[GROUP_NAME_LIMIT + 1] = "";
    GetDlgItemText(dialog, IDC_GROUPNAME, text, sizeof text);
    if (text[0] == '\0') {
        return;
    }
    if (!AlphaNumeric(text)) {
        MessageBox(dialog, "Program Manager Group Name Must be Alpha Numeric Only.",
                   Run().caption.c_str(), MB_OK | MB_ICONSTOP);
        return;
    }
    name = text;
    EndGroupDialog(dialog, GROUP_ANSWER_CREATE);
}

}  // namespace

// The chosen name leaves through gGroupName, not through the dialog's answer, which tells only
// whether to create the group.
extern "C" INT_PTR GROUPDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return OnGroupInit(dialog, lParam);
        case WM_PLACEDIALOG:
            PlaceDialog(dialog);
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDC_GROUPNAME:
                    if (HIWORD(wParam) == EN_CHANGE) {
                        EnableCreate(dialog);
                    }
                    return TRUE;
                case GROUP_ANSWER_CREATE:
                    // The pointer is null outside RunGroupDialog; Create then has nowhere to put a
                    // name and does nothing.
                    if (gGroupName != nullptr) {
                        OnCreateChosen(dialog, *gGroupName);
                    }
                    return TRUE;
                case GROUP_ANSWER_DO_NOT_CREATE:
                    EndGroupDialog(dialog, 0);
                    return TRUE;
                default:
                    return FALSE;
            }
        default:
            return FALSE;
    }
}

namespace {

// 1 with the name chosen, 0 when the user declines.
int RunGroupDialog(std::string& name) {
    // The dialog works on a copy, so the caller's name changes only when Create was chosen.
    std::string chosen = name;
    gGroupName = &chosen;
    const INT_PTR answer =
        DialogBoxParam(GROUP_TEMPLATE, nullptr, GROUPDLG, reinterpret_cast<LPARAM>(&chosen));
    // The pointer refers to a local variable and must not outlive this call.
    gGroupName = nullptr;
    // An answer other than Create, including a failure to run the dialog, counts as declining.
    if (answer != GROUP_ANSWER_CREATE) {
        return 0;
    }
    name = chosen;
    return 1;
}

// A negative index stands for no directory entry and gives an empty path, so BuiltPath stays in
// the destination.
std::string DirectoryPath(int directoryIndex) {
    return directoryIndex < 0 ? std::string()
                              : Request(REQ_DIR_PATH, static_cast<WORD>(directoryIndex));
}

// The destination, the directory entry's path, the file; in the case the
// script gives, since another case names another file here.
std::string BuiltPath(int directoryIndex, const std::string& file) {
    std::string path = Run().destinationDirectory;
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    const std::string directory = DirectoryPath(directoryIndex);
    // An absolute directory replaces the destination instead of extending it. With the destination
    // "/opt/app" and the file "x", "bin" gives "/opt/app/bin/x", "/usr/lib" gives "/usr/lib/x",
    // and "." or an empty directory gives "/opt/app/x".
    if (!directory.empty() && directory.front() == '/') {
        path = directory + "/";
    } else if (!directory.empty() && directory != ".") {
        path += directory + "/";
    }
    return path + file;
}

// One item, when its program belongs to a selected option; the running
// result, which a refusal of the shell makes 0.
int AddOneItem(HWND client, int item) {
    const auto index = static_cast<WORD>(item);
    char iconText[SCRIPT_TEXT_SIZE] = "";
    const auto icon = static_cast<DWORD>(ScriptRequest(REQ_ITEM_ICON, index, iconText));
    // The result packs two signed 16-bit values: the directory index in the low word and the icon
    // index in the high word. 0x0002FFFF means directory -1, thus none, and icon 2; without the
    // signed casts the -1 would become 65535.
    const auto iconDirectory = static_cast<int16_t>(LOWORD(icon));
    const int iconIndex = static_cast<int16_t>(HIWORD(icon));
    SetFileBar(0);
    const std::string caption = Request(REQ_ITEM_CAPTION, index);
    char program[SCRIPT_TEXT_SIZE] = "";
    const int programDirectory = static_cast<int>(ScriptRequest(REQ_ITEM_PROGRAM, index, program));
    // A program that is not selected is skipped with 1, the value of success, because 0 would end
    // the loop in CreateProgramGroup.
    if (ScriptRequest(REQ_NAME_SELECTED, 0, program) == 0) {
        return 1;
    }
    SetStatusLines(nullptr, program, caption.c_str());
    const std::string programPath = ItemProgramPath(programDirectory, program);
    const std::string iconPath = ItemIconPath(iconDirectory, iconText);
    SetFileBar(100);
    return SendShellCommand(client, AddItemCommand(programPath, caption, iconPath, iconIndex));
}

}  // namespace

std::string ItemProgramPath(int directoryIndex, const std::string& file) {
    return BuiltPath(directoryIndex, file);
}

// A leading colon marks a path to be used as written: ":/usr/share/a.ico" gives
// "/usr/share/a.ico", and the directory index is ignored.
std::string ItemIconPath(int directoryIndex, const std::string& iconText) {
    if (!iconText.empty() && iconText.front() == ':') {
        return iconText.substr(1);
    }
    // An icon file that the script does not install has no directory entry:
    // it is looked for in the destination itself.
    return BuiltPath(directoryIndex, iconText);
}

// The group file is optional: when it is empty, its comma is left out too, so the command has a
// single argument.
std::string CreateGroupCommand(const std::string& name, const std::string& file) {
    using platform::desktop::ShellArgument;
    return "[CreateGroup(" + ShellArgument(name) + (file.empty() ? "" : "," + ShellArgument(file)) +
           ")]";
}

std::string AddItemCommand(const std::string& program, const std::string& caption,
                           const std::string& icon, int index) {
    using platform::desktop::ShellArgument;
    // The shell reads the first argument as a command line, whose first word
    // is the program.
    return "[AddItem(" + ShellArgument(platform::QuoteCommandWord(program)) + "," +
           ShellArgument(caption) + "," + ShellArgument(icon) + "," + std::to_string(index) + ")]";
}

// Sends one command as a DDE execute message and returns 1 only when the client answers exactly 1.
// A failed allocation or lock gives 0, just like a refusal, and the block is freed here on each
// path that allocated it.
int SendShellCommand(HWND client, const std::string& command) {
    HGLOBAL block =
        GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, static_cast<DWORD>(command.size() + 1));
    if (block == nullptr) {
        return 0;
    }
    auto* text = static_cast<char*>(GlobalLock(block));
    if (text == nullptr) {
        GlobalFree(block);
        return 0;
    }
    command.copy(text, command.size());
    // The extra byte allocated above is for this null, which std::string::copy does not write.
    text[command.size()] = '\0';
    GlobalUnlock(block);
    const LRESULT answer =
        SendMessage(client, WM_DDE_EXECUTE, 0,
                    PackDDElParam(WM_DDE_EXECUTE, 0, reinterpret_cast<UINT_PTR>(block)));
    // SendMessage returns only after the message has been handled, so the block can be released
    // here but no earlier.
    GlobalFree(block);
    return answer == 1 ? 1 : 0;
}

// Connects to the shell, asks for the group name, then creates the group and its items. Returns 0
// when the shell or the client window is lacking, the user declines or cancels, or a command is
// refused; items added before that are not taken back.
int CreateProgramGroup(HWND /*progressDialog*/) {
    HWND shell = FindWindow(platform::desktop::SHELL_NAME, nullptr);
    if (shell == nullptr) {
        return 0;
    }
    const ATOM application = GlobalAddAtom(platform::desktop::SHELL_NAME);
    const ATOM topic = GlobalAddAtom(platform::desktop::SHELL_NAME);
    // The atoms for application and topic, both the shell's name, reach the new window packed in
    // its creation parameter.
    HWND client = CreateWindow(
        DDE_CLIENT_CLASS, "", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, GetProgramInstance(),
        reinterpret_cast<LPVOID>(PackDDElParam(WM_DDE_INITIATE, application, topic)));
    // Global atoms are not released when a program ends, so both are deleted here, before the test
    // for a failed window can return.
    GlobalDeleteAtom(application);
    GlobalDeleteAtom(topic);
    if (client == nullptr) {
        return 0;
    }
    SetFileBar(0);
    std::string name = Request(REQ_GROUP_NAME);
    const std::string file = Request(REQ_GROUP_FILE);
    if (RunGroupDialog(name) == 0) {
        // The shell has not been disabled yet, so only the client window needs undoing.
        DestroyWindow(client);
        return 0;
    }
    SetStatusLines(
        Explorer() ? "Creating Explorer Folder ..." : "Creating Program Manager Group ...",
        name.c_str(), file.c_str());
    ShowWindow(shell, SW_RESTORE);
    // The shell takes no input while the group is being filled. No return may be added between
    // here and the EnableWindow near the end, or it would stay disabled.
    EnableWindow(shell, FALSE);
    int result = SendShellCommand(client, CreateGroupCommand(name, file));
    CountStep();
    SetStatusLines(
        Explorer() ? "Installing Explorer Shortcuts ..." : "Installing Program Manager ICONS ...",
        "", "");
    const LONG items = ScriptRequest(REQ_ITEM_COUNT, 0, nullptr);
    // A refused group leaves the result at 0 and the loop is not entered; with no items, the
    // result of the group command stands.
    for (LONG item = 0; item < items && result == 1; ++item) {
        result = AddOneItem(client, static_cast<int>(item));
        // Counted for skipped items as well, so the steps depend on the number of items and not on
        // the selection.
        CountStep();
        // Lets waiting messages through, so that a cancel request can arrive before the test
        // below; the item just added remains.
        PumpMessages(PUMP_BETWEEN_ITEMS);
        if (Run().cancelRequested) {
            result = 0;
        }
    }
    DestroyWindow(client);
    EnableWindow(shell, TRUE);
    return result;
}

bool GroupDialogEnded() {
    return gGroupDialogEnded;
}

const DialogTemplate& GroupTemplate() {
    return GROUP_TEMPLATE;
}

}  // namespace setup
