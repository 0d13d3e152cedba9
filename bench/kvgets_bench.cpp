// KVGETS over a 64 MiB text file in mode 12 (text lines ending in CR, LF or
// CR LF), as the decoder reads its input, beside `wc -l` on the same file.
//
//   build/release/bin/kvgets_bench
//
// Throughput is in bytes of the file per second. The file sits in the page
// cache after the first pass, so both sides measure line reading, not disk.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "kavril3.h"

extern char** environ;

namespace {

constexpr size_t kFileSize = 64u << 20;

// A text file of UU-style lines: 61 characters and a line end.
class TextFile {
  public:
    TextFile(const char* name, const char* lineEnd) {
        std::string pattern = (std::filesystem::temp_directory_path() / "kvgets-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        dir_ = pattern;
        path_ = dir_ + "/" + name;
        std::mt19937 random(42);
        std::string text;
        text.reserve(kFileSize + 64);
        while (text.size() < kFileSize) {
            text += 'M';
            for (int i = 0; i < 60; ++i) {
                text += static_cast<char>(' ' + 1 + random() % 64);
            }
            text += lineEnd;
        }
        text.resize(kFileSize);
        std::ofstream(path_, std::ios::binary) << text;
    }
    ~TextFile() { std::filesystem::remove_all(dir_); }
    const std::string& path() const { return path_; }

  private:
    std::string dir_;
    std::string path_;
};

const TextFile& LfFile() {
    static const TextFile file("lf.txt", "\n");
    return file;
}

const TextFile& CrLfFile() {
    static const TextFile file("crlf.txt", "\r\n");
    return file;
}

void ReadAllLines(benchmark::State& state, const TextFile& file) {
    LIBMAIN(std::to_string(state.range(0)).c_str());
    char line[257];
    int64_t lines = 0;
    for (auto _ : state) {
        const int16_t handle = KVLOPEN(file.path().c_str(), OF_SHARE_DENY_WRITE, 12);
        if (handle < 0) {
            state.SkipWithError("cannot open the file");
            break;
        }
        int count;
        while ((count = KVGETS(handle, line, 256)) > 0) {
            ++lines;
        }
        KVCLOSE(handle);
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(kFileSize));
    state.counters["lines"] = static_cast<double>(lines) / static_cast<double>(state.iterations());
    LIBMAIN(nullptr);
}

void BM_KvgetsLfLines(benchmark::State& state) {
    ReadAllLines(state, LfFile());
}
void BM_KvgetsCrLfLines(benchmark::State& state) {
    ReadAllLines(state, CrLfFile());
}

// `wc -l` on the same file, started as a process each time (its start-up is
// part of what it costs, a fraction of a millisecond).
void BM_WcL(benchmark::State& state) {
    const std::string& path = LfFile().path();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        char* const argv[] = {const_cast<char*>("wc"), const_cast<char*>("-l"),
                              const_cast<char*>(path.c_str()), nullptr};
        pid_t child;
        if (posix_spawnp(&child, "wc", &actions, nullptr, argv, environ) != 0) {
            state.SkipWithError("cannot start wc");
            break;
        }
        int status = 0;
        waitpid(child, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(kFileSize));
}

}  // namespace

BENCHMARK(BM_KvgetsLfLines)->Arg(8192)->Arg(32768)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KvgetsCrLfLines)->Arg(8192)->Arg(32768)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WcL)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
