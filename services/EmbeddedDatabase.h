#pragma once

#include "backend/contract/Database.h"
#include "services/FaultInjector.h"
#include "services/PushKeyGenerator.h"
#include "services/SerialExecutor.h"

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace quorb::services {

class TreeStore;

// The realtime database over a TreeStore file. One worker thread runs every operation in the
// order it was asked for; writes that queue up meanwhile commit together (one sync for the
// lot). Completions and listener notifications run on a second thread, the callback thread,
// in order. While listeners are attached the worker also watches the file for commits of other
// processes (every 50 ms) and tells the listeners whose value changed.
class EmbeddedDatabase : public backend::Database {
public:
    static constexpr int kMaxTransactionRuns = 25;

    EmbeddedDatabase(const std::filesystem::path& file, std::shared_ptr<FaultInjector> faults,
                     const std::filesystem::path& seedDir = {});
    ~EmbeddedDatabase() override;

    std::string generatePushKey() override;
    backend::Future<void> setValue(const std::string& path, const backend::Variant& value) override;
    backend::Future<backend::DataSnapshot> getValue(const backend::QuerySpec& query) override;
    void addValueListener(const backend::QuerySpec& query,
                          backend::ValueListener* listener) override;
    void removeValueListener(const backend::QuerySpec& query,
                             backend::ValueListener* listener) override;
    void removeAllValueListeners(const backend::QuerySpec& query) override;
    backend::Future<backend::DataSnapshot> runTransaction(const std::string& path,
                                                          backend::TransactionFunction fn) override;

    FaultInjector& faults() { return *faults_; }
    // Waits until every operation asked for so far has run and its callbacks have returned. Not
    // from a callback.
    void waitIdle();
    // Whether the file opened; when not, every operation fails with Unavailable.
    bool isOpen() const { return openError_.empty(); }
    const std::string& openError() const { return openError_; }

private:
    struct Listener;
    struct Op;
    void workerLoop();
    void runBatch(std::deque<Op>& ops);
    void runWrites(std::vector<Op*>& ops);
    void runRead(Op& op);
    void attach(Op& op);
    void refreshListeners(const std::vector<std::string>* writtenPaths);
    bool evaluate(Listener& listener, backend::DataSnapshot& out, int& error, std::string& message);
    void notify(const std::shared_ptr<Listener>& listener, backend::DataSnapshot snapshot);
    void cancel(const std::shared_ptr<Listener>& listener, int error, std::string message);
    void enqueue(Op op);

    std::shared_ptr<FaultInjector> faults_;
    std::shared_ptr<SerialExecutor> callbacks_;
    std::unique_ptr<TreeStore> store_;  // used by the worker only, after construction
    std::string openError_;
    PushKeyGenerator pushKeys_;

    std::mutex queueMutex_;
    std::condition_variable wake_;
    std::deque<Op> queue_;
    bool stopping_ = false;

    std::mutex listenersMutex_;
    std::vector<std::shared_ptr<Listener>> listeners_;

    int64_t dataVersion_ = -1;  // worker only
    std::thread worker_;
};

}  // namespace quorb::services
