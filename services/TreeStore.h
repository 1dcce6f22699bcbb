#pragma once

#include "backend/contract/Variant.h"
#include "services/Sqlite.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quorb::services {

// The database's JSON tree in one SQLite file (WAL). Each record (a child of a collection: of
// the root's nodes, such as /tags or /users, and of /discover/items and /discover/countries) is
// one row holding its JSON, keyed by its path; a plain value where records would be is a row of
// its own. The children that queries use (a tag's name, aliases and owner, a list item's person,
// a discover item's country) each have an index over their collection, so that "the records of
// /tags whose tag equals V" is one index lookup whatever the size; any other child is compared
// record by record. Reads and writes of any node inside a record go through its row. An empty map
// is no node; lists are kept as maps keyed 0 to n-1 and read back as lists.
//
// Not thread-safe: one owner thread per store. Several stores (and processes) may open one file.
//
// At open a quick integrity check starts on a thread of its own, over its own read-only
// connection, so that reads are served meanwhile; every write waits for its answer first. A store
// whose check fails, or whose file SQLite later reports malformed, refuses every write (damaged()
// says why), so damage is never built upon.
class TreeStore {
public:
    // The largest text one leaf may hold, in bytes; longer ones are refused by validateWrite.
    static constexpr size_t kMaxValueBytes = 10 * 1024 * 1024;
    // How much of the file reads see through a memory map (bench/services_db measures it).
    static constexpr int64_t kMmapBytes = 64 * 1024 * 1024;

    enum class OpenCheck {
        InBackground,  // check at open, off the caller's thread; writes wait for it
        Skip,          // no check at open (a reader that writes nothing)
    };
    // Told once, on the check's thread, when the check at open finds the file damaged.
    using DamageReport = std::function<void(const std::string& why)>;

    // readOnly opens an existing file without creating or changing anything in it.
    explicit TreeStore(const std::filesystem::path& file, bool readOnly = false,
                       OpenCheck check = OpenCheck::InBackground, DamageReport onDamaged = {});
    ~TreeStore();
    TreeStore(const TreeStore&) = delete;
    TreeStore& operator=(const TreeStore&) = delete;

    // Why the file cannot be opened by this version: empty unless it was written in a later
    // layout (or is no database at all, which the open itself reports). Changes nothing.
    static std::string laterLayout(const std::filesystem::path& file);

    // Empty when the value can be written at the path, else why not. Paths are normalized.
    static std::string validateWrite(const std::string& path, const backend::Variant& value);

    // The node at the path: null when absent, a scalar, or a map (a list when its keys are
    // exactly 0 to n-1).
    backend::Variant read(const std::string& path);
    // The children of `path` whose child `child` equals `value`, as a map by child key.
    backend::Variant query(const std::string& path, const std::string& child,
                           const backend::Variant& value);

    // Replaces the node (null and empty maps remove it). Call validateWrite first. Outside a
    // transaction each write commits on its own.
    void write(const std::string& path, const backend::Variant& value);

    // BEGIN IMMEDIATE: takes the file's write lock, so no other process writes until commit.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const;

    // True until something was written or seeded once; a store that was emptied stays "used".
    bool isFresh();
    void markUsed();

    // Changes when another connection (this or another process) commits.
    int64_t dataVersion();
    // How SQLite runs the child-equality lookup, for checking that it uses the index.
    std::string queryPlan();

    std::string sqliteVersion() const { return sqlite3_libversion(); }

    // Why the file is judged damaged ("" when it is not, or while the check at open runs).
    std::string damaged() const;
    // Waits for the check at open, then gives damaged().
    std::string waitForCheck() const;
    // SQLite's integrity check (quick: without comparing indexes to their tables); "ok" when
    // the file is sound, else the problems found, one a line.
    std::string integrityCheck(bool quick);

private:
    backend::Variant readRows(const std::string& path);
    backend::Variant queryRows(const std::string& path, const std::string& child,
                               const backend::Variant& value);
    void writeRows(const std::string& path, const backend::Variant& value);
    // The rows of `value` (stored form) at `path`: one per record, or one for a plain value.
    void insertRows(const std::string& path, const std::vector<std::string>& keys,
                    const backend::Variant& value);
    std::optional<std::string> rowAt(const std::string& path);
    // The rows under `prefix` (a path ending in "/") into out, as a map.
    void readRange(const std::string& prefix, backend::Variant& out);
    // Makes the file's tables, converting a file of the older layout, in one transaction.
    void upgrade();
    void convertLeaves();

    // Runs a read or write; a "malformed" failure runs the quick check and, when it fails, marks
    // the store damaged.
    template <class F>
    auto guarded(F&& f) -> decltype(f());
    // Runs the statements of one read in one read transaction (each statement on its own would
    // take and release the file's read lock), unless a transaction is open already.
    template <class F>
    auto reading(F&& f) -> decltype(f());
    void refuseIfDamaged() const;
    void startCheck(const std::filesystem::path& file, DamageReport onDamaged);
    void stopCheck();
    void prepareStatements(bool readOnly);

    struct OpenCheckState;

    sqlite::Connection db_;
    std::string damaged_;
    std::shared_ptr<OpenCheckState> _check;
    std::thread _checkThread;
    sqlite::Statement selectRow_, selectRange_, selectChildren_, deleteRow_, deleteRange_, insert_,
        dataVersion_, beginRead_, endRead_;
    std::vector<sqlite::Statement> indexedQueries_;  // one per indexed child, in the list's order
};

}  // namespace quorb::services
