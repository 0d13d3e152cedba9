// The help window: the layer's help provider, which shows help files in the
// layer's help format.
//
// A help file is one HTML file. Each topic begins at a named anchor
// (<a name="General Configuration">); the anchor "index" is the file's index,
// which HELP_INDEX (and HELP_CONTENTS, HELP_CONTEXT, HELP_HELPONHELP) opens.
// HELP_KEY opens the topic whose anchor equals the keyword without regard to
// letter case, or the index when the file has no such topic. Links between
// topics ("#Procedures") work in the window. One help window serves the
// program: a window of its own, which the program's modal dialogs do not
// block. A request shows it at the asked place, beside the window that asked
// when it would cover it, and brings it to the front; Escape in it and
// HELP_QUIT close it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/help.h"

// Makes the help window the provider of WinHelp (platform/help.h).
void InstallHelpWindow();

// The provider itself: TRUE when the window shows the request (or, for
// HELP_QUIT, is closed); FALSE when the file cannot be read, after a message.
BOOL HelpWindowProvider(HWND window, LPCSTR helpFile, UINT command, ULONG_PTR data);

namespace platform::help {

// The anchor of the index topic.
inline constexpr char INDEX_TOPIC[] = "index";

// What the help window shows now (for tests and scripts).
struct HelpView {
    bool open = false;          // the window exists and is shown
    bool active = false;        // it is the active window (in front, with the keyboard)
    std::string file;           // the help file shown
    std::string requested;      // the keyword of the last request ("" for the index)
    std::string topic;          // the anchor shown: the topic found, or "index"
    bool found = false;         // the request's topic is in the file
    std::string title;          // the window's title
    std::string topText;        // the text of the block at the top of the window
    std::string topicText;      // the text of the block that holds the topic's anchor
    bool topicVisible = false;  // that block is within the window's view
};

HelpView CurrentHelpView();

// Presses a key (a VK_ code; modifiers FSHIFT, FCONTROL, FALT) in the help
// window as a person would, through Qt's handling of keyboard input. False
// when no help window is shown. A window that a modal dialog blocks lets no
// key through.
bool PressHelpKey(UINT vk, UINT modifiers = 0);

// The anchors (topic names) of a help file, in the order of the file; empty
// when it cannot be read or is not shown (HelpMarkupProblem).
std::vector<std::string> HelpTopics(const char* helpFile);

// A help file's markup is looked over before Qt is given it, so that the work
// of showing one has a bound whatever the file holds: Qt lays out nested
// markup in time that grows fast with its depth (tables inside tables double
// it at each level) and table spans in time that grows with their width. No
// image or other file that the markup names is read.
inline constexpr size_t HELP_FILE_MOST = 4u << 20;  // bytes
inline constexpr int HELP_NESTING_MOST = 64;        // elements inside each other
inline constexpr int HELP_TABLE_NESTING_MOST = 4;   // tables inside each other
inline constexpr long HELP_SPAN_MOST = 64;          // a cell's colspan or rowspan

// Why `text` is no help file to show ("" when it is one): larger than
// HELP_FILE_MOST, nested deeper than the limits, or with a wider span. The
// look is one pass over the text.
std::string HelpMarkupProblem(std::string_view text);

}  // namespace platform::help
