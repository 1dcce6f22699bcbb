// Running quorb-server: its request log, /metrics, IPv6, HTTPS, reloading on SIGHUP, draining
// on SIGTERM and the periodic sweep, each on a server started for the case.
#include "server/helpers/Sql.h"
#include "server/helpers/TestBackend.h"
#include "services/remote/Http.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

using namespace quorb;
using nlohmann::json;
using services::remote::HttpRequest;
using services::remote::HttpResponse;
using Launched = test::TestBackend::Launched;

namespace {

HttpResponse call(const std::string& url, const std::string& method, const std::string& path,
                  const std::string& token = "", const std::string& body = "") {
    HttpRequest request;
    request.method = method;
    request.url = url + path;
    request.body = body;
    request.timeoutMs = 10000;
    if (!token.empty()) request.headers.push_back("Authorization: Bearer " + token);
    return services::remote::perform(request);
}

struct SignedIn {
    std::string accessToken, refreshToken, secret;
};

SignedIn signIn(const std::string& url, const std::string& account) {
    auto issued = test::TestBackend::instance().issue("google.com", account);
    auto r =
        call(url, "POST", "/v1/auth/signin", "",
             json{{"provider", "google.com"}, {"token", issued.token}, {"secret", issued.secret}}
                 .dump());
    EXPECT_EQ(r.status, 200) << r.body;
    auto body = json::parse(r.body);
    return {body.value("accessToken", ""), body.value("refreshToken", ""), issued.secret};
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits (at most 10 s) until `ready`; gives whether it came.
template <class Ready>
bool eventually(Ready ready) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A command's standard output (standard error dropped) and exit status.
std::pair<std::string, int> shell(const std::string& command) {
    std::string out;
    FILE* p = ::popen((command + " 2>/dev/null").c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int status = ::pclose(p);
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// A sample's value in a Prometheus text exposition (0 when absent).
double sample(const std::string& text, const std::string& name) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, name.size(), name) == 0 && line.size() > name.size() &&
            line[name.size()] == ' ') {
            return std::stod(line.substr(name.size() + 1));
        }
    }
    return 0;
}

// A certificate for 127.0.0.1 and localhost made by openssl, valid two days.
void makeCertificate(const std::filesystem::path& cert, const std::filesystem::path& key) {
    auto [out, rc] = shell(
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost "
        "-addext subjectAltName=IP:127.0.0.1,DNS:localhost -keyout " +
        key.string() + " -out " + cert.string());
    ASSERT_EQ(rc, 0) << out;
}

bool hasIPv6Loopback() {
    int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_loopback;
    bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

uint16_t portOf(const Launched& l) {
    return static_cast<uint16_t>(std::stoi(l.url.substr(l.url.rfind(':') + 1)));
}

class OperationsTest : public ::testing::Test {
protected:
    test::TestBackend& backend = test::TestBackend::instance();
    std::filesystem::path dir() { return backend.identityDir().parent_path(); }
};

}  // namespace

