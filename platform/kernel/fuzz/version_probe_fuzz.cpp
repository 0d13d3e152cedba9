// Any file through the version probe of a library or program file: the size
// of its version block, the block read, and the values looked up in it. No
// file may crash the probe or make it read or write outside its buffers; a
// size it gives is the block it then reads, whole and within its bounds, and
// every value found lies inside the block with its length.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/version.h"
#include "testsupport/fuzz_scratch.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "version probe fault: %s [%s]\n", what, detail.c_str());
    std::abort();
}

const char* const QUERIES[] = {
    "\\",
    "",
    "\\VarFileInfo\\Translation",
    "\\StringFileInfo\\040904E4\\ProductVersion",
    "\\StringFileInfo\\040904E4\\ProductName",
    "\\StringFileInfo\\040904e4\\FileDescription",
    "\\StringFileInfo",
    "\\VarFileInfo",
    "StringFileInfo\\040904E4\\CompanyName",
    "\\\\\\StringFileInfo\\040904E4\\LegalCopyright",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzsupport::Scratch::Get().File("library.so");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || (size > 0 && std::fwrite(data, 1, size, file) != size)) {
        Fail("cannot write the file", path);
    }
    std::fclose(file);

    DWORD handle = 7;
    const DWORD blockSize = GetFileVersionInfoSize(path.c_str(), &handle);
    if (handle != 0) {
        Fail("the handle is not 0", std::to_string(handle));
    }
    if (blockSize == 0) {
        std::vector<uint8_t> untouched(64, 0xA5);
        if (GetFileVersionInfo(path.c_str(), 0, 64, untouched.data())) {
            Fail("a block read where the size said none", "");
        }
        return 0;
    }
    if (blockSize < VERSION_BLOCK_HEADER_SIZE || blockSize > VERSION_BLOCK_MAX ||
        blockSize % 4 != 0) {
        Fail("a block size out of its bounds", std::to_string(blockSize));
    }
    // Too small a buffer is refused and left as it was.
    std::vector<uint8_t> small(blockSize - 1, 0x5A);
    if (GetFileVersionInfo(path.c_str(), 0, blockSize - 1, small.data()) ||
        small != std::vector<uint8_t>(blockSize - 1, 0x5A)) {
        Fail("a block read into too small a buffer", "");
    }
    std::vector<uint8_t> block(blockSize);
    if (!GetFileVersionInfo(path.c_str(), 0, blockSize, block.data())) {
        Fail("the block of the size given cannot be read", std::to_string(blockSize));
    }
    for (const char* query : QUERIES) {
        void* value = nullptr;
        UINT length = 0;
        const BOOL found = VerQueryValue(block.data(), query, &value, &length);
        if (!found) {
            if (value != nullptr || length != 0) {
                Fail("a value not found is not empty", query);
            }
            continue;
        }
        const auto* at = static_cast<const uint8_t*>(value);
        if (at < block.data() || at > block.data() + block.size()) {
            Fail("a value outside the block", query);
        }
        // A text's length counts characters with the NUL, a binary value's
        // bytes; either way no more than the block holds behind it.
        if (length > static_cast<size_t>(block.data() + block.size() - at)) {
            Fail("a value longer than the block", query);
        }
    }
    return 0;
}
