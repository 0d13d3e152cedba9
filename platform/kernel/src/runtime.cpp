// Unique temporary files, file sizes and the current directory.
#include "platform/runtime.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/syscalls.h"

namespace platform {
namespace {

constexpr int UNIQUE_ATTEMPTS = 200;
constexpr int GENERATED_LENGTH = 8;
constexpr char TEMP_EXTENSION[] = ".TMP";

// A different value on every call of every process: the process id keeps two
// processes apart (also the two sides of a fork, whose counters are equal),
// the counter keeps the calls of one process apart, and the clock varies the
// start so that a name left behind by an earlier run is unlikely to be met.
// Uniqueness itself comes from O_EXCL; this only keeps the retries few.
std::uint64_t NextCandidate() {
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t x = static_cast<std::uint64_t>(getpid()) * 0x9E3779B97F4A7C15ull;
    x ^= static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    x += counter.fetch_add(1) * 0xBF58476D1CE4E5B9ull;
    // splitmix64 finaliser: spreads every input bit over the result.
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

std::string GeneratedPart() {
    static constexpr char DIGITS[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::uint64_t value = NextCandidate();
    std::string text(GENERATED_LENGTH, '0');
    for (char& c : text) {
        c = DIGITS[value % 36];
        value /= 36;
    }
    return text;
}

std::string JoinDirectory(const std::string& directory, const std::string& name) {
    if (directory.empty()) {
        return name;
    }
    if (directory.back() == '/') {
        return directory + name;
    }
    return directory + '/' + name;
}

int64_t SizeOf(off_t size) {
    return size < 0 ? -1 : static_cast<int64_t>(size);
}

}  // namespace

int OpenUniqueFile(const std::string& directory, const std::string& prefix, unsigned mode,
                   std::string& path) {
    path.clear();
    for (int attempt = 0; attempt < UNIQUE_ATTEMPTS; ++attempt) {
        std::string candidate = JoinDirectory(directory, prefix + GeneratedPart() + TEMP_EXTENSION);
        int fd = Sys().open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                            static_cast<mode_t>(mode));
        if (fd >= 0) {
            path = candidate;
            return fd;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    return -1;
}

}  // namespace platform

extern "C" int CreateUniqueFile(LPCSTR directory, LPCSTR prefix, LPSTR path, int size) {
    if (path == nullptr || size <= 0) {
        return -1;
    }
    path[0] = '\0';
    std::string name;
    int fd = platform::OpenUniqueFile(directory ? directory : "", prefix ? prefix : "", 0666, name);
    if (fd < 0) {
        return -1;
    }
    platform::Sys().close(fd);
    if (name.size() >= static_cast<size_t>(size)) {
        // The name cannot be handed back, so nobody could ever remove the file.
        platform::Sys().unlink(name.c_str());
        return -1;
    }
    std::memcpy(path, name.c_str(), name.size() + 1);
    return 0;
}

extern "C" int64_t FileLengthOfHandle(HFILE handle) {
    struct stat status {};
    if (handle < 0 || platform::Sys().fstat(handle, &status) != 0) {
        return -1;
    }
    return platform::SizeOf(status.st_size);
}

extern "C" int64_t FileLengthOfName(LPCSTR path) {
    struct stat status {};
    if (path == nullptr || platform::Sys().stat(path, &status) != 0) {
        return -1;
    }
    return platform::SizeOf(status.st_size);
}

extern "C" int GetCurrentDir(LPSTR buffer, int size) {
    if (buffer == nullptr || size <= 0) {
        return -1;
    }
    if (platform::Sys().getcwd(buffer, static_cast<size_t>(size)) == nullptr) {
        buffer[0] = '\0';
        return -1;
    }
    return static_cast<int>(std::strlen(buffer));
}
