/*
 * Builds references and queries as small values, and passes their reads, writes and listeners to
 * the database they hold. A query carries a path with an optional order and filter, and nothing is
 * contacted until a call such as getValue or setValue. Without a database, calls that return a
 * future give a failed one and listener calls do nothing, so callers can use the ordinary error
 * path.
 */
#include "backend/contract/Database.h"

#include "backend/contract/App.h"
#include "backend/contract/DatabasePath.h"

namespace quorb::backend {

namespace {
// The promise fails before its future is handed out, so the caller receives a finished failure and
// not one that stays pending.
template <typename T>
Future<T> failed(const char* message) {
    Promise<T> promise;
    promise.fail(ErrorCode::Unavailable, message);
    return promise.future();
}
constexpr const char* kNoDatabase = "the reference has no database";
}  // namespace

Database* Database::getInstance(App* app) { return app ? app->database() : nullptr; }

DatabaseReference Database::getReference(const std::string& p) {
    // The reference shares ownership, so the database outlives its app instance for as long as a
    // reference is held. This requires the database itself to be owned by a shared pointer.
    return DatabaseReference(shared_from_this(), path::normalize(p));
}

Query Query::orderByChild(const std::string& key) const {
    // Works on a copy, leaving the original query unchanged; the result must be used, as in
    // list.orderByChild(k).equalTo(v).
    Query q = *this;
    q.spec_.orderByChild = key;
    return q;
}

Query Query::equalTo(const std::string& value) const { return equalTo(Variant(value)); }

Query Query::equalTo(const Variant& value) const {
    Query q = *this;
    q.spec_.equalTo = value;
    return q;
}

Future<DataSnapshot> Query::getValue() const {
    if (!database_) return failed<DataSnapshot>(kNoDatabase);
    return database_->getValue(spec_);
}

void Query::addValueListener(ValueListener* listener) const {
    if (database_ && listener) database_->addValueListener(spec_, listener);
}

void Query::removeValueListener(ValueListener* listener) const {
    if (database_ && listener) database_->removeValueListener(spec_, listener);
}

void Query::removeAllValueListeners() const {
    if (database_) database_->removeAllValueListeners(spec_);
}

// Only the path is carried over; the order and the filter are dropped.
DatabaseReference Query::getReference() const { return DatabaseReference(database_, spec_.path); }

DatabaseReference::DatabaseReference(std::shared_ptr<Database> database, std::string p)
    : Query(std::move(database), QuerySpec{std::move(p), {}, std::nullopt}) {}

std::string DatabaseReference::key() const { return path::lastKey(spec_.path); }

DatabaseReference DatabaseReference::child(const std::string& relativePath) const {
    return DatabaseReference(database_, path::childPath(spec_.path, relativePath));
}

DatabaseReference DatabaseReference::parent() const {
    return DatabaseReference(database_, path::parentPath(spec_.path));
}

DatabaseReference DatabaseReference::root() const { return DatabaseReference(database_, "/"); }

DatabaseReference DatabaseReference::push() const {
    if (!database_) return {};
    // Only the key is generated here; the child does not exist in the database until a value is
    // set on it.
    return child(database_->generatePushKey());
}

Future<void> DatabaseReference::setValue(const Variant& value) const {
    if (!database_) return failed<void>(kNoDatabase);
    return database_->setValue(spec_.path, value);
}

// Setting null is how a node is removed, so a removal takes the same route as a write and fails
// the same way.
Future<void> DatabaseReference::removeValue() const { return setValue(Variant()); }

Future<DataSnapshot> DatabaseReference::runTransaction(TransactionFunction fn,
                                                       bool fireLocalEvents) const {
    if (!database_) return failed<DataSnapshot>(kNoDatabase);
    return database_->runTransaction(spec_.path, std::move(fn));
}

}  // namespace quorb::backend
