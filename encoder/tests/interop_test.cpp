// The encoder's output read by the real programs: GNU uudecode and uudeview
// for UU (and uudeview for XX and every multi-part format, its parts
// concatenated in order), munpack for MIME, hexbin for BinHex, base64 for the
// bare base64 lines, and /bin/sh running shell archives part by part.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "codec/file_formats.h"
#include "jobcore/jobstate.h"
#include "posting.h"
#include "support.h"
#include "testsupport/files.h"
#include "testsupport/random_bytes.h"
#include "testsupport/run_shell.h"

namespace encoder_test {
namespace {

using codec::CodeMethod;
using testsupport::Exists;
using testsupport::RandomBytes;
using testsupport::ReadFile;
using testsupport::RunShell;
using testsupport::ScratchDirectory;
using testsupport::WriteFile;

// Encodes `input` as NAME.EXT with the setup; returns the output files in
// part order.
std::vector<std::string> Encode(const JobSetup& setup, const std::string& input,
                                const std::string& name = "NAME.EXT") {
    Apply(setup);
    WriteFile(name, input);
    EXPECT_EQ(RunEncode(name), 0);
    std::vector<std::string> files;
    const int total = TheJob().partCount;
    for (int p = 1; p <= total; ++p) {
        files.push_back(ExpectedPartName(name, AsWritten(setup).method, p, total));
    }
    return files;
}

std::string Concatenated(const std::vector<std::string>& files) {
    std::string text;
    for (const std::string& file : files) {
        text += ReadFile(file);
    }
    return text;
}

// Whether uudeview makes a file of GNU uuencode's own text for `input`:
// uudeview passes over UU text of only a few lines.
bool UudeviewReadsUuOfThisSize(const std::string& input) {
    WriteFile("peer.bin", input);
    RunShell(
        "uuencode peer.bin peer.bin > peer.uue && mkdir peer && "
        "uudeview -i -o -q -p peer/ peer.uue >/dev/null 2>&1");
    const bool read = Exists("peer/peer.bin");
    RunShell("rm -rf peer peer.bin peer.uue");
    return read;
}

class UuSingleFile : public ::testing::TestWithParam<std::tuple<size_t, bool, bool>> {};

TEST_P(UuSingleFile, GnuUudecodeAndUudeviewGiveTheInputBack) {
    const auto [size, crlf, checksum] = GetParam();
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    const std::string input = RandomBytes(size, static_cast<uint32_t>(size + 17));
    Encode({codec::FORMAT_SINGLE_FILE, CodeMethod::UU, crlf, checksum, 60000}, input);
    std::string log;
    ASSERT_EQ(RunShell("uudecode -o by-uudecode NAME.uue 2>&1", &log), 0) << log;
    EXPECT_TRUE(SameBytes(ReadFile("by-uudecode"), input));
    if (UudeviewReadsUuOfThisSize(input)) {
        ASSERT_EQ(mkdir("uudeview", 0700), 0);
        RunShell("uudeview -i -o -q -p uudeview/ NAME.uue 2>&1", &log);
        EXPECT_TRUE(SameBytes(ReadFile("uudeview/NAME.EXT"), input)) << log;
    }
}

INSTANTIATE_TEST_SUITE_P(EncoderSizes, UuSingleFile,
                         ::testing::Combine(::testing::Values(0, 1, 2, 44, 45, 46, 1000, 100000),
                                            ::testing::Bool(), ::testing::Bool()));

// uudeview drops a last XX line whose last group is not filled up (it reads
// only the padded form); the encoder leaves groups unfilled, so the sizes
// here end in whole groups.
TEST(EncoderXxSingleFile, UudeviewGivesTheInputBack) {
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    const std::string input = RandomBytes(5001, 3);
    Encode({codec::FORMAT_SINGLE_FILE, CodeMethod::XX, true, true, 60000}, input);
    ASSERT_EQ(mkdir("out", 0700), 0);
    std::string log;
    RunShell("uudeview -i -o -q -p out/ NAME.xxe 2>&1", &log);
    EXPECT_TRUE(SameBytes(ReadFile("out/NAME.EXT"), input)) << log;
}

// Our yEnc, one file and parts, read by uudeview and by python3-yenc to the
// same bytes: every byte value, lines that begin with the characters a news
// server would touch, CR LF and LF.
TEST(EncoderYEnc, UudeviewAndPythonGiveTheInputBack) {
    const std::string peer = std::string(TRESSIL_SOURCE_DIR) + "/testsupport/peers/yenc_peer.py";
    std::string input = RandomBytes(70000, 41);
    for (size_t i = 0; i < 256 * 8; ++i) {
        input[i] = static_cast<char>(i / 8);  // runs of every byte value, critical ones among them
    }
    struct Case {
        int16_t format;
        bool crlf;
    };
    for (const Case& c :
         {Case{codec::FORMAT_SINGLE_FILE, true}, Case{codec::FORMAT_SINGLE_FILE, false},
          Case{codec::FORMAT_ALT_BINARIES_1, true}, Case{codec::FORMAT_SIMTEL, false}}) {
        ScratchDirectory dir(ScratchDirectory::Enter::Yes);
        const std::vector<std::string> files =
            Encode({c.format, CodeMethod::YEnc, c.crlf, false, 30000}, input);
        ASSERT_FALSE(files.empty());
        if (c.format != codec::FORMAT_SINGLE_FILE) {
            ASSERT_GE(files.size(), 2u);
        }
        WriteFile("posting.txt", Concatenated(files));
        ASSERT_EQ(mkdir("out", 0700), 0);
        std::string log;
        RunShell("uudeview -i -o -q -p out/ posting.txt 2>&1", &log);
        EXPECT_TRUE(SameBytes(ReadFile("out/NAME.EXT"), input))
            << codec::FormatName(c.format) << " " << log;
        ASSERT_EQ(RunShell("'" + peer + "' decode posting.txt python.bin 2>&1", &log), 0) << log;
        EXPECT_TRUE(SameBytes(ReadFile("python.bin"), input)) << codec::FormatName(c.format);
    }
}

struct MultiPartCase {
    int16_t format;
    CodeMethod method;
    bool crlf;
    bool checksum;
};

// Styles whose trailer line after the data uudeview takes for one more UU
// line: it starts with a letter whose length the rest of the line can carry
// ("END..." as 37 bytes, "section" as 19), and uudeview, which knows nothing
// of these styles, decodes it. Such a posting is read by uudeview only once
// those lines are gone.
const char* UudeviewMisreads(const MultiPartCase& c) {
    if (AsWritten({c.format, c.method, c.crlf, c.checksum}).method != CodeMethod::UU) {
        return nullptr;
    }
    switch (c.format) {
        case codec::FORMAT_SHAR:
            return "END";
        case codec::FORMAT_ALT_BINARIES_2:
        case codec::FORMAT_ALT_BINARIES_4:
        case codec::FORMAT_X_FILE:
        case codec::FORMAT_TOVRIX:
        case codec::FORMAT_XMITBIN:
            return c.crlf ? nullptr : "END";
        case codec::FORMAT_TRESSIL:
            return c.crlf ? nullptr : "section";
        default:
            return nullptr;
    }
}

class MultiPart : public ::testing::TestWithParam<MultiPartCase> {};

TEST_P(MultiPart, UudeviewReadsThePartsConcatenatedInOrder) {
    const MultiPartCase& c = GetParam();
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    const std::string input = RandomBytes(15000, 23);
    const std::vector<std::string> files =
        Encode({c.format, c.method, c.crlf, c.checksum, 4500}, input);
    ASSERT_GE(files.size(), 3u);
    std::string posting = Concatenated(files);
    if (const char* misread = UudeviewMisreads(c)) {
        std::string kept;
        size_t at = 0;
        while (at < posting.size()) {
            const size_t end = std::min(posting.find('\n', at), posting.size() - 1);
            if (posting.compare(at, std::strlen(misread), misread) != 0) {
                kept += posting.substr(at, end + 1 - at);
            }
            at = end + 1;
        }
        posting = kept;
    }
    WriteFile("posting.txt", posting);
    ASSERT_EQ(mkdir("out", 0700), 0);
    std::string log;
    RunShell("uudeview -i -o -q -p out/ posting.txt 2>&1", &log);
    EXPECT_TRUE(SameBytes(ReadFile("out/NAME.EXT"), input)) << log;
}

std::vector<MultiPartCase> MultiPartCases() {
    std::vector<MultiPartCase> cases;
    for (int format = codec::FORMAT_COMP_BINARIES; format < codec::FORMAT_COUNT; ++format) {
        if (!codec::InEncodeList(format)) {
            continue;
        }
        for (const CodeMethod method : {CodeMethod::UU, CodeMethod::XX}) {
            cases.push_back({static_cast<int16_t>(format), method, true, true});
            cases.push_back({static_cast<int16_t>(format), method, false, false});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EncoderFormats, MultiPart, ::testing::ValuesIn(MultiPartCases()),
                         [](const auto& info) {
                             std::string name;
                             for (const char ch :
                                  std::string(codec::FormatName(info.param.format))) {
                                 if (std::isalnum(static_cast<unsigned char>(ch))) {
                                     name += ch;
                                 }
                             }
                             return name + (info.param.method == CodeMethod::UU ? "Uu" : "Xx") +
                                    (info.param.crlf ? "CrLfSums" : "Lf");
                         });

// --- MIME, base64 and BinHex --------------------------------------------------------

class Mime : public ::testing::TestWithParam<std::tuple<size_t, bool>> {};

TEST_P(Mime, MunpackGivesTheInputBack) {
    const auto [size, crlf] = GetParam();
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    const std::string input = RandomBytes(size, static_cast<uint32_t>(size) + 5);
    Encode({codec::FORMAT_SINGLE_FILE, CodeMethod::MIME, crlf, false, 60000}, input);
    ASSERT_EQ(mkdir("out", 0700), 0);
    std::string log;
    RunShell("munpack -q -C out " + dir.path() + "/NAME.mme 2>&1", &log);
    if (size > 0) {
        EXPECT_TRUE(SameBytes(ReadFile("out/NAME.EXT"), input)) << log;
    }
}

TEST_P(Mime, BareBase64LinesDecodeWithBase64) {
    const auto [size, crlf] = GetParam();
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    const std::string input = RandomBytes(size, static_cast<uint32_t>(size) + 6);
    Encode({codec::FORMAT_SINGLE_FILE, CodeMethod::MIME, crlf, false, 60000}, input);
    const std::string text = ReadFile("NAME.mme");
    const std::string eol = crlf ? "\r\n" : "\n";
    const std::string opening = "filename=\"NAME.EXT\"" + eol + eol;
    const size_t start = text.find(opening) + opening.size();
    const size_t end = text.rfind(eol + "--");
    ASSERT_LE(start, end);
    WriteFile("lines.b64", text.substr(start, end - start));
    std::string decoded;
    ASSERT_EQ(RunShell("tr -d '\\r' < lines.b64 | base64 -d", &decoded), 0);
    EXPECT_TRUE(SameBytes(decoded, input));
}

INSTANTIATE_TEST_SUITE_P(EncoderSizes, Mime,
                         ::testing::Combine(::testing::Values(0, 1, 2, 3, 45, 1000, 100000),
                                            ::testing::Bool()));

TEST(EncoderMimeBatch, MunpackFindsEveryFileOfTheMessage) {
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    Apply({codec::FORMAT_SINGLE_FILE, CodeMethod::MIME, true, false, 60000});
    const std::vector<std::string> inputs = {RandomBytes(3000, 1), RandomBytes(10, 2),
                                             RandomBytes(777, 3)};
    const std::vector<std::string> names = {"ONE.BIN", "TWO.BIN", "THREE.BIN"};
    for (const std::string& name : names) {
        QueueAppend(name.c_str());
    }
    for (size_t i = 0; i < names.size(); ++i) {
        WriteFile(names[i], inputs[i]);
        TheFileQueue().current = static_cast<int>(i);
        ASSERT_EQ(RunEncode(names[i]), 0);
    }
    QueueClear();
    ASSERT_EQ(mkdir("out", 0700), 0);
    std::string log;
    RunShell("munpack -q -C out " + dir.path() + "/ONE.mme 2>&1", &log);
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_TRUE(SameBytes(ReadFile("out/" + names[i]), inputs[i])) << names[i] << log;
    }
}

class BinHex : public ::testing::TestWithParam<std::tuple<size_t, bool>> {};

TEST_P(BinHex, HexbinGivesTheDataForkBack) {
    const auto [size, crlf] = GetParam();
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    std::string input = RandomBytes(size, static_cast<uint32_t>(size) + 7);
    for (size_t i = 0; i < input.size(); i += 13) {
        input[i] = '\x90';
    }
    Encode({codec::FORMAT_SINGLE_FILE, CodeMethod::BinHex, crlf, false, 60000}, input);
    ASSERT_EQ(mkdir("out", 0700), 0);
    std::string log;
    ASSERT_EQ(RunShell("cd out && hexbin -3 ../NAME.hqx 2>&1", &log), 0) << log;
    EXPECT_TRUE(SameBytes(ReadFile("out/NAME.EXT.data"), input)) << log;
    EXPECT_EQ(ReadFile("out/NAME.EXT.rsrc"), "");
}

INSTANTIATE_TEST_SUITE_P(EncoderSizes, BinHex,
                         ::testing::Combine(::testing::Values(0, 1, 2, 3, 45, 1000, 100000),
                                            ::testing::Bool()));

// --- Shell archives -------------------------------------------------------------------

// `text` in single quotes for the test's own commands.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// Runs the parts one by one with /bin/sh in the directory "run", in
// `order`; returns the scripts' standard output.
std::string RunShar(const std::vector<std::string>& files, const std::vector<size_t>& order) {
    EXPECT_EQ(mkdir("run", 0700), 0);
    std::string all;
    for (const size_t index : order) {
        std::string output;
        EXPECT_EQ(RunShell("cd run && /bin/sh " + Quoted("../" + files[index]) + " 2>&1", &output),
                  0)
            << output;
        all += output;
    }
    return all;
}

class Shar : public ::testing::TestWithParam<int> {};

TEST_P(Shar, PartsRunOneByOneGiveTheInputBack) {
    const int wanted = GetParam();
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    // The largest input of a few sizes that takes the parts wanted.
    std::string input;
    std::vector<std::string> files;
    for (size_t size = static_cast<size_t>(wanted) * 3000; size > 0; size -= 250) {
        input = RandomBytes(size, 41);
        files = Encode({codec::FORMAT_SHAR, CodeMethod::UU, false, false, 4500}, input);
        if (files.size() <= static_cast<size_t>(wanted)) {
            break;
        }
        for (const std::string& file : files) {
            std::remove(file.c_str());
        }
    }
    ASSERT_EQ(files.size(), static_cast<size_t>(wanted));
    // Out of order: the join still takes the pieces by their numbers.
    std::vector<size_t> order;
    for (size_t i = files.size(); i-- > 0;) {
        order.push_back(i);
    }
    const std::string output = RunShar(files, order);
    EXPECT_TRUE(SameBytes(ReadFile("run/NAME.EXT"), input));
    EXPECT_NE(output.find("NAME.EXT successfully uudecoded."), std::string::npos) << output;
    std::string left;
    RunShell("ls run", &left);
    EXPECT_EQ(left, "NAME.EXT\n");  // the pieces removed
}

INSTANTIATE_TEST_SUITE_P(EncoderParts, Shar, ::testing::Values(3, 12));

// Settings made by hand, not through the Encode dialog: CR LF would keep
// /bin/sh from ever reaching the end of a piece, and uudecode reads no XX.
TEST(EncoderShar, XxAndCrLfSettingsStillGiveAnArchiveThatUnpacks) {
    ScratchDirectory dir(ScratchDirectory::Enter::Yes);
    const std::string input = RandomBytes(7000, 43);
    const std::vector<std::string> files =
        Encode({codec::FORMAT_SHAR, CodeMethod::XX, true, false, 4500}, input);
    ASSERT_GE(files.size(), 2u);
    std::vector<size_t> order;
    for (size_t k = 0; k < files.size(); ++k) {
        order.push_back(k);
    }
    for (const std::string& file : files) {
        EXPECT_TRUE(file.ends_with(".uue")) << file;
        EXPECT_EQ(ReadFile(file).find('\r'), std::string::npos) << file;
    }
    const std::string output = RunShar(files, order);
    EXPECT_TRUE(SameBytes(ReadFile("run/NAME.EXT"), input));
    EXPECT_NE(output.find("NAME.EXT successfully uudecoded."), std::string::npos) << output;
}

TEST(EncoderSharNames, NoNameCanRunACommandOrEndTheScriptsText) {
    for (const std::string& name : {std::string("it's $(touch PWNED) `touch PWNED` a;b&c|d.zip"),
                                    std::string("x\nEnd_of_Section\ntouch PWNED\n.zip"),
                                    std::string("-n *.zip"), std::string("my file.zip")}) {
        ScratchDirectory dir(ScratchDirectory::Enter::Yes);
        const std::string input = RandomBytes(8000, 43);
        const std::vector<std::string> files =
            Encode({codec::FORMAT_SHAR, CodeMethod::UU, false, false, 4500}, input, name);
        ASSERT_GE(files.size(), 2u);
        std::vector<size_t> order;
        for (size_t i = 0; i < files.size(); ++i) {
            order.push_back(i);
        }
        RunShar(files, order);
        std::string decodedName = name;
        for (char& c : decodedName) {
            c = c == '\n' ? '?' : c;
        }
        EXPECT_TRUE(SameBytes(ReadFile("run/" + decodedName), input)) << name;
        EXPECT_FALSE(Exists("run/PWNED")) << name;
        EXPECT_FALSE(Exists("PWNED")) << name;
        std::string left;
        RunShell("ls -A run | wc -l", &left);
        EXPECT_EQ(left, "1\n") << name;
    }
}

// The script takes out only its own separator lines: a last data line that
// happens to begin with "END" or "BEGIN" stays in the data.
TEST(EncoderSharNames, ADataLineThatBeginsLikeASeparatorStays) {
    for (const std::string& start :
         {std::string("\xBA\x40\x00", 3), std::string("\x96\x7A\x6E", 3)}) {
        ScratchDirectory dir(ScratchDirectory::Enter::Yes);
        const size_t lastLine = start[0] == '\xBA' ? 37 : 34;  // "E" and "B" as lengths
        std::string input = RandomBytes(45 * 120 + lastLine, 47);
        input.replace(45 * 120, 3, start);
        const std::vector<std::string> files =
            Encode({codec::FORMAT_SHAR, CodeMethod::UU, false, false, 4500}, input);
        const std::string last = ReadFile(files.back());
        ASSERT_NE(last.find(start[0] == '\xBA' ? "\nEND" : "\nBEGIN"), std::string::npos);
        std::vector<size_t> order;
        for (size_t i = 0; i < files.size(); ++i) {
            order.push_back(i);
        }
        RunShar(files, order);
        EXPECT_TRUE(SameBytes(ReadFile("run/NAME.EXT"), input));
    }
}

}  // namespace
}  // namespace encoder_test
