// Files and directories for tests: a scratch directory removed with all it
// holds, the current directory changed for a while, whole files read and
// written, and the names in a directory.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// Makes `path` the current directory while the object lives, then returns to
// the one before.
class ScopedCurrentDirectory {
  public:
    explicit ScopedCurrentDirectory(const std::string& path);
    ~ScopedCurrentDirectory();
    ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
    ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

  private:
    std::string previous_;
};

// A fresh directory under the test's temporary folder, removed with all its
// files and subdirectories at the end; with Enter::Yes also the current
// directory while it lives. A directory that cannot be made is a test
// failure, and path() is then empty.
class ScratchDirectory {
  public:
    enum class Enter { No, Yes };
    explicit ScratchDirectory(Enter enter = Enter::No);
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    // The names in the directory, sorted.
    std::vector<std::string> Entries() const;

  private:
    std::string path_;
    std::optional<ScopedCurrentDirectory> inside_;
};

// The whole file; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// Replaces the file by `bytes`; false when they were not all written.
bool WriteFile(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);
// The names in the directory ("." and ".." left out), sorted; none when it
// cannot be read.
std::vector<std::string> ListDirectory(const std::string& path);

}  // namespace testsupport
