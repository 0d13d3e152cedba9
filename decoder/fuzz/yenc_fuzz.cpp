// yEnc: its keyword lines and its data, as the decoder reads them.
//
// The first byte of an input chooses a block size; the rest is yEnc text.
// Decoding the text in blocks of that size (each block holding what the
// last one left) must give what decoding it whole gives, stop at the same
// keyword line, and never write more bytes than it took characters; the
// reader of the decode job over the same text through KAVRIL3 must give the
// same bytes again. Every line read as "=ybegin", "=ypart" and "=yend" must
// give numbers in range and a name that ends within its buffer. The bytes
// themselves, coded and decoded again, must come back unchanged. Every
// coder the processor runs must read and write exactly as the coder of
// single bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codec/yenc.h"
#include "decode_context.h"
#include "jobcore/seam.h"
#include "kavril3.h"
#include "platform/files.h"
#include "testsupport/fuzz_scratch.h"
#include "yenc_reader.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "yEnc fault: %s\n", what);
    std::abort();
}

void Check(bool ok, const char* what) {
    if (!ok) {
        Fail(what);
    }
}

struct Decoded {
    std::vector<uint8_t> bytes;
    size_t consumed = 0;
    bool keyword = false;
};

Decoded DecodeInBlocks(const char* text, size_t size, size_t block) {
    Decoded d;
    codec::YEncReading reading;
    std::vector<uint8_t> out(block + 16);
    for (;;) {
        const size_t n = std::min(block, size - d.consumed);
        const bool final = d.consumed + n >= size;
        const codec::YEncDecoded r =
            codec::YEncDecode(text + d.consumed, n, out.data(), reading, final);
        Check(r.consumed <= n, "consumed more than given");
        Check(r.produced <= r.consumed + 0, "more bytes than characters");
        d.bytes.insert(d.bytes.end(), out.begin(), out.begin() + static_cast<long>(r.produced));
        d.consumed += r.consumed;
        if (r.keyword || (final && r.consumed == n)) {
            d.keyword = r.keyword;
            return d;
        }
        // A block too small to tell what a leading "=" or "." begins.
        if (r.consumed == 0 && block < 2) {
            block = 2;
            out.resize(block + 16);
        }
    }
}

std::string EncodeInPieces(const uint8_t* bytes, size_t length, size_t piece) {
    std::string coded;
    codec::YEncLines lines;
    for (size_t at = 0; at < length; at += piece) {
        const size_t n = std::min(piece, length - at);
        std::string out(codec::YEncEncodedMax(n, 2), '\0');
        out.resize(
            codec::YEncEncode(bytes + at, n, out.data(), lines, "\r\n", 2, at + n >= length));
        coded += out;
    }
    return coded;
}

// Decodes and codes with each faster coder and with the coder of single
// bytes; the best coder is in force again afterwards.
void CompareCoders(const char* text, size_t length, size_t block) {
    codec::UseYEncCoder(codec::YEncCoder::BYTES);
    const Decoded slow = DecodeInBlocks(text, length, block);
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    const std::string slowText = EncodeInPieces(bytes, length, block);
    for (const codec::YEncCoder coder : {codec::YEncCoder::SSSE3, codec::YEncCoder::AVX2}) {
        if (!codec::YEncCoderRuns(coder)) {
            continue;
        }
        codec::UseYEncCoder(coder);
        const Decoded fast = DecodeInBlocks(text, length, block);
        Check(fast.bytes == slow.bytes && fast.consumed == slow.consumed &&
                  fast.keyword == slow.keyword,
              "a coder decodes otherwise than the coder of single bytes");
        Check(EncodeInPieces(bytes, length, block) == slowText,
              "a coder codes otherwise than the coder of single bytes");
    }
    codec::UseYEncCoder(codec::BestYEncCoder());
}

// The input file, in the process's scratch folder (removed when it ends).
struct Scratch {
    std::string path;
    Scratch() {
        InstallJobSeam(QuietJobSeam());
        path = fuzzsupport::Scratch::Get().File("input.txt");
    }
};

// The job's reader over the text in a file, from its start.
std::vector<uint8_t> ReadThroughTheJobsReader(const Scratch& scratch, const char* text,
                                              size_t size) {
    FILE* file = std::fopen(scratch.path.c_str(), "wb");
    if (file == nullptr || (size > 0 && std::fwrite(text, 1, size, file) != size)) {
        Fail("cannot write the input");
    }
    std::fclose(file);
    const int16_t input = KVLOPEN(scratch.path.c_str(), OF_READ, 12);
    Check(input >= 0, "cannot open the input");
    decoder::YEncReader& reader = decoder::TheYEncReader();
    decoder::DecodeContext context;
    decoder::StartYEncData(reader, input);
    std::vector<uint8_t> bytes;
    bool ended = false;
    for (int round = 0; !ended; ++round) {
        const int n = decoder::ReadYEncData(reader, context, ended);
        Check(n >= 0, "read failure");
        bytes.insert(bytes.end(), reader.out, reader.out + n);
        Check(round < 1000000, "the reader never ends");
    }
    KVCLOSE(input);
    return bytes;
}

void CheckKeywords(const char* text, size_t size) {
    size_t at = 0;
    while (at < size) {
        size_t end = at;
        while (end < size && text[end] != '\n' && end - at < decoder::LINE_BUFFER_SIZE - 2) {
            ++end;
        }
        char line[decoder::LINE_BUFFER_SIZE];
        std::memcpy(line, text + at, end - at);
        line[end - at] = '\0';
        for (const char* keyword : {"=ybegin", "=ypart", "=yend"}) {
            decoder::YEncKeywords words;
            if (decoder::ReadYEncKeywords(line, keyword, words)) {
                Check(!words.hasSize || words.size >= 0, "negative size");
                Check(!words.hasBegin || words.begin >= 0, "negative begin");
                Check(strnlen(words.name, decoder::NAME_BUFFER_SIZE) <= decoder::NAME_LENGTH_MAX,
                      "unterminated name");
            }
        }
        at = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Scratch scratch;
    if (size < 1) {
        return 0;
    }
    const size_t block = 1 + data[0] % 97;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;

    const Decoded whole = DecodeInBlocks(text, length, length + 1);
    const Decoded pieces = DecodeInBlocks(text, length, block);
    Check(whole.bytes == pieces.bytes, "blocks change the bytes");
    Check(whole.consumed == pieces.consumed && whole.keyword == pieces.keyword,
          "blocks change where the data end");
    Check(ReadThroughTheJobsReader(scratch, text, length) == whole.bytes,
          "the job's reader gives other bytes");
    CheckKeywords(text, length);

    // The bytes coded, in pieces of the block size, and decoded again.
    const auto* bytes = data + 1;
    const std::string coded = EncodeInPieces(bytes, length, block);
    const Decoded back = DecodeInBlocks(coded.data(), coded.size(), coded.size() + 1);
    Check(!back.keyword, "coded text holds a keyword line");
    Check(back.bytes == std::vector<uint8_t>(bytes, bytes + length), "coding loses bytes");
    CompareCoders(text, length, block);
    return 0;
}
