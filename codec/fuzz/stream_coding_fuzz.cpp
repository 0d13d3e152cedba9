// The fast paths of a BinHex stream on the fuzzer's bytes: the group coder by
// each coder this processor runs against the six-bit grouping bit by bit,
// and the direct CRC by each coder, whole and split, against the augmented
// register stepped byte by byte. The first byte picks the method of the
// groups and the place of the split. The bytes lie in memory of exactly
// their size, so a read beyond them stops the run.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "codec/alphabets.h"
#include "codec/checksums.h"
#include "codec/line_coding.h"

namespace {

using codec::CodeMethod;
using codec::CrcCoder;
using codec::LineCoder;

void Check(bool same) {
    if (!same) {
        __builtin_trap();
    }
}

std::string GroupsBitByBit(CodeMethod method, const uint8_t* in, int32_t groups) {
    const char* alphabet = codec::Alphabet(method);
    std::string text;
    for (int32_t value = 0; value < 4 * groups; ++value) {
        int bits = 0;
        for (int32_t bit = 6 * value; bit < 6 * value + 6; ++bit) {
            bits = bits << 1 | ((in[bit / 8] >> (7 - bit % 8)) & 1);
        }
        text += alphabet[bits];
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    static constexpr CodeMethod kMethods[] = {CodeMethod::BinHex, CodeMethod::UU, CodeMethod::XX,
                                              CodeMethod::MIME};
    const CodeMethod method = kMethods[data[0] & 3];
    const std::vector<uint8_t> bytes(data + 1, data + size);
    const size_t count = bytes.size();

    const auto groups = static_cast<int32_t>(count / 3);
    const std::string expected = GroupsBitByBit(method, bytes.data(), groups);
    const std::vector<uint8_t> exact(bytes.begin(), bytes.begin() + 3 * groups);
    for (const LineCoder coder : {LineCoder::TABLES, LineCoder::AVX2}) {
        if (!codec::LineCoderRuns(coder)) {
            continue;
        }
        codec::UseLineCoder(coder);
        std::vector<char> out(expected.size());
        Check(codec::EncodeGroups(method, exact.data(), groups, out.data()) == 4 * groups);
        Check(groups == 0 || std::memcmp(out.data(), expected.data(), expected.size()) == 0);
    }
    codec::UseLineCoder(codec::BestLineCoder());

    // The augmented register stepped byte by byte and finished gives the
    // direct CRC of what it stepped, so of the bytes before the split and of
    // all of them.
    const size_t split = count == 0 ? 0 : (data[0] * 37u) % (count + 1);
    const uint16_t before = codec::CrcFinish(codec::CrcSteps(bytes.data(), split, 0));
    const uint16_t whole = codec::CrcFinish(codec::CrcSteps(bytes.data(), count, 0));
    for (const CrcCoder coder : {CrcCoder::TABLES, CrcCoder::CLMUL}) {
        if (!codec::CrcCoderRuns(coder)) {
            continue;
        }
        Check(codec::DirectCrcBy(coder, bytes.data(), count, 0) == whole);
        Check(codec::DirectCrcBy(coder, bytes.data(), split, 0) == before);
        Check(codec::DirectCrcBy(coder, bytes.data() + split, count - split, before) == whole);
    }
    Check(codec::DirectCrc(bytes.data(), count, 0) == whole);
    return 0;
}
