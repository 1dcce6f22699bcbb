#pragma once

#include "backend/contract/DataSnapshot.h"
#include "backend/contract/Future.h"
#include "backend/contract/MutableData.h"
#include "backend/contract/ValueListener.h"
#include "backend/contract/Variant.h"

#include <memory>
#include <optional>
#include <string>

namespace quorb::backend {

class App;
class Database;
class DatabaseReference;

// What a query asks for: the node at `path`, or, with `equalTo`, those of its children whose
// child `orderByChild` equals the value (in key order).
struct QuerySpec {
    std::string path = "/";
    std::string orderByChild;
    std::optional<Variant> equalTo;

    friend bool operator==(const QuerySpec&, const QuerySpec&) = default;
};

// A read of the database: a path, optionally narrowed to the children whose child equals a value.
class Query {
public:
    Query() = default;  // not valid: every operation fails or does nothing

    bool isValid() const { return database_ != nullptr; }
    const QuerySpec& spec() const { return spec_; }

    // The children whose child `key` ...
    Query orderByChild(const std::string& key) const;
    // ... equals this value (a text, for the app's queries).
    Query equalTo(const std::string& value) const;
    Query equalTo(const char* value) const { return equalTo(std::string(value ? value : "")); }
    Query equalTo(const Variant& value) const;

    // Reads once. The snapshot's key is the key of the query's path.
    Future<DataSnapshot> getValue() const;

    // The listener must stay alive until it is removed (or the app instance ends). Removing it
    // waits for a notification that is running on another thread, so afterwards it is told
    // nothing more.
    void addValueListener(ValueListener* listener) const;
    void removeValueListener(ValueListener* listener) const;
    void removeAllValueListeners() const;

    DatabaseReference getReference() const;

protected:
    Query(std::shared_ptr<Database> database, QuerySpec spec)
        : database_(std::move(database)), spec_(std::move(spec)) {}

    std::shared_ptr<Database> database_;
    QuerySpec spec_;

    friend class Database;
};

// A location in the database tree.
class DatabaseReference : public Query {
public:
    DatabaseReference() = default;

    // The last key of the path ("" at the root), e.g. the generated key of a pushed child.
    std::string key() const;
    // The absolute path, "/tags/K".
    const std::string& path() const { return spec_.path; }

    DatabaseReference child(const std::string& relativePath) const;
    DatabaseReference parent() const;
    DatabaseReference root() const;
    // A new child under a generated key that sorts after every key pushed before it. Nothing is
    // written until a value is set.
    DatabaseReference push() const;

    // Writes the value (durably, when the future completes). Null, an empty map and an empty list
    // remove the node; a map's null children are left out.
    Future<void> setValue(const Variant& value) const;
    Future<void> removeValue() const;

    // Runs `fn` on the node's current value and writes what it commits, unless the node changed
    // meanwhile, in which case `fn` runs again on the new value. The future gives the committed
    // value; it fails with TransactionAborted when `fn` aborts. `fireLocalEvents` is accepted for
    // callers that ask for it: listeners are always told of the committed value.
    Future<DataSnapshot> runTransaction(TransactionFunction fn, bool fireLocalEvents = true) const;

    friend bool operator==(const DatabaseReference& a, const DatabaseReference& b) {
        return a.database_ == b.database_ && a.spec_.path == b.spec_.path;
    }

private:
    DatabaseReference(std::shared_ptr<Database> database, std::string path);
    friend class Database;
    friend class Query;
};

// The realtime database of an app instance. The app reaches it with `getInstance(app)` and works
// through references; an implementation provides the path operations below, which the
// references and queries call.
class Database : public std::enable_shared_from_this<Database> {
public:
    virtual ~Database() = default;

    static Database* getInstance(App* app);

    DatabaseReference getReference() { return getReference("/"); }
    DatabaseReference getReference(const std::string& path);

    // The operations behind references and queries. Paths are normalized and absolute. None runs
    // a callback inside the caller's call.
    virtual std::string generatePushKey() = 0;
    virtual Future<void> setValue(const std::string& path, const Variant& value) = 0;
    virtual Future<DataSnapshot> getValue(const QuerySpec& query) = 0;
    virtual void addValueListener(const QuerySpec& query, ValueListener* listener) = 0;
    virtual void removeValueListener(const QuerySpec& query, ValueListener* listener) = 0;
    virtual void removeAllValueListeners(const QuerySpec& query) = 0;
    virtual Future<DataSnapshot> runTransaction(const std::string& path,
                                                TransactionFunction fn) = 0;
};

}  // namespace quorb::backend
