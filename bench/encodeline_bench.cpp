// EncodeLine over 64 MiB of random data, block by block as the encoder reads
// it, with both running sums. Compare with coreutils base64 on the same data:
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

}  // namespace

BENCHMARK_MAIN();
