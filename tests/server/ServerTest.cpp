/*
 * Drives a running server over HTTP, as a client would, and checks status codes, JSON bodies and
 * headers; a few tests also go to PostgreSQL directly or listen through the remote Database
 * client. The fixture signs in three people once, and the tests send requests with their access
 * tokens through one helper. The tests share one database, so each mostly seeds records under
 * names of its own and then reads them back. Tests that need special limits start a further
 * server, while the fixture's helpers keep talking to the shared one.
 */
#include "server/helpers/TestBackend.h"
#include "backend/contract/Database.h"
#include "server/helpers/LastValue.h"
#include "services/remote/Http.h"
#include "services/remote/RemoteServices.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <libpq-fe.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace quorb;
using nlohmann::json;
using services::remote::HttpRequest;
using services::remote::HttpResponse;

namespace {

// What a test needs of a signed-in person: the uid, which goes into paths and ownership fields,
// and the access token, which call() turns into a header. Both empty means a request from nobody.
struct Session {
    std::string uid;
    std::string accessToken;
};

class ServerTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the tokens made here serve each of its
    // tests. A test that ends a sign-in must make its own, or later tests would get 401 with a
    // dead token.
    static void SetUpTestSuite() {
        auto& backend = test::TestBackend::instance();
        admin = signIn(test::TestBackend::kAdminProvider, test::TestBackend::kAdminAccount);
        alice = signIn("google.com", "alice");
        bob = signIn("facebook.com", "bob");
        (void)backend;
    }

    // Has the test backend issue a provider token and secret, then exchanges them for a session at
    // the sign-in endpoint. The status check is EXPECT because ASSERT cannot be used in a function
    // that returns a value. After a refused sign-in the code goes on, and the missing uid then
    // throws when converted to a string.
    static Session signIn(const std::string& provider, const std::string& account) {
        auto issued = test::TestBackend::instance().issue(provider, account);
        auto r =
            call("", "POST", "/v1/auth/signin",
                 json{{"provider", provider}, {"token", issued.token}, {"secret", issued.secret}}
                     .dump());
        EXPECT_EQ(r.status, 200) << r.body;
        auto body = json::parse(r.body);
        return {body["user"]["uid"], body["accessToken"]};
    }

    // Sends one request to the shared server and returns the response whatever its status, so
    // callers can expect refusals as well as successes. The headers are taken by value, so adding
    // the token leaves the caller's list alone.
    static HttpResponse call(const std::string& token, const std::string& method,
                             const std::string& path, const std::string& body = "",
                             std::vector<std::string> headers = {}) {
        HttpRequest request;
        request.method = method;
        request.url = test::TestBackend::instance().url() + path;
        request.body = body;
        // An empty token sends no Authorization header at all, which is not the same as sending a
        // bad one: the rules table expects 200 for reading a tag without a token and 401 with a
        // forged one.
        if (!token.empty()) headers.push_back("Authorization: Bearer " + token);
        request.headers = headers;
        return services::remote::perform(request);
    }

    // Reads a database path, which starts with a slash and may carry a query, and unwraps "value"
    // from the answer. A null result can mean that nothing is there or that the reader may not see
    // it; both come with status 200.
    static json value(const Session& who, const std::string& path) {
        auto r = call(who.accessToken, "GET", "/v1/db" + path);
        EXPECT_EQ(r.status, 200) << path << ": " << r.body;
        return json::parse(r.body)["value"];
    }

    // Static because gtest builds a new fixture object for each test, while these sessions have to
    // outlive them all.
    static inline Session admin, alice, bob;
};

}  // namespace

