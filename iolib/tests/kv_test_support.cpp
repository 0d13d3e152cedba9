/*
 * Test fixture helpers and a fake system layer that records library I/O and can make it fail. The
 * fixture restarts the library around each test and resolves file names in the test's own
 * directory. Reads, writes, allocations and seeks made through the fake table consult static
 * settings first, then either fail or go on to the real system. Those settings and logs are shared
 * by the whole process, so they carry over until they are reset.
 */
#include "kv_test_support.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>

namespace kvtest {

void KvTest::SetUp() {
    ASSERT_FALSE(dir_.path().empty());
    LIBMAIN(nullptr);
}

void KvTest::TearDown() {
    LIBMAIN(nullptr);  // closes what a failed test left open
}

void KvTest::WriteFile(const std::string& name, const std::string& bytes) const {
    testsupport::WriteFile(Path(name), bytes);
}

std::string KvTest::ReadFile(const std::string& name) const {
    return testsupport::ReadFile(Path(name));
}

int16_t KvTest::OpenRead(const std::string& name, int mode) const {
    return KVLOPEN(Path(name).c_str(), OF_READ, static_cast<int16_t>(mode));
}

int16_t KvTest::OpenWrite(const std::string& name, int mode) const {
    return KVLOPEN(Path(name).c_str(), OF_CREATE, static_cast<int16_t>(mode));
}

std::string Visible(const std::string& bytes) {
    std::string text;
    for (const char ch : bytes) {
        switch (ch) {
            case '\r':
                text += "\\r";
                break;
            case '\n':
                text += "\\n";
                break;
            case '\0':
                text += "\\0";
                break;
            default:
                text += ch;
        }
    }
    return text;
}

void PrintTo(const LineRead& line, std::ostream* out) {
    *out << "{" << line.result << ", \"" << Visible(line.stored) << "\"}";
}

LineRead ReadLine(int16_t handle, int size, int mode) {
    static std::vector<char> buffer;
    // Even a size of zero or less gets a real buffer. The two spare bytes leave room for an
    // inserted CR and the NUL, and the '#' fill keeps a NUL from an earlier call from being taken
    // for this one's.
    buffer.assign(static_cast<size_t>(std::max(size, 1)) + 2, '#');
    const int result = KVGETS(handle, buffer.data(), static_cast<int16_t>(size));
    // The count leaves out an inserted CR; a stored line is at most the
    // count plus that one CR long.
    size_t length = result > 0 ? static_cast<size_t>(result) : 0;
    // For a file line "ab\n" the count is 3 but "ab\r\n" is stored, so buffer[3] holds the LF
    // instead of the NUL and the length becomes 4.
    if ((mode & KV_CRLF_READ) && length > 0 && buffer[length] != '\0') {
        ++length;
    }
    if (result < 0) {
        length = std::strlen(buffer.data());
    }
    return {result, std::string(buffer.data(), length)};
}

namespace {

// Asks the real system, so a simulated seek failure does not disturb the logged offsets.
int64_t OffsetOf(int fd) {
    return platform::RealSysCalls().lseek(fd, 0, SEEK_CUR);
}

// Logs before it decides, so a failing read is counted too: with readsBeforeFailure at 9, nine
// reads pass and the tenth entry is the failure. The counter then stays at 0 and later reads fail
// as well; a negative value never counts down.
ssize_t FakeRead(int fd, void* buffer, size_t count) {
    FakeSystem::readSizes.push_back(count);
    FakeSystem::readOffsets.push_back(OffsetOf(fd));
    FakeSystem::readTargets.push_back(buffer);
    if (FakeSystem::readsBeforeFailure == 0) {
        errno = EIO;
        return -1;
    }
    if (FakeSystem::readsBeforeFailure > 0) {
        --FakeSystem::readsBeforeFailure;
    }
    return platform::RealSysCalls().read(fd, buffer, count);
}

ssize_t FakeWrite(int fd, const void* buffer, size_t count) {
    FakeSystem::writeSizes.push_back(count);
    FakeSystem::writeOffsets.push_back(OffsetOf(fd));
    FakeSystem::writeSources.push_back(buffer);
    if (FakeSystem::diskRoom == 0) {
        errno = ENOSPC;
        return -1;
    }
    // A nearly full disk gives a short write first: with room for 20 and 8191 bytes asked, 20 are
    // written, and the next call fails with ENOSPC.
    const size_t take = std::min(count, FakeSystem::diskRoom);
    const ssize_t put = platform::RealSysCalls().write(fd, buffer, take);
    if (put > 0 && FakeSystem::diskRoom != SIZE_MAX) {
        FakeSystem::diskRoom -= static_cast<size_t>(put);
    }
    return put;
}

// Draws on the same allowance as FakeMalloc, so the failure point counts both kinds of allocation
// together.
void* FakeCalloc(size_t count, size_t size) {
    if (FakeSystem::allocationsBeforeFailure == 0) {
        return nullptr;
    }
    if (FakeSystem::allocationsBeforeFailure > 0) {
        --FakeSystem::allocationsBeforeFailure;
    }
    return platform::RealSysCalls().calloc(count, size);
}

void* FakeMalloc(size_t size) {
    if (FakeSystem::allocationsBeforeFailure == 0) {
        return nullptr;
    }
    if (FakeSystem::allocationsBeforeFailure > 0) {
        --FakeSystem::allocationsBeforeFailure;
    }
    return platform::RealSysCalls().malloc(size);
}

off_t FakeLseek(int fd, off_t offset, int whence) {
    if (FakeSystem::seekFails) {
        errno = EIO;
        return -1;
    }
    return platform::RealSysCalls().lseek(fd, offset, whence);
}

}  // namespace

platform::SysCalls FakeSystem::Calls() {
    // Starting from the real table keeps every call not replaced below working normally.
    platform::SysCalls calls = platform::RealSysCalls();
    calls.read = FakeRead;
    calls.write = FakeWrite;
    calls.calloc = FakeCalloc;
    calls.malloc = FakeMalloc;
    calls.lseek = FakeLseek;
    return calls;
}

void FakeSystem::Reset() {
    readSizes.clear();
    writeSizes.clear();
    readOffsets.clear();
    writeOffsets.clear();
    readTargets.clear();
    writeSources.clear();
    readsBeforeFailure = -1;
    diskRoom = SIZE_MAX;
    allocationsBeforeFailure = -1;
    seekFails = false;
}

}  // namespace kvtest
