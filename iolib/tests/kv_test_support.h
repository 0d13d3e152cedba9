// Shared pieces of the library's tests: a temporary directory per test, a
// freshly initialised library, and stand-ins for the system behind the seam.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kavril3.h"
#include "kv_reference.h"
#include "platform/syscalls.h"
#include "testsupport/files.h"

namespace kvtest {

class KvTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::string Path(const std::string& name) const { return dir_.File(name); }
    void WriteFile(const std::string& name, const std::string& bytes) const;
    std::string ReadFile(const std::string& name) const;

    // Opens for reading (style 0) or creates for writing (OF_CREATE).
    int16_t OpenRead(const std::string& name, int mode) const;
    int16_t OpenWrite(const std::string& name, int mode) const;

    testsupport::ScratchDirectory dir_;
};

void PrintTo(const LineRead& line, std::ostream* out);

// Calls KVGETS once; `stored` is what lies before the NUL that it wrote
// (found from the count, since NUL bytes of the file are stored too).
LineRead ReadLine(int16_t handle, int size, int mode);

// The bytes as a readable C string (\r, \n, \0 spelled out).
std::string Visible(const std::string& bytes);

// A system behind the seam that can be made to misbehave. Install() puts it
// in force for the lifetime of the returned guard; counters reset there.
struct FakeSystem {
    static inline std::vector<size_t> readSizes;   // counts asked of each read
    static inline std::vector<size_t> writeSizes;  // counts handed to each write
    // Where each read and write took place: the file offset and the memory.
    static inline std::vector<int64_t> readOffsets;
    static inline std::vector<int64_t> writeOffsets;
    static inline std::vector<const void*> readTargets;
    static inline std::vector<const void*> writeSources;
    static inline int readsBeforeFailure = -1;  // -1: reads never fail
    static inline size_t diskRoom = SIZE_MAX;   // bytes the disk still takes
    static inline int allocationsBeforeFailure = -1;
    static inline bool seekFails = false;

    static platform::SysCalls Calls();
    static void Reset();
};

class FakeSystemScope {
  public:
    FakeSystemScope() : scope_((FakeSystem::Reset(), FakeSystem::Calls())) {}

  private:
    platform::ScopedSysCalls scope_;
};

}  // namespace kvtest
