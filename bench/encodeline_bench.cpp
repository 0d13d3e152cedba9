// EncodeLine over 64 MiB of random data, block by block as the encoder reads
// it, with both running sums; and EncodeFullLines, 32 lines a call as the
// encode job calls it, with each coder this processor runs and without the
// sums, and with the sums. Compare with coreutils base64 on the same data:
//   head -c 67108864 /dev/urandom > /tmp/random.bin
//   time base64 /tmp/random.bin > /dev/null
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "codec/line_coding.h"

namespace {

constexpr size_t DATA_SIZE = size_t{64} << 20;

const std::vector<uint8_t>& RandomData() {
    static const std::vector<uint8_t> data = [] {
        std::vector<uint8_t> bytes(DATA_SIZE);
        std::mt19937_64 generator(20240611);
        for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
            const uint64_t word = generator();
            for (int k = 0; k < 8; ++k) {
                bytes[i + k] = static_cast<uint8_t>(word >> (8 * k));
            }
        }
        return bytes;
    }();
    return data;
}

void EncodeWholeBuffer(benchmark::State& state, codec::CodeMethod method) {
    const std::vector<uint8_t>& data = RandomData();
    char line[codec::LINE_BUFFER_SIZE];
    for (auto _ : state) {
        codec::EncodeSums sums;
        int64_t characters = 0;
        for (size_t offset = 0; offset < data.size(); offset += codec::BLOCK_SIZE) {
            const size_t left = data.size() - offset;
            const int count = left < codec::BLOCK_SIZE ? static_cast<int>(left) : codec::BLOCK_SIZE;
            characters += codec::EncodeLine(method, data.data() + offset, count, "\n", line, sums);
            benchmark::DoNotOptimize(line);
        }
        benchmark::DoNotOptimize(characters);
        benchmark::DoNotOptimize(sums);
    }
    const double bytes = static_cast<double>(data.size()) * static_cast<double>(state.iterations());
    state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_EncodeLineUU(benchmark::State& state) {
    EncodeWholeBuffer(state, codec::CodeMethod::UU);
}
void BM_EncodeLineMIME(benchmark::State& state) {
    EncodeWholeBuffer(state, codec::CodeMethod::MIME);
}

BENCHMARK(BM_EncodeLineUU)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EncodeLineMIME)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The whole buffer in calls of 32 full lines (the last, short line left out)
// with one coder; `coder` -1: the sums with whatever coder.
void EncodeFullLines(benchmark::State& state, codec::CodeMethod method) {
    const int coder = static_cast<int>(state.range(0));
    const bool withSums = coder < 0;
    if (!withSums && !codec::LineCoderRuns(static_cast<codec::LineCoder>(coder))) {
        state.SkipWithError("this processor does not run the coder");
        return;
    }
    codec::UseLineCoder(withSums ? codec::BestLineCoder() : static_cast<codec::LineCoder>(coder));
    const std::vector<uint8_t>& data = RandomData();
    constexpr int LINES = 32;
    constexpr size_t STEP = size_t{LINES} * codec::BLOCK_SIZE;
    std::vector<char> text(LINES * (codec::LINE_CHARS_MAX + 1));
    for (auto _ : state) {
        codec::EncodeSums sums;
        int64_t characters = 0;
        for (size_t offset = 0; offset + STEP + codec::FULL_LINES_SLACK <= data.size();
             offset += STEP) {
            characters += codec::EncodeFullLines(method, data.data() + offset, LINES, "\n", 1,
                                                 text.data(), sums, withSums);
            benchmark::DoNotOptimize(text.data());
        }
        benchmark::DoNotOptimize(characters);
        benchmark::DoNotOptimize(sums);
    }
    codec::UseLineCoder(codec::BestLineCoder());
    const double bytes = static_cast<double>(data.size()) * static_cast<double>(state.iterations());
    state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_EncodeFullLinesUU(benchmark::State& state) {
    EncodeFullLines(state, codec::CodeMethod::UU);
}
void BM_EncodeFullLinesMIME(benchmark::State& state) {
    EncodeFullLines(state, codec::CodeMethod::MIME);
}

// Arguments: -1 with the sums, else the coder (0 tables, 1 AVX2).
BENCHMARK(BM_EncodeFullLinesUU)->DenseRange(-1, 1)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_EncodeFullLinesMIME)->DenseRange(-1, 1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
