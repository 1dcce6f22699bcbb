// The desktop program's start-up: from starting the process to its first drawn frame, and to the
// home scene's first drawn frame, headless at 1280 x 720, and the process's peak resident memory
// over a run of one second; each on the seeded folder (cases .../Small) and on one of 100,000
// more tags (.../100000; bench/common/BenchData.h; both past the intro, so that the splash leads
// home). Every iteration runs the program on both folders, one after the other, so that the
// ratio counters (100,000 tags against small, medians) compare runs made under the same load.
#include "bench/common/BenchData.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

// Case argument 0 is the seeded folder alone, any other the seeded folder with that many tags.
fs::path dataFolder(int64_t tags) {
    return tags == 0 ? bench::manyTagsFolder("startup-data-small", {}, 0)
                     : bench::manyTagsFolder("startup-data-home", {}, int(tags));
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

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

// Runs `one` on the case's folder and on the other one in every iteration; the case's own run
// gives the iteration time and peak memory, and the counters the ratios of the medians.
template <class F>
void sideBySide(benchmark::State& state, int tags, F one, bool timed) {
    const fs::path mine = dataFolder(tags), other = dataFolder(tags == 0 ? bench::kManyTags : 0);
    std::vector<double> mineSeconds, otherSeconds;
    long minePeak = 0, otherPeak = 0;
    for (auto _ : state) {
        const Run reference = one(other);
        const Run run = one(mine);
        if (timed && (run.firstFrameSeconds < 0 || reference.firstFrameSeconds < 0)) {
            state.SkipWithError("the program did not draw the frame");
            return;
        }
        if (timed) state.SetIterationTime(run.firstFrameSeconds);
        mineSeconds.push_back(run.firstFrameSeconds);
        otherSeconds.push_back(reference.firstFrameSeconds);
        minePeak = std::max(minePeak, run.peakRssKb);
        otherPeak = std::max(otherPeak, reference.peakRssKb);
    }
    state.counters["peak_rss_MB"] = double(minePeak) / 1024.0;
    if (tags != 0 && otherPeak > 0) {
        state.counters["peak_rss_ratio_to_small"] = double(minePeak) / double(otherPeak);
        if (timed && median(otherSeconds) > 0)
            state.counters["time_ratio_to_small"] = median(mineSeconds) / median(otherSeconds);
    }
    if (timed) state.counters["median_ms"] = median(mineSeconds) * 1000.0;
}

void BM_StartToFirstFrame(benchmark::State& state, int tags) {
    sideBySide(
        state, tags, [](const fs::path& data) { return runProgram(data, 1); }, true);
}
BENCHMARK_CAPTURE(BM_StartToFirstFrame, Small, 0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(BM_StartToFirstFrame, 100000, bench::kManyTags)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// Cold start to the home scene: the process started, the splash's checks and loads (the splash
// waits a second before its checks and a second after them, by design), the home scene's first
// frame drawn.
void BM_StartToHomeFrame(benchmark::State& state, int tags) {
    sideBySide(
        state, tags,
        [](const fs::path& data) { return runProgram(data, 3600, "home scene", true); }, true);
}
BENCHMARK_CAPTURE(BM_StartToHomeFrame, Small, 0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_StartToHomeFrame, 100000, bench::kManyTags)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// A second of frames: the splash with its animations, the catalogue loaded.
void BM_PeakRssOverOneSecond(benchmark::State& state, int tags) {
    sideBySide(
        state, tags, [](const fs::path& data) { return runProgram(data, 60); }, false);
}
BENCHMARK_CAPTURE(BM_PeakRssOverOneSecond, Small, 0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_PeakRssOverOneSecond, 100000, bench::kManyTags)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
