// Dynamic data exchange between the windows of the process, and the desktop
// shell's stand-in that answers it.
//
// The messages carry what the original platform's do: the sender's window in
// wParam, and in lParam two values, each of which has 32 bits here (the
// original's two 16-bit words are too narrow for this layer's handles), packed
// and unpacked by PackDDElParam and UnpackDDElParam. Atoms are the kernel's
// global atoms (platform/atoms.h); data and commands travel in global memory
// blocks (platform/memory.h).
//
// The desktop shell: a window of class "PROGMAN" in the process, the stand-in
// of the original desktop's shell. It is there whenever FindWindow looks for
// that class, and WinExec("PROGMAN") starts it (a test can make the shell
// absent, or stop it). It runs as another task would: what is posted to it
// waits in a queue of its own, which the layer works off whenever the
// program yields (GetMessage, PeekMessage, a modal loop, DdeWaitMessage), so
// a client that waits for WM_DDE_ACK alone receives the answer.
//
// It answers WM_DDE_INITIATE for the application and topic "PROGMAN" (or
// either left 0) with WM_DDE_ACK, sent, and then carries out the commands
// of WM_DDE_EXECUTE, acknowledging each block positively (DDE_FACK) when all
// its commands were done and negatively when one was malformed or could not
// be written. WM_DDE_TERMINATE is answered with WM_DDE_TERMINATE.
//
// Commands are "[Name(argument,...)]", one after the other, names in any
// case; an argument is a text up to the next comma or the closing
// parenthesis, blanks around it removed, or a text in double quotes, in
// which two double quotes stand for one (so that a comma, a parenthesis, a
// bracket or a blank at an end can be part of it). The shell carries out two
// of them as the user's freedesktop menu:
//
// - [CreateGroup(name[,file])] makes the menu folder of the group, and the
//   group the one that items go into: the folder's .directory file under
//   $XDG_DATA_HOME/desktop-directories and the menu file that puts the folder
//   into the applications menu under $XDG_CONFIG_HOME/menus/
//   applications-merged, both named progman-GROUP (GROUP the name as a file
//   name part: platform/freedesktop.h). An existing group is used again. The
//   group file has no counterpart in that menu and is not used.
// - [AddItem(command[,caption[,icon[,index[,...]]]])] adds a desktop entry
//   progman-GROUP.CAPTION.desktop under $XDG_DATA_HOME/applications, with the
//   caption as its Name (the program's name when there is none), the command
//   line (a program and its arguments, cut into words as WinExec cuts them)
//   as its Exec line, and the icon file (the program when there is none) as
//   its Icon, and lists it in the group's menu file. The icon index and the
//   further arguments of the original command are not used. An item of the
//   same caption in the group is replaced.
//
// Every value is escaped for the file it goes into (platform/freedesktop.h),
// so no caption or path can add a key, change the Exec line or run anything.
#pragma once

#include <string>
#include <vector>

#include "platform/atoms.h"
#include "platform/memory.h"
#include "platform/user.h"

inline constexpr UINT WM_DDE_FIRST = 0x03E0;
inline constexpr UINT WM_DDE_INITIATE = WM_DDE_FIRST;
inline constexpr UINT WM_DDE_TERMINATE = WM_DDE_FIRST + 1;
inline constexpr UINT WM_DDE_ADVISE = WM_DDE_FIRST + 2;
inline constexpr UINT WM_DDE_UNADVISE = WM_DDE_FIRST + 3;
inline constexpr UINT WM_DDE_ACK = WM_DDE_FIRST + 4;
inline constexpr UINT WM_DDE_DATA = WM_DDE_FIRST + 5;
inline constexpr UINT WM_DDE_REQUEST = WM_DDE_FIRST + 6;
inline constexpr UINT WM_DDE_POKE = WM_DDE_FIRST + 7;
inline constexpr UINT WM_DDE_EXECUTE = WM_DDE_FIRST + 8;
inline constexpr UINT WM_DDE_LAST = WM_DDE_EXECUTE;

// The status word of WM_DDE_ACK.
inline constexpr WORD DDE_FACK = 0x8000;
inline constexpr WORD DDE_FBUSY = 0x4000;

// lParam of a DDE message from its two values (atoms, handles, a status
// word), and back; each value keeps its low 32 bits.
LPARAM PackDDElParam(UINT message, UINT_PTR low, UINT_PTR high);
BOOL UnpackDDElParam(UINT message, LPARAM lParam, UINT_PTR* low, UINT_PTR* high);

// Waits until `message` is posted to `window` and takes it (and only it)
// from the queue into *msg, while the desktop's other tasks and the Qt
// events go on; the program's other messages stay queued. FALSE when
// `limitMs` milliseconds (or the limit of a ScopedWaitLimit, when that is
// shorter) pass first.
BOOL DdeWaitMessage(HWND window, UINT message, DWORD limitMs, MSG* msg);

namespace platform::dde {

// While it lives, DdeWaitMessage waits at most `limitMs` milliseconds,
// whatever it is asked for, so that a test of a partner that never answers
// need not wait as long as a person would (tests only).
class ScopedWaitLimit {
  public:
    explicit ScopedWaitLimit(DWORD limitMs);
    ~ScopedWaitLimit();
    ScopedWaitLimit(const ScopedWaitLimit&) = delete;
    ScopedWaitLimit& operator=(const ScopedWaitLimit&) = delete;

  private:
    DWORD previous_;
};

}  // namespace platform::dde

namespace platform::desktop {

// The class, application and topic name of the desktop shell.
inline constexpr char SHELL_NAME[] = "PROGMAN";

// While it lives, the desktop has no shell: FindWindow finds no "PROGMAN"
// window (a running one is stopped) and WinExec("PROGMAN") finds no program.
class ScopedShellAbsent {
  public:
    ScopedShellAbsent();
    ~ScopedShellAbsent();
    ScopedShellAbsent(const ScopedShellAbsent&) = delete;
    ScopedShellAbsent& operator=(const ScopedShellAbsent&) = delete;
};

// Ends the shell's window, as if the shell had not been started yet; the
// next FindWindow or WinExec("PROGMAN") starts it again.
void StopShell();

// Makes a window of the program one of another task, as the shell's is: what
// is posted to it waits until the program yields. Tests make servers of their
// own with it.
void RunAsOtherTask(HWND window);

// One command of an execute block.
struct ShellCommand {
    std::string name;
    std::vector<std::string> arguments;
    bool operator==(const ShellCommand&) const = default;
};

// The commands of an execute block, as the shell reads them; false when the
// text is not a list of commands.
bool ParseShellCommands(const std::string& text, std::vector<ShellCommand>& commands);

// An argument written so that the shell reads it back whole: as it is when
// that is safe, else in double quotes with each double quote doubled.
std::string ShellArgument(const std::string& text);

}  // namespace platform::desktop
