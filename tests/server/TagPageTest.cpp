// The tags' web pages and the counting window, against a real server over PostgreSQL.
#include "server/helpers/Sql.h"
#include "server/helpers/TestBackend.h"
#include "services/remote/Http.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <curl/curl.h>
#include <libpq-fe.h>

#include <algorithm>
#include <regex>

using namespace quorb;
using nlohmann::json;
using services::remote::HttpRequest;
using services::remote::HttpResponse;

namespace {

struct Who {
    std::string uid;
    std::string accessToken;
};

// The tag every case looks at: hostile texts wherever its owner may type one.
const char* const kName = "evil\"'<b>&";
const std::string kEncodedName = "evil%22%27%3Cb%3E%26";

class TagPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        auto& backend = test::TestBackend::instance();
        admin = signIn(test::TestBackend::kAdminProvider, test::TestBackend::kAdminAccount);
        carol = signIn("google.com", "carol");
        put("/types/type01", {{"id", 1},
                              {"name", "instagram"},
                              {"network", "instagram"},
                              {"connection", "profile"},
                              {"domain", "instagram.com"},
                              {"extension", "https"},
                              {"color", "#C13584"}});
        put("/types/type25", {{"id", 25},
                              {"name", "mail"},
                              {"network", "mail"},
                              {"connection", "mail"},
                              {"extension", "mailto"},
                              {"color", "#F75556\"}"}});
        put("/settings/banned", {{"name", "bannedList"}, {"value", "forbidden,other"}});
        put("/tags/P1",
            {{"tag", kName},
             {"ownerKey", carol.uid},
             {"aliases", "evil-alias"},
             {"description",
              "</p><script>alert('d')</script> \"q\" & <img src=x onerror=alert(1)>"},
             {"customColorsEnabled", true},
             {"color1", "red;}</style><script>"},
             {"color2", "#123456"},
             {"tagImage", "https://bucket.example/tags/P1.png"},
             {"tagImageMobile", true},
             {"counter", 10},
             {"clicksCounter", 3},
             {"links",
              {{"L1",
                {{"url", "javascript:alert(1)"},
                 {"type", 33},
                 {"typeText", "<i>"},
                 {"position", 0},
                 {"counter", 0}}},
               {"L3",
                {{"url", "hello@example.com"}, {"type", 25}, {"position", 2}, {"counter", 0}}},
               {"L2",
                {{"url", "quorbapp"},
                 {"type", 1},
                 {"description", "\"><script>x</script>"},
                 {"position", 1},
                 {"counter", 5}}},
               {"L4",
                {{"url", "https://off.example/"},
                 {"type", 33},
                 {"enabled", false},
                 {"position", 3},
                 {"counter", 0}}}}}});
        put("/tags/P2", {{"tag", "switchedoff"}, {"ownerKey", carol.uid}, {"enabled", false}});
        put("/tags/P3", {{"tag", "forbidden"}, {"ownerKey", carol.uid}});
        put("/tags/P4", {{"tag", "countme"},
                         {"ownerKey", carol.uid},
                         {"counter", 10},
                         {"clicksCounter", 3},
                         {"shared", 0},
                         {"links",
                          {{"L1", {{"url", "quorbapp"}, {"type", 1}, {"counter", 5}}},
                           {"L2", {{"url", "hello@example.com"}, {"type", 25}, {"counter", 0}}}}}});
        // A server of its own, with a window: the suite's catalogue is read fresh by it.
        url = backend.startServer({"--count-window", "3600"});
    }

    static test::TestBackend& backend() { return test::TestBackend::instance(); }

    static void put(const std::string& path, const json& value) {
        auto r = call(admin.accessToken, "PUT", "/v1/db" + path, value.dump());
        ASSERT_EQ(r.status, 200) << path << ": " << r.body;
    }

    static Who signIn(const std::string& provider, const std::string& account) {
        auto issued = backend().issue(provider, account);
        HttpRequest request;
        request.method = "POST";
        request.url = backend().url() + "/v1/auth/signin";
        request.body =
            json{{"provider", provider}, {"token", issued.token}, {"secret", issued.secret}}.dump();
        auto r = services::remote::perform(request);
        EXPECT_EQ(r.status, 200) << r.body;
        auto body = json::parse(r.body);
        return {body["user"]["uid"], body["accessToken"]};
    }

    static HttpResponse call(const std::string& token, const std::string& method,
                             const std::string& path, const std::string& body = "",
                             std::vector<std::string> headers = {}) {
        HttpRequest request;
        request.method = method;
        request.url = (url.empty() ? backend().url() : url) + path;
        request.body = body;
        if (!token.empty()) headers.push_back("Authorization: Bearer " + token);
        request.headers = headers;
        return services::remote::perform(request);
    }

    static HttpResponse get(const std::string& path, std::vector<std::string> headers = {}) {
        return call("", "GET", path, "", std::move(headers));
    }

    // A HEAD request: the status and headers, no body waited for.
    static HttpResponse head(const std::string& path) {
        HttpResponse out;
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, (url + path).c_str());
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 10000L);
        curl_easy_setopt(
            curl, CURLOPT_HEADERFUNCTION, +[](char* b, size_t s, size_t n, void* d) {
                std::string line(b, s * n);
                auto colon = line.find(':');
                if (colon != std::string::npos) {
                    std::string k = line.substr(0, colon);
                    std::transform(k.begin(), k.end(), k.begin(), ::tolower);
                    (*static_cast<std::map<std::string, std::string>*>(d))[k] =
                        line.substr(colon + 2, line.find_last_not_of("\r\n") - colon - 1);
                }
                return s * n;
            });
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &out.headers);
        if (curl_easy_perform(curl) == CURLE_OK)
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &out.status);
        curl_easy_cleanup(curl);
        return out;
    }

    static json counter(const std::string& path) {
        auto r = call("", "GET", "/v1/db" + path);
        EXPECT_EQ(r.status, 200) << r.body;
        return json::parse(r.body)["value"];
    }

    static std::vector<std::string> hrefs(const std::string& html) {
        std::vector<std::string> out;
        static const std::regex href(R"re(href="([^"]*)")re");
        for (auto it = std::sregex_iterator(html.begin(), html.end(), href);
             it != std::sregex_iterator(); ++it)
            out.push_back((*it)[1]);
        return out;
    }

    static inline Who admin, carol;
    static inline std::string url;
};

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), ::tolower);
    return s;
}

}  // namespace

