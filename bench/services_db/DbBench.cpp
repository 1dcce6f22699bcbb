// The embedded database's figures: an equality query on "/tags" by "tag" at 10,000 and
// 1,000,000 tags (median; the ratio of the two shows that the lookup is indexed), and durable
// counter transactions per second. Beside them, on the same files, the bare index query with
// three sizes of memory map.
// The tag databases are built once under build/bench/ and kept.
#include "bench/common/BenchData.h"

#include "backend/contract/App.h"
#include "backend/contract/Database.h"
#include "services/EmbeddedServices.h"
#include "services/Sqlite.h"
#include "services/TreeStore.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <thread>

namespace fs = std::filesystem;
using namespace quorb;
using backend::Variant;

namespace {

fs::path benchDir() {
    fs::path dir = fs::path(QUORB_ARTIFACT_DIR).parent_path() / "bench" / "services_db-data";
    fs::create_directories(dir);
    return dir;
}

// A data folder holding `count` tags, built on first use.
fs::path tagFolder(int64_t count) {
    fs::path dir = benchDir() / ("tags-" + std::to_string(count));
    fs::path done = dir / "complete";
    if (fs::exists(done)) return dir;
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
        services::TreeStore store(dir / "database.sqlite");
        store.markUsed();
        store.begin();
        for (int64_t i = 0; i < count; ++i) {
            char key[32];
            std::snprintf(key, sizeof key, "/tags/-Tag%011lld", static_cast<long long>(i));
            store.write(key, Variant::Map{{"tag", "tag" + std::to_string(i)},
                                          {"ownerKey", "owner" + std::to_string(i % 5000)},
                                          {"aliases", ""},
                                          {"counter", 0},
                                          {"enabled", true}});
            if (i % 100000 == 99999) {
                store.commit();
                store.begin();
            }
        }
        store.commit();
    }
    std::ofstream(done) << "ok\n";
    return dir;
}

std::map<int64_t, double>& medians() {
    static std::map<int64_t, double> m;
    return m;
}

