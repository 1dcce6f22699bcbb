#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

struct sockaddr;

namespace quorb::server {

// What one client address may take of a server: open event streams and requests per second
// (a token bucket that holds a second's worth and a little more). The number of connections per
// address is libmicrohttpd's own limit. Addresses that hold nothing are forgotten again, so the
// table stays small whatever the number of addresses seen.
class AddressLimits {
public:
    struct Settings {
        size_t streamsPerAddress = 128;  // 0: no limit
        double requestsPerSecond = 200;  // 0: no limit
    };
    explicit AddressLimits(Settings settings) : _settings(settings) {}

    // False when the address has no request left this second; `retryAfter` is then how many
    // whole seconds it waits for one.
    bool allowRequest(const std::string& address, int& retryAfter);
    // False when the address holds as many streams as it may; else the stream is counted until
    // closeStream.
    bool openStream(const std::string& address);
    void closeStream(const std::string& address);
    size_t streams(const std::string& address);

    // The address that limits count: an IPv4 address, or the /64 prefix of an IPv6 one (one
    // customer's network).
    static std::string keyOf(const sockaddr* address);

private:
    using Clock = std::chrono::steady_clock;
    struct Entry {
        double tokens = 0;
        Clock::time_point refilled{};
        size_t streams = 0;
    };
    Entry& entry(const std::string& address, Clock::time_point now);
    void refill(Entry& e, Clock::time_point now) const;
    double burst() const { return _settings.requestsPerSecond * 2; }

    Settings _settings;
    std::mutex _mutex;
    std::unordered_map<std::string, Entry> _entries;
};

}  // namespace quorb::server
