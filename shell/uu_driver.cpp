// A stand-in for the program: encodes the file named on the command line to
// UU text on standard output ("begin 644 name", the data lines, a zero-length
// line and "end"), which GNU uudecode turns back into the file.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "codec/line_coding.h"

namespace {

const char* BaseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

int Fail(const char* what, const char* name) {
    std::fprintf(stderr, "tressil: %s %s: %s\n", what, name, std::strerror(errno));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tressil FILE\n");
        return 2;
    }
    const char* path = argv[1];
    std::FILE* input = std::fopen(path, "rb");
    if (input == nullptr) {
        return Fail("cannot open", path);
    }
    uint8_t block[codec::BLOCK_SIZE];
    char line[codec::LINE_BUFFER_SIZE];
    codec::EncodeSums sums;
    // The first block is read before anything is written, so that a file that
    // cannot be read (a directory, say) leaves no half text behind.
    size_t count = std::fread(block, 1, sizeof block, input);
    if (std::ferror(input)) {
        const int code = Fail("cannot read", path);
        std::fclose(input);
        return code;
    }
    std::printf("begin 644 %s\n", BaseName(path));
    while (count > 0) {
        const int stored = codec::EncodeLine(codec::CodeMethod::UU, block, static_cast<int>(count),
                                             "\n", line, sums);
        std::fwrite(line, 1, static_cast<size_t>(stored), stdout);
        count = std::fread(block, 1, sizeof block, input);
    }
    if (std::ferror(input)) {
        const int code = Fail("cannot read", path);
        std::fclose(input);
        return code;
    }
    std::fclose(input);
    std::fputs("`\nend\n", stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        return Fail("cannot write", "standard output");
    }
    return 0;
}
