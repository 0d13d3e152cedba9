// KVGETS: the line-end rules of each mode, line pieces, and the same lines
// whatever the buffer size and wherever a buffer boundary falls.
#include <random>
#include <string>
#include <vector>

#include "kv_reference.h"
#include "kv_test_support.h"

namespace kvtest {
namespace {

using namespace std::string_literals;

struct Step {
    // Counts the bytes of the file that were delivered, not the characters stored. An added CR is
    // left out: "a\n" in mode 1 gives 2 while three characters are stored.
    int result;
    std::string stored;
    // The end is noticed only when a read runs into it. In mode 0, "ghi\r" goes on past its CR and
    // reports the end with the line; in mode 12 the CR stops the read first, and the end shows on
    // the next call.
    bool eof;
};

struct LineCase {
    const char* label;
    std::string file;
    int mode;
    // Size of the caller's buffer, counting the closing NUL: 256 lets 255 characters through, 2
    // lets one through, and 1 or less none.
    int n;
    std::vector<Step> steps;
};

void PrintTo(const LineCase& c, std::ostream* out) {
    *out << "mode " << c.mode << ", n " << c.n << ", \"" << Visible(c.file) << "\"";
}

class LineRules : public KvTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineRules, DeliverTheLinesOfTheMode) {
    const LineCase& c = GetParam();
    WriteFile("in.txt", c.file);
    const int16_t handle = OpenRead("in.txt", c.mode);
    ASSERT_GE(handle, 0);
    for (size_t i = 0; i < c.steps.size(); ++i) {
        SCOPED_TRACE("call " + std::to_string(i + 1));
        EXPECT_EQ(ReadLine(handle, c.n, c.mode), (LineRead{c.steps[i].result, c.steps[i].stored}));
        EXPECT_EQ(KVISEOF(handle), c.steps[i].eof ? 1 : 0);
    }
    EXPECT_EQ(KVCLOSE(handle), 0);
}

const std::string kThreeLines = "abc\r\ndef\nghi\r";
const std::string k300 = std::string(300, 'x') + "\n";

// In modes 1, 9 and 13 a bare LF comes as CR LF. A CR ends a line only when bits 4 and 8 are both
// set, so modes 4, 8 and 9 read through it. With n 2, "a\r\nb" in mode 12 comes as "a", "\r", an
// empty read for the dropped LF, then "b"; a result of 0 is therefore not the end by itself. The
// labels become test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Modes, LineRules,
    ::testing::Values(
        LineCase{"TextCrEndsLine",
                 kThreeLines,
                 12,
                 256,
                 {{4, "abc\r", false}, {4, "def\n", false}, {4, "ghi\r", false}, {0, "", true}}},
        LineCase{"NoTranslation",
                 kThreeLines,
                 0,
                 256,
                 {{5, "abc\r\n", false}, {4, "def\n", false}, {4, "ghi\r", true}, {0, "", true}}},
        LineCase{"LastLineWithoutEnd", "abc", 12, 256, {{3, "abc", true}, {0, "", true}}},
        LineCase{"CrLfLfIsOneLineEnd",
                 "x\r\n\ny",
                 12,
                 256,
                 {{2, "x\r", false}, {1, "y", true}, {0, "", true}}},
        LineCase{
            "DroppedLfGivesAnEmptyReadBeforeTheEnd",
            "a\r\nb",
            12,
            2,
            {{1, "a", false}, {1, "\r", false}, {0, "", false}, {1, "b", false}, {0, "", true}}},
        LineCase{"LongLineComesInPieces",
                 k300,
                 12,
                 256,
                 {{255, std::string(255, 'x'), false},
                  {46, std::string(45, 'x') + "\n", false},
                  {0, "", true}}},
        LineCase{"SizeOneReadsNothing", "abc\n", 12, 1, {{0, "", false}, {0, "", false}}},
        LineCase{"SizeZeroReadsNothing", "abc\n", 0, 0, {{0, "", false}}},
        LineCase{"NegativeSizeReadsNothing", "abc\n", 0, -5, {{0, "", false}}},
        LineCase{"BareLfComesAsCrLf",
                 "a\nb\r\nc",
                 1,
                 256,
                 {{2, "a\r\n", false}, {3, "b\r\n", false}, {1, "c", true}}},
        LineCase{"BareLfAsCrLfWithCrEndingLines",
                 "a\nb\r\nc",
                 13,
                 256,
                 {{2, "a\r\n", false}, {2, "b\r", false}, {1, "c", true}}},
        LineCase{"CrBeforeTheCallStillCounts",
                 "a\r\nb",
                 1,
                 3,
                 {{2, "a\r", false}, {1, "\n", false}, {1, "b", true}}},
        LineCase{"CrEndsNoLineWithoutTextType", "a\rb\n", 8, 256, {{4, "a\rb\n", false}}},
        LineCase{"CrEndsNoLineWithoutCrEndsLine", "a\rb\n", 4, 256, {{4, "a\rb\n", false}}},
        LineCase{"CrEndsNoLineInCrlfReadModeNine", "a\rb\n", 9, 256, {{4, "a\rb\r\n", false}}},
        LineCase{"NulBytesAreCharacters", "a\0b\n"s, 12, 256, {{4, "a\0b\n"s, false}}},
        LineCase{"CrCrLf", "\r\r\n", 12, 256, {{1, "\r", false}, {1, "\r", false}, {0, "", true}}},
        LineCase{"EmptyFile", "", 12, 256, {{0, "", true}, {0, "", true}}}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.label); });

