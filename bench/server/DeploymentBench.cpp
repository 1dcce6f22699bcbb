// Figures of a deployment on one machine: three quorb-server processes over a primary with a
// synchronous standby (tests/server/helpers/ReplicatedBackend.h). Lookups per second with the
// tags read from the standby; increments per second on one hot counter and on many counters;
// the latency of a catalogue change to 3 servers x 1,000 listener streams; and how soon the
// servers write again after the standby is promoted.
#include "backend/contract/Database.h"
#include "server/helpers/ReplicatedBackend.h"
#include "services/remote/Http.h"
#include "services/remote/RemoteServices.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <random>

using namespace quorb;
using services::remote::HttpRequest;
using services::remote::perform;

namespace {

constexpr int kTags = 100000;
constexpr int kClients = 16;

// Posts the credentials issued for the account to server 0 and gives back the access token, which
// increments then sends to all three servers. An answer that is not JSON, or has no token, throws
// instead of giving an empty string.
std::string signIn(test::ReplicatedBackend& backend, const std::string& account) {
    auto issued = backend.issue("google.com", account);
    HttpRequest r;
    r.method = "POST";
    r.url = backend.url(0) + "/v1/auth/signin";
    r.body =
        nlohmann::json{
            {"provider", "google.com"}, {"token", issued.token}, {"secret", issued.secret}}
            .dump();
    return nlohmann::json::parse(perform(r).body)["accessToken"];
}

// The deployment the benchmarks share, with its tags (also on the standby once it replayed).
test::ReplicatedBackend& deployment() {
    // Built by the first benchmark that asks, outside its timed loop, and reused by the later
    // ones. The exit handler reads the static pointer only when the process ends, long after the
    // initialisation has assigned it.
    static test::ReplicatedBackend* backend = [] {
        // The listener benchmark holds 3,000 streams open at once, so the soft limit on open files
        // is raised to the hard one. This comes before the servers are started because a process
        // inherits the limit of the one that starts it.
        rlimit files{};
        if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
            files.rlim_cur = files.rlim_max;
            setrlimit(RLIMIT_NOFILE, &files);
        }
        auto* b = new test::ReplicatedBackend(3);
        // Row 7 becomes /tags/t7 with the name tag7 and the owner u7. The 5,000 owners get 20 tags
        // each. ANALYZE gives the planner statistics for the new rows, and the closing count gives
        // scalar a value to return.
        std::string sql =
            "INSERT INTO quorb_record(path, parent, value) SELECT '/tags/t' || i, '/tags', "
            "jsonb_build_object('tag', 'tag' || i, 'ownerKey', 'u' || (i % 5000), 'aliases', '', "
            "'counter', 0, 'clicksCounter', 0, 'color1', '#1FBB7E', 'description', 'a tag', "
            "'links', jsonb_build_object('L1', jsonb_build_object('url', 'https://example.org/' "
            "|| i, 'type', 1, 'counter', 0))) FROM generate_series(1, " +
            std::to_string(kTags) +
            ") AS i; ANALYZE quorb_record; SELECT count(*) FROM quorb_record";
        test::ReplicatedBackend::scalar(b->primarySocket(), sql);
        std::atexit([] { delete backend; });
        return b;
    }();
    return *backend;
}

// Runs `one` from `threads` threads, each `each` times; gives the calls per second.
template <class One>
double perSecond(int threads, int each, One one, std::atomic<int>& failures) {
    // The clock starts before the threads do, so their start-up is part of the time. All threads
    // share the one callable and run it at the same moment, so it may only touch state that allows
    // this; it gets the thread's number and the call's number to tell the calls apart.
    std::vector<std::thread> workers;
    auto start = std::chrono::steady_clock::now();
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < each; ++i) {
                if (!one(t, i)) ++failures;
            }
        });
    }
    for (auto& w : workers) w.join();
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // 16 threads with 500 calls each make 8,000 calls; done in 2 seconds, that is 4,000 per
    // second. Failed calls are in this rate too, so a caller has to look at the failures before
    // using it.
    return threads * each / seconds;
}

