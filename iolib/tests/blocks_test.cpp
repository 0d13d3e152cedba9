// KVGETB and KVGETBL: block reads, the NUL of the text type, CR insertion,
// a block of exactly the buffer size, and blocks across buffer boundaries.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kv_reference.h"
#include "kv_test_support.h"

namespace kvtest {
namespace {

class BlockReads : public KvTest {};

// Mode 4 is the text type alone. The expected strings are built with explicit lengths because they
// hold a NUL: after five bytes the NUL sits at index 5 and the '#' at index 6 must be untouched,
// so a caller needs room for the count plus one.
TEST_F(BlockReads, TextTypePutsANulBehindTheData) {
    WriteFile("digits.txt", "12345678");
    const int16_t handle = OpenRead("digits.txt", 4);
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(KVGETB(handle, buffer, 5), 5);
    EXPECT_EQ(std::string(buffer, 7), std::string("12345\0#", 7));
    EXPECT_EQ(KVGETB(handle, buffer, 5), 3);
    EXPECT_EQ(std::string(buffer, 4), std::string("678\0", 4));
    // Asking for five with three left sets the end mark in the same call, before a read has come
    // back empty.
    EXPECT_EQ(KVISEOF(handle), 1);  // it ran into the end
    EXPECT_EQ(KVGETB(handle, buffer, 5), 0);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(KVISEOF(handle), 1);
    EXPECT_EQ(KVCLOSE(handle), 0);
}

// Mode 5 adds the CR insertion to the text type. The result counts bytes taken from the file, not
// bytes stored: a count of 3 takes "a\nb" and answers 3, yet four bytes and a NUL land in the
// buffer.
TEST_F(BlockReads, BareLfComesAsCrLfOnlyWithTheTextType) {
    WriteFile("lf.txt", "a\nb");
    char buffer[8];

    std::memset(buffer, '#', sizeof buffer);
    int16_t handle = OpenRead("lf.txt", 5);
    EXPECT_EQ(KVGETB(handle, buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 6), std::string("a\r\nb\0#", 6));
    EXPECT_EQ(KVCLOSE(handle), 0);

    std::memset(buffer, '#', sizeof buffer);
    handle = OpenRead("lf.txt", 1);  // no text type: no CR, no NUL
    EXPECT_EQ(KVGETB(handle, buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 4), "a\nb#");
    EXPECT_EQ(KVCLOSE(handle), 0);
}

// With the text type a count of zero still stores the NUL, so the buffer must hold at least one
// byte. The final read of "xyz" shows that none of the three calls before it moved the position.
TEST_F(BlockReads, CountOfZeroOrLessTakesNothing) {
    WriteFile("x.txt", "xyz");
    const int16_t handle = OpenRead("x.txt", 4);
    char buffer[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(KVGETB(handle, buffer, 0), 0);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(KVGETB(handle, buffer, -3), 0);
    EXPECT_EQ(KVGETBL(handle, buffer, -1), 0);
    EXPECT_EQ(KVGETB(handle, buffer, 3), 3);
    EXPECT_EQ(std::string(buffer), "xyz");
    EXPECT_EQ(KVCLOSE(handle), 0);
}

TEST_F(BlockReads, ABlockOfExactlyTheBufferSize) {
    // The block is read with KVGETBL here because 32768 does not fit the 16-bit count of KVGETB.
    for (const int size : {512, 8192, 32768}) {
        SCOPED_TRACE(size);
        LIBMAIN(std::to_string(size).c_str());
        std::string data;
        for (int i = 0; i < size; ++i) {
            // Seven is odd, so the low byte runs through all 256 values before it repeats; NUL, CR
            // and LF are among them and must pass through mode 0 unchanged.
            data += static_cast<char>(i * 7);
        }
        WriteFile("exact.bin", data);
        const int16_t handle = OpenRead("exact.bin", 0);
        std::vector<char> buffer(static_cast<size_t>(size));
        EXPECT_EQ(KVGETBL(handle, buffer.data(), size), size);
        EXPECT_EQ(std::string(buffer.data(), buffer.size()), data);
        // A block that is filled completely does not report the end, even though no byte is left.
        // Only the next read, which finds nothing, sets it.
        EXPECT_EQ(KVISEOF(handle), 0);
        EXPECT_EQ(KVISERROR(handle), 0);
        EXPECT_EQ(KVGETBL(handle, buffer.data(), size), 0);
        EXPECT_EQ(KVISEOF(handle), 1);
        EXPECT_EQ(KVCLOSE(handle), 0);
    }
    LIBMAIN(nullptr);
    WriteFile("exact.bin", std::string(8192, 'e'));
    const int16_t handle = OpenRead("exact.bin", 0);
    std::vector<char> buffer(8192);
    EXPECT_EQ(KVGETB(handle, buffer.data(), 8192), 8192);
    EXPECT_EQ(KVISEOF(handle), 0);
    EXPECT_EQ(KVGETB(handle, buffer.data(), 8192), 0);
    EXPECT_EQ(KVISEOF(handle), 1);
    EXPECT_EQ(KVCLOSE(handle), 0);
}

// The buffer size is a 16-bit number, so no buffer can hold these 200000 bytes at once. The
// request is ten bytes larger than the file, which makes the one call both return everything and
// set the end mark. The fixed seed keeps the data the same from run to run.
TEST_F(BlockReads, ALongBlockIsFilledContiguously) {
    std::mt19937 random(7);
    std::string data;
    for (int i = 0; i < 200000; ++i) {
        data += static_cast<char>(random());
    }
    WriteFile("long.bin", data);
    const int16_t handle = OpenRead("long.bin", 0);
    std::vector<char> buffer(data.size() + 10);
    EXPECT_EQ(KVGETBL(handle, buffer.data(), static_cast<int32_t>(buffer.size())), 200000);
    EXPECT_EQ(std::string(buffer.data(), data.size()), data);
    EXPECT_EQ(KVISEOF(handle), 1);
    EXPECT_EQ(KVCLOSE(handle), 0);
}

// Blocks of assorted counts against the model, at every boundary of the
// smallest buffer.
TEST_F(BlockReads, SameBlocksWhereverTheBoundaryFalls) {
    LIBMAIN("512");
    std::mt19937 random(5);
    // LF is listed twice to make it the likeliest byte, so bare LFs, CR LF pairs, lone CRs and
    // NULs all lie close together.
    static const char kAlphabet[] = {'a', '\r', '\n', '\n', '\0'};
    std::string dense;
    for (int i = 0; i < 300; ++i) {
        dense += kAlphabet[random() % sizeof kAlphabet];
    }
    // At shift 0 the dense part covers bytes 300 to 599, so the boundary at 512 cuts it 212 bytes
    // in; each step moves that cut three bytes nearer its start.
    for (size_t shift = 0; shift < 512; shift += 3) {
        const std::string data = std::string(shift + 300, 'q') + dense;
        WriteFile("in.bin", data);
        // These are the four combinations of CR insertion (1) and text type (4).
        for (const int mode : {0, 1, 4, 5}) {
            for (const int count : {1, 7, 100}) {
                const int16_t handle = OpenRead("in.bin", mode);
                ReferenceReader reference(data, mode);
                // In the worst case each byte is a LF that gains a CR, which doubles the block,
                // and the NUL follows: a count of 100 needs at least 201 bytes.
                std::vector<char> buffer(2 * static_cast<size_t>(count) + 2);
                for (;;) {
                    const LineRead expected = reference.GetBlock(count);
                    const int got = KVGETB(handle, buffer.data(), static_cast<int16_t>(count));
                    ASSERT_EQ(got, expected.result) << "shift " << shift << " mode " << mode;
                    ASSERT_EQ(std::string(buffer.data(), expected.stored.size()), expected.stored)
                        << "shift " << shift << " mode " << mode << " count " << count;
                    // The model's stored text leaves out the NUL, so it is checked separately.
                    if (mode & 4) {
                        ASSERT_EQ(buffer[expected.stored.size()], '\0');
                    }
                    // The empty block at the end is compared too before the loop stops.
                    if (got == 0) {
                        break;
                    }
                }
                // The close has to stay inside the loops: they open the file 2052 times, and the
                // table has 64 slots.
                EXPECT_EQ(KVCLOSE(handle), 0);
            }
        }
    }
}

}  // namespace
}  // namespace kvtest
