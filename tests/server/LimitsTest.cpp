// What one client may take of a server: connections, listener streams, requests per second and
// the memory of a stream it does not read. Each case comes from loopback addresses of its own
// (127.0.0.3, ...), so that the limits of one do not touch the others.
#include "server/helpers/LastValue.h"
#include "server/helpers/RawClient.h"
#include "server/helpers/TestBackend.h"
#include "backend/contract/Database.h"
#include "services/remote/Http.h"
#include "services/remote/RemoteServices.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using namespace quorb;
using nlohmann::json;
using services::remote::HttpRequest;
using services::remote::HttpResponse;
using test::RawClient;

namespace {

HttpResponse call(const std::string& url, const std::string& token, const std::string& method,
                  const std::string& path, const std::string& body = "") {
    HttpRequest r;
    r.method = method;
    r.url = url + path;
    r.body = body;
    if (!token.empty()) r.headers.push_back("Authorization: Bearer " + token);
    return services::remote::perform(r);
}

std::string adminToken(const std::string& url) {
    auto issued = test::TestBackend::instance().issue(test::TestBackend::kAdminProvider,
                                                      test::TestBackend::kAdminAccount);
    auto r = call(url, "", "POST", "/v1/auth/signin",
                  json{{"provider", test::TestBackend::kAdminProvider},
                       {"token", issued.token},
                       {"secret", issued.secret}}
                      .dump());
    EXPECT_EQ(r.status, 200) << r.body;
    return json::parse(r.body)["accessToken"];
}

size_t listeners(const std::string& url) {
    auto r = call(url, "", "GET", "/healthz");
    return r.status == 200 ? json::parse(r.body).value("listeners", size_t{0}) : 0;
}

template <class Done>
bool waitUntil(Done done, int ms = 10000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

const std::string kHealth = "GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";

std::string listenRequest(const std::string& path) {
    return "GET /v1/listen" + path + " HTTP/1.1\r\nHost: x\r\nAccept: text/event-stream\r\n\r\n";
}

class LimitsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        url = test::TestBackend::instance().startServer({"--max-connections-per-address", "6",
                                                         "--max-streams-per-address", "3",
                                                         "--stream-buffer-bytes", "65536"});
        port = test::TestBackend::instance().port(url);
        admin = adminToken(url);
    }
    static inline std::string url, admin;
    static inline uint16_t port = 0;
};

}  // namespace

TEST_F(LimitsTest, AStreamWhoseReaderStallsIsDroppedWhileOthersKeepTheirs) {
    ASSERT_EQ(call(url, admin, "PUT", "/v1/db/tags/S1", json{{"tag", "stalled"}}.dump()).status,
              200);
    std::vector<std::unique_ptr<RawClient>> stalled;
    for (int i = 0; i < 3; ++i) {
        stalled.push_back(std::make_unique<RawClient>(port, "127.0.0.3", 4096));
        stalled.back()->send(listenRequest("/tags/S1"));
    }
    // A reader that keeps up, over the app's client.
    auto app = services::remote::createRemoteApp({url, {}});
    test::LastValue reader;
    auto ref = backend::Database::getInstance(app.get())->getReference("/tags/S1/tag");
    ref.addValueListener(&reader);
    ASSERT_TRUE(waitUntil([&] { return listeners(url) == 4; }));
    // Changes of 60 KB each until the stalled streams are gone: what the sockets hold (a few
    // MB on loopback) and then the buffer limit. Changes close together may go as one event,
    // so their number is not known in advance; 300 (18 MB) is far more than needed.
    int writes = 0;
    for (; writes < 300 && listeners(url) > 1; ++writes) {
        std::string description(60 * 1024, static_cast<char>('a' + writes % 26));
        ASSERT_EQ(
            call(url, admin, "PUT", "/v1/db/tags/S1/description", json(description).dump()).status,
            200);
    }
    EXPECT_TRUE(waitUntil([&] { return listeners(url) == 1; })) << listeners(url);
    ASSERT_EQ(call(url, admin, "PUT", "/v1/db/tags/S1/tag", "\"kept up\"").status, 200);
    EXPECT_TRUE(reader.waitFor(backend::Variant("kept up")));
    ref.removeValueListener(&reader);
}