// Runs a table of requests in order against one set of records. Later rows rely on earlier ones:
// the refused write of N1 must leave the tag name "fresh" free for the accepted one, and N2 gets
// 409 because T1 already holds the name "rules".
TEST_F(ServerTest, AccessRulesByTokenPathAndOperation) {
    // The administrator seeds the records, which lets the starting counters be chosen: 3 on the
    // tag and 0 on its link. The checks after the table count from these numbers.
    ASSERT_EQ(call(admin.accessToken, "PUT", "/v1/db/tags/T1",
                   json{{"tag", "rules"},
                        {"ownerKey", alice.uid},
                        {"password", "secret"},
                        {"counter", 3},
                        {"links", {{"L1", {{"url", "x"}, {"counter", 0}}}}}}
                       .dump())
                  .status,
              200);
    ASSERT_EQ(call(admin.accessToken, "PUT", "/v1/db/faved/F1",
                   json{{"userObjectId", alice.uid}, {"tagObjectId", "T1"}}.dump())
                  .status,
              200);
    ASSERT_EQ(call(admin.accessToken, "PUT", "/v1/db/settings", json{{"x", 1}}.dump()).status, 200);

    const Session none{"", ""};
    // A token the server did not issue. Its uid is empty, so a failure message calls its sender
    // "nobody" too.
    const Session forged{"", "eyJ1aWQiOiJ4In0.c2lnbmF0dXJl"};
    struct Case {
        // Points at the fixture's sessions or at the two locals above, which must stay alive until
        // the loop has run.
        const Session* who;
        const char* method;
        std::string path;  // under /v1
        std::string body;
        int status;
    } cases[] = {
        {&none, "PUT", "/db/tags/T1/description", "\"d\"", 401},
        {&forged, "GET", "/db/tags/T1", "", 401},
        {&bob, "PUT", "/db/tags/T1/description", "\"d\"", 403},
        {&alice, "PUT", "/db/tags/T1/description", "\"mine\"", 200},
        {&alice, "PUT", "/db/tags/T1/counter", "999", 403},
        {&bob, "PUT", "/db/tags/T1/links/L1/counter", "999", 403},
        {&bob, "POST", "/increment/tags/T1/counter", "", 200},
        {&bob, "POST", "/increment/tags/T1/links/L1/counter", "", 200},
        {&none, "POST", "/increment/tags/T1/counter", "", 401},
        {&bob, "POST", "/increment/tags/T1/description", "", 403},
        {&bob, "POST", "/increment/users/" + alice.uid + "/points", "", 403},
        {&bob, "PUT", "/db/tags/T1/ownerKey", json(bob.uid).dump(), 403},
        {&alice, "PUT", "/db/tags/T1/ownerKey", json(bob.uid).dump(), 403},
        {&bob, "DELETE", "/db/tags/T1", "", 403},
        {&bob, "PUT", "/db/tags/N1", json{{"tag", "fresh"}, {"ownerKey", alice.uid}}.dump(), 403},
        {&bob, "PUT", "/db/tags/N1", json{{"tag", "fresh"}, {"ownerKey", bob.uid}}.dump(), 200},
        {&alice, "PUT", "/db/tags/N2", json{{"tag", "rules"}, {"ownerKey", alice.uid}}.dump(), 409},
        {&bob, "PUT", "/db/tags/NOPE/description", "\"x\"", 403},
        {&bob, "PUT", "/db/users/" + alice.uid + "/name", "\"B\"", 403},
        {&alice, "PUT", "/db/users/" + alice.uid + "/name", "\"Alice\"", 200},
        {&bob, "PUT", "/db/onlineMobile/" + alice.uid, "true", 403},
        {&bob, "PUT", "/db/onlineMobile/" + bob.uid, "true", 200},
        {&bob, "PUT", "/db/faved/F1/tagName", "\"x\"", 403},
        {&bob, "PUT", "/db/faved/F2", json{{"userObjectId", alice.uid}}.dump(), 403},
        {&bob, "PUT", "/db/faved/F3", json{{"userObjectId", bob.uid}}.dump(), 200},
        {&bob, "GET", "/db/faved/F1", "", 403},
        {&alice, "GET", "/db/faved/F1", "", 200},
        {&bob, "GET", "/db/faved?orderByChild=userObjectId&equalTo=%22" + alice.uid + "%22", "",
         403},
        {&alice, "GET", "/db/faved?orderByChild=userObjectId&equalTo=%22" + alice.uid + "%22", "",
         200},
        {&none, "GET", "/db/faved/F1", "", 401},
        {&bob, "PUT", "/db/settings/x", "2", 403},
        {&admin, "PUT", "/db/settings/x", "2", 200},
        {&none, "GET", "/db/settings", "", 200},
        {&none, "GET", "/db/tags/T1", "", 200},
        {&none, "GET", "/db/tags?orderByChild=tag&equalTo=%22rules%22", "", 200},
        {&none, "GET", "/db/", "", 401},
        {&bob, "GET", "/db/tags", "", 403},
        {&bob, "PUT", "/db/anywhere", "1", 403},
        {&bob, "PUT", "/config", "{}", 403},
        {&admin, "PUT", "/config", R"({"create_enabled":true})", 200},
        {&bob, "PUT", "/storage/tags/T1.png", "png", 403},
        {&alice, "PUT", "/storage/tags/T1.png", "png", 200},
        {&bob, "DELETE", "/storage/tags/T1.png", "", 403},
        {&bob, "PUT", "/storage/other/x.png", "png", 403},
    };
    for (const auto& c : cases) {
        auto r = call(c.who->accessToken, c.method, "/v1" + c.path, c.body);
        EXPECT_EQ(r.status, c.status)
            << c.method << " " << c.path << " by " << (c.who->uid.empty() ? "nobody" : c.who->uid)
            << ": " << r.body;
        // A refusal must explain itself: value() falls back to an empty string, so a missing
        // "error" fails just as an empty one does.
        if (r.status >= 400) {
            EXPECT_FALSE(json::parse(r.body).value("error", "").empty()) << r.body;
        }
    }

    // What the rules kept: the password stays inside, counters only rose by one.
    json tag = value(admin, "/tags/T1");
    // The password was stored with the tag, yet even the administrator's read leaves it out.
    EXPECT_FALSE(tag.contains("password"));
    EXPECT_EQ(tag["description"], "mine");
    // The tag started at 3 and one increment by bob was accepted, giving 4; the 999 written by
    // alice and the increment without a token were refused. The link likewise went from 0 to 1.
    EXPECT_EQ(tag["counter"], 4);
    EXPECT_EQ(tag["links"]["L1"]["counter"], 1);
    EXPECT_EQ(tag["ownerKey"], alice.uid);
    // Asking for the hidden field by its own path is answered with 200 and null, not with a
    // refusal that would confirm it exists.
    EXPECT_TRUE(value(none, "/tags/T1/password").is_null());

    // A whole tag written by its owner keeps the stored counters; a new link's start at 0.
    json replaced = tag;
    // The owner sends 1000 for a stored 4, and 50 for a link that does not exist yet. The write as
    // a whole succeeds, but reading back must give 4 and 0.
    replaced["counter"] = 1000;
    replaced["links"]["L2"] = {{"url", "y"}, {"counter", 50}};
    ASSERT_EQ(call(alice.accessToken, "PUT", "/v1/db/tags/T1", replaced.dump()).status, 200);
    tag = value(alice, "/tags/T1");
    EXPECT_EQ(tag["counter"], 4);
    EXPECT_EQ(tag["links"]["L2"]["counter"], 0);
}