// Bytes in which line ends come close together: every pairing of CR, LF and
// NUL with ordinary characters, at random.
std::string DenseBytes(std::mt19937& random, size_t length) {
    // CR and LF stand in twice each, so on average four bytes of seven belong to a line end. The
    // array is no string literal, so sizeof counts no hidden terminator.
    static const char kAlphabet[] = {'a', 'b', '\r', '\n', '\r', '\n', '\0'};
    std::uniform_int_distribution<size_t> pick(0, sizeof kAlphabet - 1);
    std::string bytes;
    for (size_t i = 0; i < length; ++i) {
        bytes += kAlphabet[pick(random)];
    }
    return bytes;
}

// Ordinary lines of assorted lengths, some longer than a line read.
std::string PlainLines(std::mt19937& random, size_t length) {
    std::uniform_int_distribution<size_t> lineLength(0, 300);
    std::string text;
    while (text.size() < length) {
        text += std::string(lineLength(random), 'p');
        text += (random() & 1) ? "\n" : "\r\n";
    }
    // The loop can overshoot by a line and its end, and the callers place boundaries by the exact
    // length. The cut may fall between a CR and its LF, which leaves a bare CR before whatever is
    // joined on.
    text.resize(length);
    return text;
}

// Reads the whole file with KVGETS and checks every call against the model.
void ExpectSameAsReference(const std::string& path, const std::string& data, int mode, int n) {
    const int16_t handle = KVLOPEN(path.c_str(), OF_READ, static_cast<int16_t>(mode));
    ASSERT_GE(handle, 0);
    ReferenceReader reference(data, mode);
    // Bounds the loop by the data, since with n 2 a call stores one character at most: 671 bytes
    // allow 1346 calls.
    const size_t mostCalls = data.size() * 2 + 4;
    for (size_t call = 0; call < mostCalls; ++call) {
        const LineRead expected = reference.GetLine(n);
        const LineRead got = ReadLine(handle, n, mode);
        ASSERT_EQ(got, expected) << "mode " << mode << ", n " << n << ", call " << call;
        ASSERT_EQ(KVISEOF(handle), reference.AtEnd() ? 1 : 0) << "call " << call;
        // A dropped LF can also give 0, so the model must have used up the data as well before the
        // loop may stop.
        if (expected.result == 0 && reference.Exhausted()) {
            break;
        }
    }
    EXPECT_EQ(KVCLOSE(handle), 0);
}

// Every combination of bits 1, 4 and 8.
constexpr int kReadModes[] = {0, 1, 4, 5, 8, 9, 12, 13};
constexpr int kLineSizes[] = {2, 5, 256};

class LinesAcrossBuffers : public KvTest {};

// With the smallest buffer, every byte of the close-packed part takes its
// turn at the start of a buffer.
TEST_F(LinesAcrossBuffers, EveryBoundaryOfTheSmallestBuffer) {
    LIBMAIN("512");
    std::mt19937 random(512);
    const std::string dense = DenseBytes(random, 160);
    for (size_t shift = 0; shift < dense.size(); ++shift) {
        // The head is 352 + shift bytes, so dense[160 - shift] falls on offset 512, the start of
        // the second buffer: dense[159] at shift 1, dense[1] at shift 159. At shift 0 the file
        // ends exactly on the boundary.
        const std::string data = PlainLines(random, 512 - dense.size() + shift) + dense;
        WriteFile("in.txt", data);
        for (const int mode : kReadModes) {
            for (const int n : kLineSizes) {
                ExpectSameAsReference(Path("in.txt"), data, mode, n);
                // An ASSERT in the helper returns only from the helper; without this test the
                // loops would run on after a mismatch.
                if (HasFatalFailure()) {
                    FAIL() << "shift " << shift;
                }
            }
        }
    }
}

// For every buffer size, the close-packed line ends sit on either side of
// the first and second boundaries, at every offset of a window.
TEST_F(LinesAcrossBuffers, BoundariesOfEveryBufferSize) {
    for (const int size : {513, 777, 4096, 8191, 32768}) {
        LIBMAIN(std::to_string(size).c_str());
        std::mt19937 random(static_cast<unsigned>(size));
        const std::string dense = DenseBytes(random, 64);
        // Together with the 64 dense bytes this fills exactly one buffer, so the second dense part
        // meets the boundary at 2 * size just as the first meets the one at size.
        const std::string middle = PlainLines(random, static_cast<size_t>(size) - 64);
        for (size_t shift = 0; shift < 32; ++shift) {
            // With size 513 the head grows from 481 to 512 bytes, which moves the boundary from
            // dense[32] back to dense[1].
            const std::string head = PlainLines(random, static_cast<size_t>(size) - 32 + shift);
            const std::string data = head + dense + middle + dense;
            WriteFile("in.txt", data);
            // Taking the file two characters a call is slow for the large
            // sizes; their pieces are long enough to meet every boundary.
            const std::vector<int> lineSizes =
                size <= 1024 ? std::vector<int>{2, 40, 256} : std::vector<int>{40, 256};
            for (const int mode : {0, 1, 12, 13}) {
                for (const int n : lineSizes) {
                    ExpectSameAsReference(Path("in.txt"), data, mode, n);
                    if (HasFatalFailure()) {
                        FAIL() << "size " << size << ", shift " << shift;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace kvtest
