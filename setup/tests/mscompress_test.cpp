// Our expansion and our compressor against Debian's mscompress and
// msexpand: each reads what the other side writes, byte for byte.
//
// mscompress itself writes wrong bytes for inputs of fewer than 16 bytes
// (msexpand gives them back changed, too), so the samples here are longer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/lzexpand.h"
#include "platform/szdd.h"
#include "testsupport/files.h"
#include "testsupport/random_bytes.h"
#include "testsupport/run_shell.h"

namespace {

using testsupport::RandomBytes;
using testsupport::ReadFile;
using testsupport::RunShell;
using testsupport::WriteFile;

// The programs under test come from this directory, and the distribution is looked up beside it,
// in ../dist.
const std::string BIN = TRESSIL_BIN_DIR;

// Everything the expansion library reads from `path`; `ok` false on an error.
std::string ExpandThroughTheLibrary(const std::string& path, bool* ok) {
    *ok = false;
    // A negative result is an error, so zero counts as a valid handle. The empty string returned
    // on failure could also be the text of an empty file, which is why callers must look at `ok`.
    const int lz = LZOpenFile(path.c_str(), nullptr, OF_READ);
    if (lz < 0) {
        return {};
    }
    std::string out;
    char buffer[16384];
    int got = 0;
    // LZRead gives 0 at the end and a negative value on an error. Both stop the loop, so `got` is
    // declared outside it to tell them apart after the close. What was read before an error is
    // still returned.
    while ((got = LZRead(lz, buffer, sizeof buffer)) > 0) {
        out.append(buffer, static_cast<size_t>(got));
    }
    LZClose(lz);
    *ok = got == 0;
    return out;
}

// Keeps the bytes that divide by 3, 86 of the 256 values, and turns the others into blanks. The
// cast makes the choice independent of whether char is signed: byte 255 divides by 3, but as -1 it
// would not.
std::string Blanky(size_t size, uint32_t seed) {
    std::string text = RandomBytes(size, seed);
    for (size_t i = 0; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) % 3 != 0) {
            text[i] = ' ';
        }
    }
    return text;
}

// Appends whole phrases of 59 characters, then cuts to the exact size. For 70000 that is 1187
// phrases, 70033 characters, less the last 33.
std::string Prose(size_t size) {
    const std::string words = "the file is copied and expanded into the destination tree; ";
    std::string text;
    while (text.size() < size) {
        text += words;
    }
    return text.substr(0, size);
}

