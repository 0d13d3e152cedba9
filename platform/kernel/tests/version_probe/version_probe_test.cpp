// Built three times: with the full description, with one that lacks
// ReleaseDate, and with no version resource at all. Each build reads the
// version block of its own executable through its module path, as the About
// box does.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/module.h"
#include "platform/version.h"

namespace {

std::string OwnPath() {
    char path[4096];
    int length = GetModuleFileName(nullptr, path, sizeof path);
    EXPECT_GT(length, 0);
    return std::string(path, length > 0 ? static_cast<size_t>(length) : 0);
}

// The own version block, read as the About box reads it: size, zero-filled
// block, contents.
[[maybe_unused]] std::vector<unsigned char> OwnBlock() {
    std::string path = OwnPath();
    DWORD handle = 1;
    DWORD size = GetFileVersionInfoSize(path.c_str(), &handle);
    EXPECT_EQ(handle, 0u);
    std::vector<unsigned char> block(size);
    if (size > 0) {
        EXPECT_TRUE(GetFileVersionInfo(path.c_str(), handle, size, block.data()));
    }
    return block;
}

// The string value `name` under the block's first translation, or nothing.
[[maybe_unused]] bool VersionValue(const std::vector<unsigned char>& block, const char* name,
                                   std::string& out) {
    void* value = nullptr;
    UINT length = 0;
    if (block.empty() ||
        !VerQueryValue(block.data(), "\\VarFileInfo\\Translation", &value, &length) || length < 4) {
        return false;
    }
    const WORD* translation = static_cast<const WORD*>(value);
    char path[128];
    std::snprintf(path, sizeof path, "\\StringFileInfo\\%04x%04x\\%s", translation[0],
                  translation[1], name);
    if (!VerQueryValue(block.data(), path, &value, &length)) {
        return false;
    }
    EXPECT_GE(length, 1u);
    const char* text = static_cast<const char*>(value);
    EXPECT_EQ(text[length - 1], '\0');
    out = text;
    EXPECT_EQ(out.size() + 1, length) << name;
    return true;
}

#if defined(VERSION_PROBE_FULL)

TEST(OwnVersionBlock, CarriesEveryValueOfItsDescription) {
    std::vector<unsigned char> block = OwnBlock();
    ASSERT_FALSE(block.empty());

    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValue(block.data(), "\\VarFileInfo\\Translation", &value, &length));
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(static_cast<const WORD*>(value)[0], 0x0409);
    EXPECT_EQ(static_cast<const WORD*>(value)[1], 0x04E4);

    struct Expected {
        const char* name;
        const char* text;
    };
    const Expected expected[] = {
        {"ProductVersion", "1.1.1"},
        {"FileVersion", "1.1.1"},
        {"ReleaseDate", "12-Jun-96"},
        {"CompanyName", "The Tressil project"},
        {"ProductName", "Tressil"},
        {"Comments", "a;b [c] = d \\ e"},
        {"Empty", ""},
        {"LegalCopyright", "Copyright (C) 1996 the Tressil project"},
    };
    for (const Expected& e : expected) {
        std::string text;
        EXPECT_TRUE(VersionValue(block, e.name, text)) << e.name;
        EXPECT_EQ(text, e.text) << e.name;
    }
    std::string text;
    EXPECT_FALSE(VersionValue(block, "InternalName", text));
}

TEST(OwnVersionBlock, HexOfTheTranslationMatchesInEitherCase) {
    std::vector<unsigned char> block = OwnBlock();
    ASSERT_FALSE(block.empty());
    for (const char* path :
         {"\\StringFileInfo\\040904E4\\ReleaseDate", "\\StringFileInfo\\040904e4\\ReleaseDate"}) {
        void* value = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValue(block.data(), path, &value, &length)) << path;
        EXPECT_STREQ(static_cast<const char*>(value), "12-Jun-96");
    }
}

TEST(OwnVersionBlock, FixedPartDescribesASixteenBitApplication) {
    std::vector<unsigned char> block = OwnBlock();
    ASSERT_FALSE(block.empty());
    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValue(block.data(), "\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const VS_FIXEDFILEINFO* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
    EXPECT_EQ(fixed->dwStrucVersion, VS_FFI_STRUCVERSION);
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010001u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000000u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00020003u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00040005u);
    EXPECT_EQ(fixed->dwFileFlagsMask, VS_FFI_FILEFLAGSMASK);
    EXPECT_EQ(fixed->dwFileOS, VOS_DOS_WINDOWS16);
    EXPECT_EQ(fixed->dwFileType, VFT_APP);
}

// objcopy, a peer that knows ELF, must find the same bytes in the section
// that the layer reads.
TEST(OwnVersionBlock, SectionBytesAreWhatObjcopyExtracts) {
    if (std::system("objcopy --version > /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "objcopy is not installed";
    }
    std::vector<unsigned char> block = OwnBlock();
    ASSERT_FALSE(block.empty());
    std::string out = ::testing::TempDir() + "version_probe_section.bin";
    std::string command = "objcopy -O binary --only-section=" VERSION_SECTION_NAME " '" +
                          OwnPath() + "' '" + out + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(out, std::ios::binary);
    std::vector<unsigned char> section((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
    std::remove(out.c_str());
    ASSERT_GE(section.size(), block.size());
    section.resize(block.size());
    EXPECT_EQ(section, block);
}

#elif defined(VERSION_PROBE_NODATE)

TEST(OwnVersionBlock, LacksTheReleaseDateButHasTheVersion) {
    std::vector<unsigned char> block = OwnBlock();
    ASSERT_FALSE(block.empty());
    std::string text = "unchanged";
    EXPECT_TRUE(VersionValue(block, "ProductVersion", text));
    EXPECT_EQ(text, "1.1.1");
    EXPECT_FALSE(VersionValue(block, "ReleaseDate", text));
    void* value = reinterpret_cast<void*>(1);
    UINT length = 7;
    EXPECT_FALSE(
        VerQueryValue(block.data(), "\\StringFileInfo\\040904E4\\ReleaseDate", &value, &length));
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(length, 0u);
}

#elif defined(VERSION_PROBE_NONE)

TEST(OwnVersionBlock, IsAbsentWithoutADescription) {
    std::string path = OwnPath();
    DWORD handle = 1;
    EXPECT_EQ(GetFileVersionInfoSize(path.c_str(), &handle), 0u);
    EXPECT_EQ(handle, 0u);
    unsigned char block[64];
    std::memset(block, 0xAB, sizeof block);
    EXPECT_FALSE(GetFileVersionInfo(path.c_str(), 0, sizeof block, block));
    for (unsigned char b : block) {
        ASSERT_EQ(b, 0xAB);
    }
}

#else
#error "build with one of VERSION_PROBE_FULL, VERSION_PROBE_NODATE, VERSION_PROBE_NONE"
#endif

}  // namespace
