// The home scene of the real app (desktop wiring, embedded services, headless at 1920 x 1080) on a
// data folder of 100,000 tags, showing a tag with 9 links:
// - BM_HomeFrame/0 and /2: the time of one frame (the Director's frame and a pixel read back, so
//   that Mesa really finishes it), median and 99th percentile over 600 frames, with Mesa's
//   default number of render threads and with LP_NUM_THREADS=2; and the process's peak resident
//   memory by then, with its anonymous and file-backed parts (SQLite maps the database file).
// - BM_SearchRoundTrip: from the frame in which the typing pause ends (the search starts) to the
//   first drawn frame with the found tag's bubbles on the ring, frames drawn back to back; and
//   the longest frame from the pause's end to 30 frames after the bubbles (the largest over all
//   searches, and the median of each search's longest); beside them, as the reference measured
//   in the same run, the frames of the home scene with nothing to do (30 after each search).
//
// Each measurement runs in a child process of its own (this program with --child=...), so that
// Mesa reads its thread count at start and the memory figure is the home scene's alone.

#include "bench/common/BenchData.h"

#include "app/AppShell.h"
#include "app/desktop/DesktopWiring.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Scene.h"
#include "engine/core/Touch.h"
#include "engine/platform/SdlView.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "host/desktop/DesktopHost.h"
#include "scenes/HomeScene.h"
#include "widgets/Bubble.h"
#include "widgets/BubblesBox.h"
#include "widgets/SearchBox.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using namespace quorb;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kNineLinks = "ninelinks";
constexpr int kMeasuredFrames = 600;
constexpr int kSearches = 20;

// The shown tag: custom colours, a description and 9 links of 9 types.
Tag nineLinkTag() {
    Tag tag;
    tag.key = "bench-nine";
    tag.tag = kNineLinks;
    tag.enabled = true;
    tag.customColorsEnabled = true;
    tag.color1 = "#E76F51", tag.color2 = "#2A9D8F", tag.color3 = "#E9C46A", tag.color4 = "#264653";
    tag.description = "Nine links on the ring";
    for (int i = 0; i < 9; ++i) {
        Link link;
        link.key = "bench-nine-link" + std::to_string(i);
        link.type = i + 1;
        link.url = "ninelinks" + std::to_string(i);
        link.description = "Link " + std::to_string(i + 1);
        link.position = i;
        link.enabled = true;
        tag.links.push_back(link);
    }
    return tag;
}

fs::path dataFolder() { return bench::manyTagsFolder("home-data", {nineLinkTag()}); }

double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

// The app on a copy of the data folder, headless at 1920 x 1080, frame by frame.
class App {
public:
    bool start() {
        // A copy: the runs write (launch counts, counters, history), the folder stays as built.
        char pattern[] = "/tmp/quorb-bench-home-XXXXXX";
        if (!mkdtemp(pattern)) return false;
        _dir = pattern;
        fs::copy(dataFolder(), _dir, fs::copy_options::recursive);
        std::string why;
        if (!engine::initSdlVideo(true, &why)) return false;
        DesktopWiring wiring;
        wiring.dataDir = _dir;
        wiring.seedDir = services::defaultSeedDir();
        wiring.host.useFilePicker = false;
        _host = installDesktopWiring(wiring, &why);
        if (!_host) return false;
        nativeEntry();
        AppShell* shell = AppShell::getInstance();
        engine::Application::SurfaceOptions surface;
        surface.frameSize = engine::Size(1920, 1080);
        surface.headless = true;
        shell->setSurfaceOptions(surface);
        shell->start();
        return dynamic_cast<engine::SdlView*>(director()->getView()) != nullptr;
    }

    ~App() {
        if (_host) {
            AppShell::shutdown();
            _host.reset();
            removeDesktopWiring();
        }
        std::error_code ignored;
        if (!_dir.empty()) fs::remove_all(_dir, ignored);
    }