TEST_F(TagPageTest, ThePageShowsTheTagWithEveryTextEscapedAndOnlySafeLinks) {
    auto r = get("/" + kEncodedName);
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.headers["content-type"], "text/html; charset=utf-8");
    const std::string csp = r.headers["content-security-policy"];
    EXPECT_NE(csp.find("default-src 'none'"), std::string::npos) << csp;
    EXPECT_NE(csp.find("style-src 'sha256-"), std::string::npos) << csp;
    EXPECT_EQ(csp.find("unsafe"), std::string::npos) << csp;

    // Nothing the owner typed becomes markup, a script or a style.
    const std::string page = lower(r.body);
    EXPECT_EQ(page.find("<script"), std::string::npos) << r.body;
    EXPECT_EQ(page.find("javascript:"), std::string::npos) << r.body;
    EXPECT_EQ(page.find("<img src=x"), std::string::npos) << r.body;
    EXPECT_EQ(page.find("red;"), std::string::npos) << r.body;
    EXPECT_EQ(page.find("#f75556\""), std::string::npos) << r.body;
    EXPECT_NE(r.body.find("<title>+evil&quot;&#39;&lt;b&gt;&amp;</title>"), std::string::npos);
    EXPECT_NE(r.body.find("property=\"og:title\" content=\"+evil&quot;&#39;&lt;b&gt;&amp;\""),
              std::string::npos);
    EXPECT_NE(r.body.find("&lt;/p&gt;&lt;script&gt;alert(&#39;d&#39;)&lt;/script&gt;"),
              std::string::npos);
    EXPECT_NE(r.body.find("<link rel=\"canonical\" href=\"" + url + "/" + kEncodedName + "\">"),
              std::string::npos);
    // Its own colour where it is one, the plain one where it is not.
    EXPECT_NE(r.body.find(".b{border-color:#123456 #F75556 #37CDE7 #1FBB7E}"), std::string::npos);
    EXPECT_NE(r.body.find("src=\"/o/tags/P1.png\""), std::string::npos);
    EXPECT_NE(r.body.find("og:image\" content=\"" + url + "/o/tags/P1.png\""), std::string::npos);
    EXPECT_NE(r.body.find("lang=\"en\""), std::string::npos);

    // The switched-on links with a safe address, in the tag's order; the one with a script
    // address and the switched-off one are not there.
    std::vector<std::string> links;
    for (const std::string& h : hrefs(r.body))
        if (h.find("/go/") != std::string::npos) links.push_back(h);
    EXPECT_EQ(links, (std::vector<std::string>{"/" + kEncodedName + "/go/L2",
                                               "/" + kEncodedName + "/go/L3"}));

    // The icon is the app's own picture, cached for good.
    std::smatch icon;
    ASSERT_TRUE(std::regex_search(r.body, icon,
                                  std::regex(R"re(src="(/-/i/instagram-[0-9a-f]+\.svg)")re")));
    auto picture = get(icon[1]);
    EXPECT_EQ(picture.status, 200);
    EXPECT_EQ(picture.headers["content-type"], "image/svg+xml");
    EXPECT_NE(picture.headers["cache-control"].find("immutable"), std::string::npos);
    EXPECT_EQ(get("/-/i/instagram-0000000000.svg").status, 404);

    // The alias leads to the same tag, in French when asked.
    auto fr = get("/EVIL-ALIAS", {"Accept-Language: de-DE, fr;q=0.8, en;q=0.5"});
    ASSERT_EQ(fr.status, 200);
    EXPECT_NE(fr.body.find("lang=\"fr\""), std::string::npos);
    EXPECT_NE(fr.body.find("aria-label=\"Liens\""), std::string::npos);
}

