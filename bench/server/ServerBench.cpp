// quorb-server's figures, over a throwaway PostgreSQL cluster and servers on loopback:
// lookup by name at 1,000,000 tags (median and p99 of single requests), increments per second
// with 1 and 8 clients on their own counters, lookups at 64 connections and increments at 8
// beside pgbench running the same work on the same cluster in the same run, and the latency of a
// change from a write through one server to a listener stream on another (median and p99).
#include "backend/contract/Database.h"
#include "server/helpers/TestBackend.h"
#include "services/remote/Http.h"
#include "services/remote/RemoteServices.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>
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
    static std::once_flag once;
    std::call_once(once, [] {
        PGconn* c = PQconnectdb(test::TestBackend::instance().conninfo().c_str());
        std::string sql =
            "INSERT INTO quorb_record(path, parent, value) SELECT '/tags/t' || i, '/tags', "
            "jsonb_build_object('tag', 'tag' || i, 'ownerKey', 'u' || (i % 5000), 'aliases', '', "
            "'shared', 0, "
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

// Runs `one` from `threads` threads (each with its own connection) for about `seconds`; gives
// the calls per second, or -1 when one failed.
template <class One>
double callsPerSecond(int threads, double seconds, One one) {
    std::atomic<bool> failed{false};
    std::atomic<long> calls{0};
    std::vector<std::thread> workers;
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            std::mt19937 random(t + 1);
            long mine = 0;
            while (std::chrono::steady_clock::now() < end && !failed) {
                if (!one(t, random)) failed = true;
                ++mine;
            }
            calls += mine;
        });
    }
    for (auto& w : workers) w.join();
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return failed ? -1 : double(calls) / took;
}

// pgbench's transactions per second for `script` with `clients` connections over `seconds`; its
// statements sent as text (its default) or prepared.
double pgbench(const std::string& script, int clients, int seconds, bool prepared = false) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("quorb-bench-" + std::to_string(::getpid()) + ".sql");
    std::ofstream(file) << script;
    // The server's functions live in a schema of the build's own, on the server's search path.
    std::string schema;
    {
        PGconn* c = PQconnectdb(test::TestBackend::instance().conninfo().c_str());
        PGresult* r = PQexec(c,
                             "SELECT nspname FROM pg_namespace WHERE nspname LIKE 'quorb\\_v%' "
                             "ORDER BY oid DESC LIMIT 1");
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) schema = PQgetvalue(r, 0, 0);
        PQclear(r);
        PQfinish(c);
    }
    const std::string command =
        "PGOPTIONS='-c search_path=" + schema + ",public' pgbench -n -M " +
        (prepared ? "prepared" : "simple") + " -c " + std::to_string(clients) + " -j " +
        std::to_string(std::min(clients, 8)) + " -T " + std::to_string(seconds) + " -f " +
        file.string() + " '" + test::TestBackend::instance().conninfo() + "' 2>&1";
    FILE* out = popen(command.c_str(), "r");
    double tps = -1;
    char line[512];
    while (out && std::fgets(line, sizeof line, out)) {
        if (std::sscanf(line, "tps = %lf", &tps) == 1) break;
    }
    if (out) pclose(out);
    if (tps < 0) std::fprintf(stderr, "pgbench did not run: %s\n", command.c_str());
    std::filesystem::remove(file);
    return tps;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Lookups by name through quorb-server from 64 connections, against pgbench running the server's
