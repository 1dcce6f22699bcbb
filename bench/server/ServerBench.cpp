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
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

using namespace quorb;
using services::remote::HttpRequest;
using services::remote::perform;

namespace {

constexpr int kTags = 1000000;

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
    static std::once_flag once;
    std::call_once(once, [] {
        PGconn* c = PQconnectdb(test::TestBackend::instance().conninfo().c_str());
        std::string sql =
            "INSERT INTO quorb_record(path, parent, value) SELECT '/tags/t' || i, '/tags', "
            "jsonb_build_object('tag', 'tag' || i, 'ownerKey', 'u' || (i % 5000), 'aliases', '', "
            "'counter', 0, 'color1', '#1FBB7E', 'description', 'a tag for the benchmark', "
            "'links', jsonb_build_object('L1', jsonb_build_object('url', 'https://example.org/' "
            "|| i, 'type', 1, 'counter', 0))) FROM generate_series(1, " +
            std::to_string(kTags) + ") AS i ON CONFLICT DO NOTHING; ANALYZE quorb_record;";
        PGresult* r = PQexec(c, sql.c_str());
        if (PQresultStatus(r) != PGRES_COMMAND_OK) std::fprintf(stderr, "%s", PQerrorMessage(c));
        PQclear(r);
        PQfinish(c);
    });
}

void report(benchmark::State& state, std::vector<double>& micros) {
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
}

void BM_LookupByNameAtAMillionTags(benchmark::State& state) {
    seedTags();
    const std::string url = test::TestBackend::instance().url();
    std::mt19937 random(7);
    std::vector<double> micros;
    for (auto _ : state) {
        HttpRequest r;
        r.url = url + "/v1/db/tags?orderByChild=tag&equalTo=%22tag" +
                std::to_string(random() % kTags + 1) + "%22";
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
    seedTags();
    const std::string url = test::TestBackend::instance().url();
    static std::string token;
    static std::once_flag once;
    std::call_once(once, [&] { token = adminToken(url); });
    HttpRequest r;
    r.method = "POST";
    r.url = url + "/v1/increment/tags/t" + std::to_string(state.thread_index() + 1) + "/counter";
    r.headers = {"Authorization: Bearer " + token};
    for (auto _ : state) {
        if (perform(r).status != 200) {
            state.SkipWithError("the increment failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IncrementsOwnCounter)
    ->Threads(1)
    ->Threads(8)
    ->Iterations(2000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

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
    static std::string reader = backend.startServer();
    std::string token = adminToken(writer);
    auto app = services::remote::createRemoteApp({reader, {}});
    auto ref = backend::Database::getInstance(app.get())->getReference("/settings/benchValue");
    Arrivals arrivals;
    ref.addValueListener(&arrivals);
    {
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
        r.body = std::to_string(1000000 + n);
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
    ref.removeValueListener(&arrivals);
    if (!micros.empty()) report(state, micros);
}
BENCHMARK(BM_ListenerLatencyAcrossServers)->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace

// What the request log (a line per request on standard error, here into the server's log file)
// and the metrics cost the lookups: two servers over the same database, one with both and one
// with neither, each taking 8 clients' lookups by name for a second at a time, in turns, so that
// the machine's load falls on both alike.
void BM_LookupRateWithAndWithoutLogAndMetrics(benchmark::State& state) {
    seedTags();
    auto& backend = test::TestBackend::instance();
    static std::string withBoth = backend.startServer();
    static std::string withNeither =
        backend.startServer({"--log-level", "warn", "--metrics", "false"});
    constexpr int kClients = 8, kRounds = 10;
    // The server's CPU time (user and system) in seconds, from /proc.
    auto cpu = [&](const std::string& url) {
        std::ifstream in("/proc/" + std::to_string(backend.serverPid(url)) + "/stat");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string f;
        double ticks = 0;
        for (int i = 3; i <= 15 && fields >> f; ++i) {
            if (i == 14 || i == 15) ticks += std::stod(f);
        }
        return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
    };
    // Lookups per second, and the server's CPU microseconds per lookup.
    auto rate = [&](const std::string& url) -> std::pair<double, double> {
        double cpuBefore = cpu(url);
        std::atomic<bool> stop{false};
        std::atomic<int64_t> done{0}, failed{0};
        std::vector<std::thread> clients;
        for (int c = 0; c < kClients; ++c) {
            clients.emplace_back([&, c] {
                std::mt19937 random(static_cast<unsigned>(c));
                while (!stop.load()) {
                    HttpRequest r;
                    r.url = url + "/v1/db/tags?orderByChild=tag&equalTo=%22tag" +
                            std::to_string(random() % kTags + 1) + "%22";
                    if (perform(r).status == 200) {
                        ++done;
                    } else {
                        ++failed;
                    }
                }
            });
        }
        auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        stop = true;
        for (auto& t : clients) t.join();
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (failed.load() > 0) state.SkipWithError("a lookup failed");
        double n = static_cast<double>(std::max<int64_t>(1, done.load()));
        return {n / seconds, (cpu(url) - cpuBefore) * 1e6 / n};
    };
    for (auto _ : state) {
        rate(withBoth);  // warms both servers' connections and caches
        rate(withNeither);
        std::vector<double> both, neither, bothCpu, neitherCpu;
        auto measure = [&](const std::string& url, std::vector<double>& rates,
                           std::vector<double>& cpus) {
            auto [perSecond, cpuMicros] = rate(url);
            rates.push_back(perSecond);
            cpus.push_back(cpuMicros);
        };
        for (int round = 0; round < kRounds; ++round) {
            if (round % 2 == 0) {
                measure(withBoth, both, bothCpu);
                measure(withNeither, neither, neitherCpu);
            } else {
                measure(withNeither, neither, neitherCpu);
                measure(withBoth, both, bothCpu);
            }
        }
        auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
        };
        double a = median(both), b = median(neither);
        double ca = median(bothCpu), cb = median(neitherCpu);
        state.counters["with_log_and_metrics_per_s"] = a;
        state.counters["without_per_s"] = b;
        state.counters["rate_cost_percent"] = 100.0 * (b - a) / b;
        state.counters["with_cpu_us_per_lookup"] = ca;
        state.counters["without_cpu_us_per_lookup"] = cb;
        state.counters["cpu_cost_percent"] = 100.0 * (ca - cb) / cb;
    }
}
BENCHMARK(BM_LookupRateWithAndWithoutLogAndMetrics)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