// Two writes carry the same revision. The first matches and changes the value, which makes that
// revision out of date, so the second gets 412 and its text is not stored.
TEST_F(ServerTest, IfMatchWritesOnlyOverTheRevisionRead) {
    ASSERT_EQ(call(admin.accessToken, "PUT", "/v1/db/tags/R1",
                   json{{"tag", "revisions"}, {"ownerKey", alice.uid}}.dump())
                  .status,
              200);
    // The description was not part of the seeded tag, so this also shows that a value not yet
    // there has a revision to write against.
    auto read = call(alice.accessToken, "GET", "/v1/db/tags/R1/description");
    std::string revision = json::parse(read.body)["revision"];
    // The ETag header is the body's revision in double quotes, and If-Match sends it back in that
    // same quoted form.
    EXPECT_EQ(read.headers["etag"], "\"" + revision + "\"");
    auto first = call(alice.accessToken, "PUT", "/v1/db/tags/R1/description", "\"one\"",
                      {"If-Match: \"" + revision + "\""});
    EXPECT_EQ(first.status, 200) << first.body;
    auto stale = call(alice.accessToken, "PUT", "/v1/db/tags/R1/description", "\"two\"",
                      {"If-Match: \"" + revision + "\""});
    EXPECT_EQ(stale.status, 412) << stale.body;
    EXPECT_EQ(value(alice, "/tags/R1/description"), "one");
}

// Sends one idempotency key three times, as a client does when it retries after a lost answer. The
// stored 7 becomes 8 once and each retry is told 8; a second key then counts anew and gives 9.
TEST_F(ServerTest, ARepeatedIncrementCountsOnce) {
    ASSERT_EQ(call(admin.accessToken, "PUT", "/v1/db/tags/I1",
                   json{{"tag", "idempotent"}, {"ownerKey", alice.uid}, {"shared", 7}}.dump())
                  .status,
              200);
    for (int i = 0; i < 3; ++i) {
        auto r = call(bob.accessToken, "POST", "/v1/increment/tags/I1/shared", "",
                      {"Idempotency-Key: retry-1"});
        ASSERT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(json::parse(r.body)["value"], 8);
    }
    call(bob.accessToken, "POST", "/v1/increment/tags/I1/shared", "", {"Idempotency-Key: retry-2"});
    EXPECT_EQ(value(bob, "/tags/I1/shared"), 9);
    // A counter that is not there is not made: the increment is refused, nothing is written.
    auto missing = call(bob.accessToken, "POST", "/v1/increment/tags/I1/tagged");
    EXPECT_EQ(missing.status, 409) << missing.body;
    EXPECT_FALSE(value(bob, "/tags/I1").contains("tagged"));
}

// Each row has to get its status and a JSON body with an error text. The whole database is read as
// administrator before and after, and the two bodies must be equal, so a row that wrote something
// fails the test even if its status was right.
TEST_F(ServerTest, BadInputIsRefusedWithAClearMessageAndWritesNothing) {
    ASSERT_EQ(call(admin.accessToken, "PUT", "/v1/db/badinput", json{{"kept", 1}}.dump()).status,
              200);
    auto before = call(admin.accessToken, "GET", "/v1/db/").body;
    // 200 opening and 200 closing brackets are balanced and therefore valid JSON, so the 400
    // expected for them is about the nesting and not the syntax.
    std::string deep(200, '[');
    deep += std::string(200, ']');
    // A well-formed JSON string of 2,097,152 letters plus its quotes. It is too long rather than
    // malformed, hence 413 and not 400.
    std::string huge = "\"" + std::string(2 << 20, 'x') + "\"";
    // Query values are URL-encoded JSON: %22x%22 is the string "x", while %7Bbroken decodes to an
    // unfinished object. The storage path with %2F decodes to one that climbs out of its folder.
    struct Case {
        std::string method, path, body;
        int status;
        std::string token;
    } cases[] = {
        {"PUT", "/v1/db/badinput/kept", "{not json", 400, admin.accessToken},
        {"PUT", "/v1/db/badinput/kept", deep, 400, admin.accessToken},
        {"PUT", "/v1/db/badinput/kept", huge, 413, admin.accessToken},
        {"PUT", "/v1/db/bad.key", "1", 400, admin.accessToken},
        {"PUT", "/v1/db/badinput/kept", R"({"a/b":1})", 400, admin.accessToken},
        {"PUT", "/v1/db/badinput/kept", R"({"a.b":1})", 400, admin.accessToken},
        {"GET", "/v1/db/tags?orderByChild=tag&equalTo=%7Bbroken", "", 400, admin.accessToken},
        {"GET", "/v1/db/tags?orderByChild=color1&equalTo=%22x%22", "", 400, admin.accessToken},
        {"PUT", "/v1/db/badinput/kept", "2", 401, "not-a-token"},
        {"PUT", "/v1/storage/tags/..%2Fescape", "x", 400, admin.accessToken},
        {"POST", "/v1/auth/signin", R"({"provider":"google.com","token":"guess"})", 401, ""},
        {"POST", "/v1/auth/signin", "[1,2", 400, ""},
        {"POST", "/v1/auth/refresh", R"({"refreshToken":"guess"})", 401, ""},
        {"POST", "/v1/analytics", R"({"events":[{"params":{}}]})", 400, ""},
        {"POST", "/v1/analytics", R"({"events":"many"})", 400, ""},
        {"PUT", "/v1/config", "[]", 400, admin.accessToken},
        {"POST", "/v1/increment/badinput", "", 409, admin.accessToken},
        {"GET", "/v1/nowhere", "", 404, ""},
    };
    for (const auto& c : cases) {
        auto r = call(c.token, c.method, c.path, c.body);
        EXPECT_EQ(r.status, c.status) << c.method << " " << c.path << ": " << r.body.substr(0, 200);
        ASSERT_FALSE(r.body.empty()) << c.path;
        // Parsing with exceptions off gives a discarded value for a body that is not JSON, so the
        // failure is reported with the path of its row instead of as a thrown exception.
        auto body = json::parse(r.body, nullptr, false);
        ASSERT_FALSE(body.is_discarded()) << c.path << ": " << r.body.substr(0, 200);
        EXPECT_FALSE(body.value("error", "").empty()) << c.path;
    }
    EXPECT_EQ(call(admin.accessToken, "GET", "/v1/db/").body, before);
}

