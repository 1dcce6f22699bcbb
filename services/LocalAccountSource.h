#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace quorb::services {

// A person's account at one of the local stand-ins for the sign-in providers.
struct LocalAccount {
    std::string id;  // the account's name at the provider, e.g. "alice"; unique per provider
    std::string displayName;
    std::string email;
    std::string photoUrl;
    std::string phoneNumber;
};

// What a provider's sign-in screen hands back: `token` is the Facebook access token, the Google
// id token or the Twitter token; `secret` is the Twitter token secret ("" for the others).
struct IssuedToken {
    std::string token;
    std::string secret;
};

// Where the desktop host's sign-in screen finds the local accounts and gets a token for the one
// chosen: the local identity provider of the embedded services' data folder, or that of the
// quorb-server the app runs over (the tokens are verified where they were issued).
class LocalAccountSource {
public:
    static constexpr std::chrono::seconds kDefaultLifetime = std::chrono::hours(1);

    virtual ~LocalAccountSource() = default;
    // The accounts known for a provider, by id.
    virtual std::vector<LocalAccount> accounts(const std::string& provider) const = 0;
    // Creates or updates the account with this profile and issues a new token for it. Nothing
    // (empty token) for an unknown provider or an empty account id; throws std::runtime_error
    // when the accounts cannot be reached.
    virtual IssuedToken issueToken(const std::string& provider, const LocalAccount& account,
                                   std::chrono::seconds lifetime) = 0;
    IssuedToken issueToken(const std::string& provider, const LocalAccount& account) {
        return issueToken(provider, account, kDefaultLifetime);
    }
};

}  // namespace quorb::services