    engine::Director* director() const { return engine::Director::getInstance(); }

    // One frame, finished by reading a pixel back.
    void frame(float dt = 1.0f / 60.0f) {
        const auto start = Clock::now();
        director()->mainLoop(dt);
        auto* view = dynamic_cast<engine::SdlView*>(director()->getView());
        benchmark::DoNotOptimize(view->getRenderer()->readPixel(960, 540));
        lastFrameMs = millisSince(start);
        worstFrameMs = std::max(worstFrameMs, lastFrameMs);
    }
    double lastFrameMs = 0;
    // The longest frame since it was last set to 0.
    double worstFrameMs = 0;

    // Frames until `done` holds, at most `seconds` of real time.
    bool frameUntil(const std::function<bool()>& done, double seconds = 20) {
        const auto start = Clock::now();
        while (!done()) {
            if (millisSince(start) > seconds * 1000) return false;
            frame();
        }
        return true;
    }

    HomeScene* home() const {
        engine::Scene* scene = director()->getRunningScene();
        if (!scene || director()->getNextScene()) return nullptr;
        for (engine::Node* child : scene->getChildren())
            if (auto* layer = dynamic_cast<HomeScene*>(child)) return layer;
        return nullptr;
    }

    // The field attached and the keyboard up, as a tap on the logo does; the name typed.
    void type(const std::string& name) {
        HomeScene* scene = home();
        engine::Sprite* logo = scene->getSearchBox()->getQuorbLogo();
        const engine::Size size = logo->getContentSize();
        const engine::Vec2 at =
            logo->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
        auto* events = director()->getEventDispatcher();
        for (int i = 0;
             i < 120 && !(director()->isSoftKeyboardVisible() && director()->getTextInput() &&
                          scene->getSearchBox()->getInputText().empty());
             ++i) {
            if (i % 10 == 0) {
                events->dispatchTouch(engine::TouchPhase::Began, 0, at);
                events->dispatchTouch(engine::TouchPhase::Ended, 0, at);
            }
            frame();
        }
        director()->insertText(name);
    }

    // The tag's bubbles are on the ring.
    bool ringShown() const {
        HomeScene* scene = home();
        return scene && scene->tagShown && scene->getBubblesBox()->getBubble(0) != nullptr;
    }

private:
    fs::path _dir;
    std::shared_ptr<DesktopHost> _host;
};

// Home with the nine-link tag found and its bubbles settled.
bool homeWithTag(App& app) {
    if (!app.start()) return false;
    if (!app.frameUntil([&] { return app.home() != nullptr; })) return false;
    app.home()->performTagSearchForCallback(kNineLinks);
    if (!app.frameUntil([&] { return app.ringShown(); })) return false;
    for (int i = 0; i < 180; ++i) app.frame();
    return true;
}

// A "Name:  N kB" line of /proc/self/status, in MB.
double statusMb(const char* name) {
    FILE* f = std::fopen("/proc/self/status", "r");
    char line[256];
    long kb = -1;
    while (f && std::fgets(line, sizeof line, f))
        if (std::strncmp(line, name, std::strlen(name)) == 0)
            kb = std::atol(line + std::strlen(name));
    if (f) std::fclose(f);
    return double(kb) / 1024.0;
}

int childFrames() {
    App app;
    if (!homeWithTag(app)) return 1;
    std::vector<double> times;
    for (int i = 0; i < kMeasuredFrames; ++i) {
        const auto start = Clock::now();
        app.frame();
        times.push_back(millisSince(start));
    }
    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    // The resident memory in all, and its parts: the anonymous (the app's own heap, Mesa's
    // buffers) and the file-backed (the database file mapped by SQLite, the libraries).
    std::printf("median_ms %f\np99_ms %f\npeak_rss_MB %f\nrss_anon_MB %f\nrss_file_MB %f\n",
                percentile(times, 0.5), percentile(times, 0.99), double(usage.ru_maxrss) / 1024.0,
                statusMb("RssAnon:"), statusMb("RssFile:"));
    return 0;
}

