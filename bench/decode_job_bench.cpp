// The decode job on one input file, as the program runs it without a main
// window and with no one to ask: decode_job_bench INPUT [DECODEMETHOD], in
// the directory
// that is to receive the decoded file (the name the input carries), with the
// method found from the data unless the decodemethod setting (180 to 185) is
// given. Prints the result, the time the job took and
// the input's throughput (the job alone; bench/tressil_vs_peers.sh runs the
// whole program beside the peers).
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "decoder/decoder.h"
#include "jobcore/jobstate.h"
#include "jobcore/settings.h"
#include "kavril3.h"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: decode_job_bench INPUT [DECODEMETHOD]\n");
        return 2;
    }
    ResetSettings();
    ResetJobState();
    Settings& settings = TheSettings();
    settings.usedefaultnames = 1;
    settings.overwriteexisting = 1;
    settings.decodemethod = argc == 3 ? static_cast<int16_t>(std::atoi(argv[2])) : METHOD_BY_DATA;
    JobState& job = TheJob();
    job.operation = codec::Operation::Decode;
    job.codeMethod =
        settings.decodemethod >= METHOD_UU && settings.decodemethod <= METHOD_BINHEX
            ? static_cast<codec::CodeMethod>(settings.decodemethod - METHOD_BUTTON_OFFSET)
            : codec::CodeMethod::Auto;
    SetText(job.inputPath, argv[1]);
    const int16_t input = KVLOPEN(argv[1], OF_READ, 12);
    if (input < 0) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    const LONG size = FileSizeOfHandle(input);
    const auto start = std::chrono::steady_clock::now();
    const int result = ResultCode(decoder::DecodeJob(nullptr, input, false));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("result %d, %s, %.3f s, %.1f MB/s of input\n", result, job.outputPath, seconds,
                static_cast<double>(size) / seconds / 1e6);
    return result == 0 ? 0 : 1;
}