TEST_F(OperationsTest, RequestLinesTellTheRouteButNoTokenNorQueryValue) {
    auto server = backend.launch({});
    ASSERT_FALSE(server.url.empty()) << readFile(server.log);
    SignedIn who = signIn(server.url, "logged");
    ASSERT_EQ(call(server.url, "GET", "/v1/db/tags?orderByChild=tag&equalTo=%22hidden-value%22",
                   who.accessToken)
                  .status,
              200);
    call(server.url, "GET", "/v1/db/tags/a%0Afake%20line?token=query-secret", who.accessToken);
    call(server.url, "POST", "/v1/auth/refresh", "",
         json{{"refreshToken", who.refreshToken}}.dump());

    std::string log;
    ASSERT_TRUE(eventually([&] {
        log = readFile(server.log);
        return log.find("/v1/auth/refresh") != std::string::npos;
    })) << log;
    std::regex line(
        R"((^|\n)\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z info GET /v1/db/tags\?equalTo&orderByChild 200 [0-9.]+ms [0-9]+B 127\.0\.0\.1\n)");
    EXPECT_TRUE(std::regex_search(log, line)) << log;
    EXPECT_NE(log.find(" info POST /v1/auth/signin 200 "), std::string::npos) << log;
    // The decoded line break is written as %0A: no line of the log starts with "fake".
    EXPECT_NE(log.find("GET /v1/db/tags/a%0Afake%20line?token "), std::string::npos) << log;
    EXPECT_EQ(log.find("\nfake"), std::string::npos) << log;
    for (const std::string& secret : {who.accessToken, who.refreshToken, who.secret,
                                      std::string("hidden-value"), std::string("query-secret")}) {
        if (secret.empty()) continue;
        EXPECT_EQ(log.find(secret), std::string::npos) << secret << " is in the log:\n" << log;
    }
    backend.stopLaunched(server);

    auto quiet = backend.launch({"--log-level", "warn"});
    ASSERT_FALSE(quiet.url.empty()) << readFile(quiet.log);
    ASSERT_EQ(call(quiet.url, "GET", "/healthz").status, 200);
    backend.stopLaunched(quiet);
    EXPECT_EQ(readFile(quiet.log).find("GET /healthz"), std::string::npos) << readFile(quiet.log);
}

TEST_F(OperationsTest, MetricsCountWhatIsDoneAndAreOpenOnlyToTheAllowed) {
    auto server = backend.launch({});
    ASSERT_FALSE(server.url.empty()) << readFile(server.log);
    SignedIn admin = signIn(server.url, test::TestBackend::kAdminAccount);
    ASSERT_EQ(call(server.url, "PUT", "/v1/db/tags/metered", admin.accessToken,
                   json{{"tag", "metered"}, {"ownerKey", "someone"}, {"counter", 0}}.dump())
                  .status,
              200);
    auto scrape = [&] {
        auto r = call(server.url, "GET", "/metrics");
        EXPECT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(r.headers["content-type"].rfind("text/plain; version=0.0.4", 0), 0u);
        return r.body;
    };
    const std::string reads =
        R"(quorb_http_requests_total{method="GET",route="/v1/db",status="200"})";
    const std::string misses =
        R"(quorb_http_requests_total{method="GET",route="other",status="404"})";
    const std::string timed = R"(quorb_http_request_duration_seconds_count{route="/v1/db"})";
    std::string before = scrape();
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(call(server.url, "GET", "/v1/db/tags/metered").status, 200);
    ASSERT_EQ(call(server.url, "GET", "/nowhere/at/all").status, 404);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(call(server.url, "POST", "/v1/increment/tags/metered/counter", admin.accessToken)
                      .status,
                  200);
    }
    // A request is counted once its answer is sent, just after the client has it.
    std::string after;
    ASSERT_TRUE(eventually([&] {
        after = scrape();
        return sample(after, timed) - sample(before, timed) >= 3;
    })) << after;
    EXPECT_EQ(sample(after, reads) - sample(before, reads), 3) << after;
    EXPECT_EQ(sample(after, timed) - sample(before, timed), 3) << after;
    EXPECT_EQ(sample(after, misses) - sample(before, misses), 1) << after;
    EXPECT_EQ(sample(after, "quorb_increments_total") - sample(before, "quorb_increments_total"), 2)
        << after;
    EXPECT_NE(after.find("quorb_listener_streams "), std::string::npos);
    EXPECT_NE(after.find("quorb_database_connections_opened_total{database=\"primary\"}"),
              std::string::npos);
    backend.stopLaunched(server);

    // Closed to every address, open with the token.
    auto closed = backend.launch({"--metrics-allow", "none", "--metrics-token", "scrape-me"});
    ASSERT_FALSE(closed.url.empty()) << readFile(closed.log);
    EXPECT_EQ(call(closed.url, "GET", "/metrics").status, 403);
    EXPECT_EQ(call(closed.url, "GET", "/metrics", "scrape-mf").status, 403);
    EXPECT_EQ(call(closed.url, "GET", "/metrics", "scrape-me").status, 200);
    backend.stopLaunched(closed);
    // Open to a network that holds the client.
    auto network = backend.launch({"--metrics-allow", "10.0.0.0/8,127.0.0.0/8"});
    EXPECT_EQ(call(network.url, "GET", "/metrics").status, 200);
    backend.stopLaunched(network);
}

