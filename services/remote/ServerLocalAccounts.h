#pragma once

#include "services/LocalAccountSource.h"

#include <memory>
#include <string>

namespace quorb::services::remote {

class RemoteSession;

// The local identity provider of the quorb-server the app runs over (one started with
// --local-provider, as `make server` does): the desktop host's sign-in screen lists its
// accounts and gets its tokens, which that server's sign-in accepts. `servers` is the app's
// list of addresses. Each request waits at most a few seconds: the screen waits on it.
class ServerLocalAccounts : public LocalAccountSource {
public:
    explicit ServerLocalAccounts(const std::string& servers);
    ~ServerLocalAccounts() override;

    // Nothing when the server cannot be reached or has no local provider.
    std::vector<LocalAccount> accounts(const std::string& provider) const override;
    // Throws std::runtime_error with the server's reason when it gives no token.
    IssuedToken issueToken(const std::string& provider, const LocalAccount& account,
                           std::chrono::seconds lifetime) override;
    using LocalAccountSource::issueToken;

private:
    std::shared_ptr<RemoteSession> _session;
};

}  // namespace quorb::services::remote