TEST_F(TagPageTest, NamesWithoutAPageGetANotFoundPageThatOffersTheApp) {
    struct Case {
        const char* path;
        const char* why;
    } cases[] = {
        {"/nosuchtag", "unknown"},
        {"/switchedoff", "the tag is switched off"},
        {"/forbidden", "the name is banned"},
        {"/nosuchtag/qr.svg", "no code for an unknown name"},
        {"/switchedoff/go/L1", "no click through a switched-off tag"},
    };
    for (const Case& c : cases) {
        auto r = get(c.path);
        EXPECT_EQ(r.status, 404) << c.path << ": " << c.why;
        EXPECT_NE(r.body.find("https://quorb.app/"), std::string::npos) << c.path;
        EXPECT_NE(r.body.find("<main>"), std::string::npos) << c.path;
    }
    // The API keeps its own answers.
    EXPECT_EQ(get("/v1/nothing").status, 404);
    EXPECT_EQ(json::parse(get("/v1/nothing").body)["code"].is_number(), true);
}

TEST_F(TagPageTest, AClickRedirectsOnlyToTheLinksOwnAddress) {
    struct Case {
        std::string path;
        long status;
        std::string location;
    } cases[] = {
        {"/" + kEncodedName + "/go/L2", 302, "https://instagram.com/quorbapp"},
        {"/" + kEncodedName + "/go/L3", 302, "mailto:hello@example.com"},
        // Whatever the query says, the link's address.
        {"/" + kEncodedName + "/go/L2?to=https%3A%2F%2Fevil.example", 302,
         "https://instagram.com/quorbapp"},
        {"/" + kEncodedName + "/go/L1", 404, ""},  // a script address
        {"/" + kEncodedName + "/go/L4", 404, ""},  // switched off
        {"/" + kEncodedName + "/go/nope", 404, ""},
    };
    for (const Case& c : cases) {
        auto r = head(c.path);
        EXPECT_EQ(r.status, c.status) << c.path;
        EXPECT_EQ(r.headers["location"], c.location) << c.path;
    }
}

TEST_F(TagPageTest, AnUnchangedPageIsAnsweredNotModifiedAndHeadSendsNoBody) {
    auto first = get("/" + kEncodedName);
    const std::string etag = first.headers["etag"];
    ASSERT_FALSE(etag.empty());
    auto again = get("/" + kEncodedName, {"If-None-Match: " + etag});
    EXPECT_EQ(again.status, 304);
    EXPECT_TRUE(again.body.empty());
    EXPECT_EQ(get("/" + kEncodedName, {"If-None-Match: \"other\""}).status, 200);
    auto probe = head("/" + kEncodedName);
    EXPECT_EQ(probe.status, 200);
    EXPECT_EQ(probe.headers["etag"], etag);
}

