#pragma once

#include "backend/contract/Analytics.h"
#include "backend/contract/RemoteConfig.h"
#include "backend/contract/Variant.h"
#include "services/SerialExecutor.h"
#include "services/remote/RemoteSession.h"

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quorb::services::remote {

// Remote configuration from quorb-server. The activated values are kept in
// dataDir/remote-config-active.json (when a data folder is given) so that they hold at the next
// launch.
class RemoteRemoteConfig : public backend::RemoteConfig {
public:
    RemoteRemoteConfig(std::shared_ptr<RemoteSession> session, std::filesystem::path dataDir);
    ~RemoteRemoteConfig() override;

    using backend::RemoteConfig::fetch;
    backend::Future<void> fetch(uint64_t cacheExpirationSeconds) override;
    bool activateFetched() override;
    bool getBoolean(const std::string& key) const override;
    std::string getString(const std::string& key) const override;

    void waitIdle();

private:
    std::shared_ptr<RemoteSession> session_;
    std::filesystem::path file_;
    std::shared_ptr<SerialExecutor> callbacks_;
    std::unique_ptr<SerialExecutor> worker_;
    mutable std::mutex mutex_;
    backend::Variant active_, fetched_;
    bool fresh_ = false;  // fetched and not activated yet
    int64_t fetchedAt_ = 0;
};

// Analytics sent to quorb-server in batches: every second, or at 100 waiting events, and at the
// end. A batch that cannot be sent is kept for the next turn (at most 10,000 events wait).
class RemoteAnalytics : public backend::Analytics {
public:
    explicit RemoteAnalytics(std::shared_ptr<RemoteSession> session);
    ~RemoteAnalytics() override;

    void log(const std::string& name, const std::string& parameterName,
             const std::string& parameterValue) override;
    // Sends what waits now; true when nothing is left.
    bool flush();

private:
    void loop();

    std::shared_ptr<RemoteSession> session_;
    std::string sessionId_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::string> pending_;  // JSON events
    bool stopping_ = false;
    std::mutex sendMutex_;
    std::thread thread_;
};

}  // namespace quorb::services::remote