struct Sample {
    const char* name;
    std::string data;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of Sample.
// Without it a failure would print the raw bytes of the object.
void PrintTo(const Sample& s, std::ostream* out) {
    *out << s.name;
}

// The SZDD window is 4096 bytes long and starts filled with blanks, so the blank samples can match
// before anything has been written, and the last sample puts its second half a full window after
// the first.
std::vector<Sample> Samples() {
    return {
        {"Sixteen", RandomBytes(16, 1)},
        {"Random", RandomBytes(150000, 2)},
        {"Prose", Prose(70000)},
        {"Blanks", std::string(10000, ' ') + "end"},
        {"MostlyBlanks", Blanky(30000, 3)},
        {"Zeros", std::string(100000, '\0')},
        {"WindowSized", RandomBytes(4096, 4) + RandomBytes(4096, 4)},
    };
}

class Peers : public ::testing::TestWithParam<Sample> {
  protected:
    // A fatal failure here skips the test body, so no shell command runs with an empty path.
    void SetUp() override { ASSERT_FALSE(scratch_.path().empty()); }
    testsupport::ScratchDirectory scratch_;
};

TEST_P(Peers, WhatMscompressWritesWeExpandUnderItsName) {
    const std::string original = scratch_.File("sample.bin");
    ASSERT_TRUE(WriteFile(original, GetParam().data));
    ASSERT_EQ(RunShell("cd '" + scratch_.path() + "' && mscompress sample.bin"), 0);
    const std::string compressed = original + "_";
    ASSERT_TRUE(testsupport::Exists(compressed));

    // The expanded name is one character shorter than the compressed one, so this size leaves room
    // for it and its terminator.
    std::vector<char> name(compressed.size() + 1);
    ASSERT_EQ(GetExpandedName(compressed.c_str(), name.data()), 1);
    EXPECT_EQ(std::string(name.data()), original);
    bool ok = false;
    const std::string expanded = ExpandThroughTheLibrary(compressed, &ok);
    EXPECT_TRUE(ok);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings, up to 150000 bytes
    // each, on a failure.
    EXPECT_TRUE(expanded == GetParam().data) << expanded.size() << " bytes";
}

TEST_P(Peers, WhatOurCompressorWritesMsexpandRestores) {
    const std::string original = scratch_.File("sample.bin");
    ASSERT_TRUE(WriteFile(original, GetParam().data));
    ASSERT_EQ(RunShell("'" + BIN + "/szdd_compress' '" + original + "'"), 0);
    // Without an output name our compressor replaces the last character, sample.bin to sample.bi_,
    // where mscompress appends the underscore.
    const std::string compressed = scratch_.File("sample.bi_");
    ASSERT_TRUE(testsupport::Exists(compressed));
    ASSERT_EQ(RunShell("msexpand < '" + compressed + "' > '" + scratch_.File("out") + "'"), 0);
    EXPECT_TRUE(ReadFile(scratch_.File("out")) == GetParam().data);
    // Named as mscompress names its files, msexpand gives the name back.
    ASSERT_EQ(RunShell("cd '" + scratch_.path() + "' && mv sample.bin kept.bin && '" + BIN +
                       "/szdd_compress' kept.bin sample.bin_ && msexpand sample.bin_"),
              0);
    // The original was moved to kept.bin first, so a sample.bin found here can only be the one
    // msexpand wrote.
    EXPECT_TRUE(ReadFile(original) == GetParam().data);
}

INSTANTIATE_TEST_SUITE_P(Samples, Peers, ::testing::ValuesIn(Samples()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PeersOverManyFiles, OurStrictReaderTakesEveryFileMscompressWrites) {
    testsupport::ScratchDirectory scratch;
    std::string names;
    std::vector<std::string> data;
    for (int i = 0; i < 40; ++i) {
        // Sizes run from 16, the shortest mscompress handles, in steps of 997 up to 38899.
        const size_t size = 16 + static_cast<size_t>(i) * 997;
        data.push_back(i % 2 == 0 ? Blanky(size, 100 + i) : Prose(size));
        const std::string name = "f" + std::to_string(i);
        ASSERT_TRUE(WriteFile(scratch.File(name), data.back()));
        names += " " + name;
    }
    ASSERT_EQ(RunShell("cd '" + scratch.path() + "' && mscompress" + names), 0);
    for (int i = 0; i < 40; ++i) {
        bool ok = false;
        const std::string expanded =
            ExpandThroughTheLibrary(scratch.File("f" + std::to_string(i) + "_"), &ok);
        EXPECT_TRUE(ok) << i;
        EXPECT_TRUE(expanded == data[static_cast<size_t>(i)]) << i;
    }
}

TEST(PeersOnTheDistribution, MsexpandGivesWhatSetupInstalls) {
    const std::string dist = BIN + "/../dist";
    // msexpand takes about a second a megabyte; the large files of a
    // sanitizer build are left to the samples above.
    constexpr size_t LARGEST = 512 * 1024;
    int compressed = 0;
    for (const std::string& name : testsupport::ListDirectory(dist)) {
        if (name.back() != '_' || ReadFile(dist + "/" + name).size() > LARGEST) {
            continue;
        }
        ++compressed;
        std::string peer;
        ASSERT_EQ(RunShell("msexpand < '" + dist + "/" + name + "'", &peer), 0) << name;
        bool ok = false;
        const std::string ours = ExpandThroughTheLibrary(dist + "/" + name, &ok);
        EXPECT_TRUE(ok) << name;
        EXPECT_TRUE(ours == peer) << name;
        // Two empty results would compare equal, so a minimum size is asked for as well.
        EXPECT_GT(ours.size(), 4000u) << name;
    }
    // Without this count a directory with no compressed files would pass with nothing compared.
    EXPECT_GE(compressed, 3) << "two libraries and the help file at least";
}

}  // namespace
