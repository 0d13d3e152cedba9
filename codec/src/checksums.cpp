#include "codec/checksums.h"

namespace codec {

uint16_t SumRSteps(const uint8_t* data, size_t count, uint16_t sum) {
    for (size_t i = 0; i < count; ++i) {
        sum = SumRStep(data[i], sum);
    }
    return sum;
}

uint16_t CrcSteps(const uint8_t* data, size_t count, uint16_t crc) {
    for (size_t i = 0; i < count; ++i) {
        crc = CrcStep(data[i], crc);
    }
    return crc;
}

void SumSectionLine(EncodeSums& sums, std::string_view line) {
    uint16_t sum = sums.sectionSum;
    for (const char c : line) {
        sum = SumRStep(static_cast<uint8_t>(c), sum);
    }
    sums.sectionSum = SumRStep('\n', sum);
    sums.sectionSize += static_cast<int64_t>(line.size()) + 1;
}

}  // namespace codec
