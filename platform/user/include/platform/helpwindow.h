// The help window: the layer's help provider, which shows help files in the
// layer's help format.
//
// A help file is one HTML file. Each topic begins at a named anchor
// (<a name="General Configuration">); the anchor "index" is the file's index,
// which HELP_INDEX (and HELP_CONTENTS, HELP_CONTEXT, HELP_HELPONHELP) opens.
// HELP_KEY opens the topic whose anchor equals the keyword without regard to
// letter case, or the index when the file has no such topic. Links between
// topics ("#Procedures") work in the window. One help window serves the
// program; a request shows it at the asked place and raises it, and HELP_QUIT
// closes it.
#pragma once

#include <string>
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

// The anchors (topic names) of a help file, in the order of the file; empty
// when it cannot be read.
std::vector<std::string> HelpTopics(const char* helpFile);

}  // namespace platform::help
