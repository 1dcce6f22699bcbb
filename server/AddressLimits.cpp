#include "server/AddressLimits.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cmath>
#include <cstring>
#include <iterator>

namespace quorb::server {

namespace {
constexpr size_t kForgetAbove = 10000;
}

std::string AddressLimits::keyOf(const sockaddr* address) {
    if (!address) return "unknown";
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
        return text;
    }
    if (address->sa_family == AF_INET6) {
        in6_addr prefix = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
        if (IN6_IS_ADDR_V4MAPPED(&prefix)) {
            inet_ntop(AF_INET, &prefix.s6_addr[12], text, sizeof text);
            return text;
        }
        std::memset(&prefix.s6_addr[8], 0, 8);
        inet_ntop(AF_INET6, &prefix, text, sizeof text);
        return std::string(text) + "/64";
    }
    return "unknown";
}

void AddressLimits::refill(Entry& e, Clock::time_point now) const {
    double seconds = std::chrono::duration<double>(now - e.refilled).count();
    e.tokens = std::min(burst(), e.tokens + seconds * _settings.requestsPerSecond);
    e.refilled = now;
}

AddressLimits::Entry& AddressLimits::entry(const std::string& address, Clock::time_point now) {
    auto it = _entries.find(address);
    if (it != _entries.end()) return it->second;
    if (_entries.size() >= kForgetAbove) {
        // Forget the addresses that hold no stream and whose bucket has filled up again.
        for (auto e = _entries.begin(); e != _entries.end();) {
            refill(e->second, now);
            bool idle = e->second.streams == 0 && e->second.tokens >= burst();
            e = idle ? _entries.erase(e) : std::next(e);
        }
    }
    Entry& fresh = _entries[address];
    fresh.tokens = burst();
    fresh.refilled = now;
    return fresh;
}

bool AddressLimits::allowRequest(const std::string& address, int& retryAfter) {
    if (_settings.requestsPerSecond <= 0) return true;
    auto now = Clock::now();
    std::lock_guard lock(_mutex);
    Entry& e = entry(address, now);
    refill(e, now);
    if (e.tokens >= 1) {
        e.tokens -= 1;
        return true;
    }
    retryAfter =
        std::max(1, static_cast<int>(std::ceil((1 - e.tokens) / _settings.requestsPerSecond)));
    return false;
}

bool AddressLimits::openStream(const std::string& address) {
    auto now = Clock::now();
    std::lock_guard lock(_mutex);
    Entry& e = entry(address, now);
    if (_settings.streamsPerAddress > 0 && e.streams >= _settings.streamsPerAddress) return false;
    ++e.streams;
    return true;
}

void AddressLimits::closeStream(const std::string& address) {
    std::lock_guard lock(_mutex);
    auto it = _entries.find(address);
    if (it != _entries.end() && it->second.streams > 0) --it->second.streams;
}

size_t AddressLimits::streams(const std::string& address) {
    std::lock_guard lock(_mutex);
    auto it = _entries.find(address);
    return it == _entries.end() ? 0 : it->second.streams;
}

}  // namespace quorb::server
