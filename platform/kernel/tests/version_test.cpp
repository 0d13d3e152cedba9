#include "platform/version.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/module.h"
#include "platform/syscalls.h"
#include "testsupport/files.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------------------
// Version blocks, written byte by byte from the documented format.

void PutLittle(Bytes& out, std::size_t at, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) {
        out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

void AppendLittle(Bytes& out, std::uint64_t value, int width) {
    out.resize(out.size() + width);
    PutLittle(out, out.size() - width, value, width);
}

void PadTo4(Bytes& out) {
    while (out.size() % 4 != 0) {
        out.push_back(0);
    }
}

struct TestRecord {
    std::string key;
    std::uint16_t type;
    Bytes value;
};

TestRecord Text(const std::string& key, const std::string& text) {
    Bytes value(text.begin(), text.end());
    value.push_back(0);
    return {key, VERSION_VALUE_TEXT, value};
}

TestRecord Translations(std::initializer_list<std::pair<std::uint16_t, std::uint16_t>> pairs) {
    Bytes value;
    for (auto [language, codePage] : pairs) {
        AppendLittle(value, language, 2);
        AppendLittle(value, codePage, 2);
    }
    return {"VarFileInfo\\Translation", VERSION_VALUE_BINARY, value};
}

TestRecord Fixed(std::uint32_t fileMS, std::uint32_t fileLS) {
    Bytes value;
    const std::uint32_t fields[13] = {VS_FFI_SIGNATURE,
                                      VS_FFI_STRUCVERSION,
                                      fileMS,
                                      fileLS,
                                      fileMS,
                                      fileLS,
                                      0x3F,
                                      0,
                                      VOS_DOS_WINDOWS16,
                                      VFT_APP,
                                      0,
                                      0,
                                      0};
    for (std::uint32_t field : fields) {
        AppendLittle(value, field, 4);
    }
    return {"", VERSION_VALUE_BINARY, value};
}

struct TestBlock {
    Bytes bytes;
    std::vector<std::size_t> recordOffsets;
};

TestBlock BuildBlock(const std::vector<TestRecord>& records) {
    TestBlock block;
    Bytes& b = block.bytes;
    b = {'T', 'R', 'V', 'B'};
    AppendLittle(b, VERSION_BLOCK_FORMAT, 4);
    AppendLittle(b, 0, 4);  // length, below
    AppendLittle(b, records.size(), 4);
    for (const TestRecord& r : records) {
        std::size_t start = b.size();
        block.recordOffsets.push_back(start);
        AppendLittle(b, 0, 2);  // record length, below
        AppendLittle(b, r.value.size(), 2);
        AppendLittle(b, r.type, 2);
        AppendLittle(b, r.key.size() + 1, 2);
        b.insert(b.end(), r.key.begin(), r.key.end());
        b.push_back(0);
        PadTo4(b);
        b.insert(b.end(), r.value.begin(), r.value.end());
        PadTo4(b);
        PutLittle(b, start, b.size() - start, 2);
    }
    PutLittle(b, 8, b.size(), 4);
    return block;
}

TestBlock StandardBlock() {
    return BuildBlock({Fixed(0x00010001, 0x00000000), Translations({{0x0409, 0x04E4}}),
                       Text("StringFileInfo\\040904E4\\ProductVersion", "1.1.1"),
                       Text("StringFileInfo\\040904E4\\ReleaseDate", "12-Jun-96")});
}

// ---------------------------------------------------------------------------
// ELF files with chosen sections, in either class and byte order. Section 0
// is the null section and the last one holds the section names.

constexpr std::uint32_t SHT_PROGBITS = 1;
constexpr std::uint32_t SHT_STRTAB = 3;
constexpr std::uint32_t SHT_NOBITS = 8;

struct TestSection {
    std::string name;
    std::uint32_t type;
    Bytes data;
};

enum class HeaderField { SHOFF, SHENTSIZE, SHNUM, SHSTRNDX, CLASS, DATA, VERSION };
enum class SectionField { NAME, TYPE, OFFSET, SIZE, LINK };

class TestElf {
  public:
    TestElf(bool is64, bool big, const std::vector<TestSection>& sections)
        : is64_(is64), big_(big) {
        std::size_t headerSize = is64 ? 64 : 52;
        bytes_.assign(headerSize, 0);
        const std::uint8_t ident[7] = {
            0x7F, 'E', 'L', 'F', std::uint8_t(is64 ? 2 : 1), std::uint8_t(big ? 2 : 1), 1};
        std::memcpy(bytes_.data(), ident, sizeof ident);
        Put(16, 2, 2);  // e_type: executable
        Put(20, 1, 4);  // e_version

        Bytes names(1, 0);
        struct Placed {
            std::uint32_t name, type;
            std::uint64_t offset, size;
        };
        std::vector<Placed> placed = {{0, 0, 0, 0}};
        auto place = [&](const std::string& name, std::uint32_t type, const Bytes& data) {
            while (bytes_.size() % 8 != 0) {
                bytes_.push_back(0);
            }
            std::uint32_t nameOffset = static_cast<std::uint32_t>(names.size());
            names.insert(names.end(), name.begin(), name.end());
            names.push_back(0);
            placed.push_back({nameOffset, type, bytes_.size(), data.size()});
            if (type != SHT_NOBITS) {
                bytes_.insert(bytes_.end(), data.begin(), data.end());
            }
        };
        for (const TestSection& s : sections) {
            place(s.name, s.type, s.data);
        }
        // The names section names itself, so its name goes in before its
        // contents are taken.
        std::uint32_t selfName = static_cast<std::uint32_t>(names.size());
        const std::string namesName = ".shstrtab";
        names.insert(names.end(), namesName.begin(), namesName.end());
        names.push_back(0);
        while (bytes_.size() % 8 != 0) {
            bytes_.push_back(0);
        }
        placed.push_back({selfName, SHT_STRTAB, bytes_.size(), names.size()});
        bytes_.insert(bytes_.end(), names.begin(), names.end());
        while (bytes_.size() % 8 != 0) {
            bytes_.push_back(0);
        }

        tableOffset_ = bytes_.size();
        entrySize_ = is64 ? 64 : 40;
        bytes_.resize(tableOffset_ + placed.size() * entrySize_, 0);
        for (std::size_t i = 0; i < placed.size(); ++i) {
            SetSection(i, SectionField::NAME, placed[i].name);
            SetSection(i, SectionField::TYPE, placed[i].type);
            SetSection(i, SectionField::OFFSET, placed[i].offset);
            SetSection(i, SectionField::SIZE, placed[i].size);
        }
        SetHeader(HeaderField::SHOFF, tableOffset_);
        SetHeader(HeaderField::SHENTSIZE, entrySize_);
        SetHeader(HeaderField::SHNUM, placed.size());
        SetHeader(HeaderField::SHSTRNDX, placed.size() - 1);
        Put(is64 ? 52 : 40, headerSize, 2);  // e_ehsize
    }

    void SetHeader(HeaderField field, std::uint64_t value) {
        switch (field) {
            case HeaderField::SHOFF:
                Put(is64_ ? 40 : 32, value, is64_ ? 8 : 4);
                break;
            case HeaderField::SHENTSIZE:
                Put(is64_ ? 58 : 46, value, 2);
                break;
            case HeaderField::SHNUM:
                Put(is64_ ? 60 : 48, value, 2);
                break;
            case HeaderField::SHSTRNDX:
                Put(is64_ ? 62 : 50, value, 2);
                break;
            case HeaderField::CLASS:
                bytes_[4] = static_cast<std::uint8_t>(value);
                break;
            case HeaderField::DATA:
                bytes_[5] = static_cast<std::uint8_t>(value);
                break;
            case HeaderField::VERSION:
                bytes_[6] = static_cast<std::uint8_t>(value);
                break;
        }
    }

    void SetSection(std::size_t index, SectionField field, std::uint64_t value) {
        std::size_t at = tableOffset_ + index * entrySize_;
        int wide = is64_ ? 8 : 4;
        switch (field) {
            case SectionField::NAME:
                Put(at, value, 4);
                break;
            case SectionField::TYPE:
                Put(at + 4, value, 4);
                break;
            case SectionField::OFFSET:
                Put(at + (is64_ ? 24 : 16), value, wide);
                break;
            case SectionField::SIZE:
                Put(at + (is64_ ? 32 : 20), value, wide);
                break;
            case SectionField::LINK:
                Put(at + (is64_ ? 40 : 24), value, 4);
                break;
        }
    }

    std::uint64_t SectionOffset(std::size_t index) const {
        std::size_t at = tableOffset_ + index * entrySize_ + (is64_ ? 24 : 16);
        std::uint64_t value = 0;
        int wide = is64_ ? 8 : 4;
        for (int i = 0; i < wide; ++i) {
            int shift = big_ ? 8 * (wide - 1 - i) : 8 * i;
            value |= static_cast<std::uint64_t>(bytes_[at + i]) << shift;
        }
        return value;
    }

    Bytes& bytes() { return bytes_; }
    std::size_t tableOffset() const { return tableOffset_; }

  private:
    void Put(std::size_t at, std::uint64_t value, int width) {
        for (int i = 0; i < width; ++i) {
            int shift = big_ ? 8 * (width - 1 - i) : 8 * i;
            bytes_[at + i] = static_cast<std::uint8_t>(value >> shift);
        }
    }

    bool is64_;
    bool big_;
    Bytes bytes_;
    std::size_t tableOffset_ = 0;
    std::size_t entrySize_ = 0;
};

// Sections: 1 .text, 2 the version section, 3 .data, 4 the names.
constexpr std::size_t VERSION_INDEX = 2;
constexpr std::size_t NAMES_INDEX = 4;

TestElf StandardElf(const Bytes& block, bool is64 = true, bool big = false) {
    return TestElf(is64, big,
                   {{".text", SHT_PROGBITS, Bytes(24, 0xC3)},
                    {VERSION_SECTION_NAME, SHT_PROGBITS, block},
                    {".data", SHT_PROGBITS, Bytes(12, 0x11)}});
}

// ---------------------------------------------------------------------------

class VersionFiles : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(dir_.empty()); }

    std::string Write(const Bytes& bytes, const std::string& name = "file") {
        std::string path = dir_ + "/" + name;
        testsupport::WriteFile(path, std::string(bytes.begin(), bytes.end()));
        return path;
    }

    testsupport::ScratchDirectory scratch_;
    const std::string dir_ = scratch_.path();
};

