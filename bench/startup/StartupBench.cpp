// The desktop program's start-up: from starting the process to its first drawn frame, headless at
// 1280 x 720, on a data folder of 100,000 tags (built once under build/bench/ and kept), and the
// process's peak resident memory over a run of one second.
#include "backend/contract/Variant.h"
#include "model/Tag.h"
#include "services/EmbeddedServices.h"
#include "services/TreeStore.h"

#include <benchmark/benchmark.h>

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

constexpr int kTags = 100000;

// A seeded data folder with kTags more tags, each with every field of a new tag.
fs::path dataFolder() {
    const fs::path dir = fs::path(QUORB_ARTIFACT_DIR).parent_path() / "bench" / "startup-data";
    const fs::path done = dir / "complete";
    if (fs::exists(done)) return dir;
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
        // The catalogue first, as the program seeds a new folder.
        services::EmbeddedOptions options(dir);
        options.seedDir = services::defaultSeedDir();
        services::createEmbeddedApp(options);
    }
    {
        services::TreeStore store(dir / "database.sqlite");
        store.begin();
        for (int i = 0; i < kTags; ++i) {
            Tag tag;
            tag.tag = "bench" + std::to_string(i);
            tag.ownerKey = "owner" + std::to_string(i % 5000);
            tag.enabled = true;
            char key[32];
            std::snprintf(key, sizeof key, "/tags/-Bench%010d", i);
            store.write(key, backend::Variant(tag.toMap()));
            if (i % 20000 == 19999) {
                store.commit();
                store.begin();
            }
        }
        store.commit();
    }
    std::ofstream(done) << "ok\n";
    return dir;
}

struct Run {
    double firstFrameSeconds = -1;
    long peakRssKb = 0;
};

// One run of the program: `frames` frames, timing the line it prints after its first frame.
Run runProgram(const fs::path& data, int frames) {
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
        if (run.firstFrameSeconds < 0 && std::string(line).find("first frame") != std::string::npos)
            run.firstFrameSeconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
