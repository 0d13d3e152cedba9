// The decode job's progress percentage, and the run of bytesRead values that
// give one percentage, so that the job tells progress without a division for
// every line.
#pragma once

#include <algorithm>
#include <cstdint>

namespace decoder {

// (bytesRead × 100 + 100) / inputSize, the quotient truncated, in 64 bits
// (sizes are 64-bit; bytesRead times 100 fits for any file below 80 PB).
// inputSize is at least 1.
constexpr int64_t ProgressPercent(int64_t bytesRead, int64_t inputSize) {
    return (bytesRead * 100 + 100) / inputSize;
}

// The bytesRead values from `from` up to, not including, `to`: every value
// of 0 or more among them, and no other, gives `percent`.
struct PercentSpan {
    int64_t from = 0;
    int64_t to = 0;
};

constexpr PercentSpan SpanOfPercent(int64_t percent, int64_t inputSize) {
    // The least bytesRead of 0 or more whose percentage reaches q: the
    // quotient reaches q once bytesRead × 100 + 100 reaches q × inputSize.
    auto least = [inputSize](int64_t q) {
        const int64_t need = q * inputSize - 100;
        const int64_t bytes = need > 0 ? (need + 99) / 100 : -(-need / 100);
        return std::max<int64_t>(bytes, 0);
    };
    return {least(percent), least(percent + 1)};
}

}  // namespace decoder