// Follows one account from sign-in through refresh, then one picture from upload through download
// to deletion.
TEST_F(ServerTest, SignInRefreshAndStoredPictures) {
    auto issued = test::TestBackend::instance().issue("twitter.com", "carol");
    auto wrongSecret =
        call("", "POST", "/v1/auth/signin",
             json{{"provider", "twitter.com"}, {"token", issued.token}, {"secret", "x"}}.dump());
    // The same issued token is used again below with its right secret and accepted, so a failed
    // attempt must not use it up.
    EXPECT_EQ(wrongSecret.status, 401);
    auto r =
        call("", "POST", "/v1/auth/signin",
             json{{"provider", "twitter.com"}, {"token", issued.token}, {"secret", issued.secret}}
                 .dump());
    ASSERT_EQ(r.status, 200) << r.body;
    auto session = json::parse(r.body);
    EXPECT_EQ(session["user"]["displayName"], "carol");
    EXPECT_EQ(session["user"]["providerData"][0]["uid"], "carol");
    std::string refreshToken = session["refreshToken"];
    auto refreshed =
        call("", "POST", "/v1/auth/refresh", json{{"refreshToken", refreshToken}}.dump());
    ASSERT_EQ(refreshed.status, 200) << refreshed.body;
    // The refreshed session has to belong to the same user as the first.
    EXPECT_EQ(json::parse(refreshed.body)["user"]["uid"], session["user"]["uid"]);
    // A refresh token is good once.
    EXPECT_EQ(
        call("", "POST", "/v1/auth/refresh", json{{"refreshToken", refreshToken}}.dump()).status,
        401);

    // The length is given because the bytes contain a zero: built from the literal alone, the
    // string would end after 8 bytes and the later checks of size and content would miss the last
    // two.
    std::string bytes("\x89PNG\r\n\x1a\n\0\x01", 10);
    auto put = call(admin.accessToken, "PUT", "/v1/storage/tags/P1.png", bytes,
                    {"Content-Type: image/png"});
    ASSERT_EQ(put.status, 200) << put.body;
    auto meta = json::parse(put.body);
    EXPECT_EQ(meta["sizeBytes"], 10);
    // The download URL is used exactly as the server returned it and without a token, so it has to
    // work by itself.
    HttpRequest download;
    download.url = meta["downloadUrl"];
    auto got = services::remote::perform(download);
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.body, bytes);
    EXPECT_EQ(got.headers["content-type"], "image/png");
    EXPECT_EQ(call(admin.accessToken, "DELETE", "/v1/storage/tags/P1.png").status, 200);
    EXPECT_EQ(call(admin.accessToken, "GET", "/v1/storage/tags/P1.png").status, 404);
}

// The listener is connected to a second server while the write goes to the shared one, so the
// change can reach it only by way of the database they have in common.
TEST_F(ServerTest, CatalogueChangesReachListenersOnAnotherServer) {
    std::string other = test::TestBackend::instance().startServer();
    auto app = services::remote::createRemoteApp({other, {}});
    test::LastValue settings;
    auto ref = backend::Database::getInstance(app.get())->getReference("/settings/version");
    ref.addValueListener(&settings);
    // Waiting for the initial null proves the listener is in place before the write; otherwise the
    // 7 could come from its first read rather than from a notification. It also means no earlier
    // test may set this path.
    ASSERT_TRUE(settings.waitFor(backend::Variant()));
    ASSERT_EQ(call(admin.accessToken, "PUT", "/v1/db/settings/version", "7").status, 200);
    EXPECT_TRUE(settings.waitFor(backend::Variant(7)));
    // The listener was registered by address and is a local, so it is taken off before it goes out
    // of scope.
    ref.removeValueListener(&settings);
}

namespace {
// One value of a statement, straight on the test database.
std::string sqlValue(const std::string& sql) {
    // The connection is declared before the result, so on return the result is cleared first and
    // the connection closed after it.
    std::unique_ptr<PGconn, void (*)(PGconn*)> c(
        PQconnectdb(test::TestBackend::instance().conninfo().c_str()), PQfinish);
    std::unique_ptr<PGresult, void (*)(PGresult*)> r(PQexec(c.get(), sql.c_str()), PQclear);
    // An error, a failed connection and an answer without rows all come back as an empty string. A
    // statement must return rows to be told apart from these, which is why the UPDATE in the
    // reconnect test is wrapped in a SELECT.
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) == 0) return "";
    return PQgetvalue(r.get(), 0, 0);
}
}  // namespace

