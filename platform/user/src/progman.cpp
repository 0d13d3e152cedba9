// The desktop shell's stand-in: a window of class "PROGMAN" of another task
// that answers DDE and carries out CreateGroup and AddItem as the user's
// freedesktop menu.
#include "progman.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "core/qt_backend.h"
#include "platform/dde.h"
#include "platform/freedesktop.h"
#include "platform/winexec.h"
#include "tasks.h"

namespace platform::user {
namespace {

using desktop::ShellCommand;
namespace freedesktop = platform::freedesktop;

// Plays the desktop shell over DDE and turns its commands into freedesktop files. A client's
// WM_DDE_INITIATE makes it a partner, and a partner's WM_DDE_EXECUTE text is parsed, then run
// command by command. CreateGroup writes the group's files and makes it the current group, which
// AddItem needs before it can add an entry. The window, the partners and the current group sit in
// one shared Shell record; stopping the shell drops the first two, and the next start clears the
// group.
constexpr char SHELL_TITLE[] = "Program Manager";
constexpr char ID_PREFIX[] = "progman-";
// Program Manager's AddItem has nine arguments; the menu uses four.
constexpr size_t ADDITEM_MOST_ARGUMENTS = 9;

struct Shell {
    HWND window = nullptr;
    // Outlives the window: the class stays registered after a stop, so a restart must not register
    // it again.
    bool registered = false;
    bool absent = false;
    // Clients whose initiate was accepted; an execute from anyone else is refused.
    std::set<HWND> partners;
    std::string group;  // the id of the group that items go into, "" for none
};

Shell& TheShell() {
    static Shell shell;
    return shell;
}

// Changes ASCII letters only, so the result does not depend on the locale and UTF-8 bytes pass
// unchanged.
std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string Trimmed(const std::string& text) {
    size_t first = 0;
    while (first < text.size() && IsSpace(text[first])) {
        ++first;
    }
    size_t last = text.size();
    while (last > first && IsSpace(text[last - 1])) {
        --last;
    }
    return text.substr(first, last - first);
}

// Gives an empty string when the atom has no name.
std::string AtomName(UINT_PTR atom) {
    char name[ATOM_TEXT_MAX + 1];
    return GlobalGetAtomName(static_cast<ATOM>(atom), name, sizeof name) == 0 ? std::string()
                                                                              : name;
}

// An application or topic that the shell answers to: its own name, or none.
bool Answers(UINT_PTR atom) {
    return atom == 0 || Lower(AtomName(atom)) == Lower(desktop::SHELL_NAME);
}

// Stays empty without a data home, so the path cannot turn into "/applications" at the root.
std::string ApplicationsDirectory() {
    const std::string data = freedesktop::DataHome();
    return data.empty() ? data : data + "/applications";
}

std::string DirectoryFile(const std::string& id) {
    return freedesktop::DataHome() + "/desktop-directories/" + id + ".directory";
}

std::string MenuFile(const std::string& id) {
    return freedesktop::ConfigHome() + "/menus/applications-merged/" + id + ".menu";
}

// The group's menu file: its folder in the applications menu, holding every
// item entry of the group there is.
bool WriteMenu(const std::string& id) {
    std::vector<std::string> items;
    const std::string prefix = id + ".";
    std::error_code failed;
    // With the error code, a directory that cannot be opened gives an empty range instead of an
    // exception; a first group then gets a menu without items.
    for (const auto& entry : std::filesystem::directory_iterator(ApplicationsDirectory(), failed)) {
        const std::string name = entry.path().filename().string();
        // Asks for at least one character between the prefix and the 8 of ".desktop". For the
        // group "progman-a", "progman-a.b.desktop" (19) passes 10 + 8, while "progman-a.desktop"
        // (17) does not. The dot in the prefix keeps out the items of "progman-ab".
        if (name.size() > prefix.size() + 8 && name.rfind(prefix, 0) == 0 &&
            name.compare(name.size() - 8, 8, ".desktop") == 0) {
            items.push_back(name);
        }
    }
    // Directory order is unspecified; sorting gives the same file for the same items.
    std::sort(items.begin(), items.end());
    std::string text =
        "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd\">\n"
        "<Menu>\n"
        "  <Name>Applications</Name>\n"
        "  <Menu>\n";
    text += "    <Name>" + freedesktop::XmlText(id) + "</Name>\n";
    text += "    <Directory>" + freedesktop::XmlText(id + ".directory") + "</Directory>\n";
    text += "    <Include>\n";
    for (const std::string& item : items) {
        text += "      <Filename>" + freedesktop::XmlText(item) + "</Filename>\n";
    }
    text += "    </Include>\n  </Menu>\n</Menu>\n";
    return freedesktop::ReplaceFile(MenuFile(id), text);
}

// Takes one or two arguments, of which the name alone is used. Creating a group again keeps its
// items, because WriteMenu collects the entries already on disk.
bool CreateGroup(const std::vector<std::string>& arguments) {
    if (arguments.empty() || arguments.size() > 2) {
        return false;
    }
    const std::string name = Trimmed(arguments[0]);
    if (name.empty() || freedesktop::DataHome().empty() || freedesktop::ConfigHome().empty()) {
        return false;
    }
    const std::string id = ID_PREFIX + freedesktop::NamePart(name);
    const std::string directory =
        "[Desktop Entry]\nType=Directory\nName=" + freedesktop::DisplayValue(name) +
        "\nIcon=folder\n";
    if (!freedesktop::ReplaceFile(DirectoryFile(id), directory) || !WriteMenu(id)) {
        return false;
    }
    // Set only after both files are written, so a failure leaves the earlier group current.
    TheShell().group = id;
    return true;
}

// Blank counts as left out and passes, and so does "-1". A lone "-" fails: `at` is 1, equal to the
// size, but the text is not empty.
bool IsIndex(const std::string& text) {
    const std::string index = Trimmed(text);
    size_t at = !index.empty() && index[0] == '-' ? 1 : 0;
    if (at == index.size()) {
        return index.empty();
    }
    for (; at < index.size(); ++at) {
        if (index[at] < '0' || index[at] > '9') {
            return false;
        }
    }
    return true;
}

// Uses the command line, caption and icon file, in that order; the fourth argument is only checked
// to be a number. Those after it are accepted and have no effect.
bool AddItem(const std::vector<std::string>& arguments) {
    const std::string& group = TheShell().group;
    if (arguments.empty() || arguments.size() > ADDITEM_MOST_ARGUMENTS || group.empty() ||
        (arguments.size() > 3 && !IsIndex(arguments[3]))) {
        return false;
    }
    const std::vector<std::string> words = SplitCommandLine(arguments[0]);
    if (words.empty() || words[0].empty()) {
        return false;
    }
    const std::string& program = words[0];
    std::vector<freedesktop::ExecArgument> rest;
    for (size_t i = 1; i < words.size(); ++i) {
        rest.push_back(freedesktop::ExecArgument{words[i], false});
    }
    std::string exec;
    if (!freedesktop::ExecValue(program, rest, exec)) {
        return false;
    }
    const size_t slash = program.rfind('/');
    std::string caption = arguments.size() > 1 ? arguments[1] : "";
    // Without a caption the program's file name serves: "/opt/tool/run" gives "run".
    if (Trimmed(caption).empty()) {
        caption = slash == std::string::npos ? program : program.substr(slash + 1);
    }
    const std::string iconFile =
        arguments.size() > 2 && !Trimmed(arguments[2]).empty() ? arguments[2] : program;
    std::string text = "[Desktop Entry]\nType=Application\n";
    text += "Name=" + freedesktop::DisplayValue(caption) + "\n";
    text += "Exec=" + exec + "\n";
    std::string icon;
    // An icon path that cannot be written as a value costs only the Icon line; the item is still
    // made.
    if (freedesktop::PathValue(iconFile, icon)) {
        text += "Icon=" + icon + "\n";
    }
    const std::string entry =
        ApplicationsDirectory() + "/" + group + "." + freedesktop::NamePart(caption) + ".desktop";
    // The entry must be on disk first, since WriteMenu lists the files it finds there.
    return freedesktop::ReplaceFile(entry, text) && WriteMenu(group);
}

// The whole text is parsed before anything runs, so a syntax error changes nothing. After that the
// first failing or unknown command stops the run, and the work of those before it stays.
bool Execute(const std::string& text) {
    std::vector<ShellCommand> commands;
    if (!desktop::ParseShellCommands(text, commands)) {
        return false;
    }
    for (const ShellCommand& command : commands) {
        const std::string name = Lower(command.name);
        bool done = false;
        if (name == "creategroup") {
            done = CreateGroup(command.arguments);
        } else if (name == "additem") {
            done = AddItem(command.arguments);
        }
        if (!done) {
            return false;
        }
    }
    return true;
}

void OnInitiate(HWND shell, HWND client, LPARAM lParam) {
    UINT_PTR application = 0;
    UINT_PTR topic = 0;
    UnpackDDElParam(WM_DDE_INITIATE, lParam, &application, &topic);
    // An initiate for some other server is met with silence, not with a negative answer. The
    // shell's own window is no client either.
    if (client == nullptr || client == shell || !Answers(application) || !Answers(topic)) {
        return;
    }
    // Recorded before the acknowledgement, because SendMessage runs the client's handler at once
    // and that may already reply with a command.
    TheShell().partners.insert(client);
    SendMessage(client, WM_DDE_ACK, reinterpret_cast<WPARAM>(shell),
                PackDDElParam(WM_DDE_ACK, application, topic));
}

// A client that is not a partner gets a negative acknowledgement, and its block is never read.
void OnExecute(HWND shell, HWND client, LPARAM lParam) {
    UINT_PTR ignored = 0;
    UINT_PTR block = 0;
    UnpackDDElParam(WM_DDE_EXECUTE, lParam, &ignored, &block);
    bool done = false;
    const auto commands = reinterpret_cast<HGLOBAL>(block);
    if (TheShell().partners.count(client) != 0) {
        if (const auto* text = static_cast<const char*>(GlobalLock(commands))) {
            const DWORD size = GlobalSize(commands);
            // Stops at the first null or at the end of the block, so text without a terminator is
            // not read past its memory. It is copied because the pointer holds only while the
            // block is locked.
            const std::string command(text, std::find(text, text + size, '\0'));
            GlobalUnlock(commands);
            done = Execute(command);
        }
    }
    // The block's handle goes back with the acknowledgement, which lets the client free it.
    PostMessage(client, WM_DDE_ACK, reinterpret_cast<WPARAM>(shell),
                PackDDElParam(WM_DDE_ACK, done ? DDE_FACK : 0, block));
}

LRESULT ShellProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto client = reinterpret_cast<HWND>(wParam);
    switch (message) {
        case WM_DDE_INITIATE:
            OnInitiate(window, client, lParam);
            return 0;
        case WM_DDE_EXECUTE:
            OnExecute(window, client, lParam);
            return 0;
        case WM_DDE_TERMINATE:
            // Only the first terminate of a partner is answered; otherwise two sides could go on
            // answering each other.
            if (TheShell().partners.erase(client) != 0) {
                PostMessage(client, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(window), 0);
            }
            return 0;
        case WM_DDE_ADVISE:
        case WM_DDE_UNADVISE:
        case WM_DDE_REQUEST:
        case WM_DDE_POKE: {
            // Nothing of these is offered: a negative answer for the item.
            UINT_PTR first = 0;
            UINT_PTR item = 0;
            UnpackDDElParam(message, lParam, &first, &item);
            PostMessage(client, WM_DDE_ACK, reinterpret_cast<WPARAM>(window),
                        PackDDElParam(WM_DDE_ACK, 0, item));
            return 0;
        }
        case WM_DESTROY:
            // Also covers a window destroyed by other means than StopShell: StartDesktopShell
            // makes a new one only when this is null.
            TheShell().window = nullptr;
            TheShell().partners.clear();
            return 0;
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace

// WinExec of the shell (the stand-in that core/desktop.cpp registers from
// the start, as the original desktop could start its shell at any time).
UINT ShellStandIn(const std::string& /*tail*/, UINT /*show*/) {
    if (TheShell().absent) {
        return WINEXEC_FILE_NOT_FOUND;
    }
    StartDesktopShell();
    // StartDesktopShell reports nothing itself, so the window tells whether it worked. A shell
    // already running counts as started.
    return TheShell().window != nullptr ? WINEXEC_STARTED : WINEXEC_NO_MEMORY;
}

// Taking the absence back does not start the shell; the next start request does.
void SetShellAbsent(bool absent) {
    if (absent) {
        desktop::StopShell();
    }
    TheShell().absent = absent;
}

// Can be called again at any time: a running or absent shell makes it return at once, and a failed
// step leaves no window recorded, so a later call tries again.
void StartDesktopShell() {
    Shell& shell = TheShell();
    if (shell.absent || shell.window != nullptr) {
        return;
    }
    if (!shell.registered) {
        WNDCLASS wc{};
        wc.lpfnWndProc = ShellProc;
        wc.hInstance = GetProgramInstance();
        wc.lpszClassName = DESKTOP_SHELL_CLASS;
        shell.registered = RegisterClass(&wc) != 0;
        if (!shell.registered) {
            return;
        }
    }
    HWND window = CreateWindow(DESKTOP_SHELL_CLASS, SHELL_TITLE, WS_OVERLAPPED, 0, 0, 0, 0, nullptr,
                               nullptr, GetProgramInstance(), nullptr);
    if (window == nullptr) {
        return;
    }
    MarkOtherTask(window);
    // It stands for the desktop, which is always shown.
    SetWindowLong(window, GWL_STYLE, static_cast<LONG>(WS_OVERLAPPED | WS_VISIBLE));
    shell.window = window;
    // A new shell has no current group, so AddItem fails until CreateGroup has run.
    shell.group.clear();
}

}  // namespace platform::user

namespace platform::desktop {

using platform::user::TheShell;

void RunAsOtherTask(HWND window) {
    platform::user::MarkOtherTask(window);
}

void StopShell() {
    if (TheShell().window != nullptr) {
        DestroyWindow(TheShell().window);
    }
    // ShellProc does the same on WM_DESTROY; repeating it here makes the state hold even if that
    // message did not arrive.
    TheShell().window = nullptr;
    TheShell().partners.clear();
}

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

void SkipBlanks(const std::string& text, size_t& at) {
    while (at < text.size() && IsBlank(text[at])) {
        ++at;
    }
}

// Whether the ')' at `at` closes the argument list: only blanks lie between
// it and the command's ']'.
bool ClosesList(const std::string& text, size_t at) {
    // This lets plain arguments contain parentheses: in [AddItem(a(b), c)] the ')' after b is
    // followed by a comma, so it belongs to the text and the first argument is "a(b)".
    size_t next = at + 1;
    SkipBlanks(text, next);
    return next < text.size() && text[next] == ']';
}

// Expects `at` just behind the '(' and leaves it just behind the closing ')'. On failure the
// position and the arguments read so far are left as they are.
bool ReadArguments(const std::string& text, size_t& at, std::vector<std::string>& arguments) {
    SkipBlanks(text, at);
    // "()" means no arguments at all, whereas "(,)" gives two empty ones.
    if (at < text.size() && text[at] == ')') {
        ++at;
        return true;
    }
    for (;;) {
        SkipBlanks(text, at);
        std::string argument;
        if (at < text.size() && text[at] == '"') {
            for (++at;; ++at) {
                if (at >= text.size()) {
                    return false;
                }
                if (text[at] == '"') {
                    // A doubled quote inside quotes stands for one: "a""b" is read as a"b. A
                    // single one ends the argument.
                    if (at + 1 < text.size() && text[at + 1] == '"') {
                        argument += '"';
                        ++at;
                        continue;
                    }
                    ++at;
                    break;
                }
                argument += text[at];
            }
            SkipBlanks(text, at);
        } else {
            while (at < text.size() && text[at] != ',' &&
                   !(text[at] == ')' && ClosesList(text, at))) {
                // Brackets and quotes are allowed only inside a quoted argument; here they mean
                // broken syntax.
                if (text[at] == '[' || text[at] == ']' || text[at] == '"') {
                    return false;
                }
                argument += text[at++];
            }
            // Trims plain text only, as quoted arguments keep their outer blanks. Leading blanks
            // were skipped before.
            while (!argument.empty() && IsBlank(argument.back())) {
                argument.pop_back();
            }
        }
        if (at >= text.size()) {
            return false;
        }
        arguments.push_back(argument);
        if (text[at] == ',') {
            ++at;
            continue;
        }
        if (text[at] == ')') {
            ++at;
            return true;
        }
        // Reached when something other than a comma or ')' follows a closing quote, as in "a" b.
        return false;
    }
}

}  // namespace

// Reads one or more commands of the form [name] or [name(arguments)], with blanks allowed between
// the parts. Blank text is a failure. When it fails, `commands` may hold those read before the
// error, so use the list only after true.
bool ParseShellCommands(const std::string& text, std::vector<ShellCommand>& commands) {
    commands.clear();
    size_t at = 0;
    SkipBlanks(text, at);
    if (at == text.size()) {
        return false;
    }
    while (at < text.size()) {
        if (text[at] != '[') {
            return false;
        }
        ++at;
        SkipBlanks(text, at);
        ShellCommand command;
        while (at < text.size() &&
               ((text[at] >= 'A' && text[at] <= 'Z') || (text[at] >= 'a' && text[at] <= 'z') ||
                (text[at] >= '0' && text[at] <= '9'))) {
            command.name += text[at++];
        }
        if (command.name.empty()) {
            return false;
        }
        SkipBlanks(text, at);
        if (at < text.size() && text[at] == '(') {
            ++at;
            if (!ReadArguments(text, at, command.arguments)) {
                return false;
            }
            SkipBlanks(text, at);
        }
        // Also catches a command cut off at the end of the text.
        if (at >= text.size() || text[at] != ']') {
            return false;
        }
        ++at;
        commands.push_back(command);
        SkipBlanks(text, at);
    }
    return true;
}

// Writes an argument so that ReadArguments gives back the same text. Text with a"b in it is quoted
// and its quote doubled, giving "a""b"; an empty text becomes a pair of quotes.
std::string ShellArgument(const std::string& text) {
    // Outer blanks would be trimmed and these marks could be taken for syntax, so such text needs
    // quotes. Blanks in the middle do not.
    const bool plain = !text.empty() && !IsBlank(text.front()) && !IsBlank(text.back()) &&
                       text.find_first_of(",()[]\"") == std::string::npos;
    if (plain) {
        return text;
    }
    std::string quoted = "\"";
    for (char c : text) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

}  // namespace platform::desktop
