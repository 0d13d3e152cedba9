// What a fuzz target looks at in its scratch folder after a job: the names
// it holds and the bytes of a file.
#pragma once

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace fuzzsupport {

// The names in `folder`, sorted, without "." and "..".
inline std::vector<std::string> Names(const std::string& folder = ".") {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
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

// The bytes of the file at `path`; empty when it cannot be read.
inline std::string ReadAll(const std::string& path) {
    std::string bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char block[4096];
        size_t n = 0;
        while ((n = std::fread(block, 1, sizeof block, file)) > 0) {
            bytes.append(block, n);
        }
        std::fclose(file);
    }
    return bytes;
}

}  // namespace fuzzsupport