// Six threads send 25 increments each to a counter seeded as the string "5", which must count as
// the number 5. The second half follows the counter through writes by the owner and the
// administrator and through deletion.
TEST_F(ServerTest, ConcurrentIncrementsAreCountedOnceEachWithoutRewritingTheTag) {
    ASSERT_EQ(call(admin.accessToken, "PUT", "/v1/db/tags/C1",
                   json{{"tag", "counted"},
                        {"ownerKey", alice.uid},
                        {"counter", "5"},
                        {"links", {{"L1", {{"url", "x"}, {"counter", 0}}}}}}
                       .dump())
                  .status,
              200);
    // xmin is PostgreSQL's id of the transaction that wrote this version of the row. An UPDATE
    // changes it even when the content stays the same, so an equal xmin later means the row was
    // left alone.
    std::string rowVersion = sqlValue("SELECT xmin FROM quorb_record WHERE path = '/tags/C1'");
    constexpr int kThreads = 6, kEach = 25;
    std::mutex m;
    std::vector<int64_t> values;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                auto r = call(bob.accessToken, "POST", "/v1/increment/tags/C1/counter");
                // The lock is taken after the request has returned, so it protects the list
                // without putting the requests in a queue.
                std::lock_guard lock(m);
                // A failed request is recorded as its negated status, for example -409. Sorting
                // puts it first, where the check for 6 fails and shows the status.
                values.push_back(r.status == 200 ? json::parse(r.body)["value"].get<int64_t>()
                                                 : -r.status);
            }
        });
    }
    for (auto& t : threads) t.join();
    // Each was given its own value, from 6 to 5 + all of them, and counted once.
    std::sort(values.begin(), values.end());
    // 150 increments from 5 must have returned 6, 7 and so on up to 155. An increment counted
    // twice or lost leaves a repeat or a gap in the sorted list, and the first place that differs
    // is reported.
    for (size_t i = 0; i < values.size(); ++i) ASSERT_EQ(values[i], 6 + static_cast<int64_t>(i));
    EXPECT_EQ(value(bob, "/tags/C1/counter"), 5 + kThreads * kEach);
    // Reading by query must show the same 155 as reading by path, although the counts are not in
    // the tag's own row.
    EXPECT_EQ(value(bob, "/tags?orderByChild=tag&equalTo=%22counted%22")["C1"]["counter"],
              5 + kThreads * kEach);
    // The tag's row was not written again.
    EXPECT_EQ(sqlValue("SELECT xmin FROM quorb_record WHERE path = '/tags/C1'"), rowVersion);

    // What was counted follows the tag's writes: kept when the owner writes it whole, set by an
    // administrator, gone with a removed link (a new link of that name starts at 0).
    ASSERT_EQ(call(bob.accessToken, "POST", "/v1/increment/tags/C1/links/L1/counter").status, 200);
    json tag = value(alice, "/tags/C1");
    // The owner writes the whole tag with 0 in place of 155. The write is accepted and the counter
    // stays at 155.
    tag["counter"] = 0;
    ASSERT_EQ(call(alice.accessToken, "PUT", "/v1/db/tags/C1", tag.dump()).status, 200);
    EXPECT_EQ(value(alice, "/tags/C1/counter"), 5 + kThreads * kEach);
    ASSERT_EQ(call(alice.accessToken, "DELETE", "/v1/db/tags/C1/links/L1").status, 200);
    ASSERT_EQ(call(alice.accessToken, "PUT", "/v1/db/tags/C1/links/L1",
                   json{{"url", "y"}, {"counter", 0}}.dump())
                  .status,
              200);
    // The old link had been counted to 1. If its count survived the deletion, the new link of that
    // name would show 1 here.
    EXPECT_EQ(value(alice, "/tags/C1/links/L1/counter"), 0);
    ASSERT_EQ(call(admin.accessToken, "PUT", "/v1/db/tags/C1/counter", "42").status, 200);
    EXPECT_EQ(value(alice, "/tags/C1/counter"), 42);
    ASSERT_EQ(call(bob.accessToken, "POST", "/v1/increment/tags/C1/counter").status, 200);
    // The next increment goes on from the administrator's 42, so the earlier 155 must no longer
    // play a part.
    EXPECT_EQ(value(alice, "/tags/C1/counter"), 43);
    ASSERT_EQ(call(alice.accessToken, "DELETE", "/v1/db/tags/C1").status, 200);
    // Deleting the tag has to remove its counter rows too, or a later tag at the same path could
    // inherit them.
    EXPECT_EQ(sqlValue("SELECT count(*) FROM quorb_counter WHERE record = '/tags/C1'"), "0");
}

