// Helpers of the program's tests: its configuration file, and a copy of the
// built program in a directory of its own.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/files.h"

namespace shelltest {

// Writes a TRESSIL.INI with section TRESSIL and the given keys.
void WriteConfig(const std::string& path, const std::map<std::string, std::string>& keys);

// The built program copied with the libraries it needs and its help file into
// a directory of its own (the program finds TRESSIL.INI and TRESSIL.HLP
// beside itself), and a separate work directory in which it is run.
class ProgramCopy {
  public:
    ProgramCopy();
    const std::string& programDir() const { return programDir_; }
    const std::string& workDir() const { return workDir_; }
    std::string Work(const std::string& name) const { return workDir_ + "/" + name; }
    void Configure(const std::map<std::string, std::string>& keys) const;
    void RemoveHelpFile() const;

    struct Run {
        int status = -1;     // the exit status; -1 when it did not exit normally
        std::string errors;  // what it wrote on standard error
        std::string output;  // what it wrote on standard output
    };
    // How the copy's standard streams are connected.
    struct Streams {
        // Bytes written into a pipe on standard input; without them standard
        // input is /dev/null.
        std::optional<std::string> input;
        // Standard output a pipe (read to its end) instead of a file.
        bool outputPipe = false;
        // Run without root's rights (as nobody) when the test runs as root,
        // so that permissions hold.
        bool withoutRoot = false;
        // Variables put into the copy's environment ("NAME=value") after the
        // display's have been taken out.
        std::vector<std::string> environment;
    };
    // Runs the copy without a display, in the work directory.
    Run Start(const std::vector<std::string>& arguments) const;
    Run Start(const std::vector<std::string>& arguments, const Streams& streams) const;

    // One step of a conversation on a terminal: wait until the copy has
    // written `awaited` (after what earlier steps awaited), then type
    // `answer`.
    struct Exchange {
        std::string awaited;
        std::string answer;
    };
    struct TerminalRun {
        int status = -1;
        std::string transcript;   // all the terminal showed: standard error, echoed answers
        std::string output;       // standard output (a file)
        bool scriptDone = false;  // every awaited text came
    };
    // Runs the copy with standard input and standard error on a pseudo
    // terminal, and goes through `script`.
    TerminalRun StartOnTerminal(const std::vector<std::string>& arguments,
                                const std::vector<Exchange>& script) const;

    // Lets every user into the copy's directories (for a run without root's
    // rights); the work directory becomes writable for all.
    void OpenToEveryone() const;

  private:
    testsupport::ScratchDirectory scratch_;
    std::string programDir_;
    std::string workDir_;
};

}  // namespace shelltest
