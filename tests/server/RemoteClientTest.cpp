// The app's client of quorb-server against answers that are not what the server sends: garbled
// bodies, events and refresh answers, and answers without end, as anything on a plain HTTP path
// could send. Each must fail the request or open the stream again, never end the app.
#include "server/helpers/HostileServer.h"
#include "backend/contract/Database.h"
#include "backend/contract/RemoteConfig.h"
#include "backend/contract/Storage.h"
#include "services/EmbeddedAnalytics.h"
#include "services/remote/Http.h"
#include "services/remote/RemoteServices.h"
#include "services/remote/RemoteSession.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>

using namespace quorb;
using test::HostileServer;

namespace {

// Waits up to 20 seconds for the future and hands the same reference back, so a call can be
// wrapped in place. A timeout only marks the test failed and the test goes on. When f is a
// temporary, the result is good until the end of the full expression; callers copy it or read it
// there.
template <typename T>
const backend::Future<T>& done(const backend::Future<T>& f) {
    EXPECT_TRUE(f.wait(std::chrono::seconds(20)));
    return f;
}

// Keeps what a stream delivers, so that the test thread can wait for it. Both callbacks write
// under m and then notify, because waitFor sleeps on cv and would otherwise notice a change only
// by chance or at its timeout.
struct Told : backend::ValueListener {
    void OnValueChanged(const backend::DataSnapshot& s) override {
        std::lock_guard lock(m);
        values.push_back(s.value());
        cv.notify_all();
    }
    void OnCancelled(int c, const std::string& message) override {
        std::lock_guard lock(m);
        code = c;
        error = message;
        cancelled = true;
        cv.notify_all();
    }
    // The condition runs with m held, so it may read the fields directly but must not lock m
    // itself. Returns the condition's last result, which is false if it still does not hold after
    // 20 seconds.
    template <class Done>
    bool waitFor(Done d) {
        std::unique_lock lock(m);
        return cv.wait_for(lock, std::chrono::seconds(20), d);
    }
    std::mutex m;
    std::condition_variable cv;
    std::vector<backend::Variant> values;
    bool cancelled = false;
    int code = 0;
    std::string error;
};

}  // namespace

TEST(RemoteClient, GarbledAnswersFailTheirRequest) {
    // 300 arrays inside one another, properly closed: the text is valid JSON, so only its depth
    // can make the request fail. Declared before the server, whose handler refers to it.
    const std::string deep = std::string(300, '[') + std::string(300, ']');
    HostileServer hostile([&](const std::string& line, int) {
        // The types are wrong here: the error text is a number. The caller must still get a
        // nonzero code and a message that is not empty.
        if (line.find("/v1/db/error") != std::string::npos)
            return HostileServer::json(500, R"({"code":1,"error":5})");
        if (line.find("/v1/db/deep") != std::string::npos)
            return HostileServer::json(200, R"({"value":)" + deep + "}");
        if (line.find("/v1/storage/") != std::string::npos)
            return HostileServer::json(200, R"({"path":5,"sizeBytes":"many"})");
        // Cut off in the middle of an array under status 200, so the status alone cannot reveal
        // the failure.
        if (line.find("/v1/config") != std::string::npos)
            return HostileServer::json(200, R"({"values":[)");
        return HostileServer::json(404, "not json");
    });
    auto app = services::remote::createRemoteApp({hostile.url(), {}});
    auto* db = backend::Database::getInstance(app.get());
    // "/missing" matches no branch of the handler and gets the 404 whose body is not JSON.
    for (const char* path : {"/error", "/deep", "/missing"}) {
        auto f = done(db->getReference(path).getValue());
        EXPECT_NE(f.error(), 0) << path;
        EXPECT_FALSE(f.errorMessage().empty()) << path;
    }
    auto meta =
        done(backend::Storage::getInstance(app.get())->getReference("tags/K.png").getMetadata());
    EXPECT_NE(meta.error(), 0);
    EXPECT_NE(done(backend::RemoteConfig::getInstance(app.get())->fetch(0)).error(), 0);
}

TEST(RemoteClient, AGarbledRefreshFailsTheCallAndKeepsTheSession) {
    HostileServer hostile([](const std::string& line, int before) {
        if (line.find("/v1/auth/refresh") != std::string::npos) {
            // The first refresh must see before == 0 although /v1/db/x was requested ahead of it,
            // so the test relies on requests being counted separately for each request line.
            return before == 0 ? HostileServer::json(200, R"({"accessToken":5,"user":"x"})")
                               : HostileServer::json(200, R"({"accessToken":"a","refreshToken":)"
                                                          R"("b","user":{"uid":7,"providerData":)"
                                                          R"("none"}})");
        }
        return HostileServer::json(401, R"({"code":"expired"})");
    });
    services::remote::RemoteSession session(hostile.url(), {});
    session.signedIn("stale", "refresh-1", backend::User({"u1", "google.com", "", "", "", ""}, {}));
    // The stale token gets a 401, the refresh that follows is unusable, and the caller is given
    // the 401. The user must survive this: a garbled answer is no proof that the session has
    // ended.
    EXPECT_EQ(session.call({}, "/v1/db/x").status, 401);
    ASSERT_TRUE(session.user());
    EXPECT_EQ(session.user()->uid(), "u1");
    // A refresh of the right shape with wrong types inside takes what it can.
    EXPECT_TRUE(session.refreshAccess());
    EXPECT_EQ(session.accessToken(), "a");
    // The 401 body carries its code as the text "expired"; errorOf must give 1 for a code that is
    // not a number.
    EXPECT_EQ(services::remote::errorOf(session.call({}, "/v1/db/x")).code, 1);
}

