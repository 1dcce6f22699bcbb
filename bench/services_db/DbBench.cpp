// The embedded database's figures: an equality query on "/tags" by "tag" at 10,000 and
// 1,000,000 tags (median; the ratio of the two shows that the lookup is indexed), and durable
// counter transactions per second. Beside them, on the same files, the lookup as three
// statements in three read transactions (how the store ran it before) and the bare index query.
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

// Baselines on the same file, in plain SQL. Three statements: the index query, then for each
// match a look for a leaf at its path (always missing: a match is a map) and the range of its
// leaves, each statement in a read transaction of its own, as the store did before.
void BM_TagEqualityThreeReadsBaseline(benchmark::State& state) {
    const int64_t count = state.range(0);
    services::sqlite::Connection db(tagFolder(count) / "database.sqlite", true);
    db.exec("PRAGMA mmap_size=1073741824");
    db.exec("PRAGMA cache_size=-32768");
    auto query = db.prepare(
        "SELECT path FROM node INDEXED BY node_child_value WHERE gp = ?1 AND k = ?2 AND v = ?3 "
        "AND t IN (?4, ?5)");
    auto leaf = db.prepare("SELECT t, v FROM node WHERE path = ?1");
    auto range = db.prepare("SELECT path, t, v FROM node WHERE path > ?1 AND path < ?2");
    std::mt19937_64 random(7);
    std::uniform_int_distribution<int64_t> pick(0, count - 1);
    for (auto _ : state) {
        query.bind(1, std::string_view("/tags")).bind(2, std::string_view("tag"));
        query.bind(3, "tag" + std::to_string(pick(random))).bind(4, int64_t{4}).bind(5, int64_t{4});
        std::vector<std::string> paths;
        while (query.step()) paths.push_back(query.columnText(0));
        query.reset();
        int leaves = 0;
        for (const auto& p : paths) {
            const std::string node = p.substr(0, p.rfind('/'));
            leaf.bind(1, node);
            leaves += leaf.step();
            leaf.reset();
            range.bind(1, node + "/").bind(2, node + "0");
            while (range.step()) ++leaves;
            range.reset();
        }
        if (paths.size() != 1 || leaves != 5) {
            state.SkipWithError("the query did not find its tag");
            break;
        }
    }
}
BENCHMARK(BM_TagEqualityThreeReadsBaseline)
    ->Arg(10000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);

// The floor: the index query alone, its one row read.
void BM_TagEqualityIndexOnlyBaseline(benchmark::State& state) {
    const int64_t count = state.range(0);
    services::sqlite::Connection db(tagFolder(count) / "database.sqlite", true);
    db.exec("PRAGMA mmap_size=1073741824");
    auto query = db.prepare(
        "SELECT path FROM node INDEXED BY node_child_value WHERE gp = ?1 AND k = ?2 AND v = ?3 "
        "AND t IN (?4, ?5)");
    std::mt19937_64 random(7);
    std::uniform_int_distribution<int64_t> pick(0, count - 1);
    for (auto _ : state) {
        query.bind(1, std::string_view("/tags")).bind(2, std::string_view("tag"));
        query.bind(3, "tag" + std::to_string(pick(random))).bind(4, int64_t{4}).bind(5, int64_t{4});
        int rows = 0;
        while (query.step()) ++rows;
        query.reset();
        if (rows != 1) {
            state.SkipWithError("the query did not find its tag");
            break;
        }
    }
}
BENCHMARK(BM_TagEqualityIndexOnlyBaseline)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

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
