// What the engine services cost a job per line: the message pump with
// nothing waiting, the status line and progress without a main window, and
// the formatting of a message text.
#include <benchmark/benchmark.h>

#include "jobcore/jobstate.h"
#include "jobcore/services.h"
#include "shellui/window_seam.h"

namespace {

// The services as the program has them: over the window layer.
[[maybe_unused]] const bool windowSeam = (shellui::InstallWindowSeam(), true);

void BM_PumpWithNothingWaiting(benchmark::State& state) {
    ProcessPendingMessages(4);  // lets the layer make its Qt application first
    for (auto _ : state) {
        benchmark::DoNotOptimize(ProcessPendingMessages(4));
    }
}
BENCHMARK(BM_PumpWithNothingWaiting);

void BM_StatusLineWithoutWindow(benchmark::State& state) {
    TheJob().fileFormat = 3;
    int part = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SetStatusText(codec::Operation::Encode, codec::CodeMethod::UU,
                                               "/home/user/archive.zip", "/home/user/archive.uue",
                                               ++part % 99, 99));
    }
}
BENCHMARK(BM_StatusLineWithoutWindow);

void BM_ProgressWithoutWindow(benchmark::State& state) {
    int percent = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReportProgress(++percent % 101));
    }
}
BENCHMARK(BM_ProgressWithoutWindow);

}  // namespace

BENCHMARK_MAIN();
