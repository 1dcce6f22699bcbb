// The text helpers as the app calls them (patterns compiled once for the process), beside the
// baseline of compiling the pattern for every call.

#include "platform/NativeLaunchersHelper.h"
#include "base/Regex.h"
#include "platform/StringHelper.h"
#include "base/ValidationHelper.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace quorb;

static void BM_IsMail(benchmark::State& state) {
    const std::string text = "first.last@mail.example.org";
    for (auto _ : state) benchmark::DoNotOptimize(ValidationHelper::isMail(text));
}
BENCHMARK(BM_IsMail);

static void BM_IsMail_CompiledPerCall(benchmark::State& state) {
    const std::string text = "first.last@mail.example.org";
    for (auto _ : state)
        benchmark::DoNotOptimize(Regex(ValidationHelper::kMailPattern).search(text));
}
BENCHMARK(BM_IsMail_CompiledPerCall);

static void BM_IsURL_CompiledPerCall(benchmark::State& state) {
    const std::string text = "see https://www.example.com/some/path?query=1 for more";
    for (auto _ : state)
        benchmark::DoNotOptimize(Regex(ValidationHelper::kURLPattern).search(text));
}
BENCHMARK(BM_IsURL_CompiledPerCall);

static void BM_IsURL(benchmark::State& state) {
    const std::string text = "see https://www.example.com/some/path?query=1 for more";
    for (auto _ : state) benchmark::DoNotOptimize(ValidationHelper::isURL(text));
}
BENCHMARK(BM_IsURL);

// The worst text the fuzz run found for a validation: 64 KiB of "a." for isMail.
static void BM_IsMailHostile64KiB(benchmark::State& state) {
    std::string text;
    while (text.size() < 64 * 1024) text += "a.";
    for (auto _ : state) benchmark::DoNotOptimize(ValidationHelper::isMail(text));
}
BENCHMARK(BM_IsMailHostile64KiB)->Unit(benchmark::kMillisecond);

static void BM_TwitterLauncher(benchmark::State& state) {
    const std::string url = "https://www.twitter.com/SomeName/status/12";
    for (auto _ : state)
        NativeLaunchersHelper::getNativeLauncher(
            "twitter", url, [](const std::string& a) { benchmark::DoNotOptimize(a); });
}
BENCHMARK(BM_TwitterLauncher);

static void BM_SplitInt(benchmark::State& state) {
    const std::string text = "3,7,12,1000,42,7,9,11,13,17";
    for (auto _ : state) benchmark::DoNotOptimize(StringHelper::splitInt(text, ","));
}
BENCHMARK(BM_SplitInt);
BENCHMARK_MAIN();