TEST_F(ServerTest, ListenersReadEveryValueAgainAfterTheirConnectionComesBack) {
    auto app = services::remote::createRemoteApp({test::TestBackend::instance().url(), {}});
    test::LastValue told;
    ASSERT_EQ(call(admin.accessToken, "PUT", "/v1/db/settings/again", "1").status, 200);
    auto ref = backend::Database::getInstance(app.get())->getReference("/settings/again");
    ref.addValueListener(&told);
    // The first value has to arrive before the connections are cut, so that the 2 expected below
    // is a change to a listener already running.
    ASSERT_TRUE(told.waitFor(backend::Variant(1)));
    // A change no server is told of, then the servers' listening connections are cut: what
    // they were told is lost with them, and only reading again finds the change.
    sqlValue(
        "WITH u AS (UPDATE quorb_record SET value = '{\"again\": 2}' WHERE path = '/settings' "
        "RETURNING 1) SELECT count(*) FROM u");
    // Cuts the listening connections of every server on this database, including those started by
    // earlier tests. The comparison with 0 makes the test fail if there was none to cut, and "t"
    // is how libpq returns a true boolean.
    EXPECT_EQ(sqlValue("SELECT count(pg_terminate_backend(pid)) > 0 FROM pg_stat_activity WHERE "
                       "application_name = 'quorb-listen'"),
              "t");
    EXPECT_TRUE(told.waitFor(backend::Variant(2)));
    ref.removeValueListener(&told);
}

// A revision can be read even where the value is hidden, so it must not give the value away, and
// neither may the answer to a conditional write.
TEST_F(ServerTest, RevisionsTellNothingAndTheRulesComeBeforeIfMatch) {
    ASSERT_EQ(
        call(admin.accessToken, "PUT", "/v1/db/tags/PW",
             json{{"tag", "guarded"}, {"ownerKey", alice.uid}, {"password", "hunter2"}}.dump())
            .status,
        200);
    ASSERT_EQ(call(admin.accessToken, "PUT", "/v1/db/faved/FPW",
                   json{{"userObjectId", alice.uid}, {"tagObjectId", "PW"}}.dump())
                  .status,
              200);
    auto read = call("", "GET", "/v1/db/tags/PW/password");
    ASSERT_EQ(read.status, 200);
    std::string revision = json::parse(read.body)["revision"];
    // The md5 is taken over the JSON text, quotes included. If the revision were that hash, a
    // reader could check a guessed password without ever being shown it.
    EXPECT_NE(revision, sqlValue("SELECT md5('\"hunter2\"')"));
    // A guess of a hidden value, right or wrong, is refused alike.
    for (const auto& [path, right] : std::vector<std::pair<std::string, std::string>>{
             {"/tags/PW/password", "\"hunter2\""}, {"/faved/FPW/tagObjectId", "\"PW\""}}) {
        // The first guess is the hash of the real value and the second an arbitrary one of the
        // same length.
        for (const std::string& guess : {sqlValue("SELECT md5('" + right + "')"),
                                         std::string("0123456789abcdef0123456789abcdef")}) {
            auto r = call(bob.accessToken, "PUT", "/v1/db" + path, "\"x\"",
                          {"If-Match: \"" + guess + "\""});
            // bob owns neither record, so 403 must come before the revision is compared. Were
            // If-Match checked first, a wrong guess would give 412 and a right one 403, which
            // would tell them apart.
            EXPECT_EQ(r.status, 403) << path << " " << guess << ": " << r.body;
        }
    }
}

// The owner and the administrator see e-mail and phone number. Another user still gets the record
// with its name, but without those two fields, and reading one of them by its own path gives null.
TEST_F(ServerTest, ContactDetailsAreReadOnlyByTheirOwner) {
    ASSERT_EQ(
        call(alice.accessToken, "PUT", "/v1/db/users/" + alice.uid,
             json{{"name", "Alice"}, {"email", "a@example.org"}, {"phoneNumber", "+100"}}.dump())
            .status,
        200);
    for (const Session* who : {&alice, &admin}) {
        json mine = value(*who, "/users/" + alice.uid);
        EXPECT_EQ(mine["email"], "a@example.org");
        EXPECT_EQ(mine["phoneNumber"], "+100");
    }
    json seen = value(bob, "/users/" + alice.uid);
    EXPECT_EQ(seen["name"], "Alice");
    EXPECT_FALSE(seen.contains("email"));
    EXPECT_FALSE(seen.contains("phoneNumber"));
    EXPECT_TRUE(value(bob, "/users/" + alice.uid + "/email").is_null());
}

