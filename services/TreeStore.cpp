#include "services/TreeStore.h"

#include "backend/contract/DatabasePath.h"
#include "base/Utf8.h"
#include "services/Json.h"

#include <cmath>
#include <condition_variable>
#include <mutex>

namespace quorb::services {

using backend::Variant;

namespace {

// The file's layout, in SQLite's user_version: 0 for a new file and for the older layout of one
// row per leaf value (table `node`), which is converted at the first open that may write.
constexpr int kFormat = 2;

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS record(
  path TEXT PRIMARY KEY,  -- a record (/tags/K), or a plain value where records would be (/a)
  parent TEXT NOT NULL,   -- the collection it is a child of (/tags)
  value TEXT NOT NULL     -- its JSON
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS meta(name TEXT PRIMARY KEY, value TEXT) WITHOUT ROWID;
)sql";

// The children that queries use, each with an index of its own over its collection's records.
struct IndexedChild {
    const char* collection;
    const char* child;
    const char* index;
};
constexpr IndexedChild kIndexedChildren[] = {
    {"/tags", "tag", "record_tags_tag"},
    {"/tags", "aliases", "record_tags_aliases"},
    {"/tags", "ownerKey", "record_tags_owner"},
    {"/faved", "userObjectId", "record_faved_user"},
    {"/history", "userObjectId", "record_history_user"},
    {"/rewarded", "userObjectId", "record_rewarded_user"},
    {"/discover/items", "country", "record_discover_country"},
};

std::string laterLayoutMessage(int format) {
    return "the database was written by a newer version of Quorb (layout " +
           std::to_string(format) + "; this one reads layout " + std::to_string(kFormat) +
           " and older): use that version";
}

std::string indexSql(const IndexedChild& c) {
    return std::string("CREATE INDEX IF NOT EXISTS ") + c.index +
           " ON record(json_extract(value, '$." + c.child + "')) WHERE parent = '" + c.collection +
           "'";
}

// NOTE: the collection and child are fixed texts above, never a request's; and the index is named,
// since the planner may otherwise prefer a scan of the primary key.
std::string indexedQuerySql(const IndexedChild& c) {
    return std::string("SELECT path, value FROM record INDEXED BY ") + c.index +
           " WHERE parent = '" + c.collection + "' AND json_extract(value, '$." + c.child +
           "') = ?1 AND json_type(value, '$." + c.child + "') IN (?2, ?3)";
}

std::string upperBound(const std::string& prefix) {
    // Every path under `prefix` (which ends in "/") sorts before prefix with "/" replaced by "0".
    std::string upper = prefix;
    upper.back() = '0';
    return upper;
}

std::string subtreePrefix(const std::string& p) { return p == "/" ? "/" : p + "/"; }

// Where records are: the root and every top-level node are collections, and so are the two
// collections of "/discover". Every child of a collection that is not one itself is a record.
bool isCollection(const std::vector<std::string>& keys, size_t depth) {
    if (depth <= 1) return true;
    return depth == 2 && keys[0] == "discover" && (keys[1] == "items" || keys[1] == "countries");
}

// The number of keys of the record that holds the node at `keys`; 0 when the node is a collection.
size_t recordDepth(const std::vector<std::string>& keys) {
    for (size_t n = 1; n <= keys.size(); ++n) {
        if (!isCollection(keys, n)) return n;
    }
    return 0;
}

std::string prefixPath(const std::vector<std::string>& keys, size_t n) {
    return backend::path::join(std::vector<std::string>(keys.begin(), keys.begin() + n));
}

// Maps whose keys are exactly 0 to n-1 read back as lists.
void listify(Variant& v) {
    if (!v.isMap()) return;
    auto& map = v.mapValue();
    for (auto& [k, child] : map) listify(child);
    size_t n = map.size();
    for (size_t i = 0; i < n; ++i) {
        if (map.find(std::to_string(i)) == map.end()) return;
    }
    Variant::List list(n);
    for (size_t i = 0; i < n; ++i) list[i] = std::move(map[std::to_string(i)]);
    v = Variant(std::move(list));
}

// The value as stored: lists as maps keyed 0 to n-1, and no empty maps or nulls inside (they are
// no node). Null when nothing is left.
Variant storedForm(const Variant& v) {
    if (v.isList()) {
        Variant::Map map;
        const auto& list = v.listValue();
        for (size_t i = 0; i < list.size(); ++i) {
            Variant child = storedForm(list[i]);
            if (!child.isNull()) map.emplace(std::to_string(i), std::move(child));
        }
        return map.empty() ? Variant() : Variant(std::move(map));
    }
    if (v.isMap()) {
        Variant::Map map;
        for (const auto& [k, c] : v.mapValue()) {
            Variant child = storedForm(c);
            if (!child.isNull()) map.emplace(k, std::move(child));
        }
        return map.empty() ? Variant() : Variant(std::move(map));
    }
    return v;
}

// `doc` (stored form) with the node at keys[from...] replaced by `value` (stored form); null when
// nothing is left.
Variant setIn(Variant doc, const std::vector<std::string>& keys, size_t from, Variant value) {
    if (from == keys.size()) return value;
    if (!doc.isMap()) doc = Variant::emptyMap();
    auto& map = doc.mapValue();
    auto it = map.find(keys[from]);
    Variant child = setIn(it == map.end() ? Variant() : std::move(it->second), keys, from + 1,
                          std::move(value));
    if (child.isNull()) {
        map.erase(keys[from]);
    } else {
        map[keys[from]] = std::move(child);
    }
    return map.empty() ? Variant() : doc;
}

// The node at keys[from...] inside `doc`, or null.
Variant nodeIn(Variant doc, const std::vector<std::string>& keys, size_t from) {
    for (size_t i = from; i < keys.size(); ++i) {
        if (!doc.isMap()) return Variant();
        auto& map = doc.mapValue();
        auto it = map.find(keys[i]);
        if (it == map.end()) return Variant();
        Variant next = std::move(it->second);
        doc = std::move(next);
    }
    return doc;
}

// The equality of a query: texts equal texts, booleans booleans, numbers numbers of either kind.
bool queryMatches(const Variant& child, const Variant& value) {
    if (value.isString()) return child.isString() && child.stringValue() == value.stringValue();
    if (value.isBool()) return child.isBool() && child.boolValue() == value.boolValue();
    if (value.isNumeric() && child.isNumeric()) {
        if (value.isInt64() && child.isInt64()) return value.int64Value() == child.int64Value();
        const double a = value.isInt64() ? double(value.int64Value()) : value.doubleValue();
        const double b = child.isInt64() ? double(child.int64Value()) : child.doubleValue();
        return a == b;
    }
    return false;
}

std::string validateValue(const Variant& v, size_t depth) {
    switch (v.type()) {
        case Variant::Type::Double:
            return std::isfinite(v.doubleValue()) ? "" : "a number that is not finite";
        case Variant::Type::Map:
        case Variant::Type::List: {
            if (v.isEmptyNode()) return {};
            if (depth >= backend::path::kMaxDepth) return "the value nests deeper than 32 keys";
            if (v.isMap()) {
                for (const auto& [key, child] : v.mapValue()) {
                    if (!backend::path::isValidKey(key)) {
                        return "refused key in value: keys are UTF-8 without . # $ [ ] / or "
                               "controls";
                    }
                    if (auto e = validateValue(child, depth + 1); !e.empty()) return e;
                }
            } else {
                for (const auto& child : v.listValue()) {
                    if (auto e = validateValue(child, depth + 1); !e.empty()) return e;
                }
            }
            return {};
        }
        case Variant::Type::String:
            if (!base::isValidUtf8(v.stringValue())) {
                return "a text that is not UTF-8";
            }
            if (v.stringValue().size() > TreeStore::kMaxValueBytes) {
                return "a text of " + std::to_string(v.stringValue().size()) +
                       " bytes, more than the " + std::to_string(TreeStore::kMaxValueBytes) +
                       " a value may hold";
            }
            return {};
        default:
            return {};
    }
}

}  // namespace

// The check at open, shared with its thread.
struct TreeStore::OpenCheckState {
    mutable std::mutex mutex;
    mutable std::condition_variable done;
    bool finished = false;
    std::string damaged;         // under mutex, once finished
    sqlite3* running = nullptr;  // the check's connection while it runs, to interrupt it
    bool stopping = false;
};

TreeStore::TreeStore(const std::filesystem::path& file, bool readOnly, OpenCheck check,
                     DamageReport onDamaged)
    : db_(file, readOnly), _check(std::make_shared<OpenCheckState>()) {
    if (!readOnly) {
        db_.exec("PRAGMA journal_mode=WAL");
        // Durable at commit: the WAL is synced before a write is acknowledged.
        db_.exec("PRAGMA synchronous=FULL");
    }
    db_.exec("PRAGMA foreign_keys=OFF");
    // Reads of the first kMmapBytes straight from the OS page cache, and a page cache of our own
    // of 32 MiB.
    db_.exec(("PRAGMA mmap_size=" + std::to_string(kMmapBytes)).c_str());
    db_.exec("PRAGMA cache_size=-32768");
    if (check == OpenCheck::InBackground) {
        startCheck(file, std::move(onDamaged));
    } else {
        _check->finished = true;
    }
    try {
        prepareStatements(readOnly);
    } catch (...) {
        stopCheck();
        throw;
    }
}

TreeStore::~TreeStore() { stopCheck(); }

void TreeStore::stopCheck() {
    if (_checkThread.joinable()) {
        {
            std::lock_guard lock(_check->mutex);
            _check->stopping = true;
            if (_check->running) sqlite3_interrupt(_check->running);
        }
        _checkThread.join();
    }
}

void TreeStore::startCheck(const std::filesystem::path& file, DamageReport onDamaged) {
    _checkThread = std::thread([state = _check, file, onDamaged = std::move(onDamaged)] {
        std::string result;
        bool interrupted = false;
        try {
            sqlite::Connection conn(file, true);
            // Through the page cache, not a memory map: the check reads every page once, and
            // mapped pages would count against the process's memory.
            conn.exec("PRAGMA mmap_size=0");
            {
                std::lock_guard lock(state->mutex);
                if (state->stopping) return;
                state->running = conn.handle();
            }
            try {
                auto s = conn.prepare("PRAGMA quick_check");
                while (s.step()) {
                    if (!result.empty()) result += "\n";
                    result += s.columnText(0);
                }
            } catch (const sqlite::Error& e) {
                interrupted = (e.code() & 0xff) == SQLITE_INTERRUPT;
                result = e.what();
            }
            std::lock_guard lock(state->mutex);
            state->running = nullptr;
        } catch (const sqlite::Error& e) {
            result = e.what();
        }
        std::string damaged;
        if (!interrupted && result != "ok")
            damaged = "the database file is damaged (" + result + ")";
        {
            std::lock_guard lock(state->mutex);
            state->damaged = damaged;
            state->finished = true;
        }
        state->done.notify_all();
        if (!damaged.empty() && onDamaged) onDamaged(damaged);
    });
}

std::string TreeStore::damaged() const {
    if (!damaged_.empty()) return damaged_;
    std::lock_guard lock(_check->mutex);
    return _check->finished ? _check->damaged : std::string();
}

std::string TreeStore::waitForCheck() const {
    {
        std::unique_lock lock(_check->mutex);
        _check->done.wait(lock, [&] { return _check->finished; });
    }
    return damaged();
}

std::string TreeStore::integrityCheck(bool quick) {
    std::string out;
    try {
        auto s = db_.prepare(quick ? "PRAGMA quick_check" : "PRAGMA integrity_check");
        while (s.step()) {
            if (!out.empty()) out += "\n";
            out += s.columnText(0);
        }
    } catch (const sqlite::Error& e) {
        out = e.what();
    }
    return out;
}

void TreeStore::refuseIfDamaged() const {
    // NOTE: this is what keeps damage from being built upon: no write starts before the check at
    // open has answered.
    if (std::string why = waitForCheck(); !why.empty()) {
        throw sqlite::Error(why + ": writes are refused; repair or restore it", SQLITE_CORRUPT);
    }
}

template <class F>
auto TreeStore::guarded(F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const sqlite::Error& e) {
        if ((e.code() & 0xff) == SQLITE_CORRUPT || (e.code() & 0xff) == SQLITE_NOTADB) {
            if (damaged_.empty()) {
                std::string check = integrityCheck(true);
                damaged_ =
                    "the database file is damaged (" + (check == "ok" ? e.what() : check) + ")";
            }
        }
        throw;
    }
}

