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
    int status = 200;
    int code = 0;
    std::string message;
    bool ok() const { return status == 200; }
    static Outcome fail(int status, std::string message);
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
    static ReadResult read(pg::Connection& db, const Caller& caller,
                           const backend::QuerySpec& query);
    // The rules a listener must pass before it is opened (the data-dependent ones are checked
    // at every evaluation, as reads).
    static Outcome checkRead(const Caller& caller, const backend::QuerySpec& query);
    // `written` gets the record (or container) paths that changed.
    static Outcome write(pg::Connection& db, const Caller& caller, const std::string& path,
                         const backend::Variant& value, const std::optional<std::string>& ifMatch,
                         std::vector<std::string>& written);
    static Outcome increment(pg::Connection& db, const Caller& caller, const std::string& path,
                             const std::string& idempotencyKey, backend::Variant& result,
                             std::vector<std::string>& written);

    // Removes every record and writes the tree (administration: seeding a new database).
    static void writeSeed(pg::Connection& db,
                          const std::vector<std::pair<std::string, backend::Variant>>& nodes);
};

}  // namespace quorb::server
