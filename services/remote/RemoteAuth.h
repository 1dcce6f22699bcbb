#pragma once

#include "backend/contract/Auth.h"
#include "services/SerialExecutor.h"
#include "services/remote/RemoteSession.h"

#include <memory>
#include <mutex>
#include <vector>

namespace quorb::services::remote {

// Sign-in through quorb-server, which verifies the provider's token and gives the session's
// access and refresh tokens. Completions and auth-state reports run on the callback thread.
class RemoteAuth : public backend::Auth {
public:
    explicit RemoteAuth(std::shared_ptr<RemoteSession> session);
    ~RemoteAuth() override;

    backend::Future<backend::User> signInWithCredential(
        const backend::Credential& credential) override;
    void signOut() override;
    std::optional<backend::User> currentUser() const override;
    void addAuthStateListener(backend::AuthStateListener* listener) override;
    void removeAuthStateListener(backend::AuthStateListener* listener) override;

    void waitIdle();

private:
    void reportState();

    std::shared_ptr<RemoteSession> session_;
    std::shared_ptr<SerialExecutor> callbacks_;
    std::unique_ptr<SerialExecutor> worker_;
    std::recursive_mutex callMutex_;
    std::vector<backend::AuthStateListener*> listeners_;  // under callMutex_
};

}  // namespace quorb::services::remote
