#pragma once

#include "server/HttpServer.h"

#include <prometheus/counter.h>
#include <prometheus/family.h>
#include <prometheus/histogram.h>
#include <prometheus/registry.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quorb::server {

// The server's metrics, in the Prometheus text format at GET /metrics: requests by route and
// status, their latency, database errors and connections, listener streams and how long a change
// takes to reach all of a query's streams, and the merged increments. One per process.
class Metrics {
public:
    static Metrics& instance();

    // What is read afresh at each scrape.
    struct Live {
        size_t streams = 0;
        size_t listenerReconnections = 0;
        uint64_t incrementStatements = 0;
        uint64_t increments = 0;
        size_t requestsInFlight = 0;
    };
    void setLive(std::function<Live()> live);

    void request(const std::string& path, const std::string& method, int status, double seconds);
    void databaseError();
    // A database connection made by a request thread ("primary" or "read").
    void connectionOpened(const std::string& database);
    // A changed value told to `streams` streams in `seconds`.
    void fanOut(double seconds, size_t streams);

    std::string text();

    // The route a path is counted under: its endpoint, without keys ("/v1/db", "/o").
    static std::string routeOf(const std::string& path);

private:
    Metrics();
    prometheus::Registry _registry;
    prometheus::Family<prometheus::Counter>& _requests;
    prometheus::Family<prometheus::Histogram>& _latency;
    prometheus::Family<prometheus::Counter>& _databaseErrors;
    prometheus::Family<prometheus::Counter>& _connections;
    prometheus::Family<prometheus::Histogram>& _fanOut;
    std::mutex _liveMutex;
    std::function<Live()> _live;
};

// Who may read /metrics: clients from the listed addresses or networks ("127.0.0.1", "::1",
// "10.0.0.0/8", "any"), or any client with the bearer token when one is set. Changed on reload.
class MetricsAccess {
public:
    // Throws std::invalid_argument for an entry that is not an address or network.
    void set(const std::vector<std::string>& allow, const std::string& token);
    bool allows(const Request& request);

private:
    struct Network {
        int family = 0;
        unsigned char bytes[16] = {};
        int prefix = 0;
    };
    std::mutex _mutex;
    std::vector<Network> _allow;
    bool _any = false;
    std::string _token;
};

// GET /metrics, or 403 for a client `access` does not let in.
Response metricsResponse(const Request& request, MetricsAccess& access);

}  // namespace quorb::server