// Sends values that are valid as requests but that the database could not store or that exceed a
// limit. They must be answered as 400 or 413, with none of the database's own wording in the body.
TEST_F(ServerTest, InputTheDatabaseWouldRefuseIsABadRequestInPlainWords) {
    ASSERT_EQ(call(alice.accessToken, "PUT", "/v1/db/tags/BIG",
                   json{{"tag", "big"}, {"ownerKey", alice.uid}}.dump())
                  .status,
              200);
    // Used twice in one path, so that a path of over 1400 characters reaches the increment
    // endpoint.
    const std::string longKey(700, 'k');
    // The first and last rows carry the JSON escape for a zero character, which PostgreSQL's jsonb
    // cannot hold. An overlong tag name or alias gets 400, while a description of 71,680 letters
    // gets 413.
    struct Case {
        std::string method, path, body;
        int status;
        const Session* who;
    } cases[] = {
        {"PUT", "/v1/db/tags/BIG/description", R"("a\u0000b")", 400, &alice},
        {"PUT", "/v1/db/tags/BIG/tag", json(std::string(3300, 't')).dump(), 400, &alice},
        {"PUT", "/v1/db/tags/BIG/aliases", json(std::string(9000, 'a')).dump(), 400, &alice},
        {"PUT", "/v1/db/tags/BIG/description", json(std::string(70 << 10, 'd')).dump(), 413,
         &alice},
        {"POST", "/v1/increment/tags/BIG/counter/" + longKey + "/" + longKey, "", 400, &admin},
        {"GET", "/v1/db/tags?orderByChild=tag&equalTo=%22a%5Cu0000%22", "", 400, &alice},
    };
    // True when the body has none of these pieces of database error text. The search is
    // case-sensitive, so an ordinary "error" key does not trip it.
    auto plain = [](const HttpResponse& r) {
        for (const char* internal : {"ERROR", "jsonb", "index row", "Unicode escape", "SQL"}) {
            if (r.body.find(internal) != std::string::npos) return false;
        }
        return true;
    };
    for (const auto& c : cases) {
        auto r = call(c.who->accessToken, c.method, c.path, c.body);
        EXPECT_EQ(r.status, c.status) << c.method << " " << c.path.substr(0, 60) << ": " << r.body;
        EXPECT_TRUE(plain(r)) << r.body;
    }
    // A record grows to its limit through many writes, and no further.
    int refused = 0;
    // Each link holds 61,440 letters, small enough to be accepted by itself, so a 413 here is
    // about the record as a whole. The loop ends at the first refusal; twelve links, about 737,000
    // letters, must be enough to reach it.
    for (int i = 0; i < 12 && refused == 0; ++i) {
        auto r = call(alice.accessToken, "PUT", "/v1/db/tags/BIG/links/L" + std::to_string(i),
                      json{{"url", std::string(60 << 10, 'u')}}.dump());
        if (r.status == 413)
            ++refused;
        else
            ASSERT_EQ(r.status, 200) << r.body;
    }
    EXPECT_EQ(refused, 1);
    // The refused writes have left the record readable and its name as it was first written.
    EXPECT_EQ(value(alice, "/tags/BIG/tag"), "big");
}

namespace {
// PostgreSQL and its backends stopped (SIGSTOP) while it lives: a database that says nothing.
class StoppedDatabase {
public:
    // Collects the postmaster and its direct children, which is what PostgreSQL's backends are, by
    // reading the parent of each process from /proc. This works on Linux only.
    explicit StoppedDatabase(pid_t postmaster) {
        _pids.push_back(postmaster);
        for (const auto& e : std::filesystem::directory_iterator("/proc")) {
            std::ifstream stat(e.path() / "stat");
            std::string line;
            // Entries of /proc that are not processes have no such file, and a process may end
            // during the scan; both are passed over.
            if (!std::getline(stat, line)) continue;
            // The program name stands in parentheses and may itself contain spaces or parentheses,
            // so the fields are read after the last one. From "4321 (postgres) S 4300" the rest is
            // "S 4300", giving state S and parent 4300.
            auto close = line.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream rest(line.substr(close + 2));
            char state;
            pid_t parent = 0;
            rest >> state >> parent;
            if (parent == postmaster) _pids.push_back(std::atoi(e.path().filename().c_str()));
        }
        for (pid_t p : _pids) ::kill(p, SIGSTOP);
    }
    // Resuming in the destructor means the database also comes back when a check leaves the scope
    // early; otherwise it would stay frozen for the tests that follow.
    ~StoppedDatabase() {
        for (pid_t p : _pids) ::kill(p, SIGCONT);
    }

private:
    std::vector<pid_t> _pids;
};
}  // namespace

TEST_F(ServerTest, ADatabaseThatSaysNothingMakesRequestsFailInsteadOfHanging) {
    auto& backend = test::TestBackend::instance();
    // One HTTP thread, whose connection is made before the database stops: what is measured
    // is a statement given up, not a connection attempt (connecting waits at least 2 s).
    std::string url =
        backend.startServer({"--database-statement-timeout-ms", "200", "--threads", "1"});
    // The client waits up to 6 seconds, far longer than the 200 ms the server allows a statement,
    // so a 503 is the server's own answer and not the client giving up.
    auto get = [&](const std::string& path) {
        HttpRequest r;
        r.url = url + path;
        r.timeoutMs = 6000;
        return services::remote::perform(r);
    };
    // Makes the server's single thread open its database connection while the database still
    // answers.
    ASSERT_EQ(get("/v1/db/settings").status, 200);
    {
        // The inner scope bounds the stop: at its closing brace the database runs again, before
        // the last check.
        StoppedDatabase stopped(backend.postgresPid());
        // /healthz must answer 200 without the database, while /readyz needs it and turns to 503.
        EXPECT_EQ(get("/healthz").status, 200);
        // Not a tag's page (those read the database): an endpoint there is not.
        EXPECT_EQ(get("/v1/nowhere").status, 404);
        auto ready = get("/readyz");
        EXPECT_EQ(ready.status, 503) << ready.error;
        EXPECT_EQ(ready.body.find("ERROR"), std::string::npos) << ready.body;
    }
    // The same server has to become ready again by itself once the database answers.
    EXPECT_EQ(get("/readyz").status, 200);
}

