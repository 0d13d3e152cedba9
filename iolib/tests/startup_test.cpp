// The start-up text: the buffer size it asks for, and its way in through the
// environment when the library is loaded.
#include <dlfcn.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "kv_test_support.h"

namespace kvtest {
namespace {

struct StartupCase {
    const char* label;
    const char* text;  // nullptr: none given
    size_t bufferSize;
};

// The text can be null, and streaming a null const char* is undefined, so that case prints a word
// instead.
void PrintTo(const StartupCase& c, std::ostream* out) {
    *out << (c.text != nullptr ? c.text : "(none)");
}

class StartupText : public KvTest, public ::testing::WithParamInterface<StartupCase> {};

// The buffer size shows in the count that the first fill asks of the system.
TEST_P(StartupText, SetsTheBufferSize) {
    LIBMAIN(GetParam().text);
    WriteFile("f.txt", "abc");
    FakeSystemScope fake;
    const int16_t handle = OpenRead("f.txt", 0);
    char buffer[2];
    // One byte is asked for, but the library fills its whole buffer, so the fake sees a request of
    // the full buffer size.
    EXPECT_EQ(KVGETB(handle, buffer, 1), 1);
    ASSERT_EQ(FakeSystem::readSizes.size(), 1u);
    EXPECT_EQ(FakeSystem::readSizes[0], GetParam().bufferSize);
    EXPECT_EQ(KVCLOSE(handle), 0);
}

// A size counts when the text starts with digits that run up to a blank or to the end of the text,
// and the value lies from 512 to 32768, both included. Otherwise the size is 8192: 511 and 32769
// miss by one, and the digits of Huge overflow even a 64-bit integer.
INSTANTIATE_TEST_SUITE_P(
    Texts, StartupText,
    ::testing::Values(
        StartupCase{"Digits", "16384", 16384},
        StartupCase{"DigitsThenBlankAndText", "4096 other text", 4096},
        StartupCase{"Smallest", "512", 512}, StartupCase{"Largest", "32768", 32768},
        StartupCase{"TooSmall", "100", 8192}, StartupCase{"JustBelowSmallest", "511", 8192},
        StartupCase{"OneAboveLargest", "32769", 8192}, StartupCase{"NotADigit", "12a", 8192},
        StartupCase{"Empty", "", 8192}, StartupCase{"LeadingBlank", " 4096", 8192},
        StartupCase{"Sign", "+4096", 8192}, StartupCase{"Huge", "99999999999999999999999", 8192},
        StartupCase{"LeadingZeros", "0001024", 1024}, StartupCase{"NoneGiven", nullptr, 8192}),
    [](const ::testing::TestParamInfo<StartupCase>& info) {
        return std::string(info.param.label);
    });

class LoadTime : public KvTest {};

// A second copy of the library, loaded now, reads the variable as it loads.
TEST_F(LoadTime, TheStartupTextComesFromTheEnvironment) {
    // When asked for a file that is already loaded, dlopen answers the loaded library and its
    // load-time code does not run again; a copied file counts as a different one.
    const std::string copy = Path("libkavril3-copy.so");
    std::filesystem::copy_file(std::string(TRESSIL_BIN_DIR) + "/libkavril3.so", copy);
    ASSERT_EQ(setenv("KAVRIL3_STARTUP", "1024 from the environment", 1), 0);
    void* library = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    // Cleared before the assertion, so that a failed load does not leave the variable set for
    // later tests.
    unsetenv("KAVRIL3_STARTUP");
    ASSERT_NE(library, nullptr) << dlerror();
    using OpenCall = int16_t (*)(const char*, uint16_t, int16_t);
    using ReadCall = int16_t (*)(int16_t, void*, int16_t);
    using CloseCall = int16_t (*)(int16_t);
    const auto open = reinterpret_cast<OpenCall>(dlsym(library, "KVLOPEN"));
    const auto read = reinterpret_cast<ReadCall>(dlsym(library, "KVGETB"));
    const auto close = reinterpret_cast<CloseCall>(dlsym(library, "KVCLOSE"));
    ASSERT_NE(open, nullptr);
    ASSERT_NE(read, nullptr);
    ASSERT_NE(close, nullptr);
    // Equal addresses would mean that the calls go to the linked library, which was not loaded
    // under this text.
    ASSERT_NE(reinterpret_cast<void*>(open), reinterpret_cast<void*>(&KVLOPEN));

    WriteFile("f.txt", "abc");
    {
        FakeSystemScope fake;
        const int16_t handle = open(Path("f.txt").c_str(), OF_READ, 0);
        char buffer[2];
        EXPECT_EQ(read(handle, buffer, 1), 1);
        EXPECT_EQ(close(handle), 0);
        ASSERT_EQ(FakeSystem::readSizes.size(), 1u);
        EXPECT_EQ(FakeSystem::readSizes[0], 1024u);
    }
    // The block above closes the handle and ends the fake while the copy's code is still loaded;
    // the pointers from dlsym must not be called after this.
    dlclose(library);
}

}  // namespace
}  // namespace kvtest
