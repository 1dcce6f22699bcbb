#include "services/EmbeddedDatabase.h"

#include "backend/contract/DatabasePath.h"
#include "base/Log.h"
#include "services/Seeder.h"
#include "services/TreeStore.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <variant>

namespace quorb::services {

using backend::DataSnapshot;
using backend::ErrorCode;
using backend::Future;
using backend::Promise;
using backend::QuerySpec;
using backend::Variant;

namespace {
constexpr auto kWatchInterval = std::chrono::milliseconds(50);

// True when a change at `written` may change the value at `watched`.
bool overlaps(const std::string& written, const std::string& watched) {
    auto under = [](const std::string& inner, const std::string& outer) {
        return outer == "/" || inner == outer ||
               (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
                inner[outer.size()] == '/');
    };
    return under(written, watched) || under(watched, written);
}

std::string validateQuery(const QuerySpec& q) {
    if (auto e = backend::path::validatePath(q.path); !e.empty()) return e;
    if (q.equalTo && !backend::path::isValidKey(q.orderByChild)) {
        return "orderByChild takes one valid key of the children";
    }
    return {};
}
}  // namespace

struct EmbeddedDatabase::Listener {
    QuerySpec spec;
    backend::ValueListener* target = nullptr;
    // Held while the target is told something, so that removal waits for a running notification.
    std::recursive_mutex callMutex;
    bool active = true;  // under callMutex
    // Worker only:
    bool attached = false;
    std::optional<Variant> last;
};

struct EmbeddedDatabase::Op {
    enum class Kind { Set, Transaction, Get, Attach, Barrier };
    Kind kind = Kind::Barrier;
    std::string path;
    Variant value;
    QuerySpec query;
    backend::TransactionFunction fn;
    std::shared_ptr<Listener> listener;
    std::variant<std::monostate, Promise<void>, Promise<DataSnapshot>> promise;