TEST_F(OperationsTest, ListensOnIPv6AndOnBothFromTheWildcard) {
    if (!hasIPv6Loopback()) GTEST_SKIP() << "this machine has no IPv6 loopback";
    auto v6 = backend.launch({"--listen", "[::1]:0"});
    ASSERT_FALSE(v6.url.empty()) << readFile(v6.log);
    std::string url = "http://[::1]:" + std::to_string(portOf(v6));
    EXPECT_EQ(call(url, "GET", "/healthz").status, 200);
    EXPECT_EQ(call("http://127.0.0.1:" + std::to_string(portOf(v6)), "GET", "/healthz").status, 0);
    EXPECT_TRUE(
        eventually([&] { return readFile(v6.log).find("GET /healthz 200") != std::string::npos; }));
    EXPECT_NE(readFile(v6.log).find("B ::1\n"), std::string::npos) << readFile(v6.log);
    backend.stopLaunched(v6);

    auto both = backend.launch({"--listen", "[::]:0"});
    ASSERT_FALSE(both.url.empty()) << readFile(both.log);
    std::string port = std::to_string(portOf(both));
    EXPECT_EQ(call("http://[::1]:" + port, "GET", "/healthz").status, 200);
    EXPECT_EQ(call("http://127.0.0.1:" + port, "GET", "/healthz").status, 200);
    // An IPv4 client is logged (and checked for /metrics) as IPv4, not as ::ffff:127.0.0.1.
    EXPECT_EQ(call("http://127.0.0.1:" + port, "GET", "/metrics").status, 200);
    EXPECT_TRUE(eventually([&] {
        return readFile(both.log).find("B 127.0.0.1\n") != std::string::npos;
    })) << readFile(both.log);
    backend.stopLaunched(both);
}

