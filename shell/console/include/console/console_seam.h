// The job seam over the terminal: what a running job says goes to standard
// error as report lines ("tressil: FILE: text"), its questions are asked on
// the terminal when standard input is one (and not the data), and else take
// their defaults at once, which the report says; progress is the terminal
// bar.
#pragma once

#include <string>

#include "console/command_line.h"
#include "console/terminal.h"
#include "jobcore/seam.h"

namespace console {

// How much a report line matters: --quiet keeps only problems, and details
// show only with --verbose.
enum class Weight { Detail, Info, Problem };

struct ConsoleState {
    ReportLevel level = ReportLevel::Normal;
    // Questions are asked on the terminal (else they take their defaults).
    bool askOnTerminal = false;
    // The input the running job is about, as the person named it ("" between
    // jobs).
    std::string subject;
    // The current directory when the run started, in full.
    std::string startDirectory;
    ProgressBar bar;
    // The running job's reason for giving up was shown with its question.
    bool reasonShown = false;
};

ConsoleState& TheConsole();

// Writes a report line on standard error, "tressil: SUBJECT: text" (without
// the subject between jobs), when the report level keeps it.
void Say(Weight weight, const std::string& text);

// The text of a job's message as a report line says it: on one line, a
// known message in the report's own words, the cause of a failed call after
// a message about it, and "standard output" for its scratch file's name.
std::string ReportedMessage(const char* text, int error);

// The name of an output as the report shows it: "standard output" for its
// scratch file, else as seen from the directory the run started in.
std::string ShownName(const std::string& path);

const JobSeam& ConsoleJobSeam();
void InstallConsoleSeam();

}  // namespace console