template <class F>
auto TreeStore::reading(F&& f) -> decltype(f()) {
    if (inTransaction()) return guarded(f);
    // A deferred BEGIN: the read lock is taken by the first statement and held to the COMMIT, so
    // every statement of the read sees the same snapshot of the file.
    guarded([&] { beginRead_.run(); });
    try {
        auto result = guarded(f);
        endRead_.run();
        return result;
    } catch (...) {
        if (inTransaction()) sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

std::string TreeStore::validateWrite(const std::string& p, const Variant& value) {
    if (auto e = backend::path::validatePath(p); !e.empty()) return e;
    return validateValue(value, backend::path::split(p).size());
}

void TreeStore::prepareStatements(bool readOnly) {
    int format = 0;
    bool hasRecords = false, hasLeaves = false;
    guarded([&] {
        auto version = db_.prepare("PRAGMA user_version");
        if (version.step()) format = static_cast<int>(version.columnInt64(0));
        auto tables = db_.prepare("SELECT name FROM sqlite_master WHERE type = 'table'");
        while (tables.step()) {
            const std::string name = tables.columnText(0);
            hasRecords = hasRecords || name == "record";
            hasLeaves = hasLeaves || name == "node";
        }
    });
    if (format > kFormat) throw sqlite::Error(laterLayoutMessage(format), SQLITE_CANTOPEN);
    if (!hasRecords || hasLeaves || format < kFormat) {
        if (readOnly) {
            if (hasLeaves || hasRecords) {
                throw sqlite::Error(
                    "the database is in an older layout: open it once with quorb "
                    "or a writing quorb-db command to convert it",
                    SQLITE_CANTOPEN);
            }
        } else if (waitForCheck().empty()) {
            upgrade();
        }
    }
    selectRow_ = db_.prepare("SELECT value FROM record WHERE path = ?1");
    selectRange_ = db_.prepare("SELECT path, value FROM record WHERE path > ?1 AND path < ?2");
    selectChildren_ =
        db_.prepare("SELECT path, value FROM record WHERE path > ?1 AND path < ?2 AND parent = ?3");
    deleteRow_ = db_.prepare("DELETE FROM record WHERE path = ?1");
    deleteRange_ = db_.prepare("DELETE FROM record WHERE path > ?1 AND path < ?2");
    insert_ = db_.prepare("INSERT OR REPLACE INTO record(path, parent, value) VALUES(?1, ?2, ?3)");
    for (const IndexedChild& c : kIndexedChildren) {
        indexedQueries_.push_back(db_.prepare(indexedQuerySql(c).c_str()));
    }
    dataVersion_ = db_.prepare("PRAGMA data_version");
    beginRead_ = db_.prepare("BEGIN");
    endRead_ = db_.prepare("COMMIT");
}

std::string TreeStore::laterLayout(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec) || std::filesystem::file_size(file, ec) == 0) {
        return {};
    }
    try {
        sqlite::Connection db(file, true);
        auto version = db.prepare("PRAGMA user_version");
        if (version.step() && version.columnInt64(0) > kFormat) {
            return laterLayoutMessage(static_cast<int>(version.columnInt64(0)));
        }
    } catch (const sqlite::Error&) {}
    return {};
}

