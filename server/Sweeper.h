#pragma once

#include "server/Pg.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace quorb::server {

// What the periodic sweep removes, and when.
struct SweepSettings {
    std::chrono::seconds interval{600};      // 0: no sweep
    std::chrono::hours idempotency{48};      // increments' idempotency keys
    std::chrono::hours analytics{180 * 24};  // analytics events, by receive time; 0: kept
    std::chrono::hours orphanPictures{24};   // a picture whose tag is gone, unchanged this long
    std::chrono::seconds countWindow{1800};  // views and clicks counted longer ago mean nothing
};

// What one sweep removed.
struct Swept {
    int64_t idempotencyKeys = 0;
    int64_t events = 0;
    int64_t pictures = 0;
    int64_t refreshTokens = 0;
    int64_t counted = 0;  // views and clicks past the count window
};

// Removes, every interval, what nothing will read again: idempotency keys past their time,
// analytics past their retention, expired refresh tokens, and the pictures of tags that no longer
// exist. Of the servers over one database one sweeps at a time (an advisory lock; the others
// skip that round). Rows go in batches, so no statement holds many row locks for long.
class Sweeper {
public:
    Sweeper(std::string conninfo, SweepSettings settings);
    ~Sweeper();
    Sweeper(const Sweeper&) = delete;
    Sweeper& operator=(const Sweeper&) = delete;

    void update(SweepSettings settings);

    // One sweep on `db`, whatever the lock; for the loop and the tests.
    static Swept sweep(pg::Connection& db, const SweepSettings& settings);

private:
    void loop();

    std::string _conninfo;
    std::mutex _mutex;
    std::condition_variable _wake;
    SweepSettings _settings;
    bool _stopping = false;
    std::thread _thread;
};

}  // namespace quorb::server