void BM_TagEqualityQuery(benchmark::State& state) {
    const int64_t count = state.range(0);
    auto app = services::createEmbeddedApp(tagFolder(count));
    auto tags = backend::Database::getInstance(app.get())->getReference("/tags");
    std::mt19937_64 random(42);
    std::uniform_int_distribution<int64_t> pick(0, count - 1);
    std::vector<double> micros;
    for (auto _ : state) {
        std::string name = "tag" + std::to_string(pick(random));
        auto start = std::chrono::steady_clock::now();
        auto f = tags.orderByChild("tag").equalTo(name).getValue();
        f.wait();
        auto end = std::chrono::steady_clock::now();
        if (!f.result() || f.result()->childrenCount() != 1) {
            state.SkipWithError("the query did not find its tag");
            break;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    if (micros.empty()) return;
    std::sort(micros.begin(), micros.end());
    double median = micros[micros.size() / 2];
    medians()[count] = median;
    state.counters["median_us"] = median;
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    if (count != 10000 && medians().count(10000)) {
        state.counters["ratio_to_10k"] = median / medians()[10000];
    }
}
BENCHMARK(BM_TagEqualityQuery)
    ->Arg(10000)
    ->Arg(1000000)
    ->Iterations(5000)
    ->Unit(benchmark::kMicrosecond);

// The same lookup on the store alone, without the hand-over to the worker and callback threads.
void BM_TagEqualityStoreOnly(benchmark::State& state) {
    const int64_t count = state.range(0);
    services::TreeStore store(tagFolder(count) / "database.sqlite");
    std::mt19937_64 random(7);
    std::uniform_int_distribution<int64_t> pick(0, count - 1);
    for (auto _ : state) {
        auto found = store.query("/tags", "tag", Variant("tag" + std::to_string(pick(random))));
        if (found.mapValue().size() != 1) {
            state.SkipWithError("the query did not find its tag");
            break;
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_TagEqualityStoreOnly)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// The bare index query and its record's row, straight on the file, with SQLite's memory map
// off, at the store's size (TreeStore::kMmapBytes) and at 1 GiB: what chose the map's size.
void BM_TagEqualityIndexOnlyBaseline(benchmark::State& state) {
    const int64_t count = state.range(0);
    services::sqlite::Connection db(tagFolder(count) / "database.sqlite", true);
    db.exec(("PRAGMA mmap_size=" + std::to_string(state.range(1) << 20)).c_str());
    db.exec("PRAGMA cache_size=-32768");
    auto query = db.prepare(
        "SELECT path, value FROM record INDEXED BY record_tags_tag WHERE parent = '/tags' AND "
        "json_extract(value, '$.tag') = ?1 AND json_type(value, '$.tag') IN ('text', 'text')");
    std::mt19937_64 random(7);
    std::uniform_int_distribution<int64_t> pick(0, count - 1);
    for (auto _ : state) {
        query.bind(1, "tag" + std::to_string(pick(random)));
        int rows = 0;
        while (query.step()) ++rows;
        query.reset();
        if (rows != 1) {
            state.SkipWithError("the query did not find its tag");
            break;
        }
    }
}
BENCHMARK(BM_TagEqualityIndexOnlyBaseline)
    ->ArgNames({"tags", "mmap_MiB"})
    ->ArgsProduct({{10000, 1000000}, {0, services::TreeStore::kMmapBytes >> 20, 1024}})
    ->Unit(benchmark::kMicrosecond);

// One caller: every transaction waits for the previous one to be on disk.
void BM_CounterTransactionSequential(benchmark::State& state) {
    fs::path dir = benchDir() / "counter-seq";
    fs::remove_all(dir);
    auto app = services::createEmbeddedApp(dir);
    auto counter = backend::Database::getInstance(app.get())->getReference("/tags/K/counter");
    counter.setValue(0).wait();
    auto increment = [](backend::MutableData& d) {
        auto n = d.value().toInt64();
        if (!n) return backend::TransactionResult::Abort;
        d.setValue(*n + 1);
        return backend::TransactionResult::Commit;
    };
    for (auto _ : state) {
        auto f = counter.runTransaction(increment);
        f.wait();
        if (f.error() != 0) state.SkipWithError("a transaction failed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CounterTransactionSequential)
    ->Iterations(3000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// Eight callers raising the same counter, as the scenes do when several tags are shown at once:
// the transactions that queue up while one commits go to disk together.
void BM_CounterTransactionEightCallers(benchmark::State& state) {
    fs::path dir = benchDir() / "counter-par";
    fs::remove_all(dir);
    auto app = services::createEmbeddedApp(dir);
    auto counter = backend::Database::getInstance(app.get())->getReference("/tags/K/counter");
    counter.setValue(0).wait();
    auto increment = [](backend::MutableData& d) {
        d.setValue(d.value().int64Value() + 1);
        return backend::TransactionResult::Commit;
    };
    constexpr int kEach = 1000;
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&] {
                for (int i = 0; i < kEach; ++i) counter.runTransaction(increment).wait();
            });
        }
        for (auto& t : threads) t.join();
    }
    state.SetItemsProcessed(state.iterations() * 8 * kEach);
}
BENCHMARK(BM_CounterTransactionEightCallers)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The app's own pattern: counters are raised fire-and-forget, so transactions queue up and the
// worker commits what has queued in one sync. Timed until the last one is on disk.
void BM_CounterTransactionStream(benchmark::State& state) {
    fs::path dir = benchDir() / "counter-stream";
    fs::remove_all(dir);
    auto app = services::createEmbeddedApp(dir);
    auto counter = backend::Database::getInstance(app.get())->getReference("/tags/K/counter");
    counter.setValue(0).wait();
    auto increment = [](backend::MutableData& d) {
        d.setValue(d.value().int64Value() + 1);
        return backend::TransactionResult::Commit;
    };
    constexpr int kCount = 10000;
    for (auto _ : state) {
        backend::Future<backend::DataSnapshot> last;
        for (int i = 0; i < kCount; ++i) last = counter.runTransaction(increment);
        last.wait(std::chrono::minutes(5));
        if (last.error() != 0) state.SkipWithError("a transaction failed");
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_CounterTransactionStream)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The file's bytes per tag: the seeded folder with 100,000 tags of every field of a new tag
// (the start-up benchmark's), less the seeded folder alone, over 100,000. The WAL is folded in
// first (the last connection to close does it).
void BM_DatabaseBytesPerTag(benchmark::State& state) {
    const fs::path many = bench::manyTagsFolder("startup-data-home") / "database.sqlite";
    const fs::path small = bench::manyTagsFolder("startup-data-small", {}, 0) / "database.sqlite";
    double perTag = 0;
    for (auto _ : state) {
        for (const fs::path& file : {many, small}) services::TreeStore(file).read("/settings");
        perTag = double(fs::file_size(many) - fs::file_size(small)) / bench::kManyTags;
    }
    state.counters["bytes_per_tag"] = perTag;
    state.counters["file_MB"] = double(fs::file_size(many)) / (1024.0 * 1024.0);
}
BENCHMARK(BM_DatabaseBytesPerTag)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