void TreeStore::upgrade() {
    bool converted = false;
    db_.exec("BEGIN IMMEDIATE");
    try {
        // Again under the write lock: another process may have done it meanwhile.
        bool hasLeaves = false;
        {
            auto tables = db_.prepare("SELECT 1 FROM sqlite_master WHERE name = 'node'");
            hasLeaves = tables.step();
        }
        db_.exec(kSchema);
        for (const IndexedChild& c : kIndexedChildren) db_.exec(indexSql(c).c_str());
        if (hasLeaves) {
            convertLeaves();
            db_.exec("DROP TABLE node");
            converted = true;
        }
        db_.exec(("PRAGMA user_version = " + std::to_string(kFormat)).c_str());
        db_.exec("COMMIT");
    } catch (...) {
        rollback();
        throw;
    }
    if (converted) {
        // The leaves' pages are free now: give them back, once. A failure (another process
        // reading, say) only leaves the file larger.
        sqlite3_exec(db_.handle(), "VACUUM", nullptr, nullptr, nullptr);
    }
}

void TreeStore::convertLeaves() {
    // The leaves come in path order, so the leaves of one record are one run.
    enum LeafType : int64_t { kInt = 1, kDouble = 2, kBool = 3, kString = 4 };
    auto insert =
        db_.prepare("INSERT OR REPLACE INTO record(path, parent, value) VALUES(?1, ?2, ?3)");
    std::string rowPath;
    Variant row;
    auto flush = [&] {
        if (!rowPath.empty() && !row.isNull()) {
            insert.bind(1, rowPath)
                .bind(2, rowPath == "/" ? std::string() : backend::path::parentPath(rowPath))
                .bind(3, dumpJson(row))
                .run();
        }
        row = Variant();
    };
    auto leaves = db_.prepare("SELECT path, t, v FROM node ORDER BY path");
    while (leaves.step()) {
        const auto keys = backend::path::split(leaves.columnText(0));
        const size_t depth = recordDepth(keys);
        const size_t at = depth == 0 ? keys.size() : depth;
        const std::string path = prefixPath(keys, at);
        if (path != rowPath) {
            flush();
            rowPath = path;
        }
        Variant leaf;
        switch (leaves.columnInt64(1)) {
            case kInt:
                leaf = Variant(leaves.columnInt64(2));
                break;
            case kDouble:
                leaf = Variant(leaves.columnDouble(2));
                break;
            case kBool:
                leaf = Variant(leaves.columnInt64(2) != 0);
                break;
            default:
                leaf = Variant(leaves.columnText(2));
                break;
        }
        row = setIn(std::move(row), keys, at, std::move(leaf));
    }
    flush();
}

