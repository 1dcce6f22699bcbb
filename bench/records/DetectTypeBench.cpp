// detectType over the seed catalogue's 34 types (once per change of the link text in the edit link
// dialog), with the patterns compiled once for the process; beside it the baseline of compiling
// every enabled type's pattern on each call.

#include "backend/FirebaseData.h"
#include "model/Type.h"
#include "base/Regex.h"
#include "services/EmbeddedServices.h"
#include "services/Json.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

void loadSeedTypes() {
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    std::ifstream file(quorb::services::defaultSeedDir() / "database.json");
    std::stringstream text;
    text << file.rdbuf();
    quorb::backend::DataSnapshot root("", quorb::services::parseJson(text.str()));
    std::vector<quorb::Type> types;
    for (const quorb::backend::DataSnapshot& child : root.child("types").children()) {
        quorb::Type type;
        type.fromFirebase(child);
        types.push_back(type);
    }
    quorb::FirebaseData::getInstance()->types = types;
}

void detect(benchmark::State& state, const std::string& text, int expected) {
    loadSeedTypes();
    quorb::FirebaseData* data = quorb::FirebaseData::getInstance();
    if (data->types.size() != 34) state.SkipWithError("the seed types did not load");
    for (auto _ : state) {
        int type = data->detectType(text);
        benchmark::DoNotOptimize(type);
        if (type != expected) state.SkipWithError("unexpected type");
    }
}

// The same answer with every pattern compiled for the call.
int detectCompilingEach(const std::string& text) {
    int result = 0;
    for (const quorb::Type& type : quorb::FirebaseData::getInstance()->types) {
        if (!type.enabled || type.detection.empty()) continue;
        if (quorb::Regex(type.detection).search(text)) result = type.id;
    }
    return result;
}

void detectBaseline(benchmark::State& state, const std::string& text, int expected) {
    loadSeedTypes();
    for (auto _ : state) {
        int type = detectCompilingEach(text);
        benchmark::DoNotOptimize(type);
        if (type != expected) state.SkipWithError("unexpected type");
    }
}

void BM_DetectType_ProfileAddress_CompiledPerCall(benchmark::State& state) {
    detectBaseline(state, "https://www.instagram.com/lunabakery", 3);
}
BENCHMARK(BM_DetectType_ProfileAddress_CompiledPerCall)->Unit(benchmark::kMicrosecond);

void BM_DetectType_64KiBText_CompiledPerCall(benchmark::State& state) {
    detectBaseline(state, std::string(64 * 1024, 'a'), 0);
}
BENCHMARK(BM_DetectType_64KiBText_CompiledPerCall)->Unit(benchmark::kMicrosecond);

void BM_DetectType_ProfileAddress(benchmark::State& state) {
    detect(state, "https://www.instagram.com/lunabakery", 3);
}
BENCHMARK(BM_DetectType_ProfileAddress)->Unit(benchmark::kMicrosecond);

void BM_DetectType_NoMatch(benchmark::State& state) { detect(state, "lunabakery", 0); }
BENCHMARK(BM_DetectType_NoMatch)->Unit(benchmark::kMicrosecond);

void BM_DetectType_64KiBText(benchmark::State& state) {
    detect(state, std::string(64 * 1024, 'a'), 0);
}
BENCHMARK(BM_DetectType_64KiBText)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