TEST_F(TagPageTest, ViewsAndClicksCountOncePerVisitorWithinTheWindow) {
    // Reloads, a probe and the QR code add one view in all; two clicks on one link and one on
    // another add one click of each link and one of the tag.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(get("/countme").status, 200);
    head("/countme");
    get("/countme/qr.svg");
    for (int i = 0; i < 2; ++i) EXPECT_EQ(get("/countme/go/L1").status, 302);
    EXPECT_EQ(get("/countme/go/L2").status, 302);
    EXPECT_EQ(counter("/tags/P4/counter"), 11);
    EXPECT_EQ(counter("/tags/P4/clicksCounter"), 4);
    EXPECT_EQ(counter("/tags/P4/links/L1/counter"), 6);
    EXPECT_EQ(counter("/tags/P4/links/L2/counter"), 1);

    // The API's increments of views and clicks by one person: once, each answered with the
    // counter; shares: each one.
    auto dave = signIn("google.com", "dave");
    for (int i = 0; i < 3; ++i) {
        auto r = call(dave.accessToken, "POST", "/v1/increment/tags/P4/counter");
        ASSERT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(json::parse(r.body)["value"], 12);
    }
    for (int i = 0; i < 3; ++i) call(dave.accessToken, "POST", "/v1/increment/tags/P4/shared");
    EXPECT_EQ(counter("/tags/P4/shared"), 3);
    // Another person counts again.
    auto r = call(carol.accessToken, "POST", "/v1/increment/tags/P4/counter");
    EXPECT_EQ(json::parse(r.body)["value"], 13);

    // No address is kept in the clear.
    std::unique_ptr<PGconn, void (*)(PGconn*)> db(PQconnectdb(backend().conninfo().c_str()),
                                                  PQfinish);
    std::unique_ptr<PGresult, void (*)(PGresult*)> kept(
        PQexec(db.get(),
               "SELECT count(*), count(*) FILTER (WHERE visitor LIKE '%127.0.0.1%') "
               "FROM quorb_seen WHERE counter LIKE '/tags/P4/%'"),
        PQclear);
    ASSERT_EQ(PQresultStatus(kept.get()), PGRES_TUPLES_OK);
    EXPECT_EQ(std::atoi(PQgetvalue(kept.get(), 0, 0)), 6);
    EXPECT_STREQ(PQgetvalue(kept.get(), 0, 1), "0");
}

// The visitor's turn is taken by the statement that counts: a second server, which has seen
// nothing of the first's views, still counts them once; several turns of one visitor in one
// statement (the increments a server merged) count once; a count that fails takes no turn.
TEST_F(TagPageTest, TheWindowHoldsAcrossServersAndWithinOneStatement) {
    put("/tags/P5", {{"tag", "twice"},
                     {"ownerKey", carol.uid},
                     {"counter", 0},
                     {"clicksCounter", 0},
                     {"description", "not a number"}});
    const std::string other = backend().startServer({"--count-window", "3600"});
    ASSERT_EQ(get("/twice").status, 200);
    HttpRequest again;
    again.url = other + "/twice";
    ASSERT_EQ(services::remote::perform(again).status, 200);
    EXPECT_EQ(counter("/tags/P5/counter"), 1);

    test::Sql sql(backend().conninfo());
    // The functions of this build, as the server calls them.
    sql.run("SET search_path TO " +
            sql.one("SELECT schema FROM quorb_functions ORDER BY created_at DESC LIMIT 1") +
            ", public");
    auto count = [&](const std::string& keys, const std::string& items,
                     const std::string& visitors) {
        return sql.one(
            "SELECT status || ' ' || coalesce(results::text, '') || ' ' || message "
            "FROM quorb_increment_many('/tags/P5', '" +
            keys + "', '" + items + "', '" + visitors + "', 3600, false)");
    };
    struct Case {
        const char* items;
        const char* visitors;
        const char* answer;
    } cases[] = {
        // x twice and y once: two counted, x's second answered with the count as it stands.
        {"{NULL,NULL,NULL}", "{x,x,y}", "200 [1, 1, 2] "},
        {"{NULL}", "{x}", "200 [2] counted before"},
        // Idempotency keys with visitors: a new visitor counts, a retry of its key gives its
        // first answer, another key of the same visitor counts nothing.
        {"{k1,NULL}", "{z,NULL}", "200 [3, 4] "},
        {"{k1}", "{z}", "200 [3] counted before"},
        {"{k2}", "{z}", "200 [4] counted before"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(count("{clicksCounter}", c.items, c.visitors), c.answer)
            << c.items << " " << c.visitors;
    }
    EXPECT_EQ(count("{description}", "{NULL}", "{w}"), "409  the node holds no whole number");
    EXPECT_EQ(sql.one("SELECT count(*) FROM quorb_seen WHERE counter = '/tags/P5/description'"),
              "0");
    EXPECT_EQ(counter("/tags/P5/clicksCounter"), 4);
}
