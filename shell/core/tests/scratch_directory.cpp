/*
 * Makes a uniquely named directory for a test and deletes its whole tree when the object goes. The
 * constructor can also move the process into it, keeping the former working directory so that the
 * destructor returns there before deleting. The file helpers copy bytes without line-end
 * translation and report no failure: a file that cannot be opened reads as empty text.
 */
#include "scratch_directory.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

void RemoveTree(const std::string& path) {
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            std::string child = path + "/" + name;
            struct stat status {};
            // lstat does not follow links, so a symbolic link to a directory is itself unlinked
            // and its target keeps its contents.
            if (lstat(child.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
                // Gives the owner full rights again, since a directory without them could not be
                // listed or emptied.
                chmod(child.c_str(), 0700);
                RemoveTree(child);
            } else {
                unlink(child.c_str());
            }
        }
        closedir(dir);
    }
    rmdir(path.c_str());
}

}  // namespace

ScratchDirectory::ScratchDirectory(Enter enter) {
    std::string pattern = ::testing::TempDir() + "shellcoreXXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable copy ended by a NUL.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        ADD_FAILURE() << "cannot make a scratch directory";
        return;
    }
    path_ = name.data();
    if (enter == Enter::Yes) {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd) != nullptr) {
            previous_ = cwd;
        }
        if (chdir(path_.c_str()) != 0) {
            ADD_FAILURE() << "cannot enter " << path_;
        }
    }
}

ScratchDirectory::~ScratchDirectory() {
    if (!previous_.empty() && chdir(previous_.c_str()) != 0) {
        ADD_FAILURE() << "cannot return to " << previous_;
    }
    // Empty when mkdtemp failed, and then there is nothing to remove.
    if (!path_.empty()) {
        RemoveTree(path_);
    }
}

std::vector<std::string> ScratchDirectory::Entries() const {
    std::vector<std::string> names;
    if (DIR* dir = opendir(path_.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFileText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}