TEST_F(LimitsTest, OneAddressTakesOnlyItsShareOfConnectionsAndStreams) {
    // Connections that never finish their request fill their address's share only: of eight,
    // two are closed at once (which two depends on the order the server accepts them in).
    std::vector<std::unique_ptr<RawClient>> slow;
    for (int i = 0; i < 8; ++i) {
        slow.push_back(std::make_unique<RawClient>(port, "127.0.0.5"));
        slow.back()->send("GET /healthz HTTP/1.1\r\nHo");
    }
    EXPECT_EQ(RawClient(port, "127.0.0.6").request(kHealth), 200);
    // The two are closed before any of the six finishes: a finished one would give its place
    // to a connection the server had not yet taken from its queue.
    std::vector<bool> closed(slow.size(), false);
    const auto closedCount = [&] { return std::count(closed.begin(), closed.end(), true); };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (closedCount() < 2 && std::chrono::steady_clock::now() < deadline) {
        for (size_t i = 0; i < slow.size(); ++i) {
            bool ended = false;
            if (!closed[i]) slow[i]->receive(10, &ended);
            closed[i] = closed[i] || ended;
        }
    }
    EXPECT_EQ(closedCount(), 2);
    int answered = 0;
    for (size_t i = 0; i < slow.size(); ++i)
        if (!closed[i]) answered += slow[i]->request("st: x\r\nConnection: close\r\n\r\n") == 200;
    EXPECT_EQ(answered, 6);

    // Listener streams: three per address.
    std::vector<std::unique_ptr<RawClient>> streams;
    for (int i = 0; i < 3; ++i) {
        streams.push_back(std::make_unique<RawClient>(port, "127.0.0.7"));
        EXPECT_EQ(streams.back()->request(listenRequest("/settings")), 200);
    }
    EXPECT_EQ(RawClient(port, "127.0.0.7").request(listenRequest("/settings")), 429);
    EXPECT_EQ(RawClient(port, "127.0.0.8").request(listenRequest("/settings")), 200);
    // A stream that ends gives its place back (found at its next keep-alive).
    streams.pop_back();
    EXPECT_TRUE(waitUntil(
        [&] { return RawClient(port, "127.0.0.7").request(listenRequest("/settings")) == 200; }));
}

TEST_F(LimitsTest, RequestsPastTheRateOfAnAddressWaitWith429) {
    std::string limited = test::TestBackend::instance().startServer({"--requests-per-second", "5"});
    uint16_t limitedPort = test::TestBackend::instance().port(limited);
    int ok = 0, refused = 0;
    std::string retryAfter;
    for (int i = 0; i < 20; ++i) {
        RawClient c(limitedPort, "127.0.0.9");
        c.send(kHealth);
        std::string answer = c.receive(5000);
        if (answer.compare(0, 12, "HTTP/1.1 200") == 0) ++ok;
        if (answer.compare(0, 12, "HTTP/1.1 429") == 0) {
            ++refused;
            auto at = answer.find("Retry-After: ");
            if (at != std::string::npos) retryAfter = answer.substr(at + 13, 1);
        }
    }
    EXPECT_GE(ok, 10);
    EXPECT_LE(ok, 12);
    EXPECT_EQ(ok + refused, 20);
    EXPECT_EQ(retryAfter, "1");
    EXPECT_EQ(RawClient(limitedPort, "127.0.0.10").request(kHealth), 200);
}

TEST_F(LimitsTest, ARequestWithTwoLengthsIsRefused) {
    RawClient c(port, "127.0.0.11");
    EXPECT_EQ(c.request("PUT /v1/db/settings/x HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " +
                        admin + "\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n12"),
              400);
    EXPECT_TRUE(call(url, admin, "GET", "/v1/db/settings/x").body.find("\"value\":null") !=
                std::string::npos);
}

TEST_F(LimitsTest, WatchedQueriesAreLimitedPerCallerAndSharedAcrossCallers) {
    std::string limited =
        test::TestBackend::instance().startServer({"--max-watches-per-caller", "2"});
    uint16_t limitedPort = test::TestBackend::instance().port(limited);
    auto byName = [](const std::string& name) {
        return listenRequest("/tags?orderByChild=tag&equalTo=%22" + name + "%22");
    };
    auto watched = [&] {
        auto r = call(limited, "", "GET", "/healthz");
        return r.status == 200 ? json::parse(r.body).value("watchedQueries", size_t{0}) : 0;
    };
    std::vector<std::unique_ptr<RawClient>> open;
    auto listen = [&](const std::string& from, const std::string& name,
                      const std::string& token = "") {
        open.push_back(std::make_unique<RawClient>(limitedPort, from));
        std::string request = byName(name);
        if (!token.empty()) {
            request.insert(request.size() - 2, "Authorization: Bearer " + token + "\r\n");
        }
        return open.back()->request(request);
    };
    EXPECT_EQ(listen("127.0.0.13", "a"), 200);
    EXPECT_EQ(listen("127.0.0.13", "b"), 200);
    EXPECT_EQ(listen("127.0.0.13", "c"), 429);
    EXPECT_EQ(listen("127.0.0.13", "a"), 200);  // a query it watches already
    EXPECT_EQ(listen("127.0.0.14", "c"), 200);  // another caller
    // Each query is watched once, whoever asks: a signed-in caller joins the same one.
    EXPECT_EQ(listen("127.0.0.15", "a", adminToken(limited)), 200);
    EXPECT_TRUE(waitUntil([&] { return watched() == 4; })) << watched();
    auto issued = test::TestBackend::instance().issue("google.com", "watcher");
    auto signedIn =
        call(limited, "", "POST", "/v1/auth/signin",
             json{{"provider", "google.com"}, {"token", issued.token}, {"secret", issued.secret}}
                 .dump());
    ASSERT_EQ(signedIn.status, 200);
    EXPECT_EQ(listen("127.0.0.15", "b", json::parse(signedIn.body)["accessToken"]), 200);
    EXPECT_TRUE(waitUntil([&] { return watched() == 4; })) << watched();
}