namespace {
Variant parseRow(const std::string& json) { return parseJson(json); }
}  // namespace

void TreeStore::readRange(const std::string& prefix, Variant& out) {
    selectRange_.bind(1, prefix).bind(2, upperBound(prefix));
    while (selectRange_.step()) {
        const auto keys = backend::path::split(selectRange_.columnText(0));
        const size_t from = backend::path::split(prefix).size();
        Variant* node = &out;
        for (size_t i = from; i < keys.size(); ++i) node = &node->mapValue()[keys[i]];
        *node = parseRow(selectRange_.columnText(1));
    }
    selectRange_.reset();
}

std::optional<std::string> TreeStore::rowAt(const std::string& path) {
    selectRow_.bind(1, path);
    std::optional<std::string> json;
    if (selectRow_.step()) json = selectRow_.columnText(0);
    selectRow_.reset();
    return json;
}

Variant TreeStore::readRows(const std::string& p) {
    const auto keys = backend::path::split(p);
    const size_t depth = recordDepth(keys);
    if (depth == 0) {
        // A collection: a plain value where its records would be, or its records.
        if (auto json = rowAt(p)) return parseRow(*json);
        Variant out;
        readRange(subtreePrefix(p), out);
        return out;
    }
    auto json = rowAt(prefixPath(keys, depth));
    if (!json) return Variant();
    return nodeIn(parseRow(*json), keys, depth);
}

