/* WinExec: starts a program by its command line, never through a shell.
 *
 * The command line is cut into words: blanks and tabs separate them, and a
 * double quote opens or closes a quoted part of a word, in which blanks
 * belong to the word and two double quotes stand for one. No other character
 * means anything: a backslash, '$', ';' or '*' is part of its word.
 *
 * A first word without '/' that names one of the layer's stand-ins (the
 * programs that were parts of the original desktop: "PROGMAN", the desktop
 * shell, and "regedit", the registry editor), compared without regard to
 * case and with or without ".EXE", is carried out by that stand-in in this
 * process. It is handed the rest of the command line as it stands, since a
 * program of the original platform reads its command line as one text.
 *
 * Any other program is looked up in PATH when its word has no '/', and is
 * started in a session of its own with the other words as its arguments and
 * the environment of this process; it is not waited for.
 *
 * This header is plain C so that C callers can use it.
 */
#ifndef TRESSIL_PLATFORM_WINEXEC_H
#define TRESSIL_PLATFORM_WINEXEC_H

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Results below 32 are errors. */
#define WINEXEC_NO_MEMORY 0
#define WINEXEC_FILE_NOT_FOUND 2
#define WINEXEC_PATH_NOT_FOUND 3
#define WINEXEC_ACCESS_DENIED 5
#define WINEXEC_BAD_FORMAT 11
#define WINEXEC_STARTED 33

/* Starts the program; `show` (an SW_ value) is handed to a stand-in and
 * otherwise not used. A result of 32 or more means it was started (or, for
 * a stand-in, carried out). */
UINT WinExec(LPCSTR commandLine, UINT show);

#ifdef __cplusplus
}

#include <string>
#include <vector>

namespace platform {

// The words of a command line, as WinExec cuts it.
std::vector<std::string> SplitCommandLine(const std::string& line);

// The word written so that SplitCommandLine gives it back whole: as it is
// when it holds no blank, tab or double quote and is not empty, else in
// double quotes with each double quote doubled.
std::string QuoteCommandWord(const std::string& word);

// A stand-in carries out `tail`, the command line after the program's word
// without its leading blanks, and answers as WinExec does.
using StandIn = UINT (*)(const std::string& tail, UINT show);

// Adds a stand-in under `name` (without ".EXE"), or replaces the one there.
void RegisterStandIn(const std::string& name, StandIn standIn);

// While the object lives, `name` is carried out by `standIn`, or with NULL
// is not found at all (tests).
class ScopedStandIn {
  public:
    ScopedStandIn(std::string name, StandIn standIn);
    ~ScopedStandIn();
    ScopedStandIn(const ScopedStandIn&) = delete;
    ScopedStandIn& operator=(const ScopedStandIn&) = delete;

  private:
    std::string name_;
    bool existed_ = false;
    StandIn previous_ = nullptr;
};

}  // namespace platform
#endif

#endif
