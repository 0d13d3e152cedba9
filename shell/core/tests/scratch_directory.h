// A fresh directory under the test's temporary folder, removed with all its
// files at the end; optionally the current directory while it lives.
#pragma once

#include <string>
#include <vector>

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
    std::string previous_;
};

std::string ReadFileText(const std::string& path);
void WriteFileText(const std::string& path, const std::string& text);