TEST(RemoteClient, ABrokenEventCancelsOrReopensTheStream) {
    const std::string deep = std::string(300, '[') + std::string(300, ']');
    HostileServer hostile([&](const std::string& line, int before) {
        if (line.find("/v1/listen/cancelled") != std::string::npos)
            return HostileServer::events("event: cancel\ndata: {\"code\":\"x\",\"error\":7}\n\n");
        if (line.find("/v1/listen/garbled") != std::string::npos) {
            // The stream has to be opened three times to reach a good value: the first answer is
            // nested too deeply, the second never finishes its event, and the third carries 1.
            if (before == 0)
                return HostileServer::events("event: value\ndata: {\"value\":" + deep + "}\n\n");
            if (before == 1) {
                // An event without end.
                auto a = HostileServer::events("event: value\ndata: {\"value\":\"");
                a.endlessBytes = 128 << 20;
                return a;
            }
            return HostileServer::events("event: value\ndata: {\"value\":1}\n\n");
        }
        if (line.find("/v1/listen/busy") != std::string::npos) {
            return before == 0 ? HostileServer::json(429, R"({"code":1,"error":"busy"})")
                               : HostileServer::events("event: value\ndata: {\"value\":2}\n\n");
        }
        return HostileServer::json(404, "{}");
    });
    auto app = services::remote::createRemoteApp({hostile.url(), {}});
    auto* db = backend::Database::getInstance(app.get());
    Told cancelled, garbled, busy;
    // A server that holds as many streams as it may is asked again later.
    db->getReference("/busy").addValueListener(&busy);
    // Waiting for either outcome lets a wrong cancel fail the next check at once instead of after
    // 20 seconds.
    EXPECT_TRUE(busy.waitFor([&] { return !busy.values.empty() || busy.cancelled; }));
    EXPECT_FALSE(busy.cancelled);
    db->getReference("/busy").removeValueListener(&busy);
    db->getReference("/cancelled").addValueListener(&cancelled);
    db->getReference("/garbled").addValueListener(&garbled);
    EXPECT_TRUE(cancelled.waitFor([&] { return cancelled.cancelled; }));
    // The event's code was the text "x" and its error the number 7, so both the 1 and the message
    // come from the client's own fallbacks.
    EXPECT_EQ(cancelled.code, 1);
    EXPECT_FALSE(cancelled.error.empty());
    EXPECT_TRUE(garbled.waitFor([&] { return !garbled.values.empty(); }));
    // Exactly one value: neither of the two broken events may have reached the listener, not even
    // as a null or partial value.
    EXPECT_EQ(garbled.values, std::vector<backend::Variant>{backend::Variant(1)});
    // Under 40 MiB of the 128 MiB on offer, so the client must give up on an unfinished event
    // instead of buffering it all.
    EXPECT_LT(hostile.endlessBytesTaken(), size_t{40} << 20);
    // The listener is on the stack and declared after app, so it is destroyed first and must be
    // unregistered before that.
    db->getReference("/garbled").removeValueListener(&garbled);
}

TEST(RemoteClient, AnAnswerWithoutEndIsCutOff) {
    HostileServer hostile([](const std::string&, int) {
        // There is no Content-Length, so the client cannot refuse the body up front and has to
        // count what arrives.
        HostileServer::Answer a{
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n"};
        a.endlessBytes = 128 << 20;
        return a;
    });
    services::remote::HttpRequest r;
    r.url = hostile.url() + "/v1/db/x";
    auto answer = services::remote::perform(r);
    // The server did send 200, but a body cut short must not pass for a whole one: the status
    // becomes 0 and the partial body is dropped.
    EXPECT_EQ(answer.status, 0);
    EXPECT_TRUE(answer.body.empty());
    EXPECT_NE(answer.error.find("larger than"), std::string::npos) << answer.error;
    EXPECT_LT(hostile.endlessBytesTaken(), size_t{40} << 20);
}

TEST(RemoteClient, TheSessionAndTheAnalyticsLogArePrivateFromTheirCreation) {
    // A writable array, because mkdtemp replaces the X's in place; root is read from it
    // afterwards.
    char pattern[] = "/tmp/quorb-private-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path root = pattern;
    // With no umask to help, what is made must still be this user's only.
    mode_t previous = ::umask(0);
    {
        services::remote::RemoteSession session("http://127.0.0.1:1", root / "data");
        session.signedIn("access", "refresh",
                         backend::User({"u1", "google.com", "", "", "", ""}, {}));
        services::EmbeddedAnalytics analytics(root / "data" / "analytics.jsonl");
        analytics.log("TAG", "SEARCH", "someone");
        analytics.waitIdle();
    }
    ::umask(previous);
    // A path that cannot be examined gives 07777, which equals none of the expected modes, so a
    // missing file fails the check too. The mask drops the file type bits: 0100600 becomes 0600.
    auto mode = [](const std::filesystem::path& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 07777;
    };
    // With the umask at 0, a file created with the common 0666 would show 0666 here.
    EXPECT_EQ(mode(root / "data"), 0700u);
    EXPECT_EQ(mode(root / "data" / "remote-session.json"), 0600u);
    EXPECT_EQ(mode(root / "data" / "analytics.jsonl"), 0600u);
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(root / "data"))
        ++files;
    // Just the session and the log: a leftover temporary file would be a third entry whose mode
    // nobody checked.
    EXPECT_EQ(files, 2u);
    std::filesystem::remove_all(root);
}
