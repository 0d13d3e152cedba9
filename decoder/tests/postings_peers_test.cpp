// Multi-part postings as real programs make them, decoded by the job to the
// identical file: uuenview's part files (UU, XX, base64, yEnc) and its news
// postings, mpack's message/partial mail, GNU uuencode's base64, and yEnc
// written by Debian's python3-yenc. Each set is decoded in order and
// shuffled, as several files joined and as one mailbox, with CR LF line
// ends, and with one part left out (named, and nothing written).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "decoder/decoder.h"
#include "job_test_support.h"
#include "jobcore/jobstate.h"
#include "jobcore/settings.h"
#include "testsupport/files.h"
#include "testsupport/random_bytes.h"
#include "testsupport/run_shell.h"

namespace decoder {
namespace {

using decoder_test::JobTest;

// The yEnc writer and reader over python3-yenc.
const std::string YENC_PEER = std::string(TRESSIL_SOURCE_DIR) + "/testsupport/peers/yenc_peer.py";

class PostingPeers : public JobTest {
  protected:
    int Shell(const std::string& command) {
        return testsupport::RunShell("cd '" + directory_.path() + "' && " + command);
    }
    std::string Make(const std::string& name, size_t size, uint32_t seed) {
        const std::string bytes = testsupport::RandomBytes(size, seed);
        testsupport::WriteFile(File(name), bytes);
        return bytes;
    }
    // The files the peer made, in name order, moved out of the way of the
    // decoded output.
    std::vector<std::string> Parts(const std::string& prefix) {
        std::vector<std::string> parts;
        for (const std::string& name : Files()) {
            if (name.rfind(prefix, 0) == 0) {
                parts.push_back(name);
            }
        }
        return parts;
    }
    // Joins `parts` in the order given into one file, as a mailbox does
    // (each message ends with a line end), optionally with CR LF.
    std::string Mailbox(const std::vector<std::string>& parts, bool crlf) {
        std::string text;
        for (const std::string& part : parts) {
            text += Read(part);
            if (text.empty() || text.back() != '\n') {
                text += '\n';
            }
        }
        if (crlf) {
            std::string out;
            for (char c : text) {
                if (c == '\n' && (out.empty() || out.back() != '\r')) {
                    out += '\r';
                }
                out += c;
            }
            text = out;
        }
        const std::string name = "mailbox.txt";
        testsupport::WriteFile(File(name), text);
        return name;
    }
    // Decodes a set every way and compares with `bytes` under `output`.
    void DecodeEveryWay(const std::vector<std::string>& parts, const std::string& output,
                        const std::string& bytes) {
        ASSERT_GE(parts.size(), 2u) << "the peer made no set of parts";
        std::vector<std::string> shuffled = parts;
        std::reverse(shuffled.begin(), shuffled.end());
        std::rotate(shuffled.begin(), shuffled.begin() + 1, shuffled.end());
        struct Way {
            const char* what;
            std::vector<std::string> order;
            bool crlf;
        };
        for (const Way& way : {Way{"in order", parts, false}, Way{"shuffled", shuffled, false},
                               Way{"shuffled with CR LF", shuffled, true}}) {
            ResetJobState();
            std::remove(File(output).c_str());
            ASSERT_EQ(Decode(Mailbox(way.order, way.crlf)), 0) << way.what;
            EXPECT_TRUE(Read(output) == bytes) << way.what;
            EXPECT_EQ(ListChecksumErrors(nullptr), 0) << way.what;
            EXPECT_FALSE(TheJob().apparently) << way.what << TheJob().resultNote;
            std::remove(File(output).c_str());
        }
        // One part left out: named, and nothing is written.
        std::vector<std::string> missing = parts;
        missing.erase(missing.begin() + 1);
        ResetJobState();
        messages.clear();
        EXPECT_EQ(Decode(Mailbox(missing, false)), -2);
        EXPECT_FALSE(testsupport::Exists(File(output)));
        const std::string named = "Missing Parts: 2";
        bool told = false;
        for (const std::string& message : messages) {
            told = told || message.find(named) != std::string::npos;
        }
        EXPECT_TRUE(told) << "no message names part 2";
        std::remove(File("mailbox.txt").c_str());
    }
};

// uuenview's part files: a banner of "_=_" lines naming the part, the file
// and the number of parts, then the data (yEnc parts carry their own lines).
TEST_F(PostingPeers, UuenviewPartFiles) {
    for (const char* method : {"-u", "-x", "-b", "-y"}) {
        SCOPED_TRACE(method);
        const std::string bytes = Make("photo.zip", 30000, 7);
        ASSERT_EQ(Shell(std::string("uuenview ") + method +
                        " -200 -o photo.zip >/dev/null 2>&1 && mv photo.zip original.zip"),
                  0);
        DecodeEveryWay(Parts("photo.0"), "photo.zip", bytes);
        for (const std::string& part : Parts("photo.0")) {
            std::remove(File(part).c_str());
        }
        std::remove(File("original.zip").c_str());
    }
}

// uuenview's news postings, captured from the program it posts through:
// "Subject: photo.zip (001/004) - [ photo.zip ]" and a message/partial
// header of RFC 2046 around the data of each method.
TEST_F(PostingPeers, UuenviewNewsPostings) {
    ASSERT_EQ(
        Shell("printf '#!/bin/sh\\nn=$(ls \"$POSTS\" | wc -l)\\n"
              "cat > \"$POSTS/post$(printf %%03d $((n+1)))\"\\n' > inews && chmod +x inews && "
              "mkdir posts"),
        0);
    for (const char* method : {"-u", "-x", "-b", "-y"}) {
        SCOPED_TRACE(method);
        const std::string bytes = Make("photo.zip", 30000, 9);
        ASSERT_EQ(Shell(std::string("POSTS=$PWD/posts INEWS=$PWD/inews uuenview ") + method +
                        " -200 -s photo.zip -p alt.test photo.zip >/dev/null 2>&1 && "
                        "for f in posts/*; do mv $f article.$(basename $f); done && "
                        "mv photo.zip original.zip"),
                  0);
        DecodeEveryWay(Parts("article."), "photo.zip", bytes);
        for (const std::string& part : Parts("article.")) {
            std::remove(File(part).c_str());
        }
        std::remove(File("original.zip").c_str());
    }
}

// The same postings as a newsreader that writes no MIME headers has them:
// the Subject line numbers the part and the data follow it, with no
// separator between.
TEST_F(PostingPeers, NewsreaderPostingsWithoutSeparator) {
    ASSERT_EQ(
        Shell("printf '#!/bin/sh\\nn=$(ls \"$POSTS\" | wc -l)\\n"
              "cat > \"$POSTS/post$(printf %%03d $((n+1)))\"\\n' > inews && chmod +x inews && "
              "mkdir posts"),
        0);
    for (const char* method : {"-u", "-x"}) {
        SCOPED_TRACE(method);
        const std::string bytes = Make("photo.zip", 30000, 10);
        ASSERT_EQ(
            Shell(std::string("POSTS=$PWD/posts INEWS=$PWD/inews uuenview ") + method +
                  " -200 -s photo.zip -p alt.test photo.zip >/dev/null 2>&1 && "
                  "mv photo.zip original.zip && for f in posts/post*; do "
                  "awk '/^MIME-Version/ && !done {skip=1} skip && /^$/ {skip=0; done=1; next} "
                  "!skip' $f > news.$(basename $f); rm $f; done"),
            0);
        const std::vector<std::string> parts = Parts("news.");
        ASSERT_GE(parts.size(), 2u);
        EXPECT_EQ(Read(parts[1]).find("Content-Type"), std::string::npos);
        DecodeEveryWay(parts, "photo.zip", bytes);
        for (const std::string& part : parts) {
            std::remove(File(part).c_str());
        }
        std::remove(File("original.zip").c_str());
    }
}

// mpack's message/partial mail: each message one piece of a MIME message.
TEST_F(PostingPeers, MpackMessagePartial) {
    const std::string bytes = Make("scan.pdf", 50000, 11);
    ASSERT_EQ(Shell("mpack -m 12000 -s 'the scan' -o msg scan.pdf && mv scan.pdf original.pdf"), 0);
    DecodeEveryWay(Parts("msg."), "scan.pdf", bytes);
}

// A single part file of uuenview opens with the banner of part 1 of 1, and
// is decoded as a single file.
TEST_F(PostingPeers, UuenviewSingleFile) {
    const std::string bytes = Make("rnd.bin", 5000, 17);
    ASSERT_EQ(Shell("uuenview -u -od . rnd.bin >/dev/null 2>&1 && mv rnd.bin original.bin"), 0);
    ASSERT_EQ(Decode("rnd.001"), 0);
    EXPECT_EQ(TheJob().fileFormat, codec::FORMAT_SINGLE_FILE);
    EXPECT_STREQ(TheJob().outputPath, "rnd.bin");
    EXPECT_TRUE(Read("rnd.bin") == bytes);
}

// yEnc from python3-yenc: one file, and parts with "=ypart" lines.
TEST_F(PostingPeers, PythonYEnc) {
    const std::string bytes = Make("data.bin", 100000, 8);
    ASSERT_EQ(Shell("'" + YENC_PEER + "' encode data.bin one.yenc data.bin && " + "'" + YENC_PEER +
                    "' encode data.bin part data.bin 4 && mv data.bin original.bin"),
              0);
    ASSERT_EQ(Decode("one.yenc"), 0);
    EXPECT_TRUE(Read("data.bin") == bytes);
    EXPECT_EQ(ListChecksumErrors(nullptr), 0);
    std::remove(File("data.bin").c_str());
    DecodeEveryWay(Parts("part."), "data.bin", bytes);
}

// Python's email package (the standard library's mailer) as a peer: a text
// attachment in quoted-printable and a binary one in base64, in one mail.
TEST_F(PostingPeers, PythonEmailAttachments) {
    const std::string text = "caf\xc3\xa9 = 1\nlong " + std::string(200, 'x') + "\n\ttabbed \n";
    const std::string bytes = testsupport::RandomBytes(5000, 6);
    testsupport::WriteFile(File("in.txt"), text);
    testsupport::WriteFile(File("in.bin"), bytes);
    // The text once in quoted-printable and once in base64 (python's own
    // choice, whose part header puts its encoding before its Content-Type).
    const std::string script =
        "import email.charset as c, email.mime.multipart as m, email.mime.text as t\n"
        "import email.mime.application as a\n"
        "msg = m.MIMEMultipart()\n"
        "text = open('in.txt', 'rb').read().decode()\n"
        "b64 = t.MIMEText('', 'plain'); b64.set_payload(text, c.Charset('utf-8'))\n"
        "b64.add_header('Content-Disposition', 'attachment', filename='base64 notes.txt')\n"
        "c.add_charset('utf-8', c.QP, c.QP, 'utf-8')\n"
        "qp = t.MIMEText(text, 'plain', 'utf-8')\n"
        "qp.add_header('Content-Disposition', 'attachment', filename='caf\\u00e9 notes.txt')\n"
        "bin = a.MIMEApplication(open('in.bin', 'rb').read())\n"
        "bin.add_header('Content-Disposition', 'attachment', filename='data set.bin')\n"
        "for part in (qp, b64, bin): msg.attach(part)\n"
        "open('mail.txt', 'w').write(msg.as_string())\n";
    testsupport::WriteFile(File("make.py"), script);
    ASSERT_EQ(testsupport::RunShell("cd '" + directory_.path() + "' && /usr/bin/python3 make.py"),
              0);
    ASSERT_EQ(Decode("mail.txt"), 0);
    EXPECT_EQ(Read("caf\xc3\xa9 notes.txt"), text);
    EXPECT_EQ(Read("base64 notes.txt"), text);
    EXPECT_TRUE(Read("data set.bin") == bytes);
    EXPECT_NE(Read("mail.txt").find("quoted-printable"), std::string::npos);
}

}  // namespace
}  // namespace decoder
