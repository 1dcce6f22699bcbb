// quorb-server's figures, over a throwaway PostgreSQL cluster and servers on loopback:
// lookup by name at 1,000,000 tags (median and p99 of single requests), increments per second
// with 1 and 8 clients on their own counters, and the latency of a change from a write through
// one server to a listener stream on another (median and p99).
#include "backend/contract/Database.h"
#include "server/helpers/TestBackend.h"
#include "services/remote/Http.h"
#include "services/remote/RemoteServices.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <random>

using namespace quorb;
using services::remote::HttpRequest;
using services::remote::perform;

namespace {

constexpr int kTags = 1000000;

// Signs in through the server at the given address and returns the access token; an answer without
// one throws.
std::string adminToken(const std::string& url) {
    auto issued = test::TestBackend::instance().issue(test::TestBackend::kAdminProvider,
                                                      test::TestBackend::kAdminAccount);
    HttpRequest r;
    r.method = "POST";
    r.url = url + "/v1/auth/signin";
    r.body = nlohmann::json{{"provider", "google.com"}, {"token", issued.token}}.dump();
    return nlohmann::json::parse(perform(r).body)["accessToken"];
}

// The tags, written straight into the database once.
void seedTags() {
    // The increment benchmark calls this from eight threads at once: one of them seeds while the
    // others wait for it to finish.
    static std::once_flag once;
    std::call_once(once, [] {
        PGconn* c = PQconnectdb(test::TestBackend::instance().conninfo().c_str());
        // Rows that exist already are left as they are, so seeding a filled database changes
        // nothing. PQexec runs the whole string and returns the last result, or the error that
        // stopped it, so one status check covers both statements.
        std::string sql =
            "INSERT INTO quorb_record(path, parent, value) SELECT '/tags/t' || i, '/tags', "
            "jsonb_build_object('tag', 'tag' || i, 'ownerKey', 'u' || (i % 5000), 'aliases', '', "
            "'counter', 0, 'color1', '#1FBB7E', 'description', 'a tag for the benchmark', "
            "'links', jsonb_build_object('L1', jsonb_build_object('url', 'https://example.org/' "
            "|| i, 'type', 1, 'counter', 0))) FROM generate_series(1, " +
            std::to_string(kTags) + ") AS i ON CONFLICT DO NOTHING; ANALYZE quorb_record;";
        PGresult* r = PQexec(c, sql.c_str());
        if (PQresultStatus(r) != PGRES_COMMAND_OK) std::fprintf(stderr, "%s", PQerrorMessage(c));
        // The result and the connection belong to the caller and must be released. The error text
        // above belongs to the connection, so it is printed before PQfinish.
        PQclear(r);
        PQfinish(c);
    });
}

// Sorts the caller's list in place and needs at least one value, which the callers check. With
// 2,000 values the median is at index 1000 and the 99th percentile at 1980.
void report(benchmark::State& state, std::vector<double>& micros) {
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
}

void BM_LookupByNameAtAMillionTags(benchmark::State& state) {
    seedTags();
    const std::string url = test::TestBackend::instance().url();
    // The fixed seed makes every run ask for the same sequence of tags.
    std::mt19937 random(7);
    std::vector<double> micros;
    for (auto _ : state) {
        HttpRequest r;
        r.url = url + "/v1/db/tags?orderByChild=tag&equalTo=%22tag" +
                std::to_string(random() % kTags + 1) + "%22";
        // The clock encloses the request alone; building the address and checking the answer stay
        // out of the reported times.
        auto start = std::chrono::steady_clock::now();
        auto answer = perform(r);
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
        if (answer.status != 200 || answer.body.find("\"tag\":\"tag") == std::string::npos) {
            state.SkipWithError("the lookup failed");
            break;
        }
    }
    if (!micros.empty()) report(state, micros);
}
BENCHMARK(BM_LookupByNameAtAMillionTags)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_IncrementsOwnCounter(benchmark::State& state) {
    // The tags must be there first, since each thread raises the counter of one of them.
    seedTags();
    const std::string url = test::TestBackend::instance().url();
    static std::string token;
    static std::once_flag once;
    // The threads share one token, and those that come while it is being fetched wait here until
    // it is set.
    std::call_once(once, [&] { token = adminToken(url); });
    HttpRequest r;
    r.method = "POST";
    // Thread 0 raises t1 and thread 7 raises t8, so no two threads meet on the same row.
    r.url = url + "/v1/increment/tags/t" + std::to_string(state.thread_index() + 1) + "/counter";
    r.headers = {"Authorization: Bearer " + token};
    for (auto _ : state) {
        if (perform(r).status != 200) {
            state.SkipWithError("the increment failed");
            break;
        }
    }
    // Gives the increments per second, summed over the threads. UseRealTime sets them against the
    // wall clock, as a client spends much of its time waiting for the answer.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IncrementsOwnCounter)
    ->Threads(1)
    ->Threads(8)
    ->Iterations(2000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// Keeps just the latest value and the time it came. Both change under the mutex, so a reader
// holding it sees a matching pair; -1 means that nothing has come yet.
struct Arrivals : backend::ValueListener {
    void OnValueChanged(const backend::DataSnapshot& s) override {
        std::lock_guard lock(m);
        last = s.value().int64Value();
        at = std::chrono::steady_clock::now();
        cv.notify_all();
    }
    void OnCancelled(int, const std::string&) override {}
    std::mutex m;
    std::condition_variable cv;
    int64_t last = -1;
    std::chrono::steady_clock::time_point at;
};

void BM_ListenerLatencyAcrossServers(benchmark::State& state) {
    auto& backend = test::TestBackend::instance();
    const std::string writer = backend.url();
    // The second server is started once and stays for later runs; the listener is attached to it
    // while the writes go to the first.
    static std::string reader = backend.startServer();
    std::string token = adminToken(writer);
    auto app = services::remote::createRemoteApp({reader, {}});
    auto ref = backend::Database::getInstance(app.get())->getReference("/settings/benchValue");
    Arrivals arrivals;
    ref.addValueListener(&arrivals);
    {
        // The first value shows that the stream is open, so opening it is not counted in the first
        // measurement.
        std::unique_lock lock(arrivals.m);
        arrivals.cv.wait_for(lock, std::chrono::seconds(10), [&] { return arrivals.last != -1; });
    }
    std::vector<double> micros;
    int64_t n = 0;
    for (auto _ : state) {
        ++n;
        HttpRequest r;
        r.method = "PUT";
        r.url = writer + "/v1/db/settings/benchValue";
        r.headers = {"Authorization: Bearer " + token};
        // The values run 1000001, 1000002 and so on, so the wait below can't be satisfied by the
        // previous change.
        r.body = std::to_string(1000000 + n);
        // The time runs from before the PUT to the moment the listener noted the value, so the
        // write itself is included, but not a late answer to the PUT or the wake-up of this
        // thread.
        auto start = std::chrono::steady_clock::now();
        perform(r);
        std::unique_lock lock(arrivals.m);
        if (!arrivals.cv.wait_for(lock, std::chrono::seconds(5),
                                  [&] { return arrivals.last == 1000000 + n; })) {
            state.SkipWithError("the change did not arrive");
            break;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(arrivals.at - start).count());
    }
    // The reference holds a pointer to a local, so the listener is removed before the function
    // returns.
    ref.removeValueListener(&arrivals);
    if (!micros.empty()) report(state, micros);
}
BENCHMARK(BM_ListenerLatencyAcrossServers)->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
