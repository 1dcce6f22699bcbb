// Faults of a deployment on one machine, each case with a primary, a synchronous standby and
// servers of its own: a server killed under a listener, the primary stopped at once and the
// standby promoted, a primary that stops answering, a server restarted while increments run.
#include "backend/contract/Database.h"
#include "server/helpers/ReplicatedBackend.h"
#include "services/remote/Http.h"
#include "services/remote/RemoteServices.h"
#include "services/remote/RemoteSession.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>

using namespace quorb;
using nlohmann::json;
using services::remote::HttpRequest;
using services::remote::HttpResponse;
using services::remote::perform;

namespace {

struct Session {
    std::string uid, accessToken, refreshToken;
    json user;
};

Session signIn(test::ReplicatedBackend& backend, const std::string& provider,
               const std::string& account) {
    auto issued = backend.issue(provider, account);
    HttpRequest r;
    r.method = "POST";
    r.url = backend.url(0) + "/v1/auth/signin";
    r.body =
        json{{"provider", provider}, {"token", issued.token}, {"secret", issued.secret}}.dump();
    auto answer = perform(r);
    EXPECT_EQ(answer.status, 200) << answer.body;
    auto body = json::parse(answer.body);
    return {body["user"]["uid"], body["accessToken"], body["refreshToken"], body["user"]};
}

HttpResponse call(const std::string& server, const Session& who, const std::string& method,
                  const std::string& path, const std::string& body = "",
                  std::vector<std::string> headers = {}) {
    HttpRequest r;
    r.method = method;
    r.url = server + path;
    r.body = body;
    // A bound well above a failover: a request that hangs shows as status 0.
    r.timeoutMs = 15000;
    if (!who.accessToken.empty()) headers.push_back("Authorization: Bearer " + who.accessToken);
    r.headers = std::move(headers);
    return perform(r);
}

// The values a listener was told, in order.
struct Told : backend::ValueListener {
    void OnValueChanged(const backend::DataSnapshot& s) override {
        std::lock_guard lock(m);
        values.push_back(s.value());
        cv.notify_all();
    }
    void OnCancelled(int, const std::string& message) override {
        std::lock_guard lock(m);
        cancelled.push_back(message);
        cv.notify_all();
    }
    bool waitFor(const backend::Variant& v, int seconds = 20) {
        std::unique_lock lock(m);
        return cv.wait_for(lock, std::chrono::seconds(seconds),
                           [&] { return !values.empty() && values.back() == v; });
    }
    std::mutex m;
    std::condition_variable cv;
    std::vector<backend::Variant> values;
    std::vector<std::string> cancelled;
};

// Waits for `ready`, at most `seconds`.
template <class Ready>
bool eventually(Ready ready, int seconds = 30) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace

TEST(FaultTest, AListenerWhoseServerIsKilledGoesOnOnAnotherAndMissesNoValue) {
    test::ReplicatedBackend backend(3);
    Session admin = signIn(backend, test::ReplicatedBackend::kAdminProvider,
                           test::ReplicatedBackend::kAdminAccount);
    // The client's list starts with server 0, which is killed; writes go through server 2.
    auto app = services::remote::createRemoteApp({backend.serverList(), {}});
    auto ref = backend::Database::getInstance(app.get())->getReference("/settings/fault");
    Told told;
    ref.addValueListener(&told);
    ASSERT_TRUE(told.waitFor(backend::Variant()));
    std::vector<backend::Variant> written = {backend::Variant()};
    for (int i = 1; i <= 10; ++i) {
        if (i == 4) backend.killServer(0);
        auto r = call(backend.url(2), admin, "PUT", "/v1/db/settings/fault", std::to_string(i));
        ASSERT_EQ(r.status, 200) << r.body;
        written.emplace_back(i);
        ASSERT_TRUE(told.waitFor(backend::Variant(i))) << "value " << i << " was not told";
    }
    {
        std::lock_guard lock(told.m);
        EXPECT_EQ(told.values, written);
        EXPECT_TRUE(told.cancelled.empty());
    }
    // The other requests of the client moved on too.
    auto value =
        backend::Database::getInstance(app.get())->getReference("/settings/fault").getValue();
    ASSERT_TRUE(value.wait(std::chrono::seconds(20)));
    EXPECT_EQ(value.error(), 0) << value.errorMessage();
    // A server stopped with streams open ends them and exits cleanly.
    EXPECT_TRUE(backend.stopServer(1));
    EXPECT_TRUE(backend.stopServer(2));
    ref.removeValueListener(&told);
}

TEST(FaultTest, PrimaryStoppedAtOnceThenStandbyPromotedLosesNoAcknowledgedWrite) {
    test::ReplicatedBackend backend(2);
    Session admin = signIn(backend, test::ReplicatedBackend::kAdminProvider,
                           test::ReplicatedBackend::kAdminAccount);
    Session alice = signIn(backend, "google.com", "alice");
    auto app = services::remote::createRemoteApp({backend.url(1), {}});
    auto ref = backend::Database::getInstance(app.get())->getReference("/settings/failover");
    Told told;
    ref.addValueListener(&told);
    ASSERT_TRUE(told.waitFor(backend::Variant()));
    ASSERT_EQ(call(backend.url(0), admin, "PUT", "/v1/db/settings/failover", "1").status, 200);
    ASSERT_TRUE(told.waitFor(backend::Variant(1)));

    // Writers of new tags through both servers, until told to stop.
    enum Phase { Before, Stopped, Promoted };
    std::atomic<int> phase{Before};
    std::atomic<bool> stop{false};
    std::mutex m;
    std::vector<std::string> acknowledged;
    std::vector<std::string> unexpected;  // answers that are neither 200 nor 503
    std::atomic<int> failedWhileStopped{0};
    std::atomic<int> writtenAfterPromotion{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < 3; ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; !stop; ++i) {
                int before = phase;
                std::string key = "W" + std::to_string(w) + "x" + std::to_string(i);
                auto r = call(backend.url(i % 2), alice, "PUT", "/v1/db/tags/" + key,
                              json{{"tag", "w" + key}, {"ownerKey", alice.uid}}.dump());
                std::lock_guard lock(m);
                if (r.status == 200) {
                    acknowledged.push_back(key);
                    if (before == Promoted) ++writtenAfterPromotion;
                } else if (r.status == 503) {
                    if (before == Stopped) ++failedWhileStopped;
                } else {
                    unexpected.push_back(std::to_string(r.status) + " " + r.error + " " + r.body);
                }
                if (r.status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(m);
        return acknowledged.size() >= 60;
    }));
    backend.stopPrimaryImmediately();
    phase = Stopped;
    // Writes fail, and fail as 503 within the client's bound rather than hang.
    EXPECT_TRUE(eventually([&] { return failedWhileStopped >= 6; }));
    std::string someTag;
    {
        std::lock_guard lock(m);
        someTag = acknowledged.front();
    }
    // Tags are still read, from the standby; the listener keeps its stream.
    auto read = call(backend.url(0), Session{}, "GET", "/v1/db/tags/" + someTag);
    EXPECT_EQ(read.status, 200) << read.body;
    EXPECT_EQ(json::parse(read.body)["value"]["tag"], "w" + someTag);