void BM_DeploymentLookupsPerSecond(benchmark::State& state) {
    auto& backend = deployment();
    std::atomic<int> failures{0};
    for (auto _ : state) {
        double rate = perSecond(
            kClients, 500,
            [&](int t, int i) {
                HttpRequest r;
                // The two multipliers spread the clients over the tags: client 1 in call 1 gets
                // 112648 % 100000 + 1, so tag12649. The + 1 keeps the number within 1 to 100,000,
                // the range that was seeded. The %22 is an encoded quote, which makes the value a
                // JSON string.
                r.url = backend.url(t % 3) + "/v1/db/tags?orderByChild=tag&equalTo=%22tag" +
                        std::to_string((t * 7919 + i * 104729) % kTags + 1) + "%22";
                auto answer = perform(r);
                // The status alone would not show that a tag was found, so the body must hold one
                // as well.
                return answer.status == 200 &&
                       answer.body.find("\"tag\":\"tag") != std::string::npos;
            },
            failures);
        state.counters["lookups_per_s"] = rate;
    }
    if (failures) state.SkipWithError("lookups failed");
}
BENCHMARK(BM_DeploymentLookupsPerSecond)->Iterations(1)->Unit(benchmark::kMillisecond);

// Shared by the hot and the spread benchmark. When hot, all 16 clients raise t1; otherwise client
// t raises t + 2, so they use t2 to t17, one each, and stay clear of the hot counter.
void increments(benchmark::State& state, bool hot) {
    auto& backend = deployment();
    // Static, so that both benchmarks use the one sign-in.
    static std::string token = signIn(backend, "bencher");
    std::atomic<int> failures{0};
    // The health figures run on over the server's life, so only the difference between before and
    // after belongs to this run. Server 0 alone is read, and it gets the calls of clients 0, 3, 6,
    // 9, 12 and 15.
    auto before = nlohmann::json::parse(perform({"GET", backend.url(0) + "/healthz"}).body);
    for (auto _ : state) {
        double rate = perSecond(
            kClients, 300,
            [&](int t, int i) {
                HttpRequest r;
                r.method = "POST";
                r.url = backend.url(t % 3) + "/v1/increment/tags/t" +
                        std::to_string(hot ? 1 : t + 2) + "/clicksCounter";
                // The key is different for each call of a run, such as h3-17 for call 17 of client
                // 3, and the letter keeps the two benchmarks apart under their shared token. The
                // keys would repeat in a second iteration, where a server honouring them would not
                // count again, so both are registered with one iteration.
                r.headers = {"Authorization: Bearer " + token,
                             "Idempotency-Key: " + std::string(hot ? "h" : "m") +
                                 std::to_string(t) + "-" + std::to_string(i)};
                return perform(r).status == 200;
            },
            failures);
        state.counters["increments_per_s"] = rate;
    }
    auto after = nlohmann::json::parse(perform({"GET", backend.url(0) + "/healthz"}).body);
    double statements =
        after["incrementStatements"].get<double>() - before["incrementStatements"].get<double>();
    double counted = after["increments"].get<double>() - before["increments"].get<double>();
    // If server 0 took 1,800 increments in 450 statements, this is 4. Without the guard, a run
    // with no statement would divide by zero.
    if (statements > 0) state.counters["merged_per_statement_server0"] = counted / statements;
    if (failures) state.SkipWithError("increments failed");
}

void BM_DeploymentIncrementsOneHotCounter(benchmark::State& state) { increments(state, true); }
BENCHMARK(BM_DeploymentIncrementsOneHotCounter)->Iterations(1)->Unit(benchmark::kMillisecond);
void BM_DeploymentIncrementsManyCounters(benchmark::State& state) { increments(state, false); }
BENCHMARK(BM_DeploymentIncrementsManyCounters)->Iterations(1)->Unit(benchmark::kMillisecond);