TEST_F(OperationsTest, ServesHttpsAndTakesANewCertificateOnSighup) {
    auto cert = dir() / "server.crt", key = dir() / "server.key";
    auto cert2 = dir() / "next.crt", key2 = dir() / "next.key";
    makeCertificate(cert, key);
    makeCertificate(cert2, key2);
    auto server = backend.launch({"--tls-certificate", cert.string(), "--tls-key", key.string()});
    ASSERT_FALSE(server.url.empty()) << readFile(server.log);
    std::string url = "https://127.0.0.1:" + std::to_string(portOf(server));
    auto curl = [&](const std::filesystem::path& ca) {
        return shell("curl -sS -o /dev/null -w '%{http_code}' --cacert " + ca.string() + " " + url +
                     "/healthz")
            .first;
    };
    std::string first = readFile(cert);
    EXPECT_EQ(curl(cert), "200");
    EXPECT_EQ(curl(cert2), "000");                      // not the server's certificate
    EXPECT_EQ(call(url, "GET", "/healthz").status, 0);  // no trust without the authority

    // The app's own client, trusting the test's certificate.
    ::setenv("QUORB_CA_FILE", cert.c_str(), 1);
    SignedIn who = signIn(url, "secure");
    EXPECT_FALSE(who.accessToken.empty());
    EXPECT_EQ(call(url, "GET", "/v1/db/tags/none", who.accessToken).status, 200);
    ::unsetenv("QUORB_CA_FILE");

    // The files replaced, then SIGHUP: new connections get the new certificate.
    std::filesystem::copy_file(cert2, cert, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(key2, key, std::filesystem::copy_options::overwrite_existing);
    ::kill(server.pid, SIGHUP);
    ASSERT_TRUE(eventually([&] {
        return readFile(server.log).find("reload:") != std::string::npos;
    })) << readFile(server.log);
    EXPECT_EQ(curl(cert2), "200");
    std::ofstream(dir() / "old.crt") << first;
    EXPECT_EQ(curl(dir() / "old.crt"), "000");

    // A key that does not fit is refused; the server keeps serving the certificate it had.
    std::filesystem::copy_file(key2, key, std::filesystem::copy_options::overwrite_existing);
    makeCertificate(cert, dir() / "unused.key");
    ::kill(server.pid, SIGHUP);
    ASSERT_TRUE(eventually([&] {
        return readFile(server.log).find("kept the certificate before") != std::string::npos;
    })) << readFile(server.log);
    EXPECT_EQ(curl(cert2), "200");
    backend.stopLaunched(server);
}

TEST_F(OperationsTest, SighupReadsTheSettingsFileAgain) {
    auto settings = dir() / "reload.toml";
    std::ofstream(settings) << "log-level = \"warn\"\nthreads = 4\nmetrics = true\n";
    auto server = backend.launch({"--settings", settings.string()});
    ASSERT_FALSE(server.url.empty()) << readFile(server.log);
    ASSERT_EQ(call(server.url, "GET", "/healthz?first").status, 200);
    // A request's line is written when the server has finished with it, which may come after
    // its client has the answer: the reload waits until the metrics, told at the same point,
    // count it.
    const std::string counted =
        R"(quorb_http_requests_total{method="GET",route="/healthz",status="200"})";
    ASSERT_TRUE(eventually([&] {
        return call(server.url, "GET", "/metrics").body.find(counted) != std::string::npos;
    }));

    std::ofstream(settings) << "log-level = \"info\"\nthreads = 6\nmetrics = true\n";
    ::kill(server.pid, SIGHUP);
    ASSERT_TRUE(eventually([&] {
        return readFile(server.log).find("reload:") != std::string::npos;
    })) << readFile(server.log);
    ASSERT_EQ(call(server.url, "GET", "/healthz?second").status, 200);
    EXPECT_TRUE(eventually(
        [&] { return readFile(server.log).find("/healthz?second") != std::string::npos; }));
    std::string log = readFile(server.log);
    EXPECT_EQ(log.find("/healthz?first"), std::string::npos) << log;
    EXPECT_NE(log.find("these take a restart: threads"), std::string::npos) << log;

    // A file with a mistake is refused whole: the server goes on as it was, and says so.
    std::ofstream(settings) << "log-level = \"loud\"\n";
    ::kill(server.pid, SIGHUP);
    EXPECT_TRUE(eventually([&] {
        return readFile(server.log).find("the settings are not valid") != std::string::npos;
    })) << readFile(server.log);
    EXPECT_EQ(call(server.url, "GET", "/healthz").status, 200);
    EXPECT_EQ(WEXITSTATUS(backend.stopLaunched(server)), 0);

    // At start, an unknown entry stops the server with the reason.
    std::ofstream(settings) << "log-levl = \"info\"\n";
    auto refused = backend.launch({"--settings", settings.string()});
    EXPECT_EQ(refused.exitStatus, 2);
    EXPECT_NE(readFile(refused.log).find("log-levl"), std::string::npos) << readFile(refused.log);
}

TEST_F(OperationsTest, SigtermEndsStreamsAndStopsTakingConnections) {
    auto server = backend.launch({"--grace-ms", "5000"});
    ASSERT_FALSE(server.url.empty()) << readFile(server.log);
    HttpResponse stream;
    std::thread listener([&] {
        HttpRequest r;
        r.url = server.url + "/v1/listen/settings";
        r.timeoutMs = 20000;
        stream = services::remote::perform(r);
    });
    ASSERT_TRUE(eventually([&] {
        return sample(call(server.url, "GET", "/metrics").body, "quorb_listener_streams") == 1;
    }));
    auto began = std::chrono::steady_clock::now();
    int status = backend.stopLaunched(server, SIGTERM);
    listener.join();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The stream was ended by the server (it has its first value), long before its timeout.
    EXPECT_EQ(stream.status, 200);
    EXPECT_NE(stream.body.find("event: value"), std::string::npos) << stream.body;
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
    EXPECT_NE(readFile(server.log).find("stopping: draining"), std::string::npos);
}

TEST_F(OperationsTest, TheSweepRemovesWhatNothingReadsAgainAndKeepsTheRest) {
    std::string conninfo = backend.createDatabase("swept");
    auto server = backend.launch({"--sweep-interval-s", "1", "--idempotency-hours", "1",
                                  "--analytics-days", "1", "--orphan-picture-hours", "1",
                                  "--count-window", "60"},
                                 conninfo);
    ASSERT_FALSE(server.url.empty()) << readFile(server.log);
    test::Sql sql(conninfo);
    const std::string ms = "(extract(epoch FROM now()) * 1000)::bigint";
    sql.run(
        "INSERT INTO quorb_increment(key, result, at) VALUES ('old', '1', now() - interval '2 "
        "hours'), ('new', '1', now());"
        "INSERT INTO quorb_event(at_ms, session, name, params, received) VALUES (0, 's', 'old', "
        "'{}', now() - interval '2 days'), (0, 's', 'new', '{}', now());"
        "INSERT INTO quorb_record(path, parent, value) VALUES ('/tags/kept', '/tags', "
        "'{\"tag\": \"kept\"}');"
        "INSERT INTO quorb_object(path, content_type, bytes, updated_ms) VALUES "
        "('tags/gone.png', 'image/png', 'x', " +
        ms +
        " - 7200000), "
        "('tags/gone/extra.jpg', 'image/jpeg', 'x', " +
        ms +
        " - 7200000), "
        "('tags/fresh.png', 'image/png', 'x', " +
        ms +
        "), "
        "('tags/kept.png', 'image/png', 'x', " +
        ms +
        " - 7200000), "
        "('tags/kept/extra.jpg', 'image/jpeg', 'x', " +
        ms +
        " - 7200000), "
        "('users/u.png', 'image/png', 'x', " +
        ms +
        " - 7200000);"
        "INSERT INTO quorb_refresh(hash, uid, provider, account, profile, expires) VALUES "
        "('expired', 'u', 'p', 'a', '{}', now() - interval '1 minute'), "
        "('valid', 'u', 'p', 'a', '{}', now() + interval '1 day');"
        "INSERT INTO quorb_seen(counter, visitor, at) VALUES ('/tags/kept/counter', 'old', "
        "now() - interval '2 minutes'), ('/tags/kept/counter', 'new', now())");
    auto left = [&](const std::string& table, const std::string& column) {
        auto rows = sql.run("SELECT " + column + " FROM " + table + " ORDER BY 1");
        std::string out;
        for (const auto& r : rows) out += (out.empty() ? "" : " ") + r;
        return out;
    };
    EXPECT_TRUE(eventually([&] { return left("quorb_increment", "key") == "new"; }))
        << left("quorb_increment", "key");
    EXPECT_TRUE(eventually([&] { return left("quorb_event", "name") == "new"; }));
    EXPECT_TRUE(eventually([&] {
        return left("quorb_object", "path") ==
               "tags/fresh.png tags/kept.png tags/kept/extra.jpg users/u.png";
    })) << left("quorb_object", "path");
    EXPECT_TRUE(eventually([&] { return left("quorb_refresh", "hash") == "valid"; }));
    EXPECT_TRUE(eventually([&] { return left("quorb_seen", "visitor") == "new"; }))
        << left("quorb_seen", "visitor");
    EXPECT_TRUE(
        eventually([&] { return readFile(server.log).find("sweep: ") != std::string::npos; }));
    backend.stopLaunched(server);
}

TEST_F(OperationsTest, TheShippedNginxAndSettingsFilesServeStreamsAsTheyCome) {
    if (!std::filesystem::exists("/usr/sbin/nginx")) GTEST_SKIP() << "nginx is not installed";
    const std::filesystem::path deploy = std::filesystem::path(QUORB_SOURCE_DIR) / "server/deploy";
    // The shipped settings, with what differs on this machine given as flags (which win).
    auto server = backend.launch({"--settings", (deploy / "server.toml").string(), "--listen",
                                  "127.0.0.1:0", "--database", backend.conninfo(), "--identity-dir",
                                  backend.identityDir().string(), "--public-url", ""});
    ASSERT_FALSE(server.url.empty()) << readFile(server.log);

    auto work = dir() / "nginx";
    std::filesystem::create_directories(work);
    auto cert = work / "proxy.crt", key = work / "proxy.key";
    makeCertificate(cert, key);
    int port = 0;
    {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        port = ntohs(a.sin_port);
        ::close(fd);
    }
    // The snippet as shipped, but for its addresses and certificate.
    std::string snippet = readFile(deploy / "nginx-quorb.conf");
    auto replace = [&](const std::string& from, const std::string& to) {
        auto at = snippet.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        snippet.replace(at, from.size(), to);
    };
    replace("127.0.0.1:8787", server.url.substr(7));
    replace("listen 443 ssl http2;", "listen 127.0.0.1:" + std::to_string(port) + " ssl http2;");
    replace("listen [::]:443 ssl http2;", "");
    replace("/etc/ssl/quorb/fullchain.pem", cert.string());
    replace("/etc/ssl/quorb/privkey.pem", key.string());
    std::ofstream(work / "quorb.conf") << snippet;
    std::string w = work.string();
    std::ofstream(work / "nginx.conf")
        << (::geteuid() == 0 ? "user root;\n" : "") << "daemon off;\nworker_processes 1;\npid " << w
        << "/nginx.pid;\nerror_log " << w << "/error.log;\nevents {}\nhttp {\n  access_log " << w
        << "/access.log;\n  client_body_temp_path " << w << "/body;\n  proxy_temp_path " << w
        << "/proxy;\n  include " << w << "/quorb.conf;\n}\n";
    test::Processes processes;
    pid_t nginx = processes.spawn({"/usr/sbin/nginx", "-p", w, "-c", w + "/nginx.conf"}, false,
                                  w + "/nginx.out");
    std::string url = "https://127.0.0.1:" + std::to_string(port);
    std::string curl = "curl -sS --cacert " + cert.string() + " ";
    ASSERT_TRUE(eventually([&] {
        return shell(curl + "-o /dev/null -w '%{http_code}' " + url + "/healthz").first == "200";
    })) << readFile(work / "error.log")
        << readFile(work / "nginx.out");

    // A stream through the proxy gets its first value, then a change, while it is open.
    auto events = work / "events.txt";
    std::thread stream([&] {
        shell(curl + "-N --max-time 3 -o " + events.string() + " " + url + "/v1/listen/settings");
    });
    EXPECT_TRUE(eventually([&] {
        return readFile(events).find("event: value") != std::string::npos;
    })) << readFile(events);
    SignedIn admin = signIn(server.url, test::TestBackend::kAdminAccount);
    auto put = shell(curl + "-o /dev/null -w '%{http_code}' -X PUT -H 'Authorization: Bearer " +
                     admin.accessToken + "' --data '{\"proxied\": \"yes\"}' " + url +
                     "/v1/db/settings/proxy-check");
    EXPECT_EQ(put.first, "200");
    EXPECT_TRUE(eventually([&] { return readFile(events).find("proxied") != std::string::npos; }))
        << readFile(events);
    stream.join();

    // The metrics are not open through the proxy, though it reaches the server from loopback.
    EXPECT_EQ(shell(curl + "-o /dev/null -w '%{http_code}' " + url + "/metrics").first, "404");
    auto direct = call(server.url, "GET", "/metrics");
    EXPECT_EQ(direct.status, 200);
    HttpRequest forwarded;
    forwarded.url = server.url + "/metrics";
    forwarded.headers = {"X-Forwarded-For: 203.0.113.7"};
    EXPECT_EQ(services::remote::perform(forwarded).status, 403);
    test::Processes::terminate(nginx, SIGQUIT);
    backend.stopLaunched(server);
}
