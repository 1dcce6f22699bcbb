#pragma once

#include "backend/contract/Database.h"
#include "backend/contract/Variant.h"
#include "server/Pg.h"
#include "server/Tokens.h"
#include "server/Tree.h"

#include <optional>
#include <string>
#include <vector>

namespace quorb::server {

// What an operation came to: an HTTP status, the contract's error code and a message for the
// client.
struct Outcome {
    using Status = int;
    int status = 200;
    int code = 0;
    std::string message;
    bool ok() const { return status == 200; }
    static Outcome fail(int status, std::string message);
};

// How large what is written may be (settings of the server).
struct StoreLimits {
    size_t maxRecordBytes = 512 << 10;  // a record's JSON
    size_t maxValueBytes = 64 << 10;    // one text
    size_t maxPathBytes = 1024;         // a path in the tree
};

// One increment of a counter: the key that makes a retry count once (none without a client key),
// and for a counter that counts a visitor once within a window, the visitor's hash.
struct IncrementItem {
    std::optional<std::string> key;
    std::optional<std::string> visitor;
};

// The answers of one statement that counted several increments of one counter.
struct IncrementResult {
    Outcome outcome;
    std::vector<backend::Variant> values;  // each increment's result, in order
    bool counted = false;                  // false when every one had been counted before
};

struct ReadResult {
    Outcome outcome;
    backend::Variant value;
    std::string revision;  // of a record or a node inside one; "" for containers and queries
};

// The database operations with their access rules. Rules that depend only on the caller and the
// path are checked here before any statement; rules that depend on stored data (a tag's owner,
// a list item's person) are checked by the statement that writes, under the record's row lock.
class Store {
public:
    // Set once at start, before requests come.
    static void setLimits(StoreLimits limits);
    static const StoreLimits& currentLimits();
    // A path that may be read, written, counted or listened to: valid keys, not too long.
    static Outcome checkPath(const std::string& path);

    static ReadResult read(pg::Connection& db, const Caller& caller,
                           const backend::QuerySpec& query);
    // The rules a listener must pass before it is opened (the data-dependent ones are checked
    // at every evaluation, as reads).
    static Outcome checkRead(const Caller& caller, const backend::QuerySpec& query);
    // `written` gets the record (or container) paths that changed.
    static Outcome write(pg::Connection& db, const Caller& caller, const std::string& path,
                         const backend::Variant& value, const std::optional<std::string>& ifMatch,
                         std::vector<std::string>& written);
    // The rules of an increment: gives the counter's location and the key that makes a retry
    // count once (the caller's, the path's and the client's key; none without a client key).
    static Outcome checkIncrement(const Caller& caller, const std::string& path,
                                  const std::string& idempotencyKey, Location& where,
                                  std::optional<std::string>& key);
    // Adds one for each item to the counter at `where`, checked by checkIncrement, in one
    // statement; an item with a visitor counts only when that visitor was not counted on this
    // counter within the last `windowSeconds`.
    static IncrementResult incrementMany(pg::Connection& db, const Location& where,
                                         const std::vector<IncrementItem>& items,
                                         int windowSeconds);

    // Removes every record and writes the tree (administration: seeding a new database).
    static void writeSeed(pg::Connection& db,
                          const std::vector<std::pair<std::string, backend::Variant>>& nodes);
};

}  // namespace quorb::server
