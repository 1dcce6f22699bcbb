// Decoding time of the worst pictures the decoder accepts or refuses: a progressive JPEG of the
// largest size with as many scans as allowed, one with far more (refused at the limit), and an
// ordinary photo-sized JPEG for comparison.

#include <benchmark/benchmark.h>

#include "engine/render/Image.h"
#include "tests/engine/render/helpers/HostileJpeg.h"

namespace {

using engine::Image;

void decode(benchmark::State& state, int side, int scans) {
    const auto bytes = quorb::test::manyScanJpeg(side, side, scans);
    for (auto _ : state) {
        Image image = Image::decode(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(image);
    }
    state.counters["bytes"] = double(bytes.size());
    state.counters["scans"] = scans;
}

BENCHMARK_CAPTURE(decode, progressive_4096_plain, 4096, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, progressive_4096_at_scan_limit, 4096, Image::kMaxJpegScans)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, progressive_4096_5000_scans_refused, 4096, 5000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