// own statement from 64 connections, in turns (three of each); the ratio is of the medians.
void BM_LookupsAt64ConnectionsAgainstPgbench(benchmark::State& state) {
    seedTags();
    const std::string url = test::TestBackend::instance().url();
    // The server's statement, and the one before its counters were read with the row (the
    // counter function called for every row), for the cost of that call.
    const std::string pick = "\\set i random(1, " + std::to_string(kTags) + ")\n";
    const std::string where =
        " FROM quorb_record WHERE parent = '/tags' AND value->'tag' = ('\"tag' || :i || "
        "'\"')::jsonb;\n";
    const std::string query =
        pick +
        "SELECT path, CASE WHEN EXISTS (SELECT 1 FROM quorb_counter q WHERE q.record = "
        "quorb_record.path AND q.n <> 0) THEN quorb_counted(quorb_record.path, "
        "quorb_record.value) ELSE quorb_record.value END" +
        where;
    const std::string perRow = pick + "SELECT path, quorb_counted(path, value)" + where;
    std::vector<double> server, reference, withRow, functionPerRow;
    for (auto _ : state) {
        for (int round = 0; round < 3; ++round) {
            server.push_back(callsPerSecond(64, 3.0, [&](int, std::mt19937& random) {
                HttpRequest r;
                r.url = url + "/v1/db/tags?orderByChild=tag&equalTo=%22tag" +
                        std::to_string(random() % kTags + 1) + "%22";
                auto answer = perform(r);
                if (answer.status == 200 && answer.body.find("\"tag\":\"tag") != std::string::npos)
                    return true;
                std::fprintf(stderr, "lookup: %d %s\n", answer.status, answer.body.c_str());
                return false;
            }));
            reference.push_back(pgbench(query, 64, 3));
            // The cost of the call, as the server runs its statements: prepared.
            withRow.push_back(pgbench(query, 64, 3, true));
            functionPerRow.push_back(pgbench(perRow, 64, 3, true));
        }
    }
    if (*std::min_element(server.begin(), server.end()) < 0 ||
        *std::min_element(reference.begin(), reference.end()) < 0) {
        state.SkipWithError("a lookup failed, or pgbench did not run");
        return;
    }
    state.counters["server_per_s"] = median(server);
    state.counters["pgbench_per_s"] = median(reference);
    state.counters["ratio_to_pgbench"] = median(server) / median(reference);
    state.counters["pgbench_prepared_per_s"] = median(withRow);
    state.counters["pgbench_prepared_function_per_row_per_s"] = median(functionPerRow);
}
BENCHMARK(BM_LookupsAt64ConnectionsAgainstPgbench)->Iterations(1)->Unit(benchmark::kMillisecond);

// Increments of their own counters through quorb-server from 8 connections, against pgbench's
// UPDATE ... SET n = n + 1 of its own row from 8 connections, in turns.
void BM_IncrementsAt8ConnectionsAgainstPgbench(benchmark::State& state) {
    seedTags();
    const std::string url = test::TestBackend::instance().url();
    static std::string token;
    static std::once_flag once;
    std::call_once(once, [&] { token = adminToken(url); });
    {
        PGconn* c = PQconnectdb(test::TestBackend::instance().conninfo().c_str());
        PQclear(PQexec(c,
                       "CREATE TABLE IF NOT EXISTS bench_counter(id int PRIMARY KEY, n bigint); "
                       "INSERT INTO bench_counter SELECT i, 0 FROM generate_series(1, 64) i "
                       "ON CONFLICT DO NOTHING"));
        PQfinish(c);
    }
    const std::string update = "UPDATE bench_counter SET n = n + 1 WHERE id = :client_id + 1;\n";
    // The server's own statement, straight from pgbench: what of the gap is the statement's.
    const std::string statement =
        "SELECT status, message, results FROM quorb_increment_many('/tags/t' || (:client_id + "
        "200), '{shared}', '{NULL}'::text[], NULL::text[], 0, false);\n";
    std::vector<double> server, reference, function;
    for (auto _ : state) {
        for (int round = 0; round < 3; ++round) {
            server.push_back(callsPerSecond(8, 3.0, [&](int t, std::mt19937&) {
                HttpRequest r;
                r.method = "POST";
                // "shared": counted at every increment (a view counter counts a visitor once a
                // window).
                r.url = url + "/v1/increment/tags/t" + std::to_string(t + 100) + "/shared";
                r.headers = {"Authorization: Bearer " + token};
                return perform(r).status == 200;
            }));
            reference.push_back(pgbench(update, 8, 3));
            function.push_back(pgbench(statement, 8, 3, true));
        }
    }
    if (*std::min_element(server.begin(), server.end()) < 0 ||
        *std::min_element(reference.begin(), reference.end()) < 0) {
        state.SkipWithError("an increment failed, or pgbench did not run");
        return;
    }
    state.counters["server_per_s"] = median(server);
    state.counters["pgbench_per_s"] = median(reference);
    state.counters["ratio_to_pgbench"] = median(server) / median(reference);
    state.counters["pgbench_server_statement_per_s"] = median(function);
}
BENCHMARK(BM_IncrementsAt8ConnectionsAgainstPgbench)->Iterations(1)->Unit(benchmark::kMillisecond);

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
