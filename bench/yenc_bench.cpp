// yEnc coding alone (the codec, no file): random bytes coded in pieces of
// 8 KiB, as the encoder hands them over, and the text decoded in blocks of
// 64 KiB, as the decoder reads it; 64 MiB, which go to and from memory, and
// 256 KiB, which stay in the cache as a program's pieces do (the coder's own
// speed). Compare bench/yenc_vs_peers.sh for whole programs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "codec/yenc.h"

namespace {

constexpr size_t SIZE = 64 << 20;
constexpr size_t PIECE = 8192;
constexpr size_t BLOCK = 65535;

const std::vector<uint8_t>& Input() {
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> made(SIZE);
        std::mt19937 random(1);
        for (uint8_t& b : made) {
            b = static_cast<uint8_t>(random());
        }
        return made;
    }();
    return bytes;
}

size_t Encode(const std::vector<uint8_t>& in, size_t size, std::string& out) {
    codec::YEncLines lines;
    size_t m = 0;
    for (size_t at = 0; at < size; at += PIECE) {
        const size_t n = std::min(PIECE, size - at);
        m += codec::YEncEncode(in.data() + at, n, out.data() + m, lines, "\r\n", 2, at + n >= size);
    }
    return m;
}

void YEncEncode(benchmark::State& state) {
    const std::vector<uint8_t>& in = Input();
    const auto size = static_cast<size_t>(state.range(0));
    std::string out(codec::YEncEncodedMax(size, 2), '\0');
    for (auto _ : state) {
        benchmark::DoNotOptimize(Encode(in, size, out));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void YEncDecode(benchmark::State& state) {
    const std::vector<uint8_t>& in = Input();
    const auto size = static_cast<size_t>(state.range(0));
    std::string text(codec::YEncEncodedMax(size, 2), '\0');
    text.resize(Encode(in, size, text));
    std::vector<uint8_t> out(size + 64);
    for (auto _ : state) {
        codec::YEncReading reading;
        size_t at = 0;
        size_t got = 0;
        while (at < text.size()) {
            const size_t n = std::min(BLOCK, text.size() - at);
            const codec::YEncDecoded d = codec::YEncDecode(text.data() + at, n, out.data() + got,
                                                           reading, at + n >= text.size());
            at += d.consumed;
            got += d.produced;
        }
        benchmark::DoNotOptimize(got);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void Crc32(benchmark::State& state) {
    const std::vector<uint8_t>& in = Input();
    for (auto _ : state) {
        benchmark::DoNotOptimize(codec::Crc32(in.data(), in.size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

BENCHMARK(YEncEncode)->Arg(SIZE)->Arg(256 << 10)->Unit(benchmark::kMicrosecond);
BENCHMARK(YEncDecode)->Arg(SIZE)->Arg(256 << 10)->Unit(benchmark::kMicrosecond);
BENCHMARK(Crc32)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