// Every stream's arrival of each value.
struct Arrivals : backend::ValueListener {
    // Only references are kept, so the benchmark's locals must outlive every listener. All 3,000
    // listeners share the same mutex, list and counter.
    Arrivals(std::mutex& m, std::condition_variable& cv, std::vector<double>& micros,
             std::atomic<int64_t>& expected, std::chrono::steady_clock::time_point& sent,
             std::atomic<int>& arrived)
        : m(m), cv(cv), micros(micros), expected(expected), sent(sent), arrived(arrived) {}
    void OnValueChanged(const backend::DataSnapshot& s) override {
        // The time is taken before the lock, so waiting behind other listeners for the mutex does
        // not count as latency.
        auto now = std::chrono::steady_clock::now();
        // Drops the value a stream delivers on opening and any other that is not the one just
        // written; otherwise the count could reach 3,000 too soon.
        if (s.value().int64Value() != expected) return;
        // Guards the list and the send time, which the benchmark writes under the same mutex.
        std::lock_guard lock(m);
        micros.push_back(std::chrono::duration<double, std::micro>(now - sent).count());
        ++arrived;
        cv.notify_all();
    }
    void OnCancelled(int, const std::string&) override {}
    std::mutex& m;
    std::condition_variable& cv;
    std::vector<double>& micros;
    std::atomic<int64_t>& expected;
    std::chrono::steady_clock::time_point& sent;
    std::atomic<int>& arrived;
};

// Opens 1,000 listeners on each of three apps, one app per server, then writes one value per
// iteration through server 0 and waits until all 3,000 have seen it.
void BM_DeploymentListenerLatency3x1000Streams(benchmark::State& state) {
    constexpr int kStreams = 1000;
    auto& backend = deployment();
    static std::string admin = [&] {
        auto issued = backend.issue(test::ReplicatedBackend::kAdminProvider,
                                    test::ReplicatedBackend::kAdminAccount);
        HttpRequest r;
        r.method = "POST";
        r.url = backend.url(0) + "/v1/auth/signin";
        r.body =
            nlohmann::json{
                {"provider", "google.com"}, {"token", issued.token}, {"secret", issued.secret}}
                .dump();
        return nlohmann::json::parse(perform(r).body)["accessToken"].get<std::string>();
    }();
    std::mutex m;
    std::condition_variable cv;
    std::vector<double> micros, lasts;
    std::atomic<int64_t> expected{-1};
    std::chrono::steady_clock::time_point sent;
    std::atomic<int> arrived{0};
    std::vector<std::unique_ptr<backend::App>> apps;
    std::vector<std::unique_ptr<Arrivals>> listeners;
    std::vector<backend::DatabaseReference> refs;
    for (size_t s = 0; s < 3; ++s) {
        apps.push_back(services::remote::createRemoteApp({backend.url(s), {}}));
        // One reference per server carries its 1,000 listeners. It is kept in refs because the
        // listeners are removed through it at the end.
        auto ref = backend::Database::getInstance(apps.back().get())->getReference("/settings/fan");
        for (int i = 0; i < kStreams; ++i) {
            listeners.push_back(std::make_unique<Arrivals>(m, cv, micros, expected, sent, arrived));
            ref.addValueListener(listeners.back().get());
        }
        refs.push_back(ref);
    }
    // All streams open: each server counts its listeners.
    for (int wait = 0; wait < 600; ++wait) {
        int open = 0;
        for (size_t s = 0; s < 3; ++s) {
            // Parsing without exceptions turns an answer that is not JSON into a value that is no
            // object, so that server just adds nothing in this round.
            auto h = nlohmann::json::parse(perform({"GET", backend.url(s) + "/healthz"}).body,
                                           nullptr, false);
            if (h.is_object()) open += h.value("listeners", 0);
        }
        // The 600 rounds with pauses of 100 ms give the streams at least a minute to open.
        if (open >= 3 * kStreams) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    int64_t n = 0;
    for (auto _ : state) {
        ++n;
        {
            // The count, the value and the send time are set together before the PUT, since the
            // first arrivals can come before the PUT returns. Each iteration has its own value,
            // 5000001 in the first, so a late arrival of the previous one does not match.
            std::lock_guard lock(m);
            arrived = 0;
            expected = 5000000 + n;
            sent = std::chrono::steady_clock::now();
        }
        HttpRequest r;
        r.method = "PUT";
        r.url = backend.url(0) + "/v1/db/settings/fan";
        r.headers = {"Authorization: Bearer " + admin};
        r.body = std::to_string(5000000 + n);
        perform(r);
        // Arrivals that came during the PUT are already counted, and wait_for checks the condition
        // before it sleeps, so none of them is missed.
        std::unique_lock lock(m);
        if (!cv.wait_for(lock, std::chrono::seconds(30), [&] { return arrived == 3 * kStreams; })) {
            state.SkipWithError("a change did not reach every stream");
            break;
        }
        // The time until this thread knows that the last stream has the value; it also covers the
        // PUT's own answer.
        lasts.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - sent)
                .count());
    }
    // The listeners refer to locals of this function, so they are taken off before the apps close
    // and the locals go. The index follows the order of adding: stream 5 of server 2 is
    // listeners[2005].
    for (size_t s = 0; s < 3; ++s) {
        for (int i = 0; i < kStreams; ++i) {
            refs[s].removeValueListener(listeners[s * kStreams + i].get());
        }
    }
    apps.clear();
    std::sort(micros.begin(), micros.end());
    std::sort(lasts.begin(), lasts.end());
    if (!micros.empty()) {
        // A full run has 30 changes on 3,000 streams, so 90,000 times: the median is at index
        // 45000 and the 99th percentile at 89100.
        state.counters["stream_median_us"] = micros[micros.size() / 2];
        state.counters["stream_p99_us"] = micros[micros.size() * 99 / 100];
        state.counters["all_3000_median_us"] = lasts[lasts.size() / 2];
    }
}
BENCHMARK(BM_DeploymentListenerLatency3x1000Streams)->Iterations(30)->Unit(benchmark::kMillisecond);

