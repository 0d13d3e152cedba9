/*
 * Gives tests scratch space on POSIX directory calls and reads and writes whole files through C++
 * streams. A scratch directory is made first, then optionally entered through a nested guard, and
 * torn down in the reverse order. Listing a directory serves both the public queries and the
 * recursive removal. Trouble making or changing directories is recorded as a GoogleTest failure
 * without throwing, while the file helpers show it only in what they return.
 */
#include "testsupport/files.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace testsupport {
namespace {

// Removes `path` and everything below it. A test may have taken the rights
// away from a directory it made; they are given back first, so that it can
// be emptied. Links are removed, never followed.
void RemoveTree(const std::string& path) {
    chmod(path.c_str(), 0700);
    // The names are all collected before the first removal, so deleting entries cannot disturb a
    // directory scan in progress.
    for (const std::string& name : ListDirectory(path)) {
        const std::string child = path + "/" + name;
        struct stat status {};
        if (lstat(child.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
            RemoveTree(child);
        } else {
            unlink(child.c_str());
        }
    }
    rmdir(path.c_str());
}

}  // namespace

ScopedCurrentDirectory::ScopedCurrentDirectory(const std::string& path) {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) != nullptr) {
        previous_ = cwd;
    }
    if (chdir(path.c_str()) != 0) {
        ADD_FAILURE() << "cannot enter " << path;
    }
}

ScopedCurrentDirectory::~ScopedCurrentDirectory() {
    // previous_ is empty when getcwd failed, and there is then nowhere to return to.
    if (!previous_.empty() && chdir(previous_.c_str()) != 0) {
        ADD_FAILURE() << "cannot return to " << previous_;
    }
}

ScratchDirectory::ScratchDirectory(Enter enter) {
    std::string name = ::testing::TempDir() + "tressilXXXXXX";
    // mkdtemp replaces the six X's inside name itself, so name holds the real path afterwards.
    if (mkdtemp(name.data()) == nullptr) {
        ADD_FAILURE() << "cannot make a scratch directory from " << name;
        return;
    }
    path_ = name;
    if (enter == Enter::Yes) {
        inside_.emplace(path_);
    }
}

ScratchDirectory::~ScratchDirectory() {
    // Leaves the directory before it is removed; the member's own destructor would run only after
    // this body.
    inside_.reset();
    if (!path_.empty()) {
        RemoveTree(path_);
    }
}

std::vector<std::string> ScratchDirectory::Entries() const {
    return ListDirectory(path_);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a late write error still shows in fail().
    out.close();
    return !out.fail();
}

bool Exists(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
}

std::vector<std::string> ListDirectory(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace testsupport