// The four uploads have the same body, a script, so what differs in how they are served comes from
// the declared type alone. HTML and SVG come back as plain bytes to be saved, PNG and JPEG as
// pictures to be shown.
TEST_F(ServerTest, UploadsAreServedAsBytesUnlessTheyArePictures) {
    struct Case {
        std::string object, type, served, disposition;
    } cases[] = {
        {"tags/UP1.html", "text/html", "application/octet-stream", "attachment"},
        {"tags/UP2.svg", "image/svg+xml", "application/octet-stream", "attachment"},
        {"tags/UP3.png", "image/png", "image/png", "inline"},
        {"tags/UP4.jpg", "IMAGE/JPEG; q=1", "image/jpeg", "inline"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(call(admin.accessToken, "PUT", "/v1/storage/" + c.object,
                       "<script>alert(1)</script>", {"Content-Type: " + c.type})
                      .status,
                  200);
        HttpRequest download;
        download.url = test::TestBackend::instance().url() + "/o/" + c.object;
        auto got = services::remote::perform(download);
        EXPECT_EQ(got.status, 200) << c.object;
        // "IMAGE/JPEG; q=1" has to be served as "image/jpeg": the type is matched without regard
        // to case and its parameters are dropped.
        EXPECT_EQ(got.headers["content-type"], c.served) << c.object;
        // Tells browsers to keep to the declared type. Without it, the script stored as a PNG
        // might be recognised by its content.
        EXPECT_EQ(got.headers["x-content-type-options"], "nosniff") << c.object;
        // rfind with position 0 tests for a prefix: the header must begin with "inline;" or
        // "attachment;", with something more after the semicolon.
        EXPECT_EQ(got.headers["content-disposition"].rfind(c.disposition + ";", 0), 0u)
            << c.object << ": " << got.headers["content-disposition"];
    }
}

TEST_F(ServerTest, AnalyticsAreKeptWithinAQuotaPerAddressAndACapInAll) {
    auto& backend = test::TestBackend::instance();
    // Posts one batch of the given number of events to the given server, without a token, since
    // analytics are accepted from people who are not signed in.
    auto post = [](const std::string& url, int events) {
        json batch = {{"session", "s"}, {"events", json::array()}};
        for (int i = 0; i < events; ++i) {
            batch["events"].push_back({{"time", 1},
                                       {"name", "TAG"},
                                       {"params", {{"SEARCH", "name-" + std::to_string(i)}}}});
        }
        HttpRequest r;
        r.method = "POST";
        r.url = url + "/v1/analytics";
        r.body = batch.dump();
        return services::remote::perform(r);
    };
    // About 650 bytes a batch: four fit in the hour's 3000.
    std::string quoted = backend.startServer({"--analytics-bytes-per-hour", "3000"});
    std::vector<long> statuses;
    for (int i = 0; i < 5; ++i) statuses.push_back(post(quoted, 12).status);
    // Four batches come to about 2600 bytes and a fifth would make 3250, above the 3000 allowed,
    // so the fifth is the one refused.
    EXPECT_EQ(statuses, (std::vector<long>{200, 200, 200, 200, 429}));
    // A refusal for the quota also says when to try again.
    EXPECT_FALSE(post(quoted, 12).headers["retry-after"].empty());

    // Takes the number of stored events from the range of their ids. The batches accepted above
    // make sure there are some; on an empty table the answer would be an empty string and stoll
    // would throw.
    int64_t kept = std::stoll(sqlValue("SELECT max(id) - min(id) + 1 FROM quorb_event"));
    // Leaves room for 25 more events. Two batches of 10 fit, and a third would make 30. With 48
    // events kept, the cap is 73 and the steps are 58, 68 and a refused 78.
    std::string capped = backend.startServer({"--analytics-max-events", std::to_string(kept + 25)});
    EXPECT_EQ(post(capped, 10).status, 200);
    EXPECT_EQ(post(capped, 10).status, 200);
    auto full = post(capped, 10);
    EXPECT_EQ(full.status, 429) << full.body;
}

// Uses an account of its own, because signing out would otherwise end a session that the fixture
// shares with other tests.
TEST_F(ServerTest, SigningOutEndsTheAccessTokensOfTheSignIn) {
    auto issued = test::TestBackend::instance().issue("twitter.com", "erin");
    auto signedIn = json::parse(
        call("", "POST", "/v1/auth/signin",
             json{{"provider", "twitter.com"}, {"token", issued.token}, {"secret", issued.secret}}
                 .dump())
            .body);
    std::string first = signedIn["accessToken"];
    std::string uid = signedIn["user"]["uid"];
    auto refreshed = json::parse(call("", "POST", "/v1/auth/refresh",
                                      json{{"refreshToken", signedIn["refreshToken"]}}.dump())
                                     .body);
    std::string second = refreshed["accessToken"];
    const std::string mine = "/v1/db/users/" + uid;
    // Both access tokens work at this point: a refresh gives a new one without ending the one
    // before. This also makes sure that the 401s below are caused by the sign-out.
    ASSERT_EQ(call(first, "GET", mine).status, 200);
    ASSERT_EQ(call(second, "GET", mine).status, 200);
    // Another sign-in of the same person is not ended with this one.
    Session other = signIn("twitter.com", "erin");
    // Signs out with the refresh token from the latest refresh, since the first one was used up by
    // it. The access token from before the refresh must end too, as it belongs to the same
    // sign-in.
    ASSERT_EQ(call("", "POST", "/v1/auth/signout",
                   json{{"refreshToken", refreshed["refreshToken"]}}.dump())
                  .status,
              200);
    EXPECT_EQ(call(first, "GET", mine).status, 401);
    EXPECT_EQ(call(second, "GET", mine).status, 401);
    EXPECT_EQ(call(other.accessToken, "GET", mine).status, 200);
}