int childSearch() {
    App app;
    if (!homeWithTag(app)) return 1;
    std::vector<double> trips, worst, idle;
    const char* names[] = {"lunabakery", kNineLinks};
    for (int i = 0; i < kSearches; ++i) {
        app.type(names[i % 2]);
        HomeScene* home = app.home();
        if (!home || !home->typingPending) return 2;
        // The pause, frame by frame: the frame in which it ends starts the search.
        Clock::time_point start;
        app.worstFrameMs = 0;
        while (home->typingPending) {
            start = Clock::now();
            app.frame();
        }
        if (!app.frameUntil([&] { return app.ringShown(); })) return 3;
        trips.push_back(millisSince(start));
        if (std::getenv("QUORB_BENCH_VERBOSE"))
            std::fprintf(stderr, "trip %.1f ms\n", trips.back());
        // The rest of the search's work (the tag's picture, its logo in its colours) lands in
        // the next frames.
        for (int f = 0; f < 30; ++f) app.frame();
        worst.push_back(app.worstFrameMs);
        // The reference, in the same run: frames of the home scene with nothing to do.
        for (int f = 0; f < 30; ++f) {
            app.frame();
            idle.push_back(app.lastFrameMs);
        }
    }
    std::printf(
        "median_ms %f\np99_ms %f\nworst_frame_ms %f\nworst_frame_p50_ms %f\nidle_frame_p50_ms "
        "%f\nidle_frame_p99_ms %f\n",
        percentile(trips, 0.5), percentile(trips, 0.99), percentile(worst, 1.0),
        percentile(worst, 0.5), percentile(idle, 0.5), percentile(idle, 0.99));
    return 0;
}

// Runs this program as a child for one measurement; its "name value" lines.
std::map<std::string, double> runChild(const std::string& mode, const char* threads) {
    std::map<std::string, double> figures;
    int fds[2];
    if (pipe(fds) != 0) return figures;
    std::vector<std::string> args = {"/proc/self/exe", "--child=" + mode};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "LP_NUM_THREADS=", 15) != 0) env.push_back(*e);
    if (threads) env.push_back(std::string("LP_NUM_THREADS=") + threads);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return figures;
    }
    FILE* out = fdopen(fds[0], "r");
    char name[64];
    double value = 0;
    char line[256];
    while (std::fgets(line, sizeof line, out))
        if (std::sscanf(line, "%63s %lf", name, &value) == 2) figures[name] = value;
    fclose(out);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) figures.clear();
    return figures;
}

void report(benchmark::State& state, const std::map<std::string, double>& figures) {
    for (const auto& [name, value] : figures) state.counters[name] = value;
}

// Argument: Mesa's render threads, 0 for its default.
void BM_HomeFrame(benchmark::State& state) {
    dataFolder();
    const std::string threads = std::to_string(state.range(0));
    std::map<std::string, double> figures;
    for (auto _ : state) {
        figures = runChild("frames", state.range(0) ? threads.c_str() : nullptr);
        if (figures.empty()) {
            state.SkipWithError("the home scene did not show the tag");
            return;
        }
        state.SetIterationTime(figures["median_ms"] / 1000.0);
    }
    report(state, figures);
}
BENCHMARK(BM_HomeFrame)
    ->Arg(0)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_SearchRoundTrip(benchmark::State& state) {
    dataFolder();
    std::map<std::string, double> figures;
    for (auto _ : state) {
        figures = runChild("search", nullptr);
        if (figures.empty()) {
            state.SkipWithError("a search did not show its tag");
            return;
        }
        state.SetIterationTime(figures["median_ms"] / 1000.0);
    }
    report(state, figures);
}
BENCHMARK(BM_SearchRoundTrip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--child=frames") == 0) return childFrames();
    if (argc == 2 && std::strcmp(argv[1], "--child=search") == 0) return childSearch();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
