// Schema versions: a database made by servers before versions were kept is taken over with its
// data, steps run once even when servers start together, a database newer than the server is
// refused, and functions already made (this build's or an older one's) are never replaced.
#include "server/helpers/Sql.h"
#include "server/helpers/TestBackend.h"
#include "services/remote/Http.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <libpq-fe.h>

#include <fstream>
#include <sstream>

using namespace quorb;
using nlohmann::json;
using services::remote::HttpRequest;
using services::remote::HttpResponse;

namespace {

HttpResponse call(const std::string& url, const std::string& method, const std::string& path,
                  const std::string& body = "", const std::string& token = "") {
    HttpRequest request;
    request.method = method;
    request.url = url + path;
    request.body = body;
    if (!token.empty()) request.headers.push_back("Authorization: Bearer " + token);
    return services::remote::perform(request);
}

std::string signIn(const std::string& url, const std::string& account) {
    // The local provider's tokens are kept in the database of the server that signs in.
    auto issued = test::issueLocalToken({url}, "google.com", account);
    auto r =
        call(url, "POST", "/v1/auth/signin",
             json{{"provider", "google.com"}, {"token", issued.token}, {"secret", issued.secret}}
                 .dump());
    EXPECT_EQ(r.status, 200) << r.body;
    return json::parse(r.body).value("accessToken", "");
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The functions a server of this build calls, with the identity of each definition.
std::string functionRows(test::Sql& sql) {
    auto rows = sql.run(
        "SELECT string_agg(n.nspname || '.' || p.proname || ':' || p.oid || ':' || p.xmin, ' ' "
        "ORDER BY n.nspname, p.proname) FROM pg_proc p JOIN pg_namespace n ON n.oid = "
        "p.pronamespace WHERE p.proname LIKE 'quorb\\_%'");
    return rows.front();
}

}  // namespace

TEST(MigrationTest, TakesOverADatabaseMadeBeforeVersionsWithItsData) {
    auto& backend = test::TestBackend::instance();
    std::string conninfo = backend.createDatabase("before_versions");
    test::Sql sql(conninfo);
    sql.run(readFile(std::filesystem::path(QUORB_SOURCE_DIR) /
                     "tests/server/fixtures/before-versions.sql"));
    std::string oldFunctions = functionRows(sql);
    ASSERT_NE(oldFunctions.find("public.quorb_write"), std::string::npos);

    auto server = backend.launch({}, conninfo);
    ASSERT_FALSE(server.url.empty()) << readFile(server.log);

    // Every step ran once, and this build's functions live in a schema of their own.
    std::string latest = sql.one("SELECT max(version) FROM quorb_schema_version");
    EXPECT_EQ(sql.one("SELECT count(*) FROM quorb_schema_version"), latest);
    std::string schema = sql.one("SELECT schema FROM quorb_functions");
    EXPECT_EQ(schema.rfind("quorb_v" + latest + "_", 0), 0u) << schema;

    // The data is served as before: the counted views on top of the stored counter.
    auto tag = call(server.url, "GET", "/v1/db/tags/old1");
    ASSERT_EQ(tag.status, 200) << tag.body;
    auto value = json::parse(tag.body)["value"];
    EXPECT_EQ(value["tag"], "oldtag");
    EXPECT_EQ(value["counter"], 7);
    EXPECT_EQ(value["links"]["L1"]["counter"], 1);
    auto picture = call(server.url, "GET", "/o/tags/old1.png");
    EXPECT_EQ(picture.status, 200);
    EXPECT_EQ(picture.body, std::string("\x89PNG", 4));
    std::string token = signIn(server.url, "newcomer");
    auto counted = call(server.url, "POST", "/v1/increment/tags/old1/counter", "", token);
    ASSERT_EQ(counted.status, 200) << counted.body;
    EXPECT_EQ(json::parse(counted.body)["value"], 8);
    EXPECT_EQ(call(server.url, "GET", "/v1/config", "", token).body.find("create_enabled") !=
                  std::string::npos,
              true);

    // Servers of the build before still call their functions in public: they are not touched.
    std::string afterFirst = functionRows(sql);
    for (const char* fn : {"quorb_write", "quorb_increment_many", "quorb_counted"}) {
        auto at = oldFunctions.find(std::string("public.") + fn + ":");
        ASSERT_NE(at, std::string::npos);
        std::string row = oldFunctions.substr(at, oldFunctions.find(' ', at) - at);
        EXPECT_NE(afterFirst.find(row), std::string::npos) << fn << " was replaced";
    }
    EXPECT_EQ(sql.one("SELECT status FROM public.quorb_increment_many('/tags/old1', "
                      "'{counter}', ARRAY[NULL::text], false)"),
              "200");

    // A second server of this build changes nothing: no step again, no function made anew.
    std::string applied = sql.one(
        "SELECT string_agg(applied_at::text, ',') FROM "
        "quorb_schema_version");
    auto second = backend.launch({}, conninfo);
    ASSERT_FALSE(second.url.empty()) << readFile(second.log);
    EXPECT_EQ(sql.one("SELECT string_agg(applied_at::text, ',') FROM quorb_schema_version"),
              applied);
    EXPECT_EQ(functionRows(sql), afterFirst);
    EXPECT_EQ(json::parse(call(second.url, "GET", "/v1/db/tags/old1").body)["value"]["counter"], 9);
    backend.stopLaunched(second);
    backend.stopLaunched(server);
}

TEST(MigrationTest, ServersStartingTogetherOnAnEmptyDatabaseMigrateItOnce) {
    auto& backend = test::TestBackend::instance();
    std::string conninfo = backend.createDatabase("started_together");
    std::vector<test::TestBackend::Launched> servers;
    for (int i = 0; i < 4; ++i) servers.push_back(backend.begin({}, conninfo));
    for (auto& s : servers) {
        backend.waitServing(s);
        EXPECT_FALSE(s.url.empty()) << readFile(s.log);
    }
    test::Sql sql(conninfo);
    EXPECT_EQ(sql.one("SELECT count(*) FROM quorb_schema_version"),
              sql.one("SELECT max(version) FROM quorb_schema_version"));
    EXPECT_EQ(sql.one("SELECT count(*) FROM quorb_functions"), "1");
    for (auto& s : servers) backend.stopLaunched(s);
}

TEST(MigrationTest, RefusesADatabaseNewerThanItKnows) {
    auto& backend = test::TestBackend::instance();
    std::string conninfo = backend.createDatabase("from_the_future");
    auto first = backend.launch({}, conninfo);
    ASSERT_FALSE(first.url.empty()) << readFile(first.log);
    backend.stopLaunched(first);
    test::Sql sql(conninfo);
    sql.run(
        "INSERT INTO quorb_schema_version(version, name) SELECT max(version) + 1, 'later' "
        "FROM quorb_schema_version");
    std::string before = sql.one("SELECT count(*) FROM quorb_schema_version");

    auto refused = backend.launch({}, conninfo);
    EXPECT_TRUE(refused.url.empty());
    EXPECT_EQ(refused.exitStatus, 2);
    EXPECT_NE(readFile(refused.log).find("newer than this server's"), std::string::npos)
        << readFile(refused.log);
    EXPECT_EQ(sql.one("SELECT count(*) FROM quorb_schema_version"), before);
}
