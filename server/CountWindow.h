#pragma once

#include "server/Tokens.h"
#include "server/Tree.h"

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace quorb::server {

// Views and clicks count once per visitor per counter within a window: a person who reloads a
// tag's page, or a caller who raises a view counter in a loop, adds one per window, not one per
// request. The visitor is the signed-in person, or the client's address for someone signed out.
//
// What was counted is kept in PostgreSQL (quorb_seen: the counter, a hash of the visitor, the
// time), so that every server over one database agrees; the visitor's turn is taken by the
// statement that counts (quorb_increment_many), so two requests at once cannot both count and a
// count that fails takes no turn. A small map in front remembers the turns this server saw taken,
// so a reload within the window costs no statement at all. Rows older than the window mean
// nothing and may be swept by time.
class CountWindow {
public:
    // A window of 0 counts every increment (no window).
    explicit CountWindow(std::chrono::seconds window) : _window(window) {}

    // Whether increments of this counter are views or clicks (a tag's "counter",
    // "registeredCounter", "clicksCounter"; a link's "counter", "registeredCounter"), which the
    // window limits. Shares and saves are not: each is one act of the person.
    static bool applies(const Location& counter);

    // The visitor an increment is counted for: the person when signed in, else the address.
    static std::string visitorOf(const Caller& caller, const std::string& address);

    // What the database keeps of a visitor: a salted hash, never the address itself.
    std::string hashOf(const std::string& visitor) const;
    // Whether this server knows the turn of the visitor (given by hashOf) on the counter at
    // `path` taken within the window (the increment is then not counted); false when it does not
    // know.
    bool takenHere(const std::string& path, const std::string& visitorHash);
    // Remembers that the visitor's turn on the counter at `path` was taken now (by the statement
    // that counted, or found taken by it).
    void remember(const std::string& path, const std::string& visitorHash);

    std::chrono::seconds window() const { return _window; }
    // Mixed into the visitors' hashes (the deployment's secret), so that a stored hash does not
    // give an address back by trying them all. Set before the first increment.
    void setSalt(std::string salt) { _salt = std::move(salt); }

private:
    using Clock = std::chrono::steady_clock;

    std::chrono::seconds _window;
    std::string _salt;
    std::mutex _mutex;
    // Turns taken through this server: key → when.
    std::unordered_map<std::string, Clock::time_point> _taken;
};

}  // namespace quorb::server
