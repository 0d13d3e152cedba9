// KVPUTS, KVPUTB, KVPUTBL and KVFLUSH: translation of LF by mode, and the
// pieces in which buffered output reaches the file.
#include <random>
#include <string>
#include <vector>

#include "kv_test_support.h"

namespace kvtest {
namespace {

struct PutCase {
    const char* label;
    int mode;
    std::vector<std::string> texts;  // one KVPUTS each
    std::string file;
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe the parameter;
// without it, a failure would show the struct as raw bytes.
void PrintTo(const PutCase& c, std::ostream* out) {
    *out << "mode " << c.mode;
}

class PutTranslation : public KvTest, public ::testing::WithParamInterface<PutCase> {};

TEST_P(PutTranslation, WritesTheBytesOfTheMode) {
    const PutCase& c = GetParam();
    const int16_t handle = OpenWrite("out.txt", c.mode);
    ASSERT_GE(handle, 0);
    for (const std::string& text : c.texts) {
        // The result counts the caller's characters, not the inserted CRs: in mode 6 "a\nb"
        // returns 3 although 4 bytes reach the file.
        EXPECT_EQ(KVPUTS(handle, text.c_str()), static_cast<int>(text.size()));
    }
    EXPECT_EQ(KVCLOSE(handle), 0);
    EXPECT_EQ(Visible(ReadFile("out.txt")), Visible(c.file));
}

// Translation needs both bits, 2 and 4, so each is also tried alone. The case with two texts shows
// that the last character of one call is still known in the next: the LF after "a\r" gets no
// second CR.
INSTANTIATE_TEST_SUITE_P(
    Modes, PutTranslation,
    ::testing::Values(PutCase{"BareLfBecomesCrLf", 6, {"a\nb"}, "a\r\nb"},
                      PutCase{"CrLfStaysAsItIs", 6, {"a\r\nb"}, "a\r\nb"},
                      PutCase{"NoTextTypeNoTranslation", 2, {"a\nb"}, "a\nb"},
                      PutCase{"TextTypeAloneNoTranslation", 4, {"a\nb"}, "a\nb"},
                      PutCase{"CrOfTheCallBeforeCounts", 6, {"a\r", "\nb"}, "a\r\nb"},
                      PutCase{"LfLfGetsTwoCrs", 6, {"\n\n"}, "\r\n\r\n"},
                      PutCase{"EmptyText", 6, {""}, ""}),
    [](const ::testing::TestParamInfo<PutCase>& info) { return std::string(info.param.label); });

class Writes : public KvTest {};

TEST_F(Writes, ReachTheFileInPiecesOfBufferSizeLessOne) {
    FakeSystemScope fake;
    // 16482 bytes: two full pieces and a rest, still within the int16_t count that KVPUTB takes.
    const std::string data(2 * 8191 + 100, 'w');
    const int16_t handle = OpenWrite("pieces.bin", 0);
    EXPECT_EQ(KVPUTB(handle, data.data(), static_cast<int16_t>(data.size())),
              static_cast<int>(data.size()));
    // Checked before the close, because the last 100 bytes must still be waiting in the buffer
    // here.
    EXPECT_EQ(FakeSystem::writeSizes, (std::vector<size_t>{8191, 8191}));
    EXPECT_EQ(KVCLOSE(handle), 0);
    EXPECT_EQ(FakeSystem::writeSizes, (std::vector<size_t>{8191, 8191, 100}));
    EXPECT_EQ(ReadFile("pieces.bin"), data);
}

TEST_F(Writes, PiecesFollowTheBufferSize) {
    for (const int size : {512, 1000, 32768}) {
        SCOPED_TRACE(size);
        LIBMAIN(std::to_string(size).c_str());
        // Made anew for each size, so that writeSizes holds the pieces of this round only.
        FakeSystemScope fake;
        // Seeding with the size gives the same bytes on every run, so a failure can be repeated.
        std::mt19937 random(static_cast<unsigned>(size));
        std::string data(static_cast<size_t>(size) * 3 + 17, '\0');
        for (char& ch : data) {
            ch = static_cast<char>(random());  // NUL bytes are data too
        }
        const int16_t handle = OpenWrite("pieces.bin", 0);
        // At size 32768 the data is 98321 bytes, too many for the 16-bit count of KVPUTB.
        EXPECT_EQ(KVPUTBL(handle, data.data(), static_cast<int32_t>(data.size())),
                  static_cast<int32_t>(data.size()));
        EXPECT_EQ(KVCLOSE(handle), 0);
        const size_t piece = static_cast<size_t>(size) - 1;
        // The rest is 20 bytes for every size: 3 * size + 17 less 3 * (size - 1).
        const std::vector<size_t> expected{piece, piece, piece, data.size() - 3 * piece};
        EXPECT_EQ(FakeSystem::writeSizes, expected);
        EXPECT_EQ(ReadFile("pieces.bin"), data);
    }
}

// With LF written as CR LF, a buffer can end in an inserted CR and its LF:
// the file must still hold the translated text whole, whatever the buffer
// size and however the text is cut into calls.
TEST_F(Writes, TranslatedOutputIsWholeAcrossFlushes) {
    std::mt19937 random(3);
    std::string text;
    for (int i = 0; i < 5000; ++i) {
        const unsigned pick = random() % 6;
        text += pick == 0 ? '\n' : pick == 1 ? '\r' : 't';
    }
    std::string translated;
    // A value that the text does not contain, so that a LF at the very start gets its CR.
    char last = static_cast<char>(0xFF);
    for (const char ch : text) {
        if (ch == '\n' && last != '\r') {
            translated += '\r';
        }
        translated += ch;
        // Holds the input character, not the inserted CR; the second LF of "\n\n" therefore gets a
        // CR of its own.
        last = ch;
    }
    for (const int size : {512, 513, 4096}) {
        LIBMAIN(std::to_string(size).c_str());
        // Chunks of 1 part every CR from its LF, 511 and 512 fall around the smallest buffer's
        // end, and 5000 passes the whole text in one call.
        for (const size_t chunk : {1u, 7u, 511u, 512u, 5000u}) {
            FakeSystemScope fake;
            const int16_t handle = OpenWrite("crlf.txt", 6);
            for (size_t at = 0; at < text.size(); at += chunk) {
                const std::string piece = text.substr(at, chunk);
                ASSERT_EQ(KVPUTS(handle, piece.c_str()), static_cast<int>(piece.size()));
            }
            EXPECT_EQ(KVCLOSE(handle), 0);
            EXPECT_EQ(ReadFile("crlf.txt"), translated) << "size " << size << " chunk " << chunk;
            for (const size_t written : FakeSystem::writeSizes) {
                // The limit is the full size, not one less as for untranslated pieces, since a CR
                // and its LF added together can fill the last byte.
                EXPECT_LE(written, static_cast<size_t>(size));
            }
        }
    }
}

TEST_F(Writes, CountsOfZeroOrLessWriteNothing) {
    const int16_t handle = OpenWrite("none.bin", 0);
    EXPECT_EQ(KVPUTB(handle, "abc", 0), 0);
    EXPECT_EQ(KVPUTB(handle, "abc", -4), 0);
    EXPECT_EQ(KVPUTBL(handle, "abc", -1), 0);
    // A null pointer is accepted here because the count of 0 leaves nothing to read.
    EXPECT_EQ(KVPUTB(handle, nullptr, 0), 0);
    EXPECT_EQ(KVCLOSE(handle), 0);
    EXPECT_EQ(ReadFile("none.bin"), "");
}

TEST_F(Writes, FlushWritesWhatIsPendingOnly) {
    FakeSystemScope fake;
    const int16_t handle = OpenWrite("flush.txt", 0);
    EXPECT_EQ(KVFLUSH(handle), 0);  // nothing written yet
    EXPECT_EQ(KVPUTS(handle, "hello"), 5);
    EXPECT_EQ(ReadFile("flush.txt"), "");
    EXPECT_EQ(KVFLUSH(handle), 5);
    EXPECT_EQ(ReadFile("flush.txt"), "hello");
    EXPECT_EQ(KVFLUSH(handle), 0);
    EXPECT_EQ(KVCLOSE(handle), 0);
    // Flushes with nothing pending, and the close after them, add no write of length 0.
    EXPECT_EQ(FakeSystem::writeSizes, (std::vector<size_t>{5}));

    WriteFile("read.txt", "abc");
    const int16_t reader = OpenRead("read.txt", 0);
    char buffer[4];
    EXPECT_EQ(KVGETB(reader, buffer, 2), 2);
    // The buffer of a handle opened for reading holds input, which does not count as pending
    // output.
    EXPECT_EQ(KVFLUSH(reader), 0);
    EXPECT_EQ(KVCLOSE(reader), 0);
}

TEST_F(Writes, AFullBufferOfTheLargestSizeFlushesWithItsTrueCount) {
    LIBMAIN("32768");
    const int16_t handle = OpenWrite("big.txt", 6);
    // 32766 bytes, then a LF that comes with a CR: 32768 bytes pending.
    std::string text(32766, 'b');
    // One byte short of the 32767 at which a piece would be written, so everything stays pending
    // for the next call.
    EXPECT_EQ(KVPUTS(handle, text.c_str()), 32766);
    EXPECT_EQ(KVPUTS(handle, "\n"), 1);
    // 32768 is one more than an int16_t can hold; a count narrowed to that type would come back as
    // -32768.
    EXPECT_EQ(KVFLUSH(handle), 32768);
    EXPECT_EQ(KVCLOSE(handle), 0);
    EXPECT_EQ(ReadFile("big.txt"), text + "\r\n");
}

TEST_F(Writes, ATextBeyondTheCountsRangeIsAcceptedUpToIt) {
    const std::string text(40000, 'L');
    const int16_t handle = OpenWrite("long.txt", 0);
    // The text is cut at 32767, the largest int16_t, and the other 7233 characters are dropped;
    // only the result tells the caller.
    EXPECT_EQ(KVPUTS(handle, text.c_str()), 32767);
    EXPECT_EQ(KVCLOSE(handle), 0);
    EXPECT_EQ(ReadFile("long.txt"), text.substr(0, 32767));
}

}  // namespace
}  // namespace kvtest
