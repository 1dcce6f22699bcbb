#include "services/TreeStore.h"

#include "backend/contract/DatabasePath.h"

#include <cmath>
#include <condition_variable>
#include <mutex>

namespace quorb::services {

using backend::Variant;

namespace {

enum LeafType : int64_t { kInt = 1, kDouble = 2, kBool = 3, kString = 4 };

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS node(
  path TEXT PRIMARY KEY,  -- full path of a leaf: /tags/K/tag
  gp TEXT NOT NULL,       -- its grandparent's path (/tags), '' for leaves at depth 0 or 1
  k TEXT NOT NULL,        -- its own key (tag)
  t INTEGER NOT NULL,     -- 1 integer, 2 double, 3 boolean, 4 text
  v                       -- the value, no affinity: texts compare as texts only
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS node_child_value ON node(gp, k, v);
CREATE TABLE IF NOT EXISTS meta(name TEXT PRIMARY KEY, value TEXT) WITHOUT ROWID;
)sql";

constexpr const char* kQuerySql =
    "SELECT path FROM node INDEXED BY node_child_value WHERE gp = ?1 AND k = ?2 AND v = ?3 "
    "AND t IN (?4, ?5)";

std::string upperBound(const std::string& prefix) {
    // Every path under `prefix` (which ends in "/") sorts before prefix with "/" replaced by "0".
    std::string upper = prefix;
    upper.back() = '0';
    return upper;
}

std::string subtreePrefix(const std::string& p) { return p == "/" ? "/" : p + "/"; }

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

void TreeStore::prepareStatements(bool readOnly) {
    if (!readOnly) {
        // A file that has its tables needs no schema write; a new one waits for its (short)
        // check like any write.
        bool hasTables = guarded([&] {
            auto s = db_.prepare("SELECT 1 FROM sqlite_master WHERE name = 'node'");
            return s.step();
        });
        if (!hasTables && waitForCheck().empty()) db_.exec(kSchema);
    }
    selectLeaf_ = db_.prepare("SELECT t, v FROM node WHERE path = ?1");
    selectRange_ = db_.prepare("SELECT path, t, v FROM node WHERE path > ?1 AND path < ?2");
    deleteLeaf_ = db_.prepare("DELETE FROM node WHERE path = ?1");
    deleteRange_ = db_.prepare("DELETE FROM node WHERE path > ?1 AND path < ?2");
    insert_ =
        db_.prepare("INSERT OR REPLACE INTO node(path, gp, k, t, v) VALUES(?1, ?2, ?3, ?4, ?5)");
    query_ = db_.prepare(kQuerySql);
    dataVersion_ = db_.prepare("PRAGMA data_version");
    beginRead_ = db_.prepare("BEGIN");
    endRead_ = db_.prepare("COMMIT");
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

namespace {
Variant leafValue(const sqlite::Statement& s, int typeCol, int valueCol) {
    switch (s.columnInt64(typeCol)) {
        case kInt:
            return Variant(s.columnInt64(valueCol));
        case kDouble:
            return Variant(s.columnDouble(valueCol));
        case kBool:
            return Variant(s.columnInt64(valueCol) != 0);
        case kString:
            return Variant(s.columnText(valueCol));
        default:
            return Variant();
    }
}
}  // namespace

void TreeStore::readRows(const std::string& p, Variant& out) {
    selectLeaf_.bind(1, p);
    if (selectLeaf_.step()) {
        out = leafValue(selectLeaf_, 0, 1);
        selectLeaf_.reset();
        return;
    }
    selectLeaf_.reset();
    readSubtree(subtreePrefix(p), out);
}

void TreeStore::readSubtree(const std::string& prefix, Variant& out) {
    selectRange_.bind(1, prefix).bind(2, upperBound(prefix));
    while (selectRange_.step()) {
        std::string leafPath = selectRange_.columnText(0);
        Variant* node = &out;
        size_t start = prefix.size();
        while (true) {
            size_t slash = leafPath.find('/', start);
            std::string key = leafPath.substr(
                start, slash == std::string::npos ? std::string::npos : slash - start);
            node = &node->mapValue()[key];
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
        *node = leafValue(selectRange_, 1, 2);
    }
    selectRange_.reset();
}

Variant TreeStore::read(const std::string& p) {
    return reading([&] {
        Variant out;
        readRows(p, out);
        listify(out);
        return out;
    });
}

Variant TreeStore::query(const std::string& p, const std::string& child, const Variant& value) {
    return reading([&] { return queryRows(p, child, value); });
}

Variant TreeStore::queryRows(const std::string& p, const std::string& child, const Variant& value) {
    Variant out;
    int64_t t1 = 0, t2 = 0;
    query_.bind(1, p).bind(2, child);
    switch (value.type()) {
        case Variant::Type::String:
            query_.bind(3, value.stringValue());
            t1 = t2 = kString;
            break;
        case Variant::Type::Bool:
            query_.bind(3, int64_t{value.boolValue()});
            t1 = t2 = kBool;
            break;
        case Variant::Type::Int64:
            query_.bind(3, value.int64Value());
            t1 = kInt;
            t2 = kDouble;
            break;
        case Variant::Type::Double:
            query_.bind(3, value.doubleValue());
            t1 = kInt;
            t2 = kDouble;
            break;
        default:
            query_.reset();
            return out;  // null, lists and maps equal no leaf
    }
    query_.bind(4, t1).bind(5, t2);
    std::vector<std::string> keys;
    std::string prefix = subtreePrefix(p);
    while (query_.step()) {
        std::string leafPath = query_.columnText(0);
        size_t slash = leafPath.find('/', prefix.size());
        keys.push_back(leafPath.substr(prefix.size(), slash - prefix.size()));
    }
    query_.reset();
    auto& map = out.mapValue();
    for (const auto& key : keys) {
        // A match has a leaf below it (its child), so it is a map: no leaf to look up first.
        Variant child;
        readSubtree(prefix + key + "/", child);
        listify(child);
        map[key] = std::move(child);
    }
    return out;
}

void TreeStore::insertLeaves(const std::string& p, const std::vector<std::string>& keys,
                             const Variant& value) {
    auto descend = [&](const std::string& key, const Variant& child) {
        if (child.isEmptyNode()) return;
        auto childKeys = keys;
        childKeys.push_back(key);
        insertLeaves(p == "/" ? "/" + key : p + "/" + key, childKeys, child);
    };
    switch (value.type()) {
        case Variant::Type::Null:
            return;
        case Variant::Type::Map:
            for (const auto& [key, child] : value.mapValue()) descend(key, child);
            return;
        case Variant::Type::List: {
            const auto& list = value.listValue();
            for (size_t i = 0; i < list.size(); ++i) descend(std::to_string(i), list[i]);
            return;
        }
        default:
            break;
    }
    std::string gp;
    if (keys.size() >= 2) {
        gp = backend::path::join(std::vector<std::string>(keys.begin(), keys.end() - 2));
    }
    insert_.bind(1, p).bind(2, gp).bind(3, keys.empty() ? std::string() : keys.back());
    switch (value.type()) {
        case Variant::Type::Int64:
            insert_.bind(4, int64_t{kInt}).bind(5, value.int64Value());
            break;
        case Variant::Type::Double:
            insert_.bind(4, int64_t{kDouble}).bind(5, value.doubleValue());
            break;
        case Variant::Type::Bool:
            insert_.bind(4, int64_t{kBool}).bind(5, int64_t{value.boolValue()});
            break;
        default:
            insert_.bind(4, int64_t{kString}).bind(5, value.stringValue());
            break;
    }
    insert_.run();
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
    // The node itself, everything under it, and any ancestor that held a plain value.
    deleteLeaf_.bind(1, p).run();
    std::string prefix = subtreePrefix(p);
    deleteRange_.bind(1, prefix).bind(2, upperBound(prefix)).run();
    auto keys = backend::path::split(p);
    for (size_t n = 0; n < keys.size(); ++n) {
        deleteLeaf_
            .bind(1, backend::path::join(std::vector<std::string>(keys.begin(), keys.begin() + n)))
            .run();
    }
    insertLeaves(p, keys, value);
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
    auto any = db_.prepare("SELECT 1 FROM node LIMIT 1");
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
    std::string sql = std::string("EXPLAIN QUERY PLAN ") + kQuerySql;
    auto s = db_.prepare(sql.c_str());
    s.bind(1, std::string("/tags")).bind(2, std::string("tag")).bind(3, std::string("x"));
    s.bind(4, int64_t{kString}).bind(5, int64_t{kString});
    std::string plan;
    while (s.step()) {
        if (!plan.empty()) plan += "\n";
        plan += s.columnText(3);
    }
    return plan;
}

}  // namespace quorb::services
