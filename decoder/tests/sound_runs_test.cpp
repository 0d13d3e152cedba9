// The decode job's buffer path, which takes runs of sound data lines
// straight from blocks of the input, against the job without fast paths,
// which reads every line through the line reader: every byte value at every
// place of a line, line ends and the LFs behind a CR on every block
// boundary, lines of every kind that end a run in the middle of one, a read
// that fails, and a cancel from the message pump. Whatever the job shows
// must be the same, its line numbers in messages and dialogs included.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <string>
#include <vector>

#include "job_fast_paths.h"
#include "kavril3.h"
#include "platform/files.h"
#include "platform/syscalls.h"
#include "postings.h"
#include "read_alignment.h"
#include "sound_runs.h"
#include "testsupport/files.h"
#include "testsupport/random_bytes.h"

namespace decoder {
namespace {

using codec::CodeMethod;
using decoder_test::Base64Lines;
using decoder_test::MimeFile;
using decoder_test::SixBitData;
using decoder_test::SixBitFile;
using decoder_test::WholeFileSumLine;
using fast_paths_test::Answers;
using fast_paths_test::FastPaths;
using fast_paths_test::LineStarts;
using fast_paths_test::Seen;
using testsupport::RandomBytes;

class SoundRuns : public FastPaths {
  protected:
    // The job without fast paths, then with them for each of `blocks`.
    void ExpectSameWithBlocks(const std::string& what, const std::string& text,
                              const std::vector<RunBlocks>& blocks, bool interactive = false) {
        const Seen slow = Run("in.txt", text, false, interactive);
        for (const RunBlocks& b : blocks) {
            UseSoundRunBlocks(b);
            const Seen fast = Run("in.txt", text, true, interactive);
            UseSoundRunBlocks({});
            EXPECT_EQ(fast, slow) << what << ", blocks " << b.first << " to " << b.most;
        }
    }
};

// A file of `method` (UU, XX or MIME) for `bytes`, line ends `eol`, with a
// whole-file checksum line behind it.
std::string FileOf(CodeMethod method, const std::string& bytes, const std::string& eol) {
    if (method == CodeMethod::MIME) {
        return MimeFile("r.bin", eol, Base64Lines(bytes, 76, eol)) + WholeFileSumLine(bytes) + eol;
    }
    return SixBitFile("r.bin", bytes, method, eol, WholeFileSumLine(bytes) + eol);
}

struct MethodAndEnd {
    CodeMethod method;
    const char* eol;
};

constexpr MethodAndEnd METHODS_AND_ENDS[] = {
    {CodeMethod::UU, "\n"},   {CodeMethod::UU, "\r\n"}, {CodeMethod::XX, "\n"},
    {CodeMethod::XX, "\r\n"}, {CodeMethod::MIME, "\n"}, {CodeMethod::MIME, "\r\n"},
    {CodeMethod::UU, "\r"},   {CodeMethod::MIME, "\r"},
};

std::string Name(const MethodAndEnd& m) {
    std::string eol = m.eol;
    return std::string(codec::MethodName(m.method)) + (eol == "\n"     ? " LF"
                                                       : eol == "\r\n" ? " CR LF"
                                                                       : " CR");
}

// --- Every byte value at every place of a line ------------------------------------------

TEST_F(SoundRuns, EveryByteValueAtEveryPlaceOfALine) {
    // One file for each method and line end: for every byte value and every
    // place of a full data line, its line end included, a copy of the line
    // with the byte there, behind three sound lines (the first read by the
    // line reader, the others taken by a run). Every copy that is not sound
    // ends a run, and the run goes on behind it; each invalid line is asked
    // about, and the dialog names its number.
    const std::string bytes = RandomBytes(45 * 8, 50);
    for (const MethodAndEnd& m : {METHODS_AND_ENDS[0], METHODS_AND_ENDS[1], METHODS_AND_ENDS[2],
                                  METHODS_AND_ENDS[4], METHODS_AND_ENDS[5]}) {
        const std::string clean = FileOf(m.method, bytes, m.eol);
        const std::vector<size_t> starts = LineStarts(clean);
        // A full data line: the third line of the data.
        const size_t first = starts[m.method == CodeMethod::MIME ? 5 : 3];
        const std::string eol = m.eol;
        const size_t width = clean.find(eol, first) - first;
        const std::string line = clean.substr(first, width + eol.size());
        std::string damaged;
        for (int value = 0; value < 256; ++value) {
            for (size_t at = 0; at <= width; ++at) {
                std::string copy = line;
                copy[at] = static_cast<char>(value);
                damaged += line + line + line + copy;
            }
        }
        std::string text = clean;
        text.insert(first, damaged);
        const Seen seen = ExpectSame(Name(m), text, true, Answers{IDC_SKIPLINE});
        EXPECT_FALSE(seen.files.empty()) << Name(m);
        // The character rules of base64 pass over characters outside its
        // alphabet; those of UU and XX refuse the line.
        if (m.method != CodeMethod::MIME) {
            EXPECT_GT(seen.dialogs.size(), 150u * width) << Name(m);
        }
    }
}

// --- Block boundaries ---------------------------------------------------------------------

TEST_F(SoundRuns, LineEndsOnEveryBlockBoundary) {
    // Blocks of every size from one byte to more than two lines put every
    // character of the lines, and the LF of every CR LF, on a block boundary.
    // The base64 lines begin with characters that may begin a line that ends
    // the data ("e", "b", "E", "s", "S"), and with one that may not.
    std::string bytes = RandomBytes(45 * 9 + 7, 51);
    const int firsts[] = {30, 27, 4, 44, 18, 0, 30};
    for (size_t k = 0; k < std::size(firsts); ++k) {
        bytes[57 * k] = static_cast<char>(firsts[k] << 2 | (bytes[57 * k] & 3));
    }
    std::vector<RunBlocks> blocks;
    for (int size = 1; size <= 170; size += size < 90 ? 1 : 7) {
        blocks.push_back({size, size});
    }
    blocks.push_back({1, 4096});
    for (const MethodAndEnd& m : METHODS_AND_ENDS) {
        ExpectSameWithBlocks(Name(m), FileOf(m.method, bytes, m.eol), blocks);
    }
}

TEST_F(SoundRuns, MixedLineEndsAndLinesOfOtherLengths) {
    // Line ends of all three kinds in turn, and lines of other lengths
    // between full ones, where the run looks for the line end where the last
    // line had it.
    const std::string bytes = RandomBytes(4000, 52);
    std::string uu = SixBitFile("m.bin", bytes, CodeMethod::UU, "\n");
    std::string mime = MimeFile("m.bin", "\n", Base64Lines(bytes, 76, "\n"));
    for (std::string* text : {&uu, &mime}) {
        const std::vector<size_t> starts = LineStarts(*text);
        for (size_t k = starts.size() - 3; k > 2; --k) {
            const size_t end = (*text).find('\n', starts[k]);
            (*text).replace(end, 1, k % 3 == 0 ? "\r\n" : k % 3 == 1 ? "\r" : "\n");
        }
    }
    ExpectSame("UU, three line ends", uu);
    ExpectSame("MIME, three line ends", mime);
    ExpectSame("MIME, lines of 4 to 100",
               MimeFile("m.bin", "\r\n",
                        Base64Lines(bytes, 4, "\r\n") + Base64Lines(bytes, 60, "\n") +
                            Base64Lines(bytes, 100, "\r\n")));
    // Lines of 44 bytes and of 45 in turn.
    std::string mixed = "begin 644 m.bin\n";
    for (size_t at = 0; at < bytes.size(); at += at % 2 == 0 ? 44 : 45) {
        mixed += SixBitData(bytes.substr(at, at % 2 == 0 ? 44 : 45), CodeMethod::UU, "\r\n");
    }
    ExpectSame("UU, lines of two lengths", mixed + "end\r\n");
}

// --- Lines that end a run -----------------------------------------------------------------

struct Interruption {
    const char* label;
    std::string uu;    // put among UU lines
    std::string mime;  // put among base64 lines
};

std::vector<Interruption> Interruptions() {
    const std::string full = SixBitData(RandomBytes(45, 53), CodeMethod::UU, "");
    const std::string fullUu = full.substr(0, full.find('`'));
    return {
        {"short line", "&86)C\n", "YWJj\n"},
        {"blank line", "\n", "\n"},
        {"blanks", "   \n", " \t\n"},
        {"zero-length line", "`\n", "====\n"},
        {"a space for the length", " \n", "YQ==\n"},
        {"end line", "end\n", "--boundary\n"},
        {"checksum line", "sum -r/size 1/2 section\n", "sum -r/size 1/2 section\n"},
        {"begin line", "begin 644 other.bin\n", "begin-base64 644 other.bin\n"},
        {"CR LF LF", fullUu + "\r\n\n", "YWJjZGVm\r\n\n"},
        {"CR and many LFs", fullUu + "\r\n\n\n\n\n", "YWJjZGVm\r\n\n\n\n"},
        {"CR CR", fullUu + "\r\r", "YWJjZGVm\r\r"},
        {"long line", std::string(300, 'M') + "\n", std::string(300, 'Q') + "\n"},
        {"line the reader cuts after a CR LF", fullUu + "\r\n" + std::string(253, 'M') + "\r\n",
         "YWJj\r\n" + std::string(252, 'Q') + "\r\n"},
        {"line of 201", std::string(201, 'M') + "\n", std::string(200, 'Q') + "\n"},
        {"NUL inside",
         "M" + std::string(30, 'A') + std::string(1, '\0') + std::string(29, 'A') + "\n",
         std::string(40, 'Q') + std::string(1, '\0') + std::string(35, 'Q') + "\n"},
        {"high byte", "M" + std::string(40, 'A') + "\xC3" + std::string(19, 'A') + "\n",
         std::string(40, 'Q') + "\xC3\xA9" + std::string(34, 'Q') + "\n"},
        {"blanks behind", fullUu + "  \n", "YWJjZGVm  \n"},
        {"lines that may end the data but are data", "M" + fullUu.substr(1) + "\n",
         "eWJjZGVm\nsWJjZGVm\nbWJjZGVm\nEWJjZGVm\nSWJjZGVm\n=WJjZGVm\nendA\nbeginAAA\n"
         "ENDAcuthere=\nsectionAAAAA\nSectION3/3A=\nbegin-base64\n*endAAAA\n"},
        {"trailer lines", "--\n------ end of x part 1/2\nEND--cut here\n", "-----cut here\n_=_\n"},
        {"a pad inside", "M" + std::string(60, '=') + "\n", "YQ==YWJj\nYWJj====\n"},
    };
}

TEST_F(SoundRuns, LinesThatEndARunInTheMiddleOfOne) {
    const std::string bytes = RandomBytes(45 * 40, 54);
    const std::string uu =
        SixBitFile("u.bin", bytes, CodeMethod::UU, "\n", WholeFileSumLine(bytes) + "\n");
    const std::string mime =
        MimeFile("u.bin", "\n", Base64Lines(bytes, 76, "\n")) + WholeFileSumLine(bytes) + "\n";
    for (const Interruption& in : Interruptions()) {
        for (size_t line : {size_t{3}, size_t{20}}) {
            std::string a = uu;
            a.insert(LineStarts(uu)[line], in.uu);
            ExpectSame(std::string("UU, ") + in.label, a);
            std::string b = mime;
            b.insert(LineStarts(mime)[line + 2], in.mime);
            ExpectSame(std::string("MIME, ") + in.label, b);
        }
        // Asked about the line: the dialog names its number.
        std::string c = uu;
        c.insert(LineStarts(uu)[30], in.uu);
        const Seen seen =
            ExpectSame(std::string("UU asked, ") + in.label, c, true, Answers{IDC_DECODELINE});
        (void)seen;
    }
}

TEST_F(SoundRuns, LineNumbersInMessagesBehindLongRuns) {
    // Invalid lines far into the data, each asked about: the dialogs give the
    // numbers of the lines as the line reader counts them.
    const std::string bytes = RandomBytes(45 * 3000, 55);
    std::string text = SixBitFile("n.bin", bytes, CodeMethod::UU, "\r\n");
    const std::vector<size_t> starts = LineStarts(text);
    for (size_t line : {size_t{2999}, size_t{1500}, size_t{700}}) {
        text[starts[line] + 10] = '~';
    }
    const Seen seen = ExpectSame("asked", text, true, Answers{IDC_SKIPLINE});
    ASSERT_EQ(seen.dialogs.size(), 3u);
    EXPECT_NE(seen.dialogs[0].find("Line 701: Invalid"), std::string::npos) << seen.dialogs[0];
    EXPECT_NE(seen.dialogs[2].find("Line 3000: Invalid"), std::string::npos) << seen.dialogs[2];
}

// --- A read that fails, a cancel ----------------------------------------------------------

// The input's bytes from this place on cannot be read: a read gives those
// before it, and a read that starts there fails, as a bad place of a disk
// does.
off_t readRoom = 0;

ssize_t ReadWithRoom(int fd, void* buffer, size_t count) {
    struct stat status;
    const off_t at = lseek(fd, 0, SEEK_CUR);
    if (platform::RealSysCalls().fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
        status.st_size > readRoom && at >= 0) {
        if (at >= readRoom) {
            errno = EIO;
            return -1;
        }
        count = std::min(count, static_cast<size_t>(readRoom - at));
    }
    return platform::RealSysCalls().read(fd, buffer, count);
}

TEST_F(SoundRuns, AReadThatFailsInARun) {
    const std::string bytes = RandomBytes(300000, 56);
    for (const MethodAndEnd& m : {METHODS_AND_ENDS[0], METHODS_AND_ENDS[5]}) {
        const std::string text = FileOf(m.method, bytes, m.eol);
        for (off_t room : {off_t{70000}, off_t{300000}}) {
            readRoom = room;
            platform::SysCalls calls = platform::RealSysCalls();
            calls.read = ReadWithRoom;
            Seen slow;
            Seen fast;
            {
                platform::ScopedSysCalls scoped(calls);
                slow = Run("in.txt", text, false, false);
                fast = Run("in.txt", text, true, false);
            }
            EXPECT_EQ(fast, slow) << Name(m) << ", room " << room;
            ASSERT_EQ(slow.messages.size(), 1u);
            EXPECT_NE(slow.messages[0].find("Read Failure"), std::string::npos);
        }
    }
}

TEST_F(SoundRuns, ACancelFromTheMessagePump) {
    const std::string bytes = RandomBytes(45 * 1000, 57);
    for (int pumps : {1, 5, 20}) {
        int left = pumps;
        seam.onPump = [&left] {
            if (--left == 0) {
                TheJob().cancelRequested = true;
            }
        };
        for (const MethodAndEnd& m : {METHODS_AND_ENDS[1], METHODS_AND_ENDS[4]}) {
            const Seen slow = Run("in.txt", FileOf(m.method, bytes, m.eol), false, false);
            left = pumps;
            const Seen fast = Run("in.txt", FileOf(m.method, bytes, m.eol), true, false);
            left = pumps;
            EXPECT_EQ(fast, slow) << Name(m) << ", pumps " << pumps;
            EXPECT_EQ(slow.result, 1);
        }
    }
    seam.onPump = nullptr;
}

// --- Where a block lands ------------------------------------------------------------------

TEST(SoundRunWindow, BlocksLineUpWithTheFileAndKeepTheBytesNotTaken) {
    // From every place of the file's first line and with every number of
    // bytes left untaken, the next block lands at an address congruent to its
    // file position modulo READ_ALIGNMENT (where the kernel copies fastest),
    // and the window holds the file's bytes in order across the move.
    testsupport::ScratchDirectory directory;
    const std::string path = directory.File("w.txt");
    const std::string bytes = RandomBytes(3 * 524288 + 1000, 58);
    ASSERT_TRUE(testsupport::WriteFile(path, bytes));
    UseSoundRunBlocks({262144, 524288});
    for (int from = 0; from < 2 * READ_ALIGNMENT; from += 5) {
        for (int keep : {0, 1, 17, 63, 64, RUN_LINE_MAX}) {
            const int16_t input = KVLOPEN(path.c_str(), OF_READ, decoder_test::INPUT_MODE);
            ASSERT_GE(input, 0);
            ASSERT_EQ(KVSEEK64(input, from, FILE_BEGIN), from);
            InputWindow window;
            StartRun(window, input, false);
            int64_t at = from;  // the file position of window.at
            while (ReadMore(window, input)) {
                const unsigned char* data = window.bytes.get() + window.at;
                const auto shift =
                    (reinterpret_cast<uintptr_t>(data) - static_cast<uintptr_t>(at)) %
                    READ_ALIGNMENT;
                ASSERT_EQ(shift, 0u) << "from " << from << " keep " << keep << " at " << at;
                const auto held = static_cast<size_t>(window.end - window.at);
                ASSERT_EQ(std::string(reinterpret_cast<const char*>(data), held),
                          bytes.substr(static_cast<size_t>(at), held))
                    << "from " << from << " keep " << keep << " at " << at;
                // Take all but `keep` bytes, as a run does that stops inside a line.
                const int taken = std::max(0, window.end - window.at - keep);
                window.at += taken;
                at += taken;
            }
            EXPECT_EQ(at + (window.end - window.at), static_cast<int64_t>(bytes.size()));
            KVCLOSE(input);
        }
    }
    UseSoundRunBlocks({});
}

}  // namespace
}  // namespace decoder
