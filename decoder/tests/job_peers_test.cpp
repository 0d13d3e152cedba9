// What real programs write, decoded by the job to the identical files: GNU
// uuencode (one file, several in one input, CR LF line ends, base64), mpack's
// MIME mail, macutils' binhex, and one input holding a MIME, a UU, a BinHex
// and an XX file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "codec/alphabets.h"
#include "decoder/decoder.h"
#include "job_test_support.h"
#include "jobcore/jobstate.h"
#include "testsupport/files.h"
#include "testsupport/random_bytes.h"
#include "testsupport/run_shell.h"

namespace decoder {
namespace {

using decoder_test::JobTest;

mode_t CurrentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

class JobPeers : public JobTest {
  protected:
    int Shell(const std::string& command) {
        return testsupport::RunShell("cd '" + directory_.path() + "' && " + command);
    }
    // Writes random bytes as `name` and answers them.
    std::string Make(const std::string& name, size_t size, uint32_t seed) {
        const std::string bytes = testsupport::RandomBytes(size, seed);
        testsupport::WriteFile(File(name), bytes);
        return bytes;
    }
    void ExpectDecodedTo(const std::string& input, const std::string& name,
                         const std::string& bytes) {
        ASSERT_EQ(Decode(input), 0) << input;
        EXPECT_TRUE(Read(name) == bytes) << name;
        EXPECT_EQ(ListChecksumErrors(nullptr), 0);
        EXPECT_FALSE(TheJob().apparently);
    }
};

TEST_F(JobPeers, GnuUuencode) {
    for (size_t size : {0u, 1u, 45u, 46u, 100000u}) {
        const std::string bytes = Make("data.bin", size, static_cast<uint32_t>(size));
        ASSERT_EQ(Shell("uuencode data.bin out.bin > out.uue && rm data.bin"), 0);
        ExpectDecodedTo("out.uue", "out.bin", bytes);
    }
}

TEST_F(JobPeers, GnuUuencodeSeveralFilesWithCrLf) {
    const std::string a = Make("a.dat", 5000, 1);
    const std::string b = Make("b.dat", 7777, 2);
    const std::string c = Make("c.dat", 1, 3);
    ASSERT_EQ(Shell("(uuencode a.dat a.out; echo; uuencode b.dat b.out; uuencode c.dat c.out) | "
                    "sed 's/$/\\r/' > all.uue && rm a.dat b.dat c.dat"),
              0);
    ASSERT_EQ(Decode("all.uue"), 0);
    EXPECT_TRUE(Read("a.out") == a);
    EXPECT_TRUE(Read("b.out") == b);
    EXPECT_TRUE(Read("c.out") == c);
}

// uuencode -m writes "begin-base64 MODE NAME", base64 lines and "====": named
// and moded as a begin line is, with LF and with CR LF.
TEST_F(JobPeers, GnuUuencodeBase64) {
    for (const char* eol : {"", " | sed 's/$/\\r/'"}) {
        for (size_t size : {0u, 1u, 57u, 30000u}) {
            const std::string bytes = Make("data.bin", size, static_cast<uint32_t>(size) + 4);
            ASSERT_EQ(Shell("chmod 640 data.bin && uuencode -m data.bin out.bin" +
                            std::string(eol) + " > out.b64 && rm data.bin"),
                      0);
            ExpectDecodedTo("out.b64", "out.bin", bytes);
            struct stat status {};
            ASSERT_EQ(stat(File("out.bin").c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 0777, 0640u & ~CurrentUmask());
            EXPECT_EQ((std::vector<std::string>{"out.b64", "out.bin"}), Files());
            std::remove(File("out.bin").c_str());
        }
    }
}

TEST_F(JobPeers, MpackMail) {
    const std::string bytes = Make("photo.jpg", 50000, 5);
    ASSERT_EQ(Shell("mpack -s Photo -o mail.txt photo.jpg && mv photo.jpg original.jpg"), 0);
    ExpectDecodedTo("mail.txt", "photo.jpg", bytes);
}

TEST_F(JobPeers, MacutilsBinhex) {
    for (size_t size : {1u, 1000u, 70000u}) {
        const std::string bytes = Make("mac.bin", size, static_cast<uint32_t>(size));
        ASSERT_EQ(Shell("binhex -d mac.bin > mac.hqx && rm mac.bin"), 0);
        ExpectDecodedTo("mac.hqx", "mac.bin", bytes);
    }
    // Runs of one byte value are compressed by binhex.
    const std::string runs = std::string(5000, 'a') + std::string(300, '\x90') + "xyz";
    testsupport::WriteFile(File("runs.bin"), runs);
    ASSERT_EQ(Shell("binhex -d runs.bin > runs.hqx && rm runs.bin"), 0);
    ExpectDecodedTo("runs.hqx", "runs.bin", runs);
}

TEST_F(JobPeers, OneInputHoldingMimeUuBinHexAndXx) {
    const std::string m = Make("m.bin", 3000, 6);
    const std::string u = Make("u.bin", 4000, 7);
    const std::string h = Make("h.bin", 5000, 8);
    const std::string x = Make("x.bin", 6000, 9);
    ASSERT_EQ(Shell("mpack -s M -o m.txt m.bin && uuencode u.bin u.bin > u.txt && "
                    "binhex -d h.bin > h.txt"),
              0);
    // XX: GNU uuencode's data lines mapped character by character.
    ASSERT_EQ(Shell("uuencode x.bin x.bin | sed -e '1d' -e '$d' > x.lines"), 0);
    std::string xx = "begin 644 x.bin\n";
    for (char c : Read("x.lines")) {
        xx += c == '\n' ? c : codec::XX_ALPHABET[(c - ' ') & 63];
    }
    xx += "end\n";
    testsupport::WriteFile(File("all.txt"),
                           Read("m.txt") + "\n" + Read("u.txt") + "\n" + Read("h.txt") + "\n" + xx);
    for (const char* name : {"m.bin", "u.bin", "h.bin", "x.bin"}) {
        std::remove(File(name).c_str());
    }
    ASSERT_EQ(Decode("all.txt"), 0);
    EXPECT_TRUE(Read("m.bin") == m);
    EXPECT_TRUE(Read("u.bin") == u);
    EXPECT_TRUE(Read("h.bin") == h);
    EXPECT_TRUE(Read("x.bin") == x);
}

TEST_F(JobPeers, OurOutputMatchesUudecode) {
    // The same posting decoded by us and by GNU uudecode.
    const std::string bytes = Make("data.bin", 20000, 10);
    ASSERT_EQ(Shell("uuencode data.bin peer.bin > p.uue && rm data.bin && uudecode -o peer.bin "
                    "p.uue && sed 's/peer.bin/ours.bin/' p.uue > q.uue"),
              0);
    ASSERT_EQ(Decode("q.uue"), 0);
    EXPECT_TRUE(Read("ours.bin") == Read("peer.bin"));
}

}  // namespace
}  // namespace decoder
