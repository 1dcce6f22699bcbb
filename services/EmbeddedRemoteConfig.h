#pragma once

#include "backend/contract/RemoteConfig.h"
#include "backend/contract/Variant.h"
#include "services/FaultInjector.h"
#include "services/SerialExecutor.h"

#include <filesystem>
#include <memory>
#include <mutex>

namespace quorb::services {

// Remote configuration from a JSON file (an object of keys and values; a deployment setting).
// A fetch copies the source to dir/fetched.json; activation makes that dir/active.json. Both
// files outlive the process, so activated values hold at the next launch.
class EmbeddedRemoteConfig : public backend::RemoteConfig {
public:
    EmbeddedRemoteConfig(const std::filesystem::path& dir, const std::filesystem::path& source,
                         std::shared_ptr<FaultInjector> faults);
    ~EmbeddedRemoteConfig() override;

    using backend::RemoteConfig::fetch;
    backend::Future<void> fetch(uint64_t cacheExpirationSeconds) override;
    bool activateFetched() override;
    bool getBoolean(const std::string& key) const override;
    // How an active value reads as a boolean: true, a non-zero number, or the texts "true", "1",
    // "yes", "on" in any letter case; anything else is false.
    static bool asBoolean(const backend::Variant& value);
    std::string getString(const std::string& key) const override;

    void waitIdle();

private:
    std::filesystem::path dir_;
    std::filesystem::path source_;
    std::shared_ptr<FaultInjector> faults_;
    std::shared_ptr<SerialExecutor> callbacks_;
    std::unique_ptr<SerialExecutor> worker_;

    mutable std::mutex mutex_;
    backend::Variant active_;   // the activated values
    backend::Variant fetched_;  // {"fetchedAt": ms, "activated": bool, "values": {...}}
};

}  // namespace quorb::services
