// The desktop program's start-up: from starting the process to its first drawn frame, and to the
// home scene's first drawn frame, headless at 1280 x 720, on a data folder of 100,000 tags
// (bench/common/BenchData.h; past the intro, so that the splash leads home), and the
// process's peak resident memory over a run of one second.
#include "bench/common/BenchData.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using namespace quorb;

namespace {

// The seeded folder with 100,000 more tags, past the intro.
fs::path dataFolder() { return bench::manyTagsFolder("startup-data-home"); }

struct Run {
    double firstFrameSeconds = -1;
    long peakRssKb = 0;
};

// One run of the program: `frames` frames, timing the line it prints once `drawn` ("first frame",
// "home scene") has been drawn; the run is ended there with SIGTERM when `endThere`.
Run runProgram(const fs::path& data, int frames, const std::string& drawn = "first frame",
               bool endThere = false) {
    Run run;
    int fds[2];
    if (pipe(fds) != 0) return run;
    std::vector<std::string> args = {QUORB_PROGRAM, "--headless",           "--size",
                                     "1280x720",    "--data-dir",           data.string(),
                                     "--frames",    std::to_string(frames), "--timings"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return run;
    }
    FILE* out = fdopen(fds[0], "r");
    char line[256];
    while (std::fgets(line, sizeof line, out)) {
        if (run.firstFrameSeconds < 0 &&
            std::string(line).find(drawn + " drawn") != std::string::npos) {
            run.firstFrameSeconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (endThere) kill(pid, SIGTERM);
        }
    }
    fclose(out);
    int status = 0;
    struct rusage usage = {};
    wait4(pid, &status, 0, &usage);
    run.peakRssKb = usage.ru_maxrss;
    return run;
}

void BM_StartToFirstFrame(benchmark::State& state) {
    const fs::path data = dataFolder();
    long peak = 0;
    for (auto _ : state) {
        const Run run = runProgram(data, 1);
        if (run.firstFrameSeconds < 0) {
            state.SkipWithError("the program drew no frame");
            return;
        }
        state.SetIterationTime(run.firstFrameSeconds);
        peak = std::max(peak, run.peakRssKb);
    }
    state.counters["peak_rss_MB"] = double(peak) / 1024.0;
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The splash waits a second before its checks and a second after them, by design; the rest of
// the way to the home scene is the app's own.
constexpr double kSplashWaitSeconds = 2.0;

// Cold start to the home scene: the process started, the splash's checks and loads, the home
// scene's first frame drawn.
void BM_StartToHomeFrame(benchmark::State& state) {
    const fs::path data = dataFolder();
    long peak = 0;
    double total = 0;
    for (auto _ : state) {
        const Run run = runProgram(data, 3600, "home scene", true);
        if (run.firstFrameSeconds < 0) {
            state.SkipWithError("the program did not reach the home scene");
            return;
        }
        state.SetIterationTime(run.firstFrameSeconds);
        total += run.firstFrameSeconds;
        peak = std::max(peak, run.peakRssKb);
    }
    state.counters["peak_rss_MB"] = double(peak) / 1024.0;
    if (state.iterations() > 0)
        state.counters["beyond_splash_wait_ms"] =
            (total / double(state.iterations()) - kSplashWaitSeconds) * 1000.0;
}
BENCHMARK(BM_StartToHomeFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// A second of frames: the splash with its animations, the catalogue loaded.
void BM_PeakRssOverOneSecond(benchmark::State& state) {
    const fs::path data = dataFolder();
    long peak = 0;
    for (auto _ : state) peak = std::max(peak, runProgram(data, 60).peakRssKb);
    state.counters["peak_rss_MB"] = double(peak) / 1024.0;
}
BENCHMARK(BM_PeakRssOverOneSecond)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
