// The reason a file cannot be read, from a second try through the platform.
#include "shell/read_problem.h"

#include <cerrno>
#include <cstring>

#include "platform/files.h"

std::string ReadProblem(const char* path) {
    OFSTRUCT record{};
    errno = 0;
    const HFILE file = OpenFile(path, &record, OF_READ);
    if (file != HFILE_ERROR) {
        _lclose(file);
        return {};
    }
    const int error = errno;
    return error != 0 ? std::strerror(error) : "The file cannot be opened";
}
