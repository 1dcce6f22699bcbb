// Faults of the Patroni cluster while several clients write tags and increment one counter
// through two servers: the primary's PostgreSQL killed, the primary's node cut off (stopped),
// an etcd member killed, the synchronous standby's node killed. After each: every acknowledged
// write is on the primary, every increment counted once. Each case prints the time from the
// fault to the first write acknowledged after the pause it made, and writes per second before
// the fault (without one), in the ten seconds from it, and in the five seconds after those.
#include "server/helpers/PatroniCluster.h"
#include "services/remote/Http.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

using namespace quorb;
using nlohmann::json;
using services::remote::HttpRequest;
using services::remote::HttpResponse;
using services::remote::perform;
using Clock = std::chrono::steady_clock;

namespace {

struct Session {
    std::string uid, accessToken;
};

HttpResponse call(const std::string& server, const Session& who, const std::string& method,
                  const std::string& path, const std::string& body = "",
                  std::vector<std::string> headers = {}) {
    HttpRequest r;
    r.method = method;
    r.url = server + path;
    r.body = body;
    // Well above a failover: a request that hangs shows as status 0.
    r.timeoutMs = 20000;
    if (!who.accessToken.empty()) headers.push_back("Authorization: Bearer " + who.accessToken);
    r.headers = std::move(headers);
    return perform(r);
}

Session signIn(test::PatroniCluster& cluster, const std::string& account) {
    auto issued = cluster.issue("google.com", account);
    auto answer =
        call(cluster.url(0), {}, "POST", "/v1/auth/signin",
             json{{"provider", "google.com"}, {"token", issued.token}, {"secret", issued.secret}}
                 .dump());
    if (answer.status != 200) throw std::runtime_error("sign-in failed: " + answer.body);
    auto body = json::parse(answer.body);
    return {body["user"]["uid"], body["accessToken"]};
}

template <class Ready>
bool eventually(Ready ready, int seconds) {
    auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (!ready()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// Writers of new tags (a new key each time, not sent again) and incrementers of one counter (each
// increment sent again with its Idempotency-Key until acknowledged), alternating between servers.
class Load {
public:
    static constexpr int kWriters = 4, kIncrementers = 2;

    Load(test::PatroniCluster& cluster, Session who) : _cluster(cluster), _who(std::move(who)) {
        for (int w = 0; w < kWriters; ++w) _threads.emplace_back([this, w] { writeTags(w); });
        for (int c = 0; c < kIncrementers; ++c) _threads.emplace_back([this, c] { increment(c); });
    }
    ~Load() { stop(); }

    // Each incrementer ends once its increment under way is acknowledged.
    void stop() {
        _stopping = true;
        for (auto& t : _threads) t.join();
        _threads.clear();
    }

    // Acknowledged writes (of either kind) in [from, to), per second.
    double rate(Clock::time_point from, Clock::time_point to) {
        std::lock_guard lock(_m);
        int n = 0;
        for (const auto& a : _acks) n += a.at >= from && a.at < to;
        return n / std::chrono::duration<double>(to - from).count();
    }
    // The longest pause in acknowledgements that ends after `fault` and begins within 10 s of
    // it: when it began and when the next write was acknowledged. A process being killed still
    // answers for a few milliseconds, so the first write after a fault is the one ending this
    // pause, not the first one sent after the signal.
    std::optional<std::pair<Clock::time_point, Clock::time_point>> pauseAfter(
        Clock::time_point fault) {
        std::vector<Clock::time_point> times;
        {
            std::lock_guard lock(_m);
            for (const auto& a : _acks) times.push_back(a.at);
        }
        std::sort(times.begin(), times.end());
        std::optional<std::pair<Clock::time_point, Clock::time_point>> longest;
        for (size_t i = 1; i < times.size(); ++i) {
            if (times[i] <= fault || times[i - 1] > fault + std::chrono::seconds(10)) continue;
            if (!longest || times[i] - times[i - 1] > longest->second - longest->first) {
                longest = std::make_pair(std::max(times[i - 1], fault), times[i]);
            }
        }
        return longest;
    }

    std::vector<std::string> tags() {
        std::lock_guard lock(_m);
        return _tags;
    }
    std::vector<int64_t> results() {
        std::lock_guard lock(_m);
        return _results;
    }
    std::vector<std::string> problems() {
        std::lock_guard lock(_m);
        return _problems;
    }
    size_t incrementsUnacknowledged() const { return _unacknowledged; }

private:
    struct Ack {
        Clock::time_point sent, at;
    };

    void writeTags(int w) {
        for (int i = 0; !_stopping; ++i) {
            std::string key = "W" + std::to_string(w) + "x" + std::to_string(i);
            auto sent = Clock::now();
            auto r = call(_cluster.url(i % 2), _who, "PUT", "/v1/db/tags/" + key,
                          json{{"tag", "w" + key}, {"ownerKey", _who.uid}}.dump());
            if (record(r, sent, "PUT")) {
                std::lock_guard lock(_m);
                _tags.push_back(key);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
    }

    // Keeps an acknowledgement, or an answer that is neither a success nor a failover's 503 or
    // timeout; true for a success.
    bool record(const HttpResponse& r, Clock::time_point sent, const char* what) {
        std::lock_guard lock(_m);
        if (r.status == 200) {
            _acks.push_back({sent, Clock::now()});
            return true;
        }
        if (r.status != 503 && r.status != 0) {
            _problems.push_back(std::string(what) + " " + std::to_string(r.status) + " " + r.body);
        }
        return false;
    }

    void increment(int c) {
        for (int i = 0; !_stopping; ++i) {
            std::string key = "c" + std::to_string(c) + "-" + std::to_string(i);
            auto deadline = Clock::now() + std::chrono::seconds(60);
            for (int attempt = 0;; ++attempt) {
                auto sent = Clock::now();
                auto r = call(_cluster.url((i + attempt) % 2), _who, "POST",
                              "/v1/increment/tags/H/counter", "", {"Idempotency-Key: " + key});
                if (record(r, sent, "increment")) {
                    std::lock_guard lock(_m);
                    _results.push_back(json::parse(r.body)["value"].get<int64_t>());
                    break;
                }
                if (Clock::now() > deadline) {
                    ++_unacknowledged;
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
    }

    test::PatroniCluster& _cluster;
    Session _who;
    std::atomic<bool> _stopping{false};
    std::atomic<size_t> _unacknowledged{0};
    std::mutex _m;
    std::vector<Ack> _acks;
    std::vector<std::string> _tags, _problems;
    std::vector<int64_t> _results;
    std::vector<std::thread> _threads;
};

// Runs the load, makes the fault, waits, undoes it (`restore`), and checks what was written.
void underLoad(const char* what, const std::function<void(test::PatroniCluster&)>& fault,
               const std::function<void(test::PatroniCluster&)>& restore) {
    test::PatroniCluster cluster(2);
    Session alice = signIn(cluster, "alice");
    ASSERT_EQ(call(cluster.url(1), alice, "PUT", "/v1/db/tags/H",
                   json{{"tag", "hot"}, {"ownerKey", alice.uid}, {"counter", 0}}.dump())
                  .status,
              200);
    Load load(cluster, alice);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    int leader = cluster.nodeWithRole("leader");
    ASSERT_GE(leader, 0);
    fault(cluster);
    // The fault is in place: the time is taken once the signals are sent.
    auto at = Clock::now();
    auto start = at - std::chrono::seconds(3);
    std::this_thread::sleep_for(std::chrono::seconds(15));
    auto pause = load.pauseAfter(at);
    restore(cluster);
    // The restored member back in its place: a primary, a synchronous standby, a replica.
    EXPECT_TRUE(eventually(
        [&] {
            std::set<std::string> roles;
            for (const auto& m : cluster.members()) roles.insert(m.value("role", ""));
            return roles == std::set<std::string>{"leader", "sync_standby", "replica"} &&
                   cluster.scalar("SELECT 1") == "1";
        },
        60))
        << "the cluster did not come back";
    load.stop();

    ASSERT_TRUE(pause) << "no write was acknowledged after the fault";
    auto ms = [](auto d) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    };
    std::printf(
        "%s: writes stopped %lld ms after the fault, the first came back %lld ms after it; "
        "writes/s: %.0f before, %.0f in the 10 s from the fault, %.0f in the 5 s after; primary "
        "%s, then %s\n",
        what, static_cast<long long>(ms(pause->first - at)),
        static_cast<long long>(ms(pause->second - at)), load.rate(start, at),
        load.rate(at, at + std::chrono::seconds(10)),
        load.rate(at + std::chrono::seconds(10), at + std::chrono::seconds(15)),
        test::PatroniCluster::name(leader).c_str(),
        test::PatroniCluster::name(cluster.nodeWithRole("leader")).c_str());
    std::fflush(stdout);

    auto problems = load.problems();
    EXPECT_TRUE(problems.empty()) << problems.size() << " answers neither 200 nor 503, first "
                                  << problems.front();
    EXPECT_EQ(load.incrementsUnacknowledged(), 0u);
    // Every acknowledged tag is on the primary.
    json keys = load.tags();
    EXPECT_EQ(cluster.scalar("SELECT count(*) FROM jsonb_array_elements_text('" + keys.dump() +
                             "') AS k WHERE NOT EXISTS (SELECT 1 FROM quorb_record WHERE path = "
                             "'/tags/' || k)"),
              "0")
        << "acknowledged tags lost, of " << keys.size();
    // Each increment counted once: distinct results, 1 to n, and the counter at n.
    auto results = load.results();
    std::set<int64_t> distinct(results.begin(), results.end());
    EXPECT_EQ(distinct.size(), results.size()) << "two increments were given one value";
    ASSERT_FALSE(distinct.empty());
    EXPECT_EQ(*distinct.begin(), 1);
    EXPECT_EQ(*distinct.rbegin(), static_cast<int64_t>(results.size()));
    // The counter: the number in the tag's row plus what its counter row holds.
    EXPECT_EQ(cluster.scalar("SELECT (value->>'counter')::bigint + coalesce((SELECT sum(n) FROM "
                             "quorb_counter WHERE record = '/tags/H' AND keys = '{counter}'), 0) "
                             "FROM quorb_record WHERE path = '/tags/H'"),
              std::to_string(results.size()));
}

}  // namespace

TEST(ClusterFaultTest, ThePrimarysPostgresKilled) {
    underLoad(
        "(a) primary's PostgreSQL killed",
        [](test::PatroniCluster& c) { c.killPostgres(c.nodeWithRole("leader")); },
        [](test::PatroniCluster&) {});
}

TEST(ClusterFaultTest, ThePrimarysNodeCutOff) {
    int paused = -1;
    underLoad(
        "(b) primary's node cut off",
        [&](test::PatroniCluster& c) {
            paused = c.nodeWithRole("leader");
            c.pauseNode(paused);
        },
        // Woken, the old primary finds another holds the lock, and follows it.
        [&](test::PatroniCluster& c) { c.resumeNode(paused); });
}

TEST(ClusterFaultTest, AnEtcdMemberKilled) {
    int killed = -1;
    underLoad(
        "(c) etcd leader killed",
        [&](test::PatroniCluster& c) {
            killed = c.etcdLeader();
            c.killEtcd(killed < 0 ? 0 : killed);
        },
        [&](test::PatroniCluster& c) { c.startEtcd(killed < 0 ? 0 : killed); });
}

TEST(ClusterFaultTest, TheSynchronousStandbyKilled) {
    int killed = -1;
    underLoad(
        "(d) synchronous standby's node killed",
        [&](test::PatroniCluster& c) {
            killed = c.nodeWithRole("sync_standby");
            c.killNode(killed);
        },
        [&](test::PatroniCluster& c) { c.restartNode(killed); });
}
