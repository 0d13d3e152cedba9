// Every coder of full lines that this processor runs against the line coder,
// on the fuzzer's bytes: the first byte picks the method, the line end and
// the sums to start from, the rest are the blocks. The blocks lie in memory
// of exactly their size, so a read beyond them stops the run; the text and,
// with the sums, every sum must be the line coder's.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "codec/line_coding.h"

namespace {

using codec::CodeMethod;
using codec::LineCoder;

void Check(bool same) {
    if (!same) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    static constexpr CodeMethod kMethods[] = {CodeMethod::UU, CodeMethod::XX, CodeMethod::MIME};
    const CodeMethod method = kMethods[data[0] % 3];
    const char* eol = (data[0] & 4) ? "\n" : "\r\n";
    const int eolLength = static_cast<int>(std::strlen(eol));
    codec::EncodeSums start;
    start.sectionSum = static_cast<uint16_t>(data[0] * 0x0101);
    start.entireSum = static_cast<uint16_t>(data[0] * 0x1F3);
    const int lines = static_cast<int>((size - 1) / codec::BLOCK_SIZE);
    if (lines == 0) {
        return 0;
    }
    const size_t bytes = static_cast<size_t>(lines) * codec::BLOCK_SIZE;
    const std::vector<uint8_t> exact(data + 1, data + 1 + bytes);
    std::vector<uint8_t> slack(exact);
    slack.resize(bytes + codec::FULL_LINES_SLACK);

    codec::EncodeSums expectedSums = start;
    std::string expected;
    for (int line = 0; line < lines; ++line) {
        char text[codec::LINE_BUFFER_SIZE];
        const int length = codec::EncodeLine(method, exact.data() + codec::BLOCK_SIZE * line,
                                             codec::BLOCK_SIZE, eol, text, expectedSums);
        expected.append(text, static_cast<size_t>(length));
    }
    for (const LineCoder coder : {LineCoder::TABLES, LineCoder::AVX2}) {
        if (!codec::LineCoderRuns(coder)) {
            continue;
        }
        codec::UseLineCoder(coder);
        std::vector<char> out(expected.size());
        codec::EncodeSums sums = start;
        Check(codec::EncodeFullLines(method, exact.data(), lines, eol, eolLength, out.data(), sums,
                                     false) == static_cast<int32_t>(expected.size()));
        Check(std::memcmp(out.data(), expected.data(), expected.size()) == 0);
        Check(sums.sectionSum == start.sectionSum && sums.entireSum == start.entireSum &&
              sums.sectionSize == start.sectionSize);
        std::fill(out.begin(), out.end(), '\0');
        Check(codec::EncodeFullLines(method, slack.data(), lines, eol, eolLength, out.data(), sums,
                                     true) == static_cast<int32_t>(expected.size()));
        Check(std::memcmp(out.data(), expected.data(), expected.size()) == 0);
        Check(sums.sectionSum == expectedSums.sectionSum &&
              sums.entireSum == expectedSums.entireSum &&
              sums.sectionSize == expectedSums.sectionSize);
    }
    codec::UseLineCoder(codec::BestLineCoder());
    return 0;
}