Variant TreeStore::read(const std::string& p) {
    return reading([&] {
        Variant out = readRows(p);
        listify(out);
        return out;
    });
}

Variant TreeStore::query(const std::string& p, const std::string& child, const Variant& value) {
    return reading([&] { return queryRows(p, child, value); });
}

Variant TreeStore::queryRows(const std::string& p, const std::string& child, const Variant& value) {
    Variant out;
    const char* t1 = nullptr;
    const char* t2 = nullptr;
    switch (value.type()) {
        case Variant::Type::String:
            t1 = t2 = "text";
            break;
        case Variant::Type::Bool:
            t1 = t2 = value.boolValue() ? "true" : "false";
            break;
        case Variant::Type::Int64:
        case Variant::Type::Double:
            t1 = "integer";
            t2 = "real";
            break;
        default:
            return out;  // null, lists and maps equal no value
    }
    auto add = [&](const std::string& path, Variant record) {
        listify(record);
        out.mapValue()[backend::path::lastKey(path)] = std::move(record);
    };
    for (size_t i = 0; i < std::size(kIndexedChildren); ++i) {
        if (p != kIndexedChildren[i].collection || child != kIndexedChildren[i].child) continue;
        auto& q = indexedQueries_[i];
        if (value.isString()) {
            q.bind(1, value.stringValue());
        } else if (value.isBool()) {
            q.bind(1, int64_t{value.boolValue()});
        } else if (value.isInt64()) {
            q.bind(1, value.int64Value());
        } else {
            q.bind(1, value.doubleValue());
        }
        q.bind(2, std::string(t1)).bind(3, std::string(t2));
        std::vector<std::pair<std::string, std::string>> rows;
        while (q.step()) rows.emplace_back(q.columnText(0), q.columnText(1));
        q.reset();
        for (auto& [path, json] : rows) add(path, parseRow(json));
        return out;
    }
    // Any other child: every child of the node, compared here.
    const auto keys = backend::path::split(p);
    if (recordDepth(keys) == 0) {
        const std::string prefix = subtreePrefix(p);
        selectChildren_.bind(1, prefix).bind(2, upperBound(prefix)).bind(3, p);
        std::vector<std::pair<std::string, std::string>> rows;
        while (selectChildren_.step()) {
            rows.emplace_back(selectChildren_.columnText(0), selectChildren_.columnText(1));
        }
        selectChildren_.reset();
        for (auto& [path, json] : rows) {
            Variant record = parseRow(json);
            if (record.isMap() && queryMatches(record[child], value)) add(path, std::move(record));
        }
        return out;
    }
    Variant node = readRows(p);
    if (!node.isMap()) return out;
    for (auto& [key, c] : node.mapValue()) {
        if (c.isMap() && queryMatches(c[child], value)) {
            listify(c);
            out.mapValue()[key] = std::move(c);
        }
    }
    return out;
}

