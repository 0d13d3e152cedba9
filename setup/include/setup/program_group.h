// The program group: a conversation by DDE with the desktop shell's window
// (class "PROGMAN"), the group dialog (dialog 5) that lets the user rename or
// decline the group, and one CreateGroup and one AddItem per selected item
// of the script.
#pragma once

#include <string>

#include "platform/user.h"

namespace setup {

// The DDE client window class, registered for the whole run (the main
// sequence's second step).
inline constexpr char DDE_CLIENT_CLASS[] = "DDEClient";
bool RegisterDdeClientClass();
void UnregisterDdeClientClass();

// How long the client waits for the shell's answer to a command before it
// takes the silence for a refusal, and for the shell's goodbye at the end.
// Tests shorten both through the layer (platform::dde::ScopedWaitLimit).
inline constexpr DWORD DDE_ACK_TIME_LIMIT_MS = 30000;
inline constexpr DWORD DDE_TERMINATE_WAIT_MS = 3000;

// The longest group name the dialog takes.
inline constexpr int GROUP_NAME_LIMIT = 63;

// Creates the program group and adds its items: 1 when the group was made
// and every selected item added, 0 otherwise (no shell, the user declined,
// a command refused or unanswered, a cancel).
int CreateProgramGroup(HWND progressDialog);

// Sends one execute command to the client window as the steps do: 1 for a
// positive answer, else 0.
int SendShellCommand(HWND client, const std::string& command);

// The command texts, each argument as the shell reads it back whole.
std::string CreateGroupCommand(const std::string& name, const std::string& file);
std::string AddItemCommand(const std::string& program, const std::string& caption,
                           const std::string& icon, int index);

// The paths of an item: the destination directory, then the directory
// entry's path (`directoryIndex` -1: none), then the file; an icon text that
// begins with ':' is the icon's full path.
std::string ItemProgramPath(int directoryIndex, const std::string& file);
std::string ItemIconPath(int directoryIndex, const std::string& iconText);

// Whether the group dialog has ended (for the console, which answers it).
bool GroupDialogEnded();

const DialogTemplate& GroupTemplate();

}  // namespace setup
