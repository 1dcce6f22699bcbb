#pragma once

#include "server/Pg.h"
#include "server/Store.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace quorb::server {

// Merges the increments of one counter: while a statement for a counter runs, the increments of
// that counter that come meanwhile wait together and go to the database as one +n when it is
// done. A counter nobody else is raising costs one statement as before; a hot one costs one
// statement per round trip to the database, whatever the number of callers, and its row lock is
// taken once for all of them.
class CounterMerger {
public:
    struct Answer {
        Outcome outcome;
        backend::Variant value;
        bool counted = false;  // this increment's statement changed the counter
    };

    // Counts one increment of the counter at `where` (checked by Store::checkIncrement), on `db`
    // when this caller's batch runs first, else on the connection of the caller that runs it.
    // With a visitor, it counts only when that visitor was not counted on the counter within the
    // last `windowSeconds` (the statement takes the visitor's turn).
    Answer increment(pg::Connection& db, const Location& where, IncrementItem item,
                     int windowSeconds = 0);

    // How many statements ran and how many increments they carried (for the health answer).
    std::pair<uint64_t, uint64_t> totals();

private:
    struct Batch {
        Location where;
        std::vector<IncrementItem> items;
        int windowSeconds = 0;
        bool done = false;
        IncrementResult result;
        std::string failure;  // the database's error, when the statement failed
    };
    struct Counter {
        bool running = false;         // a statement for this counter is in flight
        std::shared_ptr<Batch> open;  // what waits for the next statement
    };

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, Counter> counters_;
    uint64_t statements_ = 0;
    uint64_t increments_ = 0;
};

}  // namespace quorb::server
