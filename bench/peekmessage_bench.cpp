// PeekMessage with nothing queued, as the engines call it after every line:
// ten million calls, with a window and Qt's application alive.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/user.h"

namespace {

LRESULT IdleProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(window, message, wParam, lParam);
}

HWND MainWindow() {
    // Made on the first call and kept for the rest of the run, so both benchmarks peek with the
    // same window alive.
    static HWND window = [] {
        // Without a display to connect to, Qt needs its offscreen platform; it reads the variable
        // when its application starts, so this precedes the first window call.
        if (getenv("DISPLAY") == nullptr && getenv("WAYLAND_DISPLAY") == nullptr) {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        }
        WNDCLASS wc{};
        wc.lpfnWndProc = IdleProc;
        wc.lpszClassName = "BenchWindow";
        RegisterClass(&wc);
        HWND made = CreateWindow("BenchWindow", "bench", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                 nullptr, nullptr, GetProgramInstance(), nullptr);
        ShowWindow(made, SW_SHOWNORMAL);
        return made;
    }();
    return window;
}

void BM_PeekMessageIdle(benchmark::State& state) {
    MainWindow();
    MSG msg;
    // Takes out what creating and showing the window queued, so that the timed loop starts with an
    // empty queue.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessage(&msg);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    }
}
BENCHMARK(BM_PeekMessageIdle)->Iterations(10'000'000);

// The engines' pump: four looks per line.
void BM_ProcessPendingFour(benchmark::State& state) {
    MainWindow();
    MSG msg;
    for (auto _ : state) {
        for (int i = 0; i < 4; ++i) {
            // A message still waiting is dispatched inside the timed loop.
            if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
        }
    }
}
// 2,500,000 rounds of 4 peeks make 10,000,000, as many as BM_PeekMessageIdle; the time reported
// per iteration covers four calls.
BENCHMARK(BM_ProcessPendingFour)->Iterations(2'500'000);

}  // namespace

BENCHMARK_MAIN();
