// Sizes beyond 2 GiB and 4 GiB, with no disk: an input of 5 GiB whose bytes
// are computed, encoded with each line method and in the parts of a
// multi-part style, joined and decoded, through the syscall seam
// (virtual_files.h). Every line written is the line of its block, every
// decoded byte the computed one, and the sizes, sums, parts and progress are
// what they must be; BinHex, whose header holds 32 bits, writes the length
// of an input of 4 GiB - 1 and refuses a larger one before anything is
// written.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codec/alphabets.h"
#include "codec/file_formats.h"
#include "decode_context.h"
#include "decoder/decoder.h"
#include "encoder/encoder.h"
#include "jobcore/jobstate.h"
#include "jobcore/settings.h"
#include "kavril3.h"
#include "seam_recorder.h"
#include "testsupport/files.h"
#include "virtual_files.h"

namespace {

using codec::CodeMethod;
using scaletest::Coding;
using scaletest::Piece;
using scaletest::VirtualFile;
using scaletest::VirtualFiles;

// 5 GiB and a short last block.
constexpr uint64_t SIZE = (uint64_t{5} << 30) + 17;
constexpr char INPUT[] = "BIG.BIN";

struct ScaleCase {
    const char* name;
    int16_t format;
    CodeMethod method;
    bool crlf;
    bool checksum;
    int32_t limit;
    const char* single;  // the output of one part
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZER_BUILD = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SANITIZER_BUILD = true;
#else
constexpr bool SANITIZER_BUILD = false;
#endif
#else
constexpr bool SANITIZER_BUILD = false;
#endif

void PrintTo(const ScaleCase& c, std::ostream* out) {
    *out << c.name;
}

// The percentages reported: in order, each once (but the 100 that ends a
// job), never beyond 100, and 100 only at the end; at least `least` of them
// in the first phase (a decode's join starts again from 0), so that none was
// reached too soon and stuck.
void ExpectProgress(const std::vector<int>& reported, int least) {
    ASSERT_FALSE(reported.empty());
    int phase = 0;
    int first = 0;
    for (size_t i = 0; i < reported.size(); ++i) {
        EXPECT_GE(reported[i], 0) << "report " << i;
        EXPECT_LE(reported[i], 100) << "report " << i;
        if (i == 0) {
            continue;
        }
        if (reported[i] < reported[i - 1]) {
            ++phase;  // a new phase from its own start
            continue;
        }
        EXPECT_TRUE(reported[i] > reported[i - 1] || reported[i] == 100) << "report " << i;
        if (phase == 0) {
            ++first;
        }
    }
    EXPECT_EQ(reported.back(), 100);
    EXPECT_GE(first + 1, least);
    EXPECT_LE(phase, 1);
}

class Scale : public ::testing::TestWithParam<ScaleCase> {
  protected:
    void SetUp() override {
        ResetSettings();
        ResetJobState();
        ClearPartTable();
    }
    void TearDown() override {
        ResetSettings();
        ResetJobState();
    }

