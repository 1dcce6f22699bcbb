#pragma once

#include "backend/contract/Credential.h"
#include "backend/contract/ErrorCode.h"
#include "services/LocalAccountSource.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorb::services {

// The local identity provider, standing in for Facebook ("facebook.com"), Twitter
// ("twitter.com") and Google ("google.com"). Tokens are random, kept only as SHA-256 hashes in
// dataDir/auth.sqlite, and never logged. The folder is created for this user only (0700) and the
// store's files are readable by this user only (0600).
//
// How the desktop host uses it when a person signs in:
//   LocalIdentityProvider idp(dataDir);
//   auto accounts = idp.accounts("google.com");          // offer these in the chooser
//   IssuedToken t = idp.issueToken("google.com", {"alice", "Alice", "alice@example.org", ...});
//   // hand t.token (and t.secret for Twitter) to the app's native sign-in callback
// The app then signs in with a credential built from those texts; the sign-in service verifies
// it here. Safe to use from several threads and alongside the app's own instance.
class LocalIdentityProvider : public LocalAccountSource {
public:
    explicit LocalIdentityProvider(const std::filesystem::path& dataDir);
    ~LocalIdentityProvider();
    LocalIdentityProvider(const LocalIdentityProvider&) = delete;
    LocalIdentityProvider& operator=(const LocalIdentityProvider&) = delete;

    static bool isKnownProvider(const std::string& provider);

    // Creates or updates the account with this profile and issues a new token for it, valid for
    // `lifetime`. Nothing (empty token) for an unknown provider or an empty account id. Throws
    // std::runtime_error when the store cannot be written (as the constructor does when it cannot
    // be opened).
    IssuedToken issueToken(const std::string& provider, const LocalAccount& account,
                           std::chrono::seconds lifetime) override;
    using LocalAccountSource::issueToken;

    // The accounts known for a provider, by id.
    std::vector<LocalAccount> accounts(const std::string& provider) const override;

    // Checks a credential. On success gives the account and its stable uid at the sign-in service;
    // otherwise nothing, with InvalidCredential or ExpiredCredential in `error`.
    struct Verified {
        std::string uid;
        std::string provider;
        LocalAccount account;
    };
    std::optional<Verified> verify(const backend::Credential& credential,
                                   backend::ErrorCode* error) const;

    // The sign-in service's session: the signed-in uid survives restarts. Each save makes a new
    // random token, kept in dataDir/session-token (this user's only) and verified against its
    // hash, bound to the uid, in the store; a session whose token does not match is no session.
    void saveSession(const std::string& uid);
    void clearSession();
    std::optional<Verified> sessionUser() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quorb::services