// A deployment of its own, whose primary is stopped: how soon after the promotion a server
// writes again, and how soon writes failed while there was no primary.
void BM_DeploymentFailover(benchmark::State& state) {
    // Stopping the primary uses the deployment up, so each iteration builds a fresh one and leaves
    // the shared one alone.
    for (auto _ : state) {
        test::ReplicatedBackend backend(2);
        std::string token;
        // The account's own profile is written: the caller's uid comes from the token.
        auto uidOf = [&] {
            auto issued = backend.issue("google.com", "failover");
            HttpRequest r;
            r.method = "POST";
            r.url = backend.url(0) + "/v1/auth/signin";
            r.body =
                nlohmann::json{
                    {"provider", "google.com"}, {"token", issued.token}, {"secret", issued.secret}}
                    .dump();
            auto body = nlohmann::json::parse(perform(r).body);
            token = body["accessToken"];
            return body["user"]["uid"].get<std::string>();
        };
        std::string uid = uidOf();
        auto put = [&](int i) {
            HttpRequest r;
            r.method = "PUT";
            // Even numbers go to server 0 and odd ones to server 1.
            r.url = backend.url(i % 2) + "/v1/db/users/" + uid + "/n";
            r.headers = {"Authorization: Bearer " + token};
            r.body = std::to_string(i);
            // Bounds a write that gets no answer while there is no primary.
            r.timeoutMs = 15000;
            return perform(r).status;
        };
        // Ten writes through each server before the primary is stopped.
        for (int i = 0; i < 20; ++i) put(i);
        backend.stopPrimaryImmediately();
        auto failStart = std::chrono::steady_clock::now();
        int failed = put(100);
        double failMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - failStart)
                .count();
        // The clock starts before the promotion, so the time to the next write includes it; the
        // last counter takes it off again. With 900 ms in all and 700 ms for the promotion, 200 ms
        // remain.
        auto promoted = std::chrono::steady_clock::now();
        backend.promoteStandby();
        double promoteMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - promoted)
                .count();
        int i = 200;
        // The 200 compared here is the HTTP status, while i is the value written and also picks
        // the server, so the tries alternate between the two and the first success on either ends
        // the loop. The bound stops it after 19,800 tries.
        while (put(i++) != 200 && i < 20000)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        double againMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - promoted)
                .count();
        state.counters["failed_write_status"] = failed;
        state.counters["failed_write_ms"] = failMs;
        state.counters["promote_ms"] = promoteMs;
        state.counters["written_again_after_promote_ms"] = againMs;
        state.counters["written_again_after_promoted_ms"] = againMs - promoteMs;
    }
}
BENCHMARK(BM_DeploymentFailover)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
