// The decode job with its fast paths and without them, on the same inputs.
// Everything that a user or the shell can see must be the same: the result,
// the files left behind and their bytes, the messages, the dialogs and the
// answers they get, the status texts, every progress report, the job state
// that the report reads, and the checksum report with every value it
// compares. The inputs are the encoder's postings of every format, hand-made
// UU, XX, MIME and BinHex files with checksum lines, lines damaged at many
// places, BinHex streams with runs, blanks and line ends anywhere and block
// boundaries everywhere, several files in one input, and a cancel.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "codec/file_formats.h"
#include "decode_context.h"
#include "decoder/decoder.h"
#include "group_coding.h"
#include "job_fast_paths.h"
#include "job_test_support.h"
#include "jobcore/jobstate.h"
#include "jobcore/questions.h"
#include "jobcore/services.h"
#include "jobcore/settings.h"
#include "platform/syscalls.h"
#include "postings.h"
#include "testsupport/random_bytes.h"

namespace decoder {
namespace {

using codec::CodeMethod;
using decoder_test::Base64Lines;
using decoder_test::BinHexFile;
using decoder_test::BinHexStream;
using decoder_test::BinHexText;
using decoder_test::EncodeSetup;
using decoder_test::MimeFile;
using decoder_test::RunLengths;
using decoder_test::SixBitData;
using decoder_test::SixBitFile;
using decoder_test::SumR;
using decoder_test::WholeFileSumLine;
using fast_paths_test::Answers;
using fast_paths_test::FastPaths;
using fast_paths_test::LineStarts;
using fast_paths_test::Runny;
using fast_paths_test::Seen;
using testsupport::RandomBytes;

// --- The encoder's postings ----------------------------------------------------------

std::vector<EncodeSetup> Setups() {
    std::vector<EncodeSetup> setups = decoder_test::UuXxSetups(14000);
    for (CodeMethod method : {CodeMethod::MIME, CodeMethod::BinHex}) {
        for (bool crlf : {true, false}) {
            for (size_t size : {0u, 1u, 2u, 3u, 57u, 20000u}) {
                setups.push_back({codec::FORMAT_SINGLE_FILE, method, crlf, false, size, 60000});
            }
        }
    }
    return setups;
}

class FastPathsOnPostings : public FastPaths, public ::testing::WithParamInterface<EncodeSetup> {};

TEST_P(FastPathsOnPostings, InOrderShuffledAndDamaged) {
    const EncodeSetup& s = GetParam();
    const std::string bytes = RandomBytes(s.inputSize, 21);
    std::vector<std::string> parts = Encode(s, "DATA.BIN", bytes);
    ASSERT_FALSE(parts.empty());
    std::vector<std::string> texts;
    for (const std::string& part : parts) {
        texts.push_back(Read(part));
        std::remove(File(part).c_str());
    }
    std::string inOrder;
    for (const std::string& t : texts) {
        inOrder += t;
    }
    const Seen seen = ExpectSame("in order", inOrder);
    EXPECT_EQ(seen.result, 0);
    ASSERT_EQ(seen.files.size(), 1u);
    EXPECT_EQ(seen.files[0].second, bytes);

    std::vector<std::string> shuffled = texts;
    std::reverse(shuffled.begin(), shuffled.end());
    std::string reversed;
    for (const std::string& t : shuffled) {
        reversed += t;
    }
    ExpectSame("reversed", reversed);

    // One character changed on lines all through the input, each its own
    // job; with checksum lines the report must tell the same.
    std::mt19937 random(static_cast<uint32_t>(s.inputSize + s.format));
    const std::vector<size_t> starts = LineStarts(inOrder);
    for (int round = 0; round < 6; ++round) {
        std::string damaged = inOrder;
        const size_t line = starts[random() % starts.size()];
        const size_t end = damaged.find_first_of("\r\n", line);
        const size_t length = (end == std::string::npos ? damaged.size() : end) - line;
        if (length == 0) {
            continue;
        }
        const char noise[] = "a~`!M=+-/ \x01\x90\xE9";
        damaged[line + random() % length] = noise[random() % (sizeof noise - 1)];
        ExpectSame("damaged round " + std::to_string(round), damaged);
    }
}

INSTANTIATE_TEST_SUITE_P(EncodableFormats, FastPathsOnPostings, ::testing::ValuesIn(Setups()),
                         decoder_test::SetupName);

// --- Single File inputs with whole-file checksums --------------------------------------

TEST_F(FastPaths, WholeFileChecksumsRightAndWrong) {
    // Long enough that the output is written in several blocks before the end.
    const std::string bytes = RandomBytes(150000, 31);
    for (CodeMethod method : {CodeMethod::UU, CodeMethod::XX}) {
        for (const char* eol : {"\n", "\r\n", "\r"}) {
            for (int delta : {0, 1}) {
                const std::string text =
                    SixBitFile("x.bin", bytes, method, eol, WholeFileSumLine(bytes, delta) + eol);
                const Seen seen = ExpectSame("checksum", text);
                EXPECT_EQ(seen.result, 0);
                EXPECT_EQ(seen.report.size(), delta == 0 ? 0u : 1u);
            }
        }
    }
    const std::string mime =
        MimeFile("m.bin", "\n", Base64Lines(bytes, 76, "\n")) + WholeFileSumLine(bytes) + "\n";
    EXPECT_EQ(ExpectSame("MIME checksum", mime).report.size(), 0u);
}

TEST_F(FastPaths, DamagedLinesBeforeAWholeFileChecksum) {
    const std::string bytes = RandomBytes(120000, 32);
    const std::string clean =
        SixBitFile("x.bin", bytes, CodeMethod::UU, "\n", WholeFileSumLine(bytes) + "\n");
    const std::vector<size_t> starts = LineStarts(clean);
    std::mt19937 random(33);
    const char noise[] = "a~{|}\x01\x7F\x90\xE9";
    // Damage early (the first block of output not yet written), late (after
    // blocks were written), and on several lines; each line's every place
    // in turn on one line.
    const std::vector<size_t> lines = {2, 5, starts.size() / 2, starts.size() - 5};
    for (size_t line : lines) {
        for (size_t at = 0; at < 62; at += 7) {
            std::string damaged = clean;
            damaged[starts[line] + at] = noise[random() % (sizeof noise - 1)];
            ExpectSame("line " + std::to_string(line) + " at " + std::to_string(at), damaged);
        }
    }
    std::string several = clean;
    for (int k = 0; k < 20; ++k) {
        several[starts[1 + random() % (starts.size() - 8)] + 1 + random() % 60] = 'a';
    }
    ExpectSame("several", several);
    for (int answer :
         {IDC_SKIPLINE, IDC_DECODELINE, IDC_DECODEALLLINES, IDC_SKIPALLLINES, IDC_ABORTDECODE}) {
        const Seen seen = ExpectSame("answered " + std::to_string(answer), several, true, {answer});
        EXPECT_FALSE(seen.dialogs.empty());
    }
}

TEST_F(FastPaths, LinesThatTakeTheCharacterRules) {
    std::mt19937 random(34);
    const std::string bytes = RandomBytes(40000, 35);
    // MIME lines with blanks behind them, a line of odd length, pads inside.
    std::string body = Base64Lines(bytes, 76, "  \n");
    body.insert(LineStarts(body)[40], "YQ==YWJj\n");
    body.insert(LineStarts(body)[60], "YWJjY\n");
    ExpectSame("MIME", MimeFile("m.bin", "\n", body) + WholeFileSumLine(bytes) + "\n");
    // UU lines too long or too short for their length character, a NUL
    // inside a line, bytes from 0x80 up, a space for a backquote.
    std::string uu =
        SixBitFile("u.bin", bytes, CodeMethod::UU, "\n", WholeFileSumLine(bytes) + "\n");
    const std::vector<size_t> starts = LineStarts(uu);
    uu.insert(starts[30] + 61, "MMMM");
    uu[starts[50] + 20] = '\0';
    uu[starts[70] + 30] = '\xC3';
    std::replace(uu.begin() + static_cast<long>(starts[80]),
                 uu.begin() + static_cast<long>(starts[90]), '`', ' ');
    uu.erase(starts[100] + 50, 3);
    ExpectSame("UU", uu);
    ExpectSame("UU interactive", uu, true, {IDC_DECODELINE});
}

TEST_F(FastPaths, SeveralFilesInOneInput) {
    const std::string a = RandomBytes(5000, 36);
    const std::string b = RandomBytes(7000, 37);
    const std::string c = Runny(9000, 38);
    const std::string d = RandomBytes(3000, 39);
    const std::string input =
        MimeFile("a.bin", "\n", Base64Lines(a, 76, "\n")) +
        SixBitFile("b.bin", b, CodeMethod::UU, "\n", WholeFileSumLine(b) + "\n") +
        BinHexFile("c.bin", c) + "\n" +
        SixBitFile("d.bin", d, CodeMethod::XX, "\n", WholeFileSumLine(d, 3) + "\n");
    const Seen seen = ExpectSame("four files", input);
    EXPECT_EQ(seen.files.size(), 4u);
    // Each file alone after the others' headers are damaged away.
    std::string broken = input;
    broken.replace(broken.find("begin 644 b.bin"), 5, "BEGIN");
    ExpectSame("three files", broken);
}

TEST_F(FastPaths, ProgressOfEveryLineAndCancel) {
    // Small inputs give a new percentage on nearly every line.
    for (size_t size : {200u, 3000u, 10000u}) {
        const std::string bytes = RandomBytes(size, static_cast<uint32_t>(size));
        ExpectSame("UU", SixBitFile("p.bin", bytes, CodeMethod::UU));
        ExpectSame("BinHex", BinHexFile("p.bin", bytes, 64, "\r\n"));
        ExpectSame("MIME", MimeFile("p.bin", "\r\n", Base64Lines(bytes, 64, "\r\n")));
    }
    const std::string bytes = RandomBytes(60000, 40);
    for (int at : {1, 30, 99}) {
        seam.onProgress = [at](int percent) {
            if (percent >= at) {
                TheJob().cancelRequested = true;
            }
        };
        for (const std::string& text :
             {SixBitFile("c.bin", bytes, CodeMethod::UU), BinHexFile("c.bin", bytes)}) {
            const Seen seen = ExpectSame("cancel at " + std::to_string(at), text);
            if (at < 99) {
                EXPECT_EQ(seen.result, 1);
            }
        }
    }
    seam.onProgress = nullptr;
}

// --- BinHex -------------------------------------------------------------------------------

TEST_F(FastPaths, BinHexRunsBlanksAndLineEndsAnywhere) {
    for (size_t size : {0u, 1u, 2u, 3u, 4u, 89u, 90u, 91u, 92u, 1000u, 30000u}) {
        for (uint32_t seed : {41u, 42u}) {
            const std::string data = seed == 41 ? RandomBytes(size, seed) : Runny(size, seed);
            for (size_t width : {64u, 63u, 65u, 1u, 7u, 100u}) {
                for (size_t blanks : {0u, 5u}) {
                    const std::string what = std::to_string(size) + " bytes, width " +
                                             std::to_string(width) + ", blanks " +
                                             std::to_string(blanks);
                    const Seen seen =
                        ExpectSame(what, BinHexFile("h.bin", data, width, "\n", blanks));
                    EXPECT_EQ(seen.result, 0) << what;
                    ASSERT_EQ(seen.files.size(), 1u) << what;
                    EXPECT_EQ(seen.files[0].second, data) << what;
                }
            }
            ExpectSame("CR LF", BinHexFile("h.bin", data, 64, "\r\n"));
            ExpectSame("CR", BinHexFile("h.bin", data, 64, "\r"));
            ExpectSame("pairs",
                       BinHexText(RunLengths(BinHexStream("h.bin", data), true), 64, "\n"));
        }
    }
}

TEST_F(FastPaths, BinHexBlockBoundariesEverywhere) {
    // The stream read in blocks: text before it moves every character of the
    // stream across a block boundary in turn.
    const std::string text = BinHexFile("h.bin", Runny(3000, 43));
    for (size_t prefix = 0; prefix < 4200; prefix += 37) {
        ExpectSame("prefix " + std::to_string(prefix),
                   std::string(prefix % 97, 'x') + "\n" + std::string(prefix, ' ') + "\n" + text);
    }
    for (size_t prefix = 4096 - 40; prefix < 4096 + 4; ++prefix) {
        ExpectSame("prefix " + std::to_string(prefix), std::string(prefix, '\n') + text);
    }
}

TEST_F(FastPaths, BinHexWithAResourceForkAndDamagedCrcs) {
    const std::string data = Runny(5000, 44);
    const std::string resource = RandomBytes(3000, 45);
    const std::string stream = BinHexStream("r.bin", data, resource);
    ExpectSame("resource fork", BinHexText(RunLengths(stream), 64, "\n"));
    for (size_t at : {size_t{3}, size_t{30}, stream.size() - 3000 - 3, stream.size() - 1}) {
        std::string damaged = stream;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x21);
        ExpectSame("damaged at " + std::to_string(at), BinHexText(RunLengths(damaged), 64, "\n"));
        ExpectSame("damaged interactive", BinHexText(RunLengths(damaged), 64, "\n"), true);
    }
}

TEST_F(FastPaths, BinHexCutShortOrWithForeignCharacters) {
    const std::string data = Runny(4000, 46);
    const std::string text = BinHexFile("h.bin", data);
    const size_t colon = text.find(':');
    std::mt19937 random(47);
    for (int round = 0; round < 40; ++round) {
        const size_t at = colon + 1 + random() % (text.size() - colon - 3);
        std::string cut = text.substr(0, at);
        ExpectSame("cut at " + std::to_string(at), cut);
        ExpectSame("closed at " + std::to_string(at), cut + ":\n");
        std::string foreign = text;
        const char noise[] = "7OWgno\x01\x7F\x90\xE9|~{";
        foreign[at] = noise[random() % (sizeof noise - 1)];
        ExpectSame("foreign at " + std::to_string(at), foreign);
        if (round % 4 == 0) {
            for (int answer : {IDC_SKIPLINE, IDC_DECODEALLLINES, IDC_ABORTDECODE}) {
                ExpectSame("foreign answered", foreign, true, {answer});
            }
        }
    }
}

// --- A full disk --------------------------------------------------------------------------

// Writes fail once this many bytes of the decoded file were written.
size_t writeRoom = 0;

ssize_t WriteWithRoom(int fd, const void* buffer, size_t count) {
    struct stat status;
    if (platform::RealSysCalls().fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
        status.st_size >= 0) {
        // Only the decoded file is short of room; the input is never written.
        const size_t left = static_cast<size_t>(status.st_size) >= writeRoom
                                ? 0
                                : writeRoom - static_cast<size_t>(status.st_size);
        if (left < count) {
            count = left;
            if (count == 0) {
                errno = ENOSPC;
                return -1;
            }
        }
    }
    return platform::RealSysCalls().write(fd, buffer, count);
}

TEST_F(FastPaths, AFullDiskStopsTheJobAndLeavesNothing) {
    const std::string bytes = RandomBytes(200000, 48);
    for (const std::string& text :
         {SixBitFile("x.bin", bytes, CodeMethod::UU), BinHexFile("x.bin", bytes),
          MimeFile("x.bin", "\n", Base64Lines(bytes, 76, "\n"))}) {
        for (size_t room : {0u, 5000u, 100000u}) {
            for (bool fast : {false, true}) {
                writeRoom = room;
                platform::SysCalls calls = platform::RealSysCalls();
                calls.write = WriteWithRoom;
                Seen seen;
                {
                    platform::ScopedSysCalls scoped(calls);
                    seen = Run("in.txt", text, fast, false);
                }
                EXPECT_EQ(seen.result, -2) << room << " " << fast;
                EXPECT_TRUE(seen.files.empty()) << room << " " << fast;
                ASSERT_EQ(seen.messages.size(), 1u) << room << " " << fast;
                // The bytes of a whole line, or of a whole block of lines.
                EXPECT_EQ(seen.messages[0].rfind("Tried to write ", 0), 0u) << seen.messages[0];
                EXPECT_NE(seen.messages[0].find(" bytes; actually wrote "), std::string::npos);
            }
        }
    }
}

// A file whose input ends without its end line is closed when the job looks
// back over the attempt; the last block reaches the disk only then, and a
// full disk there is a failure, not an "Apparently" decoded file.
TEST_F(FastPaths, AFullDiskAtTheEndOfAnUnfinishedFileIsAFailure) {
    const std::string bytes = RandomBytes(100000, 49);
    const std::string text = "begin 644 x.bin\n" + SixBitData(bytes, CodeMethod::UU, "\n");
    // Short of room in the last bytes, in KAVRIL3's last buffer, and a few
    // buffers before the end.
    for (size_t shortBy : {7u, 9000u, 40000u}) {
        for (bool fast : {false, true}) {
            writeRoom = bytes.size() - shortBy;
            platform::SysCalls calls = platform::RealSysCalls();
            calls.write = WriteWithRoom;
            Seen seen;
            {
                platform::ScopedSysCalls scoped(calls);
                seen = Run("in.txt", text, fast, false);
            }
            EXPECT_EQ(seen.result, -2) << shortBy << " " << fast;
            EXPECT_TRUE(seen.files.empty()) << shortBy << " " << fast;
            ASSERT_EQ(seen.messages.size(), 1u) << shortBy << " " << fast;
            const std::string& message = seen.messages[0];
            EXPECT_TRUE(message == "Can't Write to x.bin." ||
                        message.rfind("Tried to write ", 0) == 0)
                << message;
            EXPECT_FALSE(TheJob().apparently) << shortBy << " " << fast;
        }
    }
}

}  // namespace
}  // namespace decoder