    backend.promoteStandby();
    phase = Promoted;
    EXPECT_TRUE(eventually([&] { return writtenAfterPromotion >= 6; }));
    stop = true;
    for (auto& t : writers) t.join();
    EXPECT_TRUE(unexpected.empty()) << unexpected.front();

    // Every acknowledged write is on the new primary.
    json keys = acknowledged;
    std::string missing = test::ReplicatedBackend::scalar(
        backend.standbySocket(),
        "SELECT count(*) FROM jsonb_array_elements_text('" + keys.dump() +
            "') AS k WHERE NOT EXISTS (SELECT 1 FROM quorb_record WHERE path = '/tags/' || k)");
    EXPECT_EQ(missing, "0") << "of " << acknowledged.size() << " acknowledged writes";

    // The listener's server found the new primary: a catalogue change through the other server
    // reaches its stream.
    auto change = call(backend.url(0), admin, "PUT", "/v1/db/settings/failover", "2");
    ASSERT_EQ(change.status, 200) << change.body;
    EXPECT_TRUE(told.waitFor(backend::Variant(2)));
    {
        std::lock_guard lock(told.m);
        EXPECT_TRUE(told.cancelled.empty());
    }
    auto health = json::parse(call(backend.url(1), Session{}, "GET", "/healthz").body);
    EXPECT_GE(health.value("listenerReconnections", 0), 1) << health.dump();
    ref.removeValueListener(&told);
}

