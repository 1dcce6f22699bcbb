// What the tag picture view does on the main thread when a download has completed: decode the
// stored PNG and make it round (the largest centred square, transparent outside its circle).
// Pictures of the sizes the storage limit allows: a photo-like 512 x 512 picture (about 0.8 MB as
// PNG) and a 1024 x 1024 one of flat colours (a few KB), whose decode is cheap but whose pixels are
// four times as many.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/render/Image.h"
#include "widgets/TagImageView.h"

namespace {

std::vector<std::uint8_t> noisyPng(int side) {
    std::mt19937 random(7);
    std::vector<std::uint8_t> rgba(std::size_t(side) * side * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = (i % 4 == 3) ? 255 : random() % 256;
    return engine::Image(side, side, std::move(rgba)).encodePng();
}

std::vector<std::uint8_t> flatPng(int side) {
    std::vector<std::uint8_t> rgba(std::size_t(side) * side * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        const std::size_t x = (i / 4) % side, y = (i / 4) / side;
        rgba[i] = x < std::size_t(side) / 2 ? 247 : 31;
        rgba[i + 1] = y < std::size_t(side) / 2 ? 85 : 187;
        rgba[i + 2] = 126;
        rgba[i + 3] = 255;
    }
    return engine::Image(side, side, std::move(rgba)).encodePng();
}

void takePicture(benchmark::State& state, const std::vector<std::uint8_t>& png) {
    for (auto _ : state) {
        engine::Image round =
            quorb::TagImage::roundPicture(engine::Image::decode(png.data(), png.size()));
        benchmark::DoNotOptimize(round.pixels().data());
    }
    state.counters["png_bytes"] = double(png.size());
}

void BM_TakePhotoLike512(benchmark::State& state) {
    static const std::vector<std::uint8_t> png = noisyPng(512);
    takePicture(state, png);
}
BENCHMARK(BM_TakePhotoLike512)->Unit(benchmark::kMillisecond);

void BM_TakeFlat1024(benchmark::State& state) {
    static const std::vector<std::uint8_t> png = flatPng(1024);
    takePicture(state, png);
}
BENCHMARK(BM_TakeFlat1024)->Unit(benchmark::kMillisecond);

// The rounding alone, for a 1024 x 1024 picture.
void BM_Round1024(benchmark::State& state) {
    static const engine::Image image = [] {
        const std::vector<std::uint8_t> png = flatPng(1024);
        return engine::Image::decode(png.data(), png.size());
    }();
    for (auto _ : state) {
        engine::Image round = quorb::TagImage::roundPicture(image);
        benchmark::DoNotOptimize(round.pixels().data());
    }
}
BENCHMARK(BM_Round1024)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
