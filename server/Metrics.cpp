#include "server/Metrics.h"

#include <arpa/inet.h>
#include <openssl/crypto.h>
#include <prometheus/text_serializer.h>

#include <cstring>
#include <stdexcept>
#include <unordered_map>

namespace quorb::server {

namespace {

const prometheus::Histogram::BucketBoundaries kLatencyBuckets = {
    0.0002, 0.0005, 0.001, 0.002, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10};

prometheus::MetricFamily liveFamily(const std::string& name, const std::string& help,
                                    prometheus::MetricType type, double value) {
    prometheus::MetricFamily f;
    f.name = name;
    f.help = help;
    f.type = type;
    prometheus::ClientMetric m;
    if (type == prometheus::MetricType::Counter) {
        m.counter.value = value;
    } else {
        m.gauge.value = value;
    }
    f.metric.push_back(m);
    return f;
}

}  // namespace

Metrics& Metrics::instance() {
    static Metrics* metrics = new Metrics();  // lives to the end: threads may count while exiting
    return *metrics;
}

Metrics::Metrics()
    : _requests(prometheus::BuildCounter()
                    .Name("quorb_http_requests_total")
                    .Help("Requests answered, by route, method and status.")
                    .Register(_registry)),
      _latency(prometheus::BuildHistogram()
                   .Name("quorb_http_request_duration_seconds")
                   .Help("Time from a request's arrival to its answer's end, by route.")
                   .Register(_registry)),
      _databaseErrors(prometheus::BuildCounter()
                          .Name("quorb_database_errors_total")
                          .Help("Requests answered 503 because the database failed.")
                          .Register(_registry)),
      _connections(prometheus::BuildCounter()
                       .Name("quorb_database_connections_opened_total")
                       .Help("Database connections made by the request threads, by database.")
                       .Register(_registry)),
      _fanOut(prometheus::BuildHistogram()
                  .Name("quorb_listener_fanout_seconds")
                  .Help("Time to read a changed value and send it to every stream watching it.")
                  .Register(_registry)) {}

void Metrics::setLive(std::function<Live()> live) {
    std::lock_guard lock(_liveMutex);
    _live = std::move(live);
}

void Metrics::request(const std::string& path, const std::string& method, int status,
                      double seconds) {
    // A family's Add finds a series by its labels under the family's lock; each thread keeps
    // the series it used (they live as long as the registry), so a request takes no lock here.
    struct Series {
        prometheus::Counter* count;
        prometheus::Histogram* latency;
    };
    thread_local std::unordered_map<std::string, Series> seen;
    std::string route = routeOf(path);
    std::string key = route;
    key += ' ';
    key += method;
    key += ' ';
    key += std::to_string(status);
    auto it = seen.find(key);
    if (it == seen.end()) {
        if (seen.size() > 4096) seen.clear();  // methods are the client's: bound what is kept
        Series series{
            &_requests.Add(
                {{"route", route}, {"method", method}, {"status", std::to_string(status)}}),
            &_latency.Add({{"route", route}}, kLatencyBuckets)};
        it = seen.emplace(std::move(key), series).first;
    }
    it->second.count->Increment();
    it->second.latency->Observe(seconds);
}

void Metrics::databaseError() { _databaseErrors.Add({}).Increment(); }

void Metrics::connectionOpened(const std::string& database) {
    _connections.Add({{"database", database}}).Increment();
}

void Metrics::fanOut(double seconds, size_t streams) {
    if (streams == 0) return;
    _fanOut.Add({}, kLatencyBuckets).Observe(seconds);
}

std::string Metrics::text() {
    auto families = _registry.Collect();
    Live live;
    {
        std::lock_guard lock(_liveMutex);
        if (_live) live = _live();
    }
    using prometheus::MetricType;
    families.push_back(liveFamily("quorb_listener_streams", "Open listener streams.",
                                  MetricType::Gauge, static_cast<double>(live.streams)));
    families.push_back(liveFamily("quorb_listener_reconnections_total",
                                  "Times the listening database connection was made again.",
                                  MetricType::Counter,
                                  static_cast<double>(live.listenerReconnections)));
    families.push_back(liveFamily("quorb_increment_statements_total",
                                  "Statements that counted increments (each may carry several).",
                                  MetricType::Counter,
                                  static_cast<double>(live.incrementStatements)));
    families.push_back(liveFamily("quorb_increments_total",
                                  "Increments counted, merged into those statements.",
                                  MetricType::Counter, static_cast<double>(live.increments)));
    families.push_back(liveFamily("quorb_http_requests_in_flight",
                                  "Requests being handled, each on a thread and its database "
                                  "connection; open streams not included.",
                                  MetricType::Gauge, static_cast<double>(live.requestsInFlight)));
    return prometheus::TextSerializer().Serialize(families);
}

std::string Metrics::routeOf(const std::string& path) {
    // The endpoints whose route is their first one or two segments, then a key or a path.
    static const char* const kPrefixes[] = {"/v1/db",      "/v1/increment", "/v1/listen",
                                            "/v1/storage", "/v1/auth",      "/o"};
    for (const char* prefix : kPrefixes) {
        size_t n = std::char_traits<char>::length(prefix);
        if (path.compare(0, n, prefix) == 0 && (path.size() == n || path[n] == '/')) {
            if (std::string(prefix) == "/v1/auth" && path.size() > n) {
                std::string rest = path.substr(n);
                if (rest == "/signin" || rest == "/refresh" || rest == "/signout") {
                    return prefix + rest;
                }
            }
            return prefix;
        }
    }
    for (const char* whole : {"/healthz", "/metrics", "/v1/config", "/v1/analytics"}) {
        if (path == whole) return whole;
    }
    return "other";
}

void MetricsAccess::set(const std::vector<std::string>& allow, const std::string& token) {
    std::vector<Network> networks;
    bool any = false;
    for (const std::string& entry : allow) {
        if (entry == "any") {
            any = true;
            continue;
        }
        if (entry.empty() || entry == "none") continue;
        Network n;
        std::string address = entry;
        auto slash = entry.find('/');
        if (slash != std::string::npos) address = entry.substr(0, slash);
        if (inet_pton(AF_INET6, address.c_str(), n.bytes) == 1) {
            n.family = AF_INET6;
            n.prefix = 128;
        } else if (inet_pton(AF_INET, address.c_str(), n.bytes) == 1) {
            n.family = AF_INET;
            n.prefix = 32;
        } else {
            throw std::invalid_argument("not an address or network: " + entry);
        }
        if (slash != std::string::npos) {
            char* end = nullptr;
            long prefix = std::strtol(entry.c_str() + slash + 1, &end, 10);
            if (*end != '\0' || prefix < 0 || prefix > n.prefix) {
                throw std::invalid_argument("not a network prefix: " + entry);
            }
            n.prefix = static_cast<int>(prefix);
        }
        networks.push_back(n);
    }
    std::lock_guard lock(_mutex);
    _allow = std::move(networks);
    _any = any;
    _token = token;
}

bool MetricsAccess::allows(const Request& request) {
    std::lock_guard lock(_mutex);
    if (!_token.empty()) {
        std::string auth = request.header("authorization");
        std::string given = auth.rfind("Bearer ", 0) == 0 ? auth.substr(7) : std::string();
        if (given.size() == _token.size() &&
            CRYPTO_memcmp(given.data(), _token.data(), given.size()) == 0) {
            return true;
        }
    }
    if (_any) return true;
    // Through a proxy the address is the proxy's, which is often one allowed (loopback): such a
    // request gets in with the token only.
    if (!request.header("x-forwarded-for").empty() || !request.header("forwarded").empty() ||
        !request.header("x-real-ip").empty()) {
        return false;
    }
    unsigned char bytes[16] = {};
    int family = 0;
    if (inet_pton(AF_INET6, request.clientAddress.c_str(), bytes) == 1) {
        family = AF_INET6;
    } else if (inet_pton(AF_INET, request.clientAddress.c_str(), bytes) == 1) {
        family = AF_INET;
    } else {
        return false;
    }
    for (const Network& n : _allow) {
        if (n.family != family) continue;
        int full = n.prefix / 8, rest = n.prefix % 8;
        if (std::memcmp(n.bytes, bytes, static_cast<size_t>(full)) != 0) continue;
        if (rest && ((n.bytes[full] ^ bytes[full]) & (0xff << (8 - rest)) & 0xff)) continue;
        return true;
    }
    return false;
}

Response metricsResponse(const Request& request, MetricsAccess& access) {
    Response r;
    if (!access.allows(request)) {
        r.status = 403;
        r.body = R"({"error":"the metrics are not open to this client","code":1})";
        return r;
    }
    r.contentType = "text/plain; version=0.0.4; charset=utf-8";
    r.body = Metrics::instance().text();
    return r;
}

}  // namespace quorb::server