TEST(FaultTest, APrimaryThatStopsAnsweringFailsWritesInTimeAndTheNextFindTheNewPrimary) {
    // Its processes stopped, the primary keeps its sockets open and answers nothing: without a
    // bound, each server thread's statement on it would wait for ever.
    test::ReplicatedBackend backend(1, {"--database-statement-timeout-ms", "1000"});
    Session alice = signIn(backend, "google.com", "alice");
    auto put = [&](const std::string& key) {
        return call(backend.url(0), alice, "PUT", "/v1/db/tags/" + key,
                    json{{"tag", "t" + key}, {"ownerKey", alice.uid}}.dump());
    };
    // Every HTTP thread holds a connection to the primary.
    std::vector<std::thread> warm;
    for (int i = 0; i < 16; ++i) warm.emplace_back([&, i] { put("A" + std::to_string(i)); });
    for (auto& t : warm) t.join();
    backend.pausePrimary();
    auto stalled = put("B");
    EXPECT_EQ(stalled.status, 503) << stalled.status << " " << stalled.error << stalled.body;
    backend.promoteStandby();
    // Several at once, so that threads other than the first find their connection dead too.
    std::atomic<int> written{0};
    std::vector<std::thread> writers;
    std::mutex m;
    std::vector<std::string> answers;
    for (int i = 0; i < 16; ++i) {
        writers.emplace_back([&, i] {
            for (int attempt = 0; attempt < 20; ++attempt) {
                auto r = put("C" + std::to_string(i) + "x" + std::to_string(attempt));
                if (r.status == 200) {
                    ++written;
                    return;
                }
                std::lock_guard lock(m);
                answers.push_back(std::to_string(r.status) + " " + r.error + r.body);
            }
        });
    }
    for (auto& t : writers) t.join();
    EXPECT_EQ(written, 16) << (answers.empty() ? "" : answers.back());
    for (const auto& a : answers) EXPECT_EQ(a.substr(0, 4), "503 ") << a;
    backend.resumePrimary();
}