    // Per write group, while it runs.
    bool failed = false;
    int error = 0;
    std::string message;
    std::optional<Variant> seen;       // what the transaction function saw in its first run
    std::optional<Variant> committed;  // what it committed in that run
    bool aborted = false;
    int runs = 0;
};

EmbeddedDatabase::EmbeddedDatabase(const std::filesystem::path& file,
                                   std::shared_ptr<FaultInjector> faults,
                                   const std::filesystem::path& seedDir)
    : faults_(faults ? std::move(faults) : std::make_shared<FaultInjector>()),
      callbacks_(std::make_shared<SerialExecutor>("quorb-db-cb")) {
    try {
        // The check at open runs beside the first reads; the first write waits for it.
        store_ = std::make_unique<TreeStore>(
            file, false, TreeStore::OpenCheck::InBackground, [file](const std::string& why) {
                base::logf(base::LogLevel::Error, "quorb services",
                           "%s: %s; reads go on, writes fail", file.c_str(), why.c_str());
            });
    } catch (const std::exception& e) {
        openError_ = e.what();
        base::logf(base::LogLevel::Error, "quorb services", "%s: %s", file.c_str(),
                   openError_.c_str());
    }
    if (store_) {
        try {
            seedIfFresh(*store_, seedDir);
        } catch (const std::exception& e) {
            // NOTE: the database stays empty and fresh, so a mended seed is loaded at the next start.
            base::logf(base::LogLevel::Error, "quorb services", "seed not loaded: %s", e.what());
        }
    }
    if (store_) {
        try {
            dataVersion_ = store_->dataVersion();
        } catch (const std::exception&) {}
    }
    worker_ = std::thread([this] { workerLoop(); });
}

EmbeddedDatabase::~EmbeddedDatabase() {
    {
        std::lock_guard lock(queueMutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    worker_.join();
    // The app instance is ending: notifications still queued are dropped, since their listeners
    // need only live until then.
    std::vector<std::shared_ptr<Listener>> listeners;
    {
        std::lock_guard lock(listenersMutex_);
        listeners.swap(listeners_);
    }
    for (auto& l : listeners) {
        std::lock_guard call(l->callMutex);
        l->active = false;
    }
    callbacks_->stop();
}

std::string EmbeddedDatabase::generatePushKey() { return pushKeys_.next(); }

void EmbeddedDatabase::enqueue(Op op) {
    {
        std::lock_guard lock(queueMutex_);
        queue_.push_back(std::move(op));
    }
    wake_.notify_one();
}

Future<void> EmbeddedDatabase::setValue(const std::string& path, const Variant& value) {
    Promise<void> promise(callbacks_);
    Op op;
    op.kind = Op::Kind::Set;
    op.path = backend::path::normalize(path);
    op.value = value;
    op.promise = promise;
    enqueue(std::move(op));
    return promise.future();
}

Future<DataSnapshot> EmbeddedDatabase::getValue(const QuerySpec& query) {
    Promise<DataSnapshot> promise(callbacks_);
    Op op;
    op.kind = Op::Kind::Get;
    op.query = query;
    op.query.path = backend::path::normalize(query.path);
    op.promise = promise;
    enqueue(std::move(op));
    return promise.future();
}

Future<DataSnapshot> EmbeddedDatabase::runTransaction(const std::string& path,
                                                      backend::TransactionFunction fn) {
    Promise<DataSnapshot> promise(callbacks_);
    Op op;
    op.kind = Op::Kind::Transaction;
    op.path = backend::path::normalize(path);
    op.fn = std::move(fn);
    op.promise = promise;
    enqueue(std::move(op));
    return promise.future();
}

void EmbeddedDatabase::addValueListener(const QuerySpec& query, backend::ValueListener* target) {
    if (!target) return;
    auto listener = std::make_shared<Listener>();
    listener->spec = query;
    listener->spec.path = backend::path::normalize(query.path);
    listener->target = target;
    {
        std::lock_guard lock(listenersMutex_);
        listeners_.push_back(listener);
    }
    Op op;
    op.kind = Op::Kind::Attach;
    op.listener = listener;
    enqueue(std::move(op));
}

void EmbeddedDatabase::removeValueListener(const QuerySpec& query, backend::ValueListener* target) {
    QuerySpec spec = query;
    spec.path = backend::path::normalize(query.path);
    std::vector<std::shared_ptr<Listener>> removed;
    {
        std::lock_guard lock(listenersMutex_);
        for (auto it = listeners_.begin(); it != listeners_.end();) {
            if ((*it)->target == target && (*it)->spec == spec) {
                removed.push_back(*it);
                it = listeners_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& l : removed) {
        std::lock_guard call(l->callMutex);
        l->active = false;
    }
}

void EmbeddedDatabase::removeAllValueListeners(const QuerySpec& query) {
    QuerySpec spec = query;
    spec.path = backend::path::normalize(query.path);
    std::vector<std::shared_ptr<Listener>> removed;
    {
        std::lock_guard lock(listenersMutex_);
        for (auto it = listeners_.begin(); it != listeners_.end();) {
            if ((*it)->spec == spec) {
                removed.push_back(*it);
                it = listeners_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& l : removed) {
        std::lock_guard call(l->callMutex);
        l->active = false;
    }
}

void EmbeddedDatabase::waitIdle() {
    Promise<void> done(callbacks_);
    Op op;
    op.kind = Op::Kind::Barrier;
    op.promise = done;
    enqueue(std::move(op));
    done.future().wait(std::chrono::hours(1));
    callbacks_->drain();
}

void EmbeddedDatabase::workerLoop() {
    pthread_setname_np(pthread_self(), "quorb-db");
    using Clock = std::chrono::steady_clock;
    auto nextWatch = Clock::now() + kWatchInterval;
    while (true) {
        std::deque<Op> batch;
        {
            std::unique_lock lock(queueMutex_);
            wake_.wait_until(lock, nextWatch, [&] { return !queue_.empty() || stopping_; });
            if (queue_.empty() && stopping_) break;
            batch.swap(queue_);
        }
        if (!batch.empty()) runBatch(batch);
        // Commits of other connections (another process on the same folder), looked for on the
        // timer rather than after every batch: the check is a read of the file of its own.
        if (store_ && Clock::now() >= nextWatch) {
            try {
                int64_t version = store_->dataVersion();
                if (dataVersion_ >= 0 && version != dataVersion_) refreshListeners(nullptr);
                dataVersion_ = version;
            } catch (const std::exception&) {
                // A busy or failing file is looked at again at the next turn.
            }
            nextWatch = Clock::now() + kWatchInterval;
        }
        // NOTE: what the operations hold (transaction functions, listener registrations) is let go
        // on the callback thread, so that a last reference to this database is never dropped here.
        // Reads, sets and barriers hold none of that: they go here, without waking that thread.
        const bool holdsCallerState = std::any_of(batch.begin(), batch.end(), [](const Op& op) {
            return op.kind == Op::Kind::Transaction || op.kind == Op::Kind::Attach;
        });
        if (holdsCallerState) {
            callbacks_->post([dropped = std::make_shared<std::deque<Op>>(std::move(batch))] {});
        }
    }
}

void EmbeddedDatabase::runBatch(std::deque<Op>& ops) {
    std::vector<Op*> writes;
    auto flushWrites = [&] {
        if (!writes.empty()) runWrites(writes);
        writes.clear();
    };
    for (auto& op : ops) {
        switch (op.kind) {
            case Op::Kind::Set:
            case Op::Kind::Transaction:
                writes.push_back(&op);
                break;
            case Op::Kind::Get:
                flushWrites();
                runRead(op);
                break;
            case Op::Kind::Attach:
                flushWrites();
                attach(op);
                break;
            case Op::Kind::Barrier:
                flushWrites();
                std::get<Promise<void>>(op.promise).complete();
                break;
        }
    }
    flushWrites();
}

void EmbeddedDatabase::runRead(Op& op) {
    auto& promise = std::get<Promise<DataSnapshot>>(op.promise);
    if (auto fault = faults_->checkpoint(Operation::DatabaseRead)) {
        promise.fail(fault->code, fault->message);
        return;
    }
    if (!store_) {
        promise.fail(ErrorCode::Unavailable, "database not open: " + openError_);
        return;
    }
    if (auto why = validateQuery(op.query); !why.empty()) {
        promise.fail(ErrorCode::InvalidPath, why);
        return;
    }
    try {
        Variant value = op.query.equalTo
                            ? store_->query(op.query.path, op.query.orderByChild, *op.query.equalTo)
                            : store_->read(op.query.path);
        promise.complete(DataSnapshot(backend::path::lastKey(op.query.path), std::move(value)));
    } catch (const std::exception& e) {
        promise.fail(ErrorCode::Unavailable, e.what());
    }
}

bool EmbeddedDatabase::evaluate(Listener& listener, DataSnapshot& out, int& error,
                                std::string& message) {
    if (!store_) {
        error = toInt(ErrorCode::Unavailable);
        message = "database not open: " + openError_;
        return false;
    }
    if (auto why = validateQuery(listener.spec); !why.empty()) {
        error = toInt(ErrorCode::InvalidPath);
        message = why;
        return false;
    }
    try {
        const auto& q = listener.spec;
        Variant value =
            q.equalTo ? store_->query(q.path, q.orderByChild, *q.equalTo) : store_->read(q.path);
        out = DataSnapshot(backend::path::lastKey(q.path), std::move(value));
        return true;
    } catch (const std::exception& e) {
        error = toInt(ErrorCode::Unavailable);
        message = e.what();
        return false;
    }
}

void EmbeddedDatabase::attach(Op& op) {
    auto& listener = op.listener;
    if (auto fault = faults_->checkpoint(Operation::DatabaseRead)) {
        cancel(listener, toInt(fault->code), fault->message);
        return;
    }
    DataSnapshot snapshot;
    int error = 0;
    std::string message;
    if (!evaluate(*listener, snapshot, error, message)) {
        cancel(listener, error, message);
        return;
    }
    listener->attached = true;
    listener->last = snapshot.value();
    notify(listener, std::move(snapshot));
}

void EmbeddedDatabase::refreshListeners(const std::vector<std::string>* writtenPaths) {
    std::vector<std::shared_ptr<Listener>> listeners;
    {
        std::lock_guard lock(listenersMutex_);
        listeners = listeners_;
    }
    for (auto& listener : listeners) {
        if (!listener->attached) continue;
        if (writtenPaths) {
            bool touched = false;
            for (const auto& p : *writtenPaths)
                touched = touched || overlaps(p, listener->spec.path);
            if (!touched) continue;
        }
        DataSnapshot snapshot;
        int error = 0;
        std::string message;
        if (!evaluate(*listener, snapshot, error, message)) {
            cancel(listener, error, message);
            continue;
        }
        if (listener->last && *listener->last == snapshot.value()) continue;
        listener->last = snapshot.value();
        notify(listener, std::move(snapshot));
    }
}

void EmbeddedDatabase::notify(const std::shared_ptr<Listener>& listener, DataSnapshot snapshot) {
    callbacks_->post([listener, snapshot = std::move(snapshot)] {
        std::lock_guard call(listener->callMutex);
        if (listener->active) listener->target->OnValueChanged(snapshot);
    });
}

void EmbeddedDatabase::cancel(const std::shared_ptr<Listener>& listener, int error,
                              std::string message) {
    listener->attached = false;
    {
        std::lock_guard lock(listenersMutex_);
        std::erase(listeners_, listener);
    }
    callbacks_->post([listener, error, message = std::move(message)] {
        std::lock_guard call(listener->callMutex);
        if (listener->active) {
            listener->active = false;
            listener->target->OnCancelled(error, message);
        }
    });
}

void EmbeddedDatabase::runWrites(std::vector<Op*>& ops) {
    auto fail = [](Op& op, ErrorCode code, std::string message) {
        op.failed = true;
        op.error = toInt(code);
        op.message = std::move(message);
    };
    auto runFunction = [](Op& op, const Variant& current) -> std::optional<Variant> {
        ++op.runs;
        backend::MutableData data(backend::path::lastKey(op.path), current);
        try {
            if (op.fn(data) == backend::TransactionResult::Abort) return std::nullopt;
        } catch (...) {
            return std::nullopt;  // a throwing function aborts
        }
        return data.value();
    };

    // Checks, faults, and the first, optimistic run of each transaction function outside the lock.
    for (Op* op : ops) {
        auto kind =
            op->kind == Op::Kind::Set ? Operation::DatabaseWrite : Operation::DatabaseTransaction;
        if (auto fault = faults_->checkpoint(kind)) {
            fail(*op, fault->code, fault->message);
            continue;
        }
        if (!store_) {
            fail(*op, ErrorCode::Unavailable, "database not open: " + openError_);
            continue;
        }
        if (op->kind == Op::Kind::Set) {
            if (auto why = TreeStore::validateWrite(op->path, op->value); !why.empty()) {
                fail(*op, ErrorCode::InvalidPath, why);
            }
            continue;
        }
        if (auto why = backend::path::validatePath(op->path); !why.empty()) {
            fail(*op, ErrorCode::InvalidPath, why);
            continue;
        }
        try {
            op->seen = store_->read(op->path);
            op->committed = runFunction(*op, *op->seen);
            op->aborted = !op->committed;
        } catch (const std::exception& e) {
            fail(*op, ErrorCode::Unavailable, e.what());
        }
    }

    std::vector<std::string> written;
    std::vector<std::pair<Op*, Variant>> results;
    bool anyToWrite = false;
    for (Op* op : ops) anyToWrite = anyToWrite || (!op->failed && !op->aborted);
    if (anyToWrite) {
        try {
            store_->begin();
            for (Op* op : ops) {
                if (op->failed || op->aborted) continue;
                if (op->kind == Op::Kind::Set) {
                    store_->write(op->path, op->value);
                    written.push_back(op->path);
                    continue;
                }
                // Under the write lock: if the value changed since the function saw it, run it again.
                Variant current = store_->read(op->path);
                while (!(current == *op->seen)) {
                    if (op->runs >= kMaxTransactionRuns) {
                        fail(*op, ErrorCode::TransactionConflict, "the value kept changing");
                        break;
                    }
                    op->seen = current;
                    op->committed = runFunction(*op, current);
                    if (!op->committed) {
                        op->aborted = true;
                        break;
                    }
                }
                if (op->failed || op->aborted) continue;
                if (auto why = TreeStore::validateWrite(op->path, *op->committed); !why.empty()) {
                    fail(*op, ErrorCode::InvalidValue, why);
                    continue;
                }
                store_->write(op->path, *op->committed);
                written.push_back(op->path);
                results.emplace_back(op, store_->read(op->path));
            }
            store_->commit();
        } catch (const std::exception& e) {
            store_->rollback();
            for (Op* op : ops) {
                if (!op->failed && !op->aborted) fail(*op, ErrorCode::Unavailable, e.what());
            }
            written.clear();
            results.clear();
        }
    }

    for (Op* op : ops) {
        if (op->kind == Op::Kind::Set) {
            auto& promise = std::get<Promise<void>>(op->promise);
            if (op->failed)
                promise.fail(op->error, op->message);
            else
                promise.complete();
            continue;
        }
        auto& promise = std::get<Promise<DataSnapshot>>(op->promise);
        if (op->failed) {
            promise.fail(op->error, op->message);
        } else if (op->aborted) {
            promise.fail(ErrorCode::TransactionAborted, "the transaction was aborted");
        }
    }
    for (auto& [op, value] : results) {
        std::get<Promise<DataSnapshot>>(op->promise)
            .complete(DataSnapshot(backend::path::lastKey(op->path), std::move(value)));
    }
    if (!written.empty()) refreshListeners(&written);
}

}  // namespace quorb::services
