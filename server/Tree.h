#pragma once

#include "backend/contract/Variant.h"

#include <string>
#include <vector>

namespace quorb::server {

// How the database tree is kept in PostgreSQL: one row per record, a record being a child of a
// collection ("/tags/K", "/history/K", "/discover/items/K") or, elsewhere, a top-level node
// ("/settings", "/x") or a child of a node that holds a collection ("/discover/countries").
// Nodes above records (the root, the collections, "/discover") are containers: they are made
// of the records below them.
enum class Area {
    Tags,       // "/tags/K": a tag, its links and counters
    Profiles,   // "/users/U": a person's profile
    Presence,   // "/onlineMobile/U"
    Lists,      // "/faved", "/history", "/rewarded": items of one person each
    Catalogue,  // "/settings", "/groups", "/types", "/categories", "/discover": config nodes
    Other,      // anything else: administrators only
};

struct Location {
    std::string path;               // normalized
    bool container = false;         // above the records
    std::string record;             // the record's path when not a container
    std::string parent;             // the record's parent (its collection)
    std::vector<std::string> keys;  // the keys inside the record
    Area area = Area::Other;

    std::string recordKey() const;  // the record's own key ("K" of "/tags/K")
};

Location locate(const std::string& path);

// The indexed children of a collection ("/tags": "tag", "aliases", "ownerKey"): the SQL
// expression over a record's value that the index is on, or null when there is no index.
const char* indexedExpression(const std::string& collection, const std::string& child);

// Whether a write of this record is told to the other servers (only the catalogue's few nodes
// are: a notification costs every writer a database-wide lock at commit).
bool notifiesOtherServers(const Location& location);

// A counter of a tag ("/tags/K/counter") or of one of its links ("/tags/K/links/L/counter"),
// or a node inside one: raised by one at a time, never set.
bool isCounterPath(const Location& location);
bool isCounterKey(const std::vector<std::string>& keys);

// What a write stores: maps without null children, lists as maps by index ("0", "1", ...), and
// no empty maps. Null when nothing is left.
backend::Variant toStored(const backend::Variant& value);
// What a read gives back: maps whose keys are exactly 0 to n-1 become lists again.
backend::Variant toPublic(backend::Variant value);

// The value at `keys` inside `value` (null when absent).
backend::Variant valueAt(const backend::Variant& value, const std::vector<std::string>& keys);
// Places `child` at `keys` inside `root` (a map, made one when it is not).
void placeAt(backend::Variant& root, const std::vector<std::string>& keys, backend::Variant child);

// The deepest nesting of arrays and objects in JSON text, without parsing it.
size_t jsonDepth(const std::string& text);

}  // namespace quorb::server
