// The encode job on one input file, as the program runs it without a main
// window: encode_job_bench METHOD INPUT OUTPUT, METHOD one of uu, xx, mime,
// binhex, or uu+sums and xx+sums for output with its checksum lines (the job
// then keeps the sum -r chains, which it leaves out when nothing prints
// them); the output is a Single File with LF line ends. Prints the time the
// job took and its throughput (the job alone; bench/tressil_vs_peers.sh runs
// the whole program beside the peers).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "encoder/encoder.h"
#include "jobcore/jobstate.h"
#include "jobcore/settings.h"
#include "kavril3.h"

namespace {

int MethodSetting(std::string_view name) {
    if (name == "uu") {
        return METHOD_UU;
    }
    if (name == "xx") {
        return METHOD_XX;
    }
    if (name == "mime") {
        return METHOD_MIME;
    }
    if (name == "binhex") {
        return METHOD_BINHEX;
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string_view name = argc == 4 ? argv[1] : "";
    const bool sums = name.ends_with("+sums");
    if (sums) {
        name.remove_suffix(5);
    }
    const int method = MethodSetting(name);
    if (method < 0 || (sums && method != METHOD_UU && method != METHOD_XX)) {
        std::fprintf(stderr, "usage: %s uu|xx|mime|binhex|uu+sums|xx+sums INPUT OUTPUT\n", argv[0]);
        return 2;
    }
    Settings& settings = TheSettings();
    settings.encodetype = 3;  // Single File
    settings.encodemethod = static_cast<int16_t>(method);
    settings.encodecrlf = EOL_LF;
    settings.encodechecksum = sums ? 1 : 0;
    settings.overwriteexisting = 1;
    settings.usedefaultnames = 1;
    SetText(TheJob().inputPath, argv[2]);
    SetText(TheJob().outputOverride, argv[3]);
    const int16_t input = KVLOPEN(argv[2], OF_READ, 0);
    if (input < 0) {
        std::fprintf(stderr, "cannot open %s\n", argv[2]);
        return 1;
    }
    const long size = FileSizeOfHandle(input);
    const auto start = std::chrono::steady_clock::now();
    const int result = ResultCode(encoder::EncodeJob(nullptr, input, 0));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: %ld bytes in %.3f s, %.1f MB/s, result %d\n", argv[1], size, seconds,
                static_cast<double>(size) / seconds / 1e6, result);
    return result == 0 ? 0 : 1;
}