// Reads the block as a caller does; empty when there is none.
Bytes ReadBlock(const std::string& path) {
    DWORD handle = 7;
    DWORD size = GetFileVersionInfoSize(path.c_str(), &handle);
    EXPECT_EQ(handle, 0u);
    if (size == 0) {
        return {};
    }
    Bytes block(size);
    EXPECT_TRUE(GetFileVersionInfo(path.c_str(), handle, size, block.data()));
    return block;
}

std::string QueryText(const Bytes& block, const char* path) {
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValue(block.data(), path, &value, &length)) {
        return "<none>";
    }
    return std::string(static_cast<const char*>(value), length - 1);
}

// ---------------------------------------------------------------------------
// Well-formed files

struct Layout {
    const char* name;
    bool is64;
    bool big;
};

void PrintTo(const Layout& layout, std::ostream* out) {
    *out << layout.name;
}

class VersionLayouts : public VersionFiles, public ::testing::WithParamInterface<Layout> {};

TEST_P(VersionLayouts, ReadsTheBlockOfTheVersionSection) {
    TestBlock block = StandardBlock();
    TestElf elf = StandardElf(block.bytes, GetParam().is64, GetParam().big);
    std::string path = Write(elf.bytes());

    Bytes read = ReadBlock(path);
    EXPECT_EQ(read, block.bytes);
    EXPECT_EQ(QueryText(read, "\\StringFileInfo\\040904E4\\ProductVersion"), "1.1.1");
    EXPECT_EQ(QueryText(read, "\\StringFileInfo\\040904E4\\ReleaseDate"), "12-Jun-96");
}