TEST(FaultTest, IncrementsRetriedAcrossARestartedServerAreEachCountedOnce) {
    test::ReplicatedBackend backend(3);
    Session alice = signIn(backend, "google.com", "alice");
    ASSERT_EQ(call(backend.url(1), alice, "PUT", "/v1/db/tags/H",
                   json{{"tag", "hot"}, {"ownerKey", alice.uid}, {"counter", 0}}.dump())
                  .status,
              200);
    constexpr int kClients = 4, kEach = 40;
    std::atomic<int> acknowledged{0};
    std::mutex m;
    std::vector<int64_t> results;
    std::vector<std::string> problems;
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            // Each client's list starts with the server that is restarted.
            services::remote::RemoteSession session(backend.serverList(), {});
            session.signedIn(alice.accessToken, alice.refreshToken,
                             services::remote::userFromJson(alice.user.dump()));
            for (int i = 0; i < kEach; ++i) {
                HttpRequest r;
                r.method = "POST";
                r.timeoutMs = 15000;
                r.headers = {"Idempotency-Key: c" + std::to_string(c) + "-" + std::to_string(i)};
                HttpResponse answer;
                for (int attempt = 0; attempt < 200; ++attempt) {
                    answer = session.call(r, "/v1/increment/tags/H/counter");
                    if (answer.status != 0 && answer.status != 503) break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
                std::lock_guard lock(m);
                if (answer.status == 200) {
                    results.push_back(json::parse(answer.body)["value"].get<int64_t>());
                    ++acknowledged;
                } else {
                    problems.push_back(std::to_string(answer.status) + " " + answer.body);
                }
            }
        });
    }
    ASSERT_TRUE(eventually([&] { return acknowledged >= kClients * kEach / 4; }));
    backend.killServer(0);
    backend.restartServer(0);
    for (auto& t : clients) t.join();
    EXPECT_TRUE(problems.empty()) << problems.front();
    std::set<int64_t> distinct(results.begin(), results.end());
    EXPECT_EQ(distinct.size(), results.size()) << "two increments were given one value";
    auto r = call(backend.url(0), alice, "GET", "/v1/db/tags/H/counter");
    EXPECT_EQ(r.body.find("\"value\":" + std::to_string(kClients * kEach)) != std::string::npos,
              true)
        << r.body;
    if (!distinct.empty()) {
        EXPECT_EQ(*distinct.begin(), 1);
        EXPECT_EQ(*distinct.rbegin(), kClients * kEach);
    }
}

TEST(FaultTest, TagsAreReadFromTheStandbyButByWhoJustWroteThem) {
    test::ReplicatedBackend backend(1);
    Session alice = signIn(backend, "google.com", "alice");
    Session bob = signIn(backend, "facebook.com", "bob");
    ASSERT_EQ(call(backend.url(0), alice, "PUT", "/v1/db/tags/S1",
                   json{{"tag", "standby"}, {"ownerKey", alice.uid}, {"description", "old"}}.dump())
                  .status,
              200);
    ASSERT_TRUE(eventually([&] {
        auto r = call(backend.url(0), bob, "GET", "/v1/db/tags/S1/description");
        return r.body.find("\"old\"") != std::string::npos;
    }));
    // With the standby's replay paused, what it serves stays as it was.
    test::ReplicatedBackend::scalar(backend.standbySocket(),
                                    "SELECT 1 FROM (SELECT pg_wal_replay_pause()) AS p");
    ASSERT_TRUE(eventually([&] {
        return test::ReplicatedBackend::scalar(
                   backend.standbySocket(), "SELECT pg_get_wal_replay_pause_state()") == "paused";
    }));
    ASSERT_EQ(call(backend.url(0), alice, "PUT", "/v1/db/tags/S1/description", "\"new\"").status,
              200);
    auto byWriter = call(backend.url(0), alice, "GET", "/v1/db/tags/S1/description");
    auto byOther = call(backend.url(0), bob, "GET", "/v1/db/tags/S1/description");
    auto byName = call(backend.url(0), Session{}, "GET",
                       "/v1/db/tags?orderByChild=tag&equalTo=%22standby%22");
    test::ReplicatedBackend::scalar(backend.standbySocket(),
                                    "SELECT 1 FROM (SELECT pg_wal_replay_resume()) AS p");
    EXPECT_EQ(json::parse(byWriter.body)["value"], "new") << byWriter.body;
    EXPECT_EQ(json::parse(byOther.body)["value"], "old") << byOther.body;
    EXPECT_EQ(json::parse(byName.body)["value"]["S1"]["description"], "old") << byName.body;
    // Once replayed, everyone reads the write.
    EXPECT_TRUE(eventually([&] {
        auto r = call(backend.url(0), bob, "GET", "/v1/db/tags/S1/description");
        return r.body.find("\"new\"") != std::string::npos;
    }));
}
