// What other programs write, read by the recognisers and line decoders: GNU
// uuencode (also the files whose last line begins with two dashes, and with CR
// LF line ends), mpack's MIME mail, uudeview's uuenview, and the notice line of
// macutils' binhex.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "codec/file_formats.h"
#include "data_end.h"
#include "decoder_test_support.h"
#include "headers.h"
#include "jobcore/jobstate.h"
#include "kavril3.h"
#include "line_decoding.h"
#include "names.h"
#include "platform/files.h"
#include "testsupport/files.h"
#include "testsupport/random_bytes.h"
#include "testsupport/run_shell.h"
#include "text_scan.h"

namespace decoder {
namespace {

using codec::CodeMethod;
using decoder_test::DecoderTest;
using decoder_test::INPUT_MODE;
using testsupport::RandomBytes;
using testsupport::ReadFile;
using testsupport::RunShell;
using testsupport::ScratchDirectory;
using testsupport::WriteFile;

std::string ToCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

// What a single encoded file in a text gave.
struct Found {
    int format = 0;
    std::string name;
    std::string bytes;
    bool ended = false;  // the data ended at an end line or the end of a MIME body
};

// Finds the first header in the file at `path`, then decodes its data lines up
// to the line that ends them, as the decoder does for a single file.
Found ReadSingleFile(DecodeContext& context, const std::string& path, int fileFormat = 0) {
    Found found;
    const int16_t input = KVLOPEN(path.c_str(), OF_READ, INPUT_MODE);
    EXPECT_GE(input, 0) << path;
    LineBuffer line;
    bool inData = false;
    TheJob().fileFormat = static_cast<int16_t>(fileFormat);
    while (KVGETS(input, line, LINE_BUFFER_SIZE) > 0 && !found.ended) {
        if (!inData) {
            NameBuffer name;
            int16_t part = 0;
            int16_t total = 0;
            found.format = DetectHeader(context, line, input, part, total, name);
            if (found.format != 0) {
                found.name = name;
                TheJob().fileFormat = static_cast<int16_t>(found.format);
                inData = true;
                if (TheJob().codeMethod == CodeMethod::BinHex) {
                    break;  // the BinHex stream is not read line by line
                }
            }
            continue;
        }
        if (TheJob().codeMethod == CodeMethod::MIME && IsBlankLine(line) && found.bytes.empty()) {
            continue;  // blank lines before the body
        }
        int16_t trailerPart = 0;
        int16_t trailerTotal = 0;
        const EndKind kind = CheckDataEnd(context, line, 1, trailerPart, trailerTotal, input);
        if (kind != DATA_LINE) {
            found.ended = kind == END_OF_DATA;
            break;
        }
        if (TheJob().codeMethod == CodeMethod::Auto) {
            EXPECT_TRUE(DetectLineMethod(line)) << line;
        }
        uint8_t out[DECODED_LINE_MAX];
        const int n = DecodeTextLine(context, line, out, CurrentPart(), false);
        EXPECT_GE(n, 0) << line << ": " << context.errorText;
        if (n > 0) {
            found.bytes.append(reinterpret_cast<const char*>(out), static_cast<size_t>(n));
        }
    }
    KVCLOSE(input);
    return found;
}

class Peers : public DecoderTest {
  protected:
    ScratchDirectory directory;
    std::string In(const std::string& name) const { return directory.File(name); }
};

// Sizes around every length of a last line; a last line of 13 bytes whose
// first byte is 0x34 to 0x37 begins with two dashes.
TEST_F(Peers, GnuUuencodeOutput) {
    for (size_t size : {size_t{0}, size_t{1}, size_t{13}, size_t{44}, size_t{45}, size_t{58},
                        size_t{1000}, size_t{4513}}) {
        for (bool crlf : {false, true}) {
            std::string data = RandomBytes(size, static_cast<uint32_t>(size));
            if (size % 45 == 13) {
                data[size - 13] = 0x35;
            }
            WriteFile(In("data.bin"), data);
            ASSERT_EQ(
                RunShell("cd '" + directory.path() + "' && uuencode data.bin x.bin > out.uue"), 0);
            if (crlf) {
                WriteFile(In("out.uue"), ToCrLf(ReadFile(In("out.uue"))));
            }
            ResetJobState();
            ClearPartTable();
            DecodeContext fresh;
            const Found found = ReadSingleFile(fresh, In("out.uue"));
            EXPECT_EQ(found.format, codec::FORMAT_SINGLE_FILE) << size;
            EXPECT_EQ(found.name, "x.bin");
            EXPECT_TRUE(found.ended) << size;
            EXPECT_TRUE(found.bytes == data) << size << (crlf ? " CR LF" : "");
        }
    }
}

// The same files posted in the Alt.binaries styles that end a part at a line
// beginning with two dashes: the data line that begins so stays data, the
// signature ends the part.
TEST_F(Peers, GnuUuencodeLastLineWithDashesInAltBinaries) {
    std::string data = RandomBytes(58, 3);
    data[45] = 0x36;
    WriteFile(In("data.bin"), data);
    ASSERT_EQ(RunShell("cd '" + directory.path() + "' && uuencode data.bin x.bin > out.uue"), 0);
    const std::string encoded = ReadFile(In("out.uue"));
    ASSERT_NE(encoded.find("\n--"), std::string::npos);
    for (int format : {codec::FORMAT_ALT_BINARIES_1, codec::FORMAT_ALT_BINARIES_3}) {
        // The data of part 1 without its end line, then the signature.
        const std::string body = encoded.substr(0, encoded.find("`\nend"));
        WriteFile(In("post.txt"), body + "-- \nA signature\n");
        ResetJobState();
        ClearPartTable();
        DecodeContext fresh;
        const Found found = ReadSingleFile(fresh, In("post.txt"), format);
        EXPECT_EQ(found.format, format);
        EXPECT_TRUE(found.bytes == data) << found.bytes.size();
    }
}

TEST_F(Peers, MpackMail) {
    for (size_t size : {size_t{1}, size_t{57}, size_t{3000}}) {
        const std::string data = RandomBytes(size, static_cast<uint32_t>(size) + 9);
        WriteFile(In("photo.jpg"), data);
        ASSERT_EQ(RunShell("cd '" + directory.path() +
                           "' && rm -f mail.txt && mpack -s Photo -o mail.txt photo.jpg"),
                  0);
        ResetJobState();
        ClearPartTable();
        DecodeContext fresh;
        const Found found = ReadSingleFile(fresh, In("mail.txt"));
        EXPECT_EQ(found.format, codec::FORMAT_SINGLE_FILE);
        EXPECT_EQ(TheJob().codeMethod, CodeMethod::MIME);
        EXPECT_EQ(found.name, "photo.jpg");
        EXPECT_TRUE(found.ended);
        EXPECT_TRUE(found.bytes == data) << size;
    }
}

// macutils' binhex writes its own notice line; it still opens a BinHex file.
TEST_F(Peers, MacutilsBinhexNotice) {
    WriteFile(In("note.txt"), "hello\n");
    ASSERT_EQ(RunShell("cd '" + directory.path() + "' && binhex -d note.txt > note.hqx"), 0);
    ResetJobState();
    DecodeContext fresh;
    const Found found = ReadSingleFile(fresh, In("note.hqx"));
    EXPECT_EQ(found.format, codec::FORMAT_SINGLE_FILE);
    EXPECT_EQ(TheJob().codeMethod, CodeMethod::BinHex);
}

}  // namespace
}  // namespace decoder