void TreeStore::insertRows(const std::string& p, const std::vector<std::string>& keys,
                           const Variant& value) {
    if (value.isNull()) return;
    if (recordDepth(keys) == 0 && value.isMap()) {
        for (const auto& [key, child] : value.mapValue()) {
            auto childKeys = keys;
            childKeys.push_back(key);
            insertRows(p == "/" ? "/" + key : p + "/" + key, childKeys, child);
        }
        return;
    }
    insert_.bind(1, p)
        .bind(2, keys.empty() ? std::string() : backend::path::parentPath(p))
        .bind(3, dumpJson(value))
        .run();
}

void TreeStore::write(const std::string& p, const Variant& value) {
    refuseIfDamaged();
    bool own = !inTransaction();
    if (own) begin();
    try {
        guarded([&] { writeRows(p, value); });
        if (own) commit();
    } catch (...) {
        if (own) rollback();
        throw;
    }
}

void TreeStore::writeRows(const std::string& p, const Variant& value) {
    const auto keys = backend::path::split(p);
    Variant stored = storedForm(value);
    // A row above the node (its record, or a plain value where a collection would be) takes the
    // change into its value; the rows are made again from the result.
    for (size_t n = 0; n < keys.size(); ++n) {
        const std::string above = prefixPath(keys, n);
        if (auto json = rowAt(above)) {
            Variant changed = setIn(parseRow(*json), keys, n, std::move(stored));
            deleteRow_.bind(1, above).run();
            insertRows(above, std::vector<std::string>(keys.begin(), keys.begin() + n), changed);
            return;
        }
    }
    const size_t depth = recordDepth(keys);
    if (depth == 0 || depth == keys.size()) {
        deleteRow_.bind(1, p).run();
        const std::string prefix = subtreePrefix(p);
        deleteRange_.bind(1, prefix).bind(2, upperBound(prefix)).run();
        insertRows(p, keys, stored);
        return;
    }
    // Inside a record that has no row yet.
    insertRows(prefixPath(keys, depth),
               std::vector<std::string>(keys.begin(), keys.begin() + depth),
               setIn(Variant(), keys, depth, std::move(stored)));
}

void TreeStore::begin() {
    refuseIfDamaged();
    db_.exec("BEGIN IMMEDIATE");
}
void TreeStore::commit() {
    guarded([&] { db_.exec("COMMIT"); });
}
void TreeStore::rollback() {
    if (inTransaction()) db_.exec("ROLLBACK");
}
bool TreeStore::inTransaction() const { return sqlite3_get_autocommit(db_.handle()) == 0; }

bool TreeStore::isFresh() {
    auto s = db_.prepare("SELECT 1 FROM meta WHERE name = 'used'");
    if (s.step()) return false;
    auto any = db_.prepare("SELECT 1 FROM record LIMIT 1");
    return !any.step();
}

void TreeStore::markUsed() {
    refuseIfDamaged();
    auto s = db_.prepare("INSERT OR IGNORE INTO meta(name, value) VALUES('used', '1')");
    s.run();
}

int64_t TreeStore::dataVersion() {
    dataVersion_.step();
    int64_t v = dataVersion_.columnInt64(0);
    dataVersion_.reset();
    return v;
}

std::string TreeStore::queryPlan() {
    std::string sql = "EXPLAIN QUERY PLAN " + indexedQuerySql(kIndexedChildren[0]);
    auto s = db_.prepare(sql.c_str());
    s.bind(1, std::string("x")).bind(2, std::string("text")).bind(3, std::string("text"));
    std::string plan;
    while (s.step()) {
        if (!plan.empty()) plan += "\n";
        plan += s.columnText(3);
    }
    return plan;
}

}  // namespace quorb::services
