// Helpers of the program's tests: scratch directories, files, and a copy of
// the built program in a directory of its own.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace shelltest {

// A fresh directory under the temporary folder, removed with everything in
// it at the end.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// Makes `path` the current directory for the lifetime of the object.
class ScopedDirectory {
  public:
    explicit ScopedDirectory(const std::string& path);
    ~ScopedDirectory();
    ScopedDirectory(const ScopedDirectory&) = delete;
    ScopedDirectory& operator=(const ScopedDirectory&) = delete;

  private:
    std::string previous_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);
std::vector<std::string> ListDirectory(const std::string& path);  // sorted names
// Bytes from a small generator seeded by `seed`, all 256 values likely.
std::string RandomBytes(size_t size, uint32_t seed);
// Writes a TRESSIL.INI with section TRESSIL and the given keys.
void WriteConfig(const std::string& path, const std::map<std::string, std::string>& keys);

// Runs `command` through /bin/sh; returns its exit status, its output in
// `output` when given.
int Shell(const std::string& command, std::string* output = nullptr);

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
    ScratchDir scratch_;
    std::string programDir_;
    std::string workDir_;
};

}  // namespace shelltest
