#pragma once

#include "backend/contract/ErrorCode.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace quorb::services {

// Kinds of operation that tests can make fail or wait.
enum class Operation {
    DatabaseRead,         // getValue, and the first read of a listener
    DatabaseWrite,        // setValue, removeValue
    DatabaseTransaction,  // runTransaction
    SignIn,               // signInWithCredential
    StoragePut,
    StorageGet,
    StorageDelete,
    StorageMetadata,
    RemoteConfigFetch,
};

// Shared by the services of one app instance. Each armed fault is used by exactly one operation
// of its kind, the next one to start.
class FaultInjector {
public:
    struct Failure {
        backend::ErrorCode code;
        std::string message;
    };

    // The next operation of that kind fails with the code, writing nothing.
    void failNext(Operation op, backend::ErrorCode code = backend::ErrorCode::Injected,
                  std::string message = "injected failure");
    // The next operation of that kind waits, before it does anything, until `release(op)`.
    // NOTE: it waits on its service's worker thread, so operations queued behind it wait too.
    void holdNext(Operation op);
    void release(Operation op);
    // Whether an operation of that kind is waiting now.
    bool isHeld(Operation op) const;
    // Disarms everything and lets every waiting operation go on.
    void clear();

    // Called by a service when an operation starts: waits while it is held, then gives the failure
    // armed for it, if any.
    std::optional<Failure> checkpoint(Operation op);

private:
    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::map<Operation, std::deque<Failure>> failures_;
    std::map<Operation, int> holdsArmed_;
    std::map<Operation, int> waiting_;
    std::map<Operation, int> releases_;
    uint64_t generation_ = 0;  // bumped by clear()
};

}  // namespace quorb::services
