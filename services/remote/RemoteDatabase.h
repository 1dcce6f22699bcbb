#pragma once

#include "backend/contract/Database.h"
#include "services/PushKeyGenerator.h"
#include "services/SerialExecutor.h"
#include "services/remote/RemoteSession.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quorb::services::remote {

// The realtime database over quorb-server. One worker thread sends the operations in the order
// they were asked for; completions run on the callback thread. Listeners are server-sent event
// streams, all on one stream thread: told the current value first, then every change; a broken
// stream is opened again with growing pauses, and a value equal to the last one told is not
// told again. Transactions become one atomic increment on the server when the function adds
// one to a whole number, else a read, the function, and a write with If-Match on the revision
// read, again on a conflict.
class RemoteDatabase : public backend::Database {
public:
    static constexpr int kMaxTransactionRuns = 25;

    explicit RemoteDatabase(std::shared_ptr<RemoteSession> session);
    ~RemoteDatabase() override;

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

    // Waits until every operation asked for so far has run and its callbacks have returned.
    void waitIdle();

    // The stream thread's own records (public for its callbacks, which libcurl calls).
    struct Listener;
    struct Stream;

private:
    void streamLoop();
    void wakeStreams();

    std::shared_ptr<RemoteSession> session_;
    std::shared_ptr<SerialExecutor> callbacks_;
    std::unique_ptr<SerialExecutor> worker_;
    PushKeyGenerator pushKeys_;

    std::mutex listenersMutex_;
    std::vector<std::shared_ptr<Listener>> listeners_;  // attached, to be opened or open
    bool stopping_ = false;
    void* multi_ = nullptr;  // the stream thread's CURLM
    std::thread streams_;
};

}  // namespace quorb::services::remote