INSTANTIATE_TEST_SUITE_P(EveryClassAndByteOrder, VersionLayouts,
                         ::testing::Values(Layout{"Elf64Little", true, false},
                                           Layout{"Elf64Big", true, true},
                                           Layout{"Elf32Little", false, false},
                                           Layout{"Elf32Big", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VersionFiles, SectionLongerThanTheBlockGivesTheBlockAlone) {
    TestBlock block = StandardBlock();
    Bytes padded = block.bytes;
    padded.resize(padded.size() + 40, 0);
    std::string path = Write(StandardElf(padded).bytes());
    EXPECT_EQ(GetFileVersionInfoSize(path.c_str(), nullptr), block.bytes.size());
    EXPECT_EQ(ReadBlock(path), block.bytes);
}

TEST_F(VersionFiles, SectionCountAndNamesIndexHeldInSectionZero) {
    TestBlock block = StandardBlock();
    TestElf elf = StandardElf(block.bytes);
    elf.SetHeader(HeaderField::SHNUM, 0);
    elf.SetHeader(HeaderField::SHSTRNDX, 0xFFFF);
    elf.SetSection(0, SectionField::SIZE, NAMES_INDEX + 1);
    elf.SetSection(0, SectionField::LINK, NAMES_INDEX);
    EXPECT_EQ(ReadBlock(Write(elf.bytes())), block.bytes);
}

TEST_F(VersionFiles, FirstSectionOfTheNameIsTheOne) {
    TestBlock first = StandardBlock();
    TestBlock second = BuildBlock({Translations({{0x0407, 0x04E4}})});
    TestElf elf(true, false,
                {{VERSION_SECTION_NAME, SHT_PROGBITS, first.bytes},
                 {VERSION_SECTION_NAME, SHT_PROGBITS, second.bytes}});
    EXPECT_EQ(ReadBlock(Write(elf.bytes())), first.bytes);
}

TEST_F(VersionFiles, SimilarNamesAreNotTheVersionSection) {
    TestBlock block = StandardBlock();
    for (const char* name :
         {".tressil.versio", ".tressil.version2", ".TRESSIL.VERSION", "tressil.version"}) {
        TestElf elf(true, false, {{name, SHT_PROGBITS, block.bytes}});
        EXPECT_EQ(GetFileVersionInfoSize(Write(elf.bytes()).c_str(), nullptr), 0u) << name;
    }
}

TEST_F(VersionFiles, BufferTooSmallForTheBlockIsRefusedUntouched) {
    TestBlock block = StandardBlock();
    std::string path = Write(StandardElf(block.bytes).bytes());
    DWORD size = GetFileVersionInfoSize(path.c_str(), nullptr);
    ASSERT_EQ(size, block.bytes.size());
    Bytes buffer(size + 8, 0x5A);
    EXPECT_FALSE(GetFileVersionInfo(path.c_str(), 0, size - 1, buffer.data()));
    EXPECT_EQ(buffer, Bytes(size + 8, 0x5A));
    EXPECT_TRUE(GetFileVersionInfo(path.c_str(), 0, size + 8, buffer.data()));
    EXPECT_TRUE(std::equal(block.bytes.begin(), block.bytes.end(), buffer.begin()));
    EXPECT_EQ(buffer[size], 0x5A);  // nothing beyond the block is written
}

TEST_F(VersionFiles, RebuiltBlockIsReadAfresh) {
    std::string path = Write(StandardElf(StandardBlock().bytes).bytes());
    EXPECT_EQ(QueryText(ReadBlock(path), "\\StringFileInfo\\040904E4\\ProductVersion"), "1.1.1");
    TestBlock rebuilt = BuildBlock({Translations({{0x0409, 0x04E4}}),
                                    Text("StringFileInfo\\040904E4\\ProductVersion", "1.2.0")});
    Write(StandardElf(rebuilt.bytes).bytes());
    EXPECT_EQ(QueryText(ReadBlock(path), "\\StringFileInfo\\040904E4\\ProductVersion"), "1.2.0");
}

// ---------------------------------------------------------------------------
// Queries

TEST(VersionQuery, FindsEachKindOfValue) {
    TestBlock block = BuildBlock({Fixed(0x00010001, 0x00020003),
                                  Translations({{0x0409, 0x04E4}, {0x0407, 0x04B0}}),
                                  Text("StringFileInfo\\040904E4\\ProductVersion", "1.1.1")});
    void* value = nullptr;
    UINT length = 0;

    for (const char* root : {"\\", "", "\\\\"}) {
        ASSERT_TRUE(VerQueryValue(block.bytes.data(), root, &value, &length)) << root;
        EXPECT_EQ(length, sizeof(VS_FIXEDFILEINFO));
        const VS_FIXEDFILEINFO* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
        EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
        EXPECT_EQ(fixed->dwFileVersionMS, 0x00010001u);
        EXPECT_EQ(fixed->dwFileVersionLS, 0x00020003u);
        EXPECT_EQ(fixed->dwFileOS, VOS_DOS_WINDOWS16);
    }

    ASSERT_TRUE(VerQueryValue(block.bytes.data(), "\\VarFileInfo\\Translation", &value, &length));
    ASSERT_EQ(length, 8u);
    const WORD* pairs = static_cast<const WORD*>(value);
    EXPECT_EQ(pairs[0], 0x0409);
    EXPECT_EQ(pairs[1], 0x04E4);
    EXPECT_EQ(pairs[2], 0x0407);
    EXPECT_EQ(pairs[3], 0x04B0);

    ASSERT_TRUE(VerQueryValue(block.bytes.data(), "\\StringFileInfo\\040904E4\\ProductVersion",
                              &value, &length));
    EXPECT_EQ(length, 6u);
    EXPECT_STREQ(static_cast<const char*>(value), "1.1.1");
}

TEST(VersionQuery, ValuesStartOnFourByteBoundariesOfTheBlock) {
    TestBlock block = BuildBlock(
        {Fixed(1, 2), Translations({{0x0409, 0x04E4}}), Text("StringFileInfo\\040904E4\\A", "x"),
         Text("StringFileInfo\\040904E4\\BB", "yy"), Text("StringFileInfo\\040904E4\\CCC", "zzz")});
    for (const char* path : {"\\", "\\VarFileInfo\\Translation", "\\StringFileInfo\\040904E4\\A",
                             "\\StringFileInfo\\040904E4\\BB", "\\StringFileInfo\\040904E4\\CCC"}) {
        void* value = nullptr;
        ASSERT_TRUE(VerQueryValue(block.bytes.data(), path, &value, nullptr)) << path;
        std::size_t offset = static_cast<std::uint8_t*>(value) - block.bytes.data();
        EXPECT_EQ(offset % 4, 0u) << path;
    }
}

TEST(VersionQuery, PathsCompareWithoutRegardToCase) {
    TestBlock block = StandardBlock();
    for (const char* path : {"\\StringFileInfo\\040904E4\\ProductVersion",
                             "\\StringFileInfo\\040904e4\\ProductVersion",
                             "\\stringfileinfo\\040904e4\\productversion",
                             "StringFileInfo\\040904E4\\PRODUCTVERSION"}) {
        EXPECT_EQ(QueryText(block.bytes, path), "1.1.1") << path;
    }
}

TEST(VersionQuery, AbsentValuesAndFoldersGiveNothing) {
    TestBlock block = StandardBlock();
    for (const char* path :
         {"\\StringFileInfo", "\\VarFileInfo", "\\StringFileInfo\\040904E4",
          "\\StringFileInfo\\040904E4\\", "\\StringFileInfo\\040904E4\\Product",
          "\\StringFileInfo\\040904E4\\ProductVersionX",
          "\\StringFileInfo\\040704E4\\ProductVersion", "\\StringFileInfo/040904E4/ProductVersion",
          "\\StringFileInfo\\040904E4\\CompanyName"}) {
        void* value = reinterpret_cast<void*>(1);
        UINT length = 99;
        EXPECT_FALSE(VerQueryValue(block.bytes.data(), path, &value, &length)) << path;
        EXPECT_EQ(value, nullptr);
        EXPECT_EQ(length, 0u);
    }
}

TEST(VersionQuery, BlockWithoutFixedPartHasNoRoot) {
    TestBlock block = BuildBlock({Translations({{0x0409, 0x04E4}})});
    void* value = nullptr;
    EXPECT_FALSE(VerQueryValue(block.bytes.data(), "\\", &value, nullptr));
}

TEST(VersionQuery, MissingArgumentsGiveNothing) {
    TestBlock block = StandardBlock();
    void* value = reinterpret_cast<void*>(1);
    UINT length = 5;
    EXPECT_FALSE(VerQueryValue(nullptr, "\\", &value, &length));
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_FALSE(VerQueryValue(block.bytes.data(), nullptr, &value, &length));
    EXPECT_FALSE(VerQueryValue(block.bytes.data(), "\\", nullptr, &length));
}

// ---------------------------------------------------------------------------
// Hostile and broken files: each gives no block and no out-of-bounds read
// (the sanitizer build watches the reads).

struct Damage {
    const char* name;
    std::function<void(TestElf&, const TestBlock&)> apply;
};

// Offset in the file of the block's byte `at`.
std::size_t InBlock(const TestElf& elf, std::size_t at) {
    return static_cast<std::size_t>(elf.SectionOffset(VERSION_INDEX)) + at;
}

void PutBlock(TestElf& elf, std::size_t at, std::uint64_t value, int width) {
    PutLittle(elf.bytes(), InBlock(elf, at), value, width);
}

const Damage DAMAGES[] = {
    {"NotElf", [](TestElf& e, const TestBlock&) { e.bytes()[0] = 'M'; }},
    {"UnknownClass", [](TestElf& e, const TestBlock&) { e.SetHeader(HeaderField::CLASS, 3); }},
    {"UnknownByteOrder", [](TestElf& e, const TestBlock&) { e.SetHeader(HeaderField::DATA, 0); }},
    {"UnknownElfVersion",
     [](TestElf& e, const TestBlock&) { e.SetHeader(HeaderField::VERSION, 2); }},
    {"NoSectionTable", [](TestElf& e, const TestBlock&) { e.SetHeader(HeaderField::SHOFF, 0); }},
    {"TableBeyondTheEnd",
     [](TestElf& e, const TestBlock&) { e.SetHeader(HeaderField::SHOFF, e.bytes().size()); }},
    {"TableOffsetHuge",
     [](TestElf& e, const TestBlock&) { e.SetHeader(HeaderField::SHOFF, ~0ull - 10); }},
    {"EntriesTooSmall",
     [](TestElf& e, const TestBlock&) { e.SetHeader(HeaderField::SHENTSIZE, 16); }},
    {"EntriesTooLargeForTheFile",
     [](TestElf& e, const TestBlock&) { e.SetHeader(HeaderField::SHENTSIZE, 0xFFFF); }},
    {"CountBeyondTheTable",
     [](TestElf& e, const TestBlock&) { e.SetHeader(HeaderField::SHNUM, 0xFEFF); }},
    {"CountInSectionZeroHuge",
     [](TestElf& e, const TestBlock&) {
         e.SetHeader(HeaderField::SHNUM, 0);
         e.SetSection(0, SectionField::SIZE, ~0ull);
     }},
    {"CountInSectionZeroZero",
     [](TestElf& e, const TestBlock&) { e.SetHeader(HeaderField::SHNUM, 0); }},
    {"NamesIndexBeyondTheCount",
     [](TestElf& e, const TestBlock&) { e.SetHeader(HeaderField::SHSTRNDX, NAMES_INDEX + 1); }},
    {"NamesIndexReserved",
     [](TestElf& e, const TestBlock&) { e.SetHeader(HeaderField::SHSTRNDX, 0xFF00); }},
    {"NamesIndexInSectionZeroHuge",
     [](TestElf& e, const TestBlock&) {
         e.SetHeader(HeaderField::SHSTRNDX, 0xFFFF);
         e.SetSection(0, SectionField::LINK, 0xFFFFFFFF);
     }},
    {"NamesWithoutBytes",
     [](TestElf& e, const TestBlock&) { e.SetSection(NAMES_INDEX, SectionField::TYPE, 8); }},
    {"NamesBeyondTheEnd",
     [](TestElf& e, const TestBlock&) {
         e.SetSection(NAMES_INDEX, SectionField::OFFSET, e.bytes().size() - 2);
     }},
    {"NamesSizeWraps",
     [](TestElf& e, const TestBlock&) { e.SetSection(NAMES_INDEX, SectionField::SIZE, ~0ull); }},
    {"NameOffsetBeyondTheNames",
     [](TestElf& e, const TestBlock&) {
         e.SetSection(VERSION_INDEX, SectionField::NAME, 0x7FFFFFFF);
     }},
    {"NamesCutInsideTheName",
     [](TestElf& e, const TestBlock&) {
         // The names end in the middle of ".tressil.version": the names
         // section is shrunk to end right after ".tressil.vers".
         e.SetSection(NAMES_INDEX, SectionField::SIZE, 1 + 6 + 13);
     }},
    {"SectionWithoutBytes",
     [](TestElf& e, const TestBlock&) { e.SetSection(VERSION_INDEX, SectionField::TYPE, 8); }},
    {"SectionOfTypeNull",
     [](TestElf& e, const TestBlock&) { e.SetSection(VERSION_INDEX, SectionField::TYPE, 0); }},
    {"SectionBeyondTheEnd",
     [](TestElf& e, const TestBlock&) {
         e.SetSection(VERSION_INDEX, SectionField::OFFSET, e.bytes().size() + 100);
     }},
    {"SectionSizeWraps",
     [](TestElf& e, const TestBlock&) {
         e.SetSection(VERSION_INDEX, SectionField::SIZE, ~0ull - 3);
     }},
    {"SectionShorterThanAHeader",
     [](TestElf& e, const TestBlock&) { e.SetSection(VERSION_INDEX, SectionField::SIZE, 15); }},
    {"SectionShorterThanTheBlock",
     [](TestElf& e, const TestBlock& b) {
         e.SetSection(VERSION_INDEX, SectionField::SIZE, b.bytes.size() - 4);
     }},
    {"BlockMagicWrong", [](TestElf& e, const TestBlock&) { e.bytes()[InBlock(e, 0)] = 'X'; }},
    {"BlockFormatUnknown", [](TestElf& e, const TestBlock&) { PutBlock(e, 4, 2, 4); }},
    {"BlockLengthBelowTheHeader", [](TestElf& e, const TestBlock&) { PutBlock(e, 8, 12, 4); }},
    {"BlockLengthNotAMultipleOfFour",
     [](TestElf& e, const TestBlock& b) { PutBlock(e, 8, b.bytes.size() - 2, 4); }},
    {"BlockLengthHuge", [](TestElf& e, const TestBlock&) { PutBlock(e, 8, 0xFFFFFFF0, 4); }},
    {"BlockLengthShortOfTheRecords",
     [](TestElf& e, const TestBlock& b) { PutBlock(e, 8, b.bytes.size() - 4, 4); }},
    {"RecordCountTooHigh", [](TestElf& e, const TestBlock&) { PutBlock(e, 12, 5, 4); }},
    {"RecordCountHuge", [](TestElf& e, const TestBlock&) { PutBlock(e, 12, 0xFFFFFFFF, 4); }},
    {"RecordCountTooLow", [](TestElf& e, const TestBlock&) { PutBlock(e, 12, 3, 4); }},
    {"RecordLengthZero",
     [](TestElf& e, const TestBlock& b) { PutBlock(e, b.recordOffsets[1], 0, 2); }},
    {"RecordLengthOdd",
     [](TestElf& e, const TestBlock& b) { PutBlock(e, b.recordOffsets[1], 0x25, 2); }},
    {"RecordLengthBeyondTheBlock",
     [](TestElf& e, const TestBlock& b) { PutBlock(e, b.recordOffsets[3], 0xFFFC, 2); }},
    {"ValueLengthBeyondTheRecord",
     [](TestElf& e, const TestBlock& b) { PutBlock(e, b.recordOffsets[2] + 2, 0x400, 2); }},
    {"ValueTypeUnknown",
     [](TestElf& e, const TestBlock& b) { PutBlock(e, b.recordOffsets[2] + 4, 2, 2); }},
    {"KeyLengthZero",
     [](TestElf& e, const TestBlock& b) { PutBlock(e, b.recordOffsets[2] + 6, 0, 2); }},
    {"KeyLengthBeyondTheRecord",
     [](TestElf& e, const TestBlock& b) { PutBlock(e, b.recordOffsets[2] + 6, 0x300, 2); }},
    {"KeyWithoutItsNul",
     [](TestElf& e, const TestBlock& b) {
         // "StringFileInfo\040904E4\ProductVersion" is 38 characters.
         e.bytes()[InBlock(e, b.recordOffsets[2] + 8 + 38)] = 'X';
     }},
    {"KeyWithAnEarlyNul",
     [](TestElf& e, const TestBlock& b) { e.bytes()[InBlock(e, b.recordOffsets[2] + 8 + 5)] = 0; }},
    {"TextWithoutItsNul",
     [](TestElf& e, const TestBlock& b) {
         // The value "1.1.1" starts after the 8-byte record header and the
         // key, 39 bytes padded to 40.
         e.bytes()[InBlock(e, b.recordOffsets[2] + 8 + 40 + 5)] = '!';
     }},
    {"FixedPartAsText",
     [](TestElf& e, const TestBlock& b) { PutBlock(e, b.recordOffsets[0] + 4, 1, 2); }},
    {"FixedPartShort",
     [](TestElf& e, const TestBlock& b) { PutBlock(e, b.recordOffsets[0] + 2, 48, 2); }},
    {"TranslationOfThreeBytes",
     [](TestElf& e, const TestBlock& b) { PutBlock(e, b.recordOffsets[1] + 2, 3, 2); }},
    {"TranslationEmpty",
     [](TestElf& e, const TestBlock& b) { PutBlock(e, b.recordOffsets[1] + 2, 0, 2); }},
};

void PrintTo(const Damage& damage, std::ostream* out) {
    *out << damage.name;
}

class VersionDamage : public VersionFiles, public ::testing::WithParamInterface<Damage> {};

TEST_P(VersionDamage, GivesNoBlock) {
    TestBlock block = StandardBlock();
    TestElf elf = StandardElf(block.bytes);
    GetParam().apply(elf, block);
    std::string path = Write(elf.bytes());
    DWORD handle = 3;
    EXPECT_EQ(GetFileVersionInfoSize(path.c_str(), &handle), 0u);
    EXPECT_EQ(handle, 0u);
    Bytes buffer(4096, 0xEE);
    EXPECT_FALSE(GetFileVersionInfo(path.c_str(), 0, buffer.size(), buffer.data()));
    EXPECT_EQ(buffer, Bytes(4096, 0xEE));
}

INSTANTIATE_TEST_SUITE_P(Hostile, VersionDamage, ::testing::ValuesIn(DAMAGES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VersionFiles, TheUndamagedFileOfTheDamageCasesHasItsBlock) {
    // Without this the damage cases could pass for a reason of their own.
    TestBlock block = StandardBlock();
    EXPECT_EQ(ReadBlock(Write(StandardElf(block.bytes).bytes())), block.bytes);
}

TEST_F(VersionFiles, EveryShorterCopyOfTheFileGivesNoBlock) {
    TestBlock block = StandardBlock();
    Bytes whole = StandardElf(block.bytes).bytes();
    for (std::size_t length = 0; length < whole.size(); ++length) {
        Bytes cut(whole.begin(), whole.begin() + length);
        ASSERT_EQ(GetFileVersionInfoSize(Write(cut).c_str(), nullptr), 0u) << length;
    }
}

TEST_F(VersionFiles, AnyChangedByteLeavesReadsInsideTheFile) {
    TestBlock block = StandardBlock();
    Bytes whole = StandardElf(block.bytes).bytes();
    int stillRead = 0;
    for (std::size_t at = 0; at < whole.size(); ++at) {
        for (std::uint8_t flip : {0x01, 0x80, 0xFF}) {
            Bytes changed = whole;
            changed[at] ^= flip;
            Bytes read = ReadBlock(Write(changed));
            if (read.empty()) {
                continue;
            }
            // A block that was read is whole and well-formed: each value the
            // About box asks for is either found, inside the block and
            // terminated, or absent.
            ++stillRead;
            for (const char* path :
                 {"\\", "\\VarFileInfo\\Translation", "\\StringFileInfo\\040904E4\\ProductVersion",
                  "\\StringFileInfo\\040904E4\\ReleaseDate"}) {
                void* value = nullptr;
                UINT length = 0;
                if (VerQueryValue(read.data(), path, &value, &length)) {
                    const std::uint8_t* p = static_cast<const std::uint8_t*>(value);
                    ASSERT_GE(p, read.data());
                    ASSERT_LE(p + length, read.data() + read.size());
                }
            }
        }
    }
    // Bytes outside the headers and the block (the other sections, padding)
    // change nothing that is read.
    EXPECT_GT(stillRead, 0);
}

TEST_F(VersionFiles, FilesThatAreNotElfGiveNoBlock) {
    EXPECT_EQ(GetFileVersionInfoSize((dir_ + "/missing").c_str(), nullptr), 0u);
    EXPECT_EQ(GetFileVersionInfoSize(dir_.c_str(), nullptr), 0u);
    EXPECT_EQ(GetFileVersionInfoSize(nullptr, nullptr), 0u);
    EXPECT_EQ(GetFileVersionInfoSize(Write({}).c_str(), nullptr), 0u);
    EXPECT_EQ(GetFileVersionInfoSize(Write({0x7F, 'E', 'L', 'F'}).c_str(), nullptr), 0u);
    std::string text = "Subject: x.zip (1/1)\nbegin 644 x.zip\nend\n";
    EXPECT_EQ(GetFileVersionInfoSize(Write(Bytes(text.begin(), text.end())).c_str(), nullptr), 0u);
    // The block alone, without an ELF file around it.
    EXPECT_EQ(GetFileVersionInfoSize(Write(StandardBlock().bytes).c_str(), nullptr), 0u);
}

TEST_F(VersionFiles, PipeIsRefusedWithoutWaitingForAWriter) {
    std::string path = dir_ + "/pipe";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(GetFileVersionInfoSize(path.c_str(), nullptr), 0u);
}

TEST(VersionRealFiles, ProgramsAndLibrariesWithoutTheSectionHaveNoBlock) {
    char self[4096];
    ASSERT_GT(GetModuleFileName(nullptr, self, sizeof self), 0);
    const std::string library = std::string(TRESSIL_BIN_DIR) + "/libtressil_kernel.so";
    for (const std::string& path : {std::string(self), library, std::string("/proc/self/exe")}) {
        struct stat status;
        ASSERT_EQ(stat(path.c_str(), &status), 0) << path;
        EXPECT_EQ(GetFileVersionInfoSize(path.c_str(), nullptr), 0u) << path;
    }
}

// ---------------------------------------------------------------------------
// Through the system call seam

int gReadCalls = 0;
int gFailAtRead = 0;

ssize_t ReadOneByte(int fd, void* buffer, size_t count) {
    return platform::RealSysCalls().read(fd, buffer, count > 0 ? 1 : 0);
}
ssize_t ReadInterruptedFirst(int fd, void* buffer, size_t count) {
    if (gReadCalls++ % 2 == 0) {
        errno = EINTR;
        return -1;
    }
    return platform::RealSysCalls().read(fd, buffer, count);
}
ssize_t ReadFailingAt(int fd, void* buffer, size_t count) {
    if (++gReadCalls == gFailAtRead) {
        errno = EIO;
        return -1;
    }
    return platform::RealSysCalls().read(fd, buffer, count);
}
void* NoMemory(size_t, size_t) {
    return nullptr;
}
int NoOpen(const char*, int, mode_t) {
    errno = EACCES;
    return -1;
}

TEST_F(VersionFiles, ShortAndInterruptedReadsStillGiveTheBlock) {
    TestBlock block = StandardBlock();
    std::string path = Write(StandardElf(block.bytes).bytes());
    {
        platform::SysCalls calls = platform::RealSysCalls();
        calls.read = ReadOneByte;
        platform::ScopedSysCalls scope(calls);
        EXPECT_EQ(ReadBlock(path), block.bytes);
    }
    {
        gReadCalls = 0;
        platform::SysCalls calls = platform::RealSysCalls();
        calls.read = ReadInterruptedFirst;
        platform::ScopedSysCalls scope(calls);
        EXPECT_EQ(ReadBlock(path), block.bytes);
    }
}

TEST_F(VersionFiles, FailedReadAnywhereGivesNoBlock) {
    TestBlock block = StandardBlock();
    std::string path = Write(StandardElf(block.bytes).bytes());
    // Count the reads of one lookup, then fail each of them in turn.
    gReadCalls = 0;
    gFailAtRead = 0;
    platform::SysCalls calls = platform::RealSysCalls();
    calls.read = ReadFailingAt;
    int reads = 0;
    {
        platform::ScopedSysCalls scope(calls);
        ASSERT_EQ(GetFileVersionInfoSize(path.c_str(), nullptr), block.bytes.size());
        reads = gReadCalls;
    }
    ASSERT_GT(reads, 3);
    for (int failing = 1; failing <= reads; ++failing) {
        gReadCalls = 0;
        gFailAtRead = failing;
        platform::ScopedSysCalls scope(calls);
        EXPECT_EQ(GetFileVersionInfoSize(path.c_str(), nullptr), 0u) << failing;
    }
}

TEST_F(VersionFiles, NoMemoryOrNoOpenGivesNoBlock) {
    std::string path = Write(StandardElf(StandardBlock().bytes).bytes());
    {
        platform::SysCalls calls = platform::RealSysCalls();
        calls.calloc = NoMemory;
        platform::ScopedSysCalls scope(calls);
        EXPECT_EQ(GetFileVersionInfoSize(path.c_str(), nullptr), 0u);
    }
    {
        platform::SysCalls calls = platform::RealSysCalls();
        calls.open = NoOpen;
        platform::ScopedSysCalls scope(calls);
        EXPECT_EQ(GetFileVersionInfoSize(path.c_str(), nullptr), 0u);
    }
}

}  // namespace

extern "C" int VersionHeaderValue(const char* path, const char* name, char* out, int size);
extern "C" int ModuleHeaderPath(char* out, int size);

namespace {

TEST_F(VersionFiles, CallersInCReadTheBlockToo) {
    std::string path = Write(StandardElf(StandardBlock().bytes).bytes());
    char text[32];
    EXPECT_EQ(VersionHeaderValue(path.c_str(), "ReleaseDate", text, sizeof text), 1);
    EXPECT_STREQ(text, "12-Jun-96");
    EXPECT_EQ(VersionHeaderValue(path.c_str(), "CompanyName", text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    char self[4096];
    EXPECT_GT(ModuleHeaderPath(self, sizeof self), 0);
    EXPECT_EQ(VersionHeaderValue(self, "ProductVersion", text, sizeof text), 0);
}

}  // namespace
