// The automation interface: how tests (and scripts) stand in for the user.
//
// Handlers answer message boxes, the file dialogs and modal dialogs without a
// person; they take precedence over the console behaviour and over real
// dialogs. Input is given as real Qt events (mouse clicks, key presses,
// drops), so it runs through the same code as a person's input. Everything
// runs on the program's one thread; a handler may use the whole API (read and
// set controls, send messages, open further dialogs).
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/types.h"
#include "platform/user.h"

namespace platform::automation {

// --- Message boxes ----------------------------------------------------------

struct MessageBoxRequest {
    HWND owner;
    std::string text;
    std::string caption;
    UINT style;
};

// Returns the answer (IDOK, IDYES, ...); 0 takes the box's default button.
using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;

// --- Open and save dialogs ----------------------------------------------------

enum class FileDialogKind { Open, Save };

struct FileDialogRequest {
    FileDialogKind kind;
    HWND owner;
    std::string title;
    // (description, patterns) pairs of the filter list, in order.
    std::vector<std::pair<std::string, std::string>> filters;
    int filterIndex;           // 1-based
    std::string proposedName;  // lpstrFile on entry
    std::string initialDir;
    DWORD flags;
};

struct FileDialogAnswer {
    enum class Action { Choose, Cancel, InvalidName };
    Action action;
    // Choose: the chosen names, full paths (several only with
    // OFN_ALLOWMULTISELECT; they must share one directory). InvalidName: the
    // typed text, which the dialog refuses with FNERR_INVALIDFILENAME.
    std::vector<std::string> names;

    static FileDialogAnswer Choose(std::vector<std::string> names) {
        return {Action::Choose, std::move(names)};
    }
    static FileDialogAnswer Cancel() { return {Action::Cancel, {}}; }
    static FileDialogAnswer InvalidName(std::string typed) {
        return {Action::InvalidName, {std::move(typed)}};
    }
};

using FileDialogHandler = std::function<FileDialogAnswer(const FileDialogRequest&)>;

// --- Modal dialogs ----------------------------------------------------------

// Called for each modal dialog once it is shown, after WM_INITDIALOG, with its
// HWND. The handler reads and sets controls through the normal API and ends
// the dialog through input (ClickButton, PressKey) or EndDialog. If the
// dialog is still open when the handler returns, its loop goes on; in console
// mode, should nothing end it within ten seconds, the console behaviour
// (default button, then Escape) ends it and a warning goes to standard error.
using DialogHandler = std::function<void(HWND dialog)>;

// Installing an empty handler removes it. Each Set returns the previous one.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
FileDialogHandler SetFileDialogHandler(FileDialogHandler handler);
DialogHandler SetDialogHandler(DialogHandler handler);

// Installs a handler for the lifetime of the object and then puts the previous
// one back.
template <typename Handler, Handler (*Set)(Handler)>
class ScopedHandler {
  public:
    explicit ScopedHandler(Handler handler) : previous_(Set(std::move(handler))) {}
    ~ScopedHandler() { Set(std::move(previous_)); }
    ScopedHandler(const ScopedHandler&) = delete;
    ScopedHandler& operator=(const ScopedHandler&) = delete;

  private:
    Handler previous_;
};
using ScopedMessageBoxHandler = ScopedHandler<MessageBoxHandler, SetMessageBoxHandler>;
using ScopedFileDialogHandler = ScopedHandler<FileDialogHandler, SetFileDialogHandler>;
using ScopedDialogHandler = ScopedHandler<DialogHandler, SetDialogHandler>;

// --- Input as a user gives it ---------------------------------------------------

// The descendant of `parent` (at any depth) with control id `id`, or NULL.
HWND FindChild(HWND parent, int id);

// Clicks control `id` of `parent` with the left mouse button (a Qt press and
// release at its centre). FALSE when there is no such control or it is
// disabled or hidden (then nothing happens, as for a person).
BOOL ClickButton(HWND parent, int id);

// Presses and releases a key (a VK_ code; modifiers FSHIFT, FCONTROL, FALT)
// in the window's top-level window, made the active window first as a
// person's click would make it, through Qt's handling of keyboard input
// (shortcuts and mnemonics included), to the focus widget. Key messages that
// the layer posts are then waiting in the queue for the program's loop. FALSE
// for an unknown window.
BOOL PressKey(HWND window, UINT vk, UINT modifiers = 0);

// Types text into the control that has the focus, one key event a character.
BOOL TypeText(HWND window, const std::string& text);

// Drops local files on the window as the file manager would (Qt drag-enter,
// drag-move and drop events at `point`, client coordinates). TRUE when the
// window accepted the drop (then WM_DROPFILES is posted).
BOOL DropFiles(HWND window, const std::vector<std::string>& paths, POINT point = {4, 4});

// Chooses the item with command `id` from the window's menu bar (or, with
// systemMenu, its system menu), as a click on it would: its Qt action is
// triggered, so WM_COMMAND (WM_SYSCOMMAND) is posted. FALSE when there is no
// such item or it is greyed or disabled (nothing happens then).
BOOL ChooseMenuItem(HWND window, UINT id, bool systemMenu = false);

// Closes the window's top-level window as the desktop's close box does (Qt
// is asked to close it), which posts WM_SYSCOMMAND with SC_CLOSE. FALSE for
// an unknown window.
BOOL CloseFromDesktop(HWND window);

// Drags the window's top-level frame to a new size as a person dragging its
// border would (width and height of the frame without the desktop's
// decoration): the window keeps its limits, a dialog of fixed size its size,
// a window with a smallest size (WM_GETMINMAXINFO) no less than that. FALSE
// for an unknown window.
BOOL ResizeFromDesktop(HWND window, int width, int height);

// Asks the end-of-session question as the desktop's session manager does:
// WM_QUERYENDSESSION to each top-level window until one refuses, then
// WM_ENDSESSION (wParam TRUE when all agreed) to those that were asked.
// Returns TRUE when the session may end. Qt's commitDataRequest runs the same.
BOOL QueryEndSession();

// Lets Qt and the queue work until nothing is pending: dispatches posted
// messages (without accelerators) and Qt's events, for at least `ms`
// milliseconds when given. Returns FALSE if WM_QUIT was met (it stays queued).
BOOL ProcessPending(int ms = 0);

// --- What is on the screen ------------------------------------------------------

struct WindowPixels {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;  // row by row
    COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The window's client area as it is shown now (its children included), read
// back from Qt's rendering. Empty for an unknown window.
WindowPixels GrabWindow(HWND window);

// --- Help --------------------------------------------------------------------

struct HelpCall {
    HWND window;
    std::string helpFile;
    UINT command;
    ULONG_PTR data;
    std::string key;  // HELP_KEY: the keyword
};

// Every WinHelp call since the last ClearHelpCalls, oldest first.
std::vector<HelpCall> HelpCalls();
void ClearHelpCalls();

}  // namespace platform::automation
