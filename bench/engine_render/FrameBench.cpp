// One full frame of a 1280 x 720 scene, headless: 60 tinted, scaled, turning sprites, 20, 80 or
// 320 labels (the argument), two gradient layers and one circular clip. Each iteration runs the Director's frame (update,
// actions, drawing) and reads one pixel back, so the GPU (or Mesa) really finishes the frame.
//
// QUORB_BENCH_FRAMES=N runs exactly N frames per benchmark instead of timing for a while, so that
// system calls counted from outside can be taken per frame: the brk calls of one frame are
//   (brk calls at N = 250) - (brk calls at N = 50), over 200, as `strace -f -c -e trace=brk` counts.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"
#include "engine/platform/SdlView.h"
#include "engine/render/ClippingNode.h"
#include "engine/render/DrawNode.h"
#include "engine/render/Label.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextAtlas.h"

namespace {

using namespace engine;

Texture* discTexture(int size) {
    std::vector<std::uint8_t> px(std::size_t(size) * size * 4);
    const float r = size * 0.5f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float d = std::hypot(x + 0.5f - r, y + 0.5f - r);
            const float a = std::clamp(r - d, 0.0f, 1.0f);
            std::uint8_t* p = &px[(std::size_t(y) * size + x) * 4];
            p[0] = p[1] = p[2] = std::uint8_t(200 + 55 * (y % 8 < 4));
            p[3] = std::uint8_t(a * 255);
        }
    }
    return Texture::create(Image(size, size, std::move(px)));
}

void fullFrame(benchmark::State& state, bool atlas) {
    TextAtlas::instance().setEnabled(atlas);
    Director* director = Director::getInstance();
    director->reset();
    director->setDesignResolutionSize(1280, 720, ResolutionPolicy::NoBorder);
    auto view = HeadlessView::create(Size(1280, 720));
    if (!view) {
        state.SkipWithError("no offscreen OpenGL context");
        return;
    }
    HeadlessView* headless = view.get();
    director->setView(std::move(view));

    Scene* scene = Scene::create();
    LayerGradient* back = LayerGradient::create(Color4B(87, 177, 255, 220),
                                                Color4B(38, 50, 56, 220), Vec2(0.5f, -0.5f));
    scene->addChild(back);
    LayerGradient* overlay =
        LayerGradient::create(Color4B(255, 255, 255, 60), Color4B(0, 0, 0, 0), Vec2(0, 1));
    scene->addChild(overlay);

    Texture* disc = discTexture(128);
    std::vector<Sprite*> sprites;
    for (int i = 0; i < 60; ++i) {
        Sprite* s = Sprite::createWithTexture(disc);
        s->setPosition(Vec2(60.0f + float(i % 12) * 100.0f, 80.0f + float(i / 12) * 120.0f));
        s->setColor(
            Color3B(std::uint8_t(40 * i), std::uint8_t(255 - 3 * i), std::uint8_t(90 + 2 * i)));
        s->setScale(0.6f + 0.01f * float(i));
        s->setOpacity(std::uint8_t(160 + i));
        scene->addChild(s);
        sprites.push_back(s);
    }
    // A grid of 4k x 5k labels, k = sqrt(count / 20): the spacing shrinks as the count grows.
    const int labels = int(state.range(0));
    const int k = std::max(1, int(std::lround(std::sqrt(labels / 20.0))));
    for (int i = 0; i < labels; ++i) {
        Label* l = Label::createWithTTF("Label number " + std::to_string(i) + " of twenty",
                                        "/usr/share/fonts/truetype/lato/Lato-Regular.ttf", 14);
        l->setPosition(Vec2(200.0f + float(i % (4 * k)) * 280.0f / float(k),
                            40.0f + float(i / (4 * k)) * 140.0f / float(k)));
        scene->addChild(l);
    }
    ClippingNode* clip = ClippingNode::create(DrawNode::create());
    static_cast<DrawNode*>(clip->getStencil())
        ->drawSolidCircle(Vec2::zero(), 60, 0, 125, Color4F(1, 1, 1, 1));
    clip->setPosition(Vec2(1180, 620));
    Sprite* avatar = Sprite::createWithTexture(disc);
    avatar->setScale(1.2f);
    clip->addChild(avatar);
    scene->addChild(clip);

    float angle = 0;
    director->getScheduler()->scheduleUpdate(scene, 0, [&](float dt) {
        angle += 90.0f * dt;
        for (Sprite* s : sprites) s->setRotation(angle);
    });
    director->runWithScene(scene);
    director->mainLoop(0.0f);

    Renderer* renderer = headless->getRenderer();
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        director->mainLoop(1.0f / 60.0f);
        benchmark::DoNotOptimize(renderer->readPixel(640, 360));
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        const double median = times[times.size() / 2];
        state.counters["median_ms"] = median;
        state.counters["budget_ratio"] = median / 16.7;  // of one 60 Hz frame
        state.counters["draw_calls"] = renderer->getDrawCalls();
    }
    headless->saveFrame(std::string(QUORB_ARTIFACT_DIR) + "/engine-render/bench-frame-" +
                        std::to_string(labels) + (atlas ? "" : "-own") + ".png");
    director->reset();
    TextAtlas::instance().setEnabled(true);
}

// Labels drawn from the shared text atlas.
void BM_FullFrame(benchmark::State& state) { fullFrame(state, true); }
// The baseline: every label from a texture of its own, one draw call each.
void BM_FullFrameOwnTextures(benchmark::State& state) { fullFrame(state, false); }

// The floor under every frame: clearing 1280 x 720 pixels and waiting for one pixel to read.
void BM_EmptyFrame(benchmark::State& state) {
    Director* director = Director::getInstance();
    director->reset();
    director->setDesignResolutionSize(1280, 720, ResolutionPolicy::NoBorder);
    auto view = HeadlessView::create(Size(1280, 720));
    if (!view) {
        state.SkipWithError("no offscreen OpenGL context");
        return;
    }
    HeadlessView* headless = view.get();
    director->setView(std::move(view));
    director->runWithScene(Scene::create());
    director->mainLoop(0.0f);
    for (auto _ : state) {
        director->mainLoop(1.0f / 60.0f);
        benchmark::DoNotOptimize(headless->getRenderer()->readPixel(640, 360));
    }
    director->reset();
}

// A fixed number of frames when QUORB_BENCH_FRAMES says so, otherwise as long as minTime.
benchmark::internal::Benchmark* frames(benchmark::internal::Benchmark* b, double minTime) {
    const char* fixed = std::getenv("QUORB_BENCH_FRAMES");
    if (fixed && std::atoi(fixed) > 0) return b->Iterations(std::atoi(fixed));
    return b->MinTime(minTime);
}

BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply([](auto* b) {
    frames(b, 1.0);
});

BENCHMARK(BM_FullFrame)
    ->Arg(20)
    ->Arg(80)
    ->Arg(320)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply([](auto* b) { frames(b, 2.0); });
BENCHMARK(BM_FullFrameOwnTextures)
    ->Arg(20)
    ->Arg(80)
    ->Arg(320)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply([](auto* b) { frames(b, 2.0); });

}  // namespace

BENCHMARK_MAIN();
