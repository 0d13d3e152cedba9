// Helpers of the program's tests: its configuration file, and a copy of the
// built program in a directory of its own.
#pragma once

#include <map>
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
    // Runs the copy without a display, in the work directory.
    Run Start(const std::vector<std::string>& arguments) const;

  private:
    testsupport::ScratchDirectory scratch_;
    std::string programDir_;
    std::string workDir_;
};

}  // namespace shelltest
