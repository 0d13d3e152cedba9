// The encode job on one input file, as the program runs it without a main
// window: encode_job_bench METHOD INPUT OUTPUT, METHOD one of uu, xx, mime,
// binhex; the output is a Single File with LF line ends. Prints the time the
// job took and its throughput. bench/encode_vs_peers.sh runs it beside the
// peers.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "encoder/encoder.h"
#include "kavril3.h"
#include "platform/user.h"
#include "shellcore/jobstate.h"
#include "shellcore/settings.h"

namespace {

int MethodSetting(const char* name) {
    if (std::strcmp(name, "uu") == 0) {
        return METHOD_UU;
    }
    if (std::strcmp(name, "xx") == 0) {
        return METHOD_XX;
    }
    if (std::strcmp(name, "mime") == 0) {
        return METHOD_MIME;
    }
    if (std::strcmp(name, "binhex") == 0) {
        return METHOD_BINHEX;
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    InitProgram(argc, argv);
    const int method = argc == 4 ? MethodSetting(argv[1]) : -1;
    if (method < 0) {
        std::fprintf(stderr, "usage: %s uu|xx|mime|binhex INPUT OUTPUT\n", argv[0]);
        return 2;
    }
    Settings& settings = TheSettings();
    settings.encodetype = 3;  // Single File
    settings.encodemethod = static_cast<int16_t>(method);
    settings.encodecrlf = EOL_LF;
    settings.encodechecksum = 0;
    settings.overwriteexisting = 1;
    settings.usedefaultnames = 1;
    SetText(Job().inputPath, argv[2]);
    SetText(Job().outputOverride, argv[3]);
    const int16_t input = KVLOPEN(argv[2], OF_READ, 0);
    if (input < 0) {
        std::fprintf(stderr, "cannot open %s\n", argv[2]);
        return 1;
    }
    const long size = FileSizeOfHandle(input);
    const auto start = std::chrono::steady_clock::now();
    const int result = encoder::EncodeJob(nullptr, input, 0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: %ld bytes in %.3f s, %.1f MB/s, result %d\n", argv[1], size, seconds,
                static_cast<double>(size) / seconds / 1e6, result);
    return result == 0 ? 0 : 1;
}
