#pragma once

#include "server/Jwks.h"

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorb::server {

// One sign-in provider as the deployment configures it. A provider that gives ID tokens has
// its issuers, the audiences it issues them for (the app's client ids) and its key set's
// address; a provider that gives only an access token has a user-info address that the server
// asks with it. A provider may have both (Facebook: a limited login gives an ID token, the
// classic one an access token).
struct ProviderSettings {
    std::string provider;  // "google.com": the provider id the app signs in with
    std::vector<std::string> issuers;
    std::vector<std::string> audiences;
    std::string jwksUrl;
    std::string userInfoUrl;
};

// The providers of a settings file: {"providers": [{"provider", "issuer" (a text or a list),
// "audiences", "jwks", "userInfo"}]}. Throws std::invalid_argument naming what is wrong.
std::vector<ProviderSettings> parseProviders(const std::string& text);

// Who a provider says signed in.
struct ProviderIdentity {
    std::string provider;
    std::string subject;  // the provider's stable id of the person
    std::string name;
    std::string email;
    std::string picture;
};

enum class Refusal {
    None,
    Malformed,    // not a token of the expected form
    Algorithm,    // an algorithm other than RS256 and ES256, or one that does not fit the key
    UnknownKey,   // a key id that the issuer's key set does not hold, even fetched again
    Signature,    // the signature does not verify
    Issuer,       // another issuer
    Audience,     // issued for another app
    Expired,      // past its exp
    NotYetValid,  // before its nbf, or issued in the future
    Nonce,        // not the nonce the app sent
    Rejected,     // the user-info address refused the access token
    Unavailable,  // the provider could not be asked
};
const char* describe(Refusal refusal);

struct Verification {
    std::optional<ProviderIdentity> identity;
    Refusal refusal = Refusal::None;
};

// Checks the tokens of one provider: an ID token's signature against the issuer's published
// keys (RS256, ES256; nothing else, and never `none` or a shared secret), its iss, aud, exp,
// nbf and iat (with `skew` either way), and the nonce when the app sent one; or an access token
// by asking the user-info address with it. Safe to call from many threads at once.
class OidcVerifier {
public:
    struct Options {
        std::chrono::seconds skew{60};
        JwksCache::Options keys;
        std::chrono::milliseconds userInfoTimeout{5000};
        std::function<int64_t()> now;  // system time in seconds; empty: the system clock
    };

    OidcVerifier(ProviderSettings settings, Options options);

    const ProviderSettings& settings() const { return _settings; }
    bool takesIdTokens() const { return _keys != nullptr; }
    bool takesAccessTokens() const { return !_settings.userInfoUrl.empty(); }

    Verification verifyIdToken(const std::string& token, const std::string& nonce) const;
    Verification verifyAccessToken(const std::string& token) const;

    JwksCache* keys() const { return _keys.get(); }

private:
    int64_t now() const;

    ProviderSettings _settings;
    Options _options;
    std::unique_ptr<JwksCache> _keys;
};

// True when the text has the form of a signed JWT (three base64url parts).
bool looksLikeJwt(const std::string& token);

}  // namespace quorb::server