    testsupport::ScratchDirectory dir_{testsupport::ScratchDirectory::Enter::Yes};
    jobtest::SeamRecorder seam_;
};

// The names of the outputs, in part order: numbered with as many digits as
// the set needs (BIG001.uue ... BIG120.uue).
std::vector<std::string> Outputs(const ScaleCase& c, int parts) {
    std::vector<std::string> names;
    if (parts == 1) {
        names.push_back(c.single);
        return names;
    }
    const size_t digits = std::to_string(parts).size();
    for (int k = 1; k <= parts; ++k) {
        const std::string number = std::to_string(k);
        names.push_back("BIG" + std::string(digits - number.size(), '0') + number +
                        codec::MethodExtension(c.method));
    }
    return names;
}

TEST_P(Scale, FiveGiBEncodeAndDecodeWhole) {
    const ScaleCase& c = GetParam();
    // Coding 5 GiB twice takes up to ten minutes in the sanitizer build; the
    // release build runs these, and its checks of every size and sum catch
    // what would wrap at 2 or 4 GiB.
    if (SANITIZER_BUILD) {
        GTEST_SKIP() << "the release build runs the cases of 5 GiB";
    }
    const Coding coding{c.method, c.crlf ? "\r\n" : "\n"};
    VirtualFiles files(SIZE, {coding});
    files.AddSource(INPUT);

    Settings& settings = TheSettings();
    settings.encodetype = c.format;
    settings.encodemethod = static_cast<int16_t>(static_cast<int>(c.method) + METHOD_BUTTON_OFFSET);
    settings.encodecrlf = c.crlf ? EOL_CRLF : EOL_LF;
    settings.encodechecksum = c.checksum ? 1 : 0;
    settings.encodeoutputsize = c.limit;
    settings.overwriteexisting = 1;
    settings.usedefaultnames = 1;
    SetText(TheJob().inputPath, INPUT);
    TheJob().operation = codec::Operation::Encode;
    const int16_t input = KVLOPEN(INPUT, OF_READ, 0);
    ASSERT_GE(input, 0);
    ASSERT_EQ(encoder::EncodeJob(nullptr, input, 0), JobResult::Done) << seam_.MessageTexts()[0];
    ExpectProgress(seam_.progress, 100);
    const int parts = TheJob().partCount;
    const std::vector<std::string> outputs = Outputs(c, parts);

    // Every block of the input coded once, in order, in the lines of the
    // parts; besides them only the texts of the style and the short last
    // line.
    std::vector<std::string> expected = outputs;
    expected.push_back(INPUT);
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(files.Names(), expected);
    uint64_t nextBlock = 0;
    std::string lastText;
    for (const std::string& name : outputs) {
        const VirtualFile* file = files.File(name);
        ASSERT_NE(file, nullptr) << name;
        EXPECT_FALSE(file->lost) << name;
        EXPECT_LT(file->textBytes, 4096u) << name;
        if (parts > 1) {
            EXPECT_LE(file->Size(), static_cast<uint64_t>(c.limit)) << name;
        }
        for (const Piece& piece : file->pieces) {
            if (piece.kind == Piece::Kind::Lines) {
                EXPECT_EQ(piece.from, nextBlock) << name;
                nextBlock = piece.from + piece.length / VirtualFiles::LineLength(coding);
            } else {
                EXPECT_EQ(piece.kind, Piece::Kind::Text) << name;
                lastText = piece.text;
            }
        }
    }
    EXPECT_EQ(nextBlock, SIZE / scaletest::BLOCK);
    if (c.checksum) {
        EXPECT_NE(lastText.find("/" + std::to_string(SIZE) + " entire input file"),
                  std::string::npos)
            << lastText;
    }

    // Joined again (a set of several inputs goes through one temporary
    // input) and decoded: the computed bytes, every one of them.
    files.Remove(INPUT);
    std::string decodeInput = outputs[0];
    if (parts > 1) {
        ClearPartTable();
        for (int k = 1; k <= parts; ++k) {
            PartAt(k).part = static_cast<int16_t>(k);
            SetText(PartAt(k).path, outputs[static_cast<size_t>(k - 1)].c_str());
        }
        char joined[PATH_TEXT_SIZE];
        ASSERT_EQ(MakeTempPath(joined), 0);
        SetText(TheJob().outputPath, joined);
        TheJob().fileFormat = codec::FORMAT_DECODE_MULTIPLE;
        seam_.progress.clear();
        ASSERT_EQ(decoder::JoinParts(nullptr, parts, false, decoder::JOIN_INPUT_FILES),
                  JobResult::Done);
        ExpectProgress(seam_.progress, std::min(parts, 50));
        decodeInput = BaseName(joined);
        const VirtualFile* all = files.File(decodeInput);
        ASSERT_NE(all, nullptr);
        EXPECT_FALSE(all->lost);
    }
    ResetJobState();
    SetText(TheJob().inputPath, decodeInput.c_str());
    TheJob().operation = codec::Operation::Decode;
    seam_.progress.clear();
    const int16_t text = KVLOPEN(decodeInput.c_str(), OF_READ, KV_FTYPE_TEXT | KV_CR_ENDS_LINE);
    ASSERT_GE(text, 0);
    ASSERT_EQ(decoder::DecodeJob(nullptr, text, false), JobResult::Done)
        << (seam_.messages.empty() ? "" : seam_.messages[0].text);
    EXPECT_TRUE(seam_.messages.empty());
    ExpectProgress(seam_.progress, 95);
    const VirtualFile* decoded = files.File(INPUT);
    ASSERT_NE(decoded, nullptr);
    ASSERT_EQ(decoded->pieces.size(), 1u);
    EXPECT_EQ(decoded->pieces[0].kind, Piece::Kind::Source);
    EXPECT_EQ(decoded->pieces[0].from, 0u);
    EXPECT_EQ(decoded->Size(), SIZE);
    const decoder::DecodeContext& context = decoder::TheDecodeContext();
    EXPECT_EQ(context.fileSizeActual, static_cast<int64_t>(SIZE));
    EXPECT_EQ(decoder::ListChecksumErrors(nullptr), 0);
    if (c.checksum && parts > 1) {
        // The line of the whole file behind the last part, 64-bit.
        EXPECT_EQ(context.fileSizeExpected, static_cast<int64_t>(SIZE));
        EXPECT_NE(context.fileSumExpected, 0);
    }
    EXPECT_EQ(TheJob().partCount, parts);
}

INSTANTIATE_TEST_SUITE_P(
    Methods, Scale,
    ::testing::Values(ScaleCase{"SingleUuCrLfSums", codec::FORMAT_SINGLE_FILE, CodeMethod::UU, true,
                                true, 60000, "BIG.uue"},
                      ScaleCase{"SingleXxLf", codec::FORMAT_SINGLE_FILE, CodeMethod::XX, false,
                                false, 60000, "BIG.xxe"},
                      ScaleCase{"SingleMime", codec::FORMAT_SINGLE_FILE, CodeMethod::MIME, true,
                                false, 60000, "BIG.mme"},
                      // 92 parts of 80 MB, the whole-file sum and size behind the last.
                      ScaleCase{"SimTelUuPartsSums", codec::FORMAT_SIMTEL, CodeMethod::UU, true,
                                true, 80000000, "BIG.uue"}),
    [](const ::testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

// The bytes of a BinHex stream from the text at its ":" (header bytes
// only; no 0x90 stands in a header written for such a name).
std::string BinHexBytes(const std::string& text, size_t count) {
    std::string bytes;
    uint32_t bits = 0;
    int have = 0;
    for (size_t i = text.find(':') + 1; i < text.size() && bytes.size() < count; ++i) {
        const int16_t v = codec::BINHEX_DECODE[static_cast<uint8_t>(text[i])];
        if (v < 0) {
            continue;  // line ends
        }
        bits = (bits << 6) | static_cast<uint32_t>(v);
        have += 6;
        if (have >= 8) {
            have -= 8;
            bytes += static_cast<char>((bits >> have) & 0xFF);
        }
    }
    return bytes;
}

class BinHexScale : public Scale {};

TEST_F(BinHexScale, FourGiBLessOneIsTheLengthInTheHeader) {
    const uint64_t size = 0xFFFFFFFFu;
    VirtualFiles files(size, {});
    files.AddSource(INPUT);
    TheSettings().encodetype = codec::FORMAT_SINGLE_FILE;
    TheSettings().encodemethod = METHOD_BINHEX;
    SetText(TheJob().inputPath, INPUT);
    // Once the stream's start is in the file, the job is stopped.
    std::string head;
    seam_.onPump = [&] {
        for (const std::string& name : files.Names()) {
            if (name != INPUT && head.empty()) {
                const std::string start = files.Read(name, 0, 2048);
                if (start.size() >= 2048) {
                    head = start;
                    TheJob().cancelRequested = true;
                }
            }
        }
    };
    const int16_t input = KVLOPEN(INPUT, OF_READ, 0);
    ASSERT_EQ(encoder::EncodeJob(nullptr, input, 0), JobResult::Cancelled);
    ASSERT_FALSE(head.empty());
    const size_t notice = head.find("(This file must be converted with BinHex 4.0)");
    ASSERT_NE(notice, std::string::npos) << head;
    // The name's length, the name, 0, type, creator, flags, and the length.
    const std::string bytes = BinHexBytes(head.substr(notice), 1 + 7 + 1 + 8 + 2 + 4);
    ASSERT_EQ(bytes.substr(0, 8), std::string("\x07") + INPUT);
    EXPECT_EQ(bytes.substr(19, 4), std::string("\xFF\xFF\xFF\xFF", 4));
    EXPECT_EQ(files.Names(), std::vector<std::string>{INPUT});
}

TEST_F(BinHexScale, FiveGiBIsRefusedBeforeAnythingIsWritten) {
    VirtualFiles files(SIZE, {});
    files.AddSource(INPUT);
    TheSettings().encodetype = codec::FORMAT_SINGLE_FILE;
    TheSettings().encodemethod = METHOD_BINHEX;
    SetText(TheJob().inputPath, INPUT);
    const int16_t input = KVLOPEN(INPUT, OF_READ, 0);
    EXPECT_EQ(encoder::EncodeJob(nullptr, input, 0), JobResult::FailedShown);
    EXPECT_EQ(
        seam_.MessageTexts(),
        std::vector<std::string>{"BIG.BIN is Too Large for BinHex:\r\n" + std::to_string(SIZE) +
                                 " Bytes; BinHex Holds at Most 4294967295 Bytes."});
    EXPECT_EQ(files.Names(), std::vector<std::string>{INPUT});
}

}  // namespace
