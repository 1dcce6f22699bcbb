#pragma once

#include "backend/contract/Auth.h"
#include "services/FaultInjector.h"
#include "services/LocalIdentityProvider.h"
#include "services/SerialExecutor.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace quorb::services {

// The sign-in service over the local identity provider. Sign-ins are verified on a worker
// thread; completions and auth-state reports run on the callback thread.
class EmbeddedAuth : public backend::Auth {
public:
    EmbeddedAuth(const std::filesystem::path& dataDir, std::shared_ptr<FaultInjector> faults);
    ~EmbeddedAuth() override;

    backend::Future<backend::User> signInWithCredential(
        const backend::Credential& credential) override;
    void signOut() override;
    std::optional<backend::User> currentUser() const override;
    void addAuthStateListener(backend::AuthStateListener* listener) override;
    void removeAuthStateListener(backend::AuthStateListener* listener) override;

    // Waits until queued sign-ins and reports have run. Not from a callback.
    void waitIdle();

private:
    static backend::User makeUser(const LocalIdentityProvider::Verified& v);
    void reportState();

    std::shared_ptr<FaultInjector> faults_;
    std::unique_ptr<LocalIdentityProvider> provider_;
    std::shared_ptr<SerialExecutor> callbacks_;
    std::unique_ptr<SerialExecutor> worker_;

    mutable std::mutex mutex_;
    std::optional<backend::User> user_;

    // Held while listeners are told, so that removal waits for a running report.
    std::recursive_mutex callMutex_;
    std::vector<backend::AuthStateListener*> listeners_;  // under callMutex_
};

}  // namespace quorb::services
