// The per-line work of decoding: CheckDataEnd and DecodeTextLine over the
// lines of 16 MiB of random data coded as UU, XX and MIME base64 (the lines in
// memory, as the line reader delivers them), with every sum stepped.
// Instructions per decoded byte, one pass over the data:
//   valgrind --tool=callgrind build/release/bin/decodeline_bench
//     --benchmark_filter=DecodeTextLineUU --benchmark_min_time=0
// (one command line) and divide the instructions of DecodeTextLine by 16 MiB.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "codec/file_formats.h"
#include "codec/line_coding.h"
#include "data_end.h"
#include "jobcore/jobstate.h"
#include "line_decoding.h"

namespace {

constexpr size_t DATA_SIZE = size_t{16} << 20;

// The data coded line by line; each line as the reader delivers it (with a
// single line-end character).
std::vector<std::string> CodedLines(codec::CodeMethod method) {
    std::vector<uint8_t> bytes(DATA_SIZE);
    std::mt19937_64 generator(20240612);
    for (auto& byte : bytes) {
        byte = static_cast<uint8_t>(generator());
    }
    std::vector<std::string> lines;
    char text[codec::LINE_BUFFER_SIZE];
    codec::EncodeSums sums;
    for (size_t offset = 0; offset < bytes.size(); offset += codec::BLOCK_SIZE) {
        const size_t left = bytes.size() - offset;
        const int count = left < codec::BLOCK_SIZE ? static_cast<int>(left) : codec::BLOCK_SIZE;
        const int length =
            codec::EncodeLine(method, bytes.data() + offset, count, "\r", text, sums);
        lines.emplace_back(text, static_cast<size_t>(length));
    }
    return lines;
}

void DecodeLines(benchmark::State& state, codec::CodeMethod method, bool classify) {
    const std::vector<std::string> lines = CodedLines(method);
    TheJob().codeMethod = method;
    TheJob().fileFormat = codec::FORMAT_SINGLE_FILE;
    decoder::DecodeContext context;
    decoder::LineBuffer line;
    uint8_t out[decoder::DECODED_LINE_MAX];
    int64_t decoded = 0;
    for (auto _ : state) {
        PartRecord record;
        for (const std::string& text : lines) {
            std::memcpy(line, text.c_str(), text.size() + 1);
            if (classify) {
                int16_t trailerPart = 0;
                int16_t trailerTotal = 0;
                if (decoder::CheckDataEnd(context, line, 1, trailerPart, trailerTotal, -1) !=
                    decoder::DATA_LINE) {
                    state.SkipWithError("a data line was not classed as data");
                    return;
                }
            }
            decoded += decoder::DecodeTextLine(context, line, out, record, false);
            benchmark::DoNotOptimize(out);
        }
        benchmark::DoNotOptimize(record);
    }
    benchmark::DoNotOptimize(context.fileSumActual);
    state.counters["MB/s"] =
        benchmark::Counter(static_cast<double>(decoded) / 1e6, benchmark::Counter::kIsRate);
    state.SetBytesProcessed(decoded);
}

void BM_DecodeTextLineUU(benchmark::State& state) {
    DecodeLines(state, codec::CodeMethod::UU, false);
}
void BM_DecodeTextLineXX(benchmark::State& state) {
    DecodeLines(state, codec::CodeMethod::XX, false);
}
void BM_DecodeTextLineMIME(benchmark::State& state) {
    DecodeLines(state, codec::CodeMethod::MIME, false);
}
void BM_CheckAndDecodeUU(benchmark::State& state) {
    DecodeLines(state, codec::CodeMethod::UU, true);
}
void BM_CheckAndDecodeMIME(benchmark::State& state) {
    DecodeLines(state, codec::CodeMethod::MIME, true);
}

BENCHMARK(BM_DecodeTextLineUU)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeTextLineXX)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeTextLineMIME)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckAndDecodeUU)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckAndDecodeMIME)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
