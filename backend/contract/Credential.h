#pragma once

#include <string>

namespace quorb::backend {

// What a provider's sign-in handed over, to sign in with. Built by the providers below.
class Credential {
public:
    Credential() = default;
    Credential(std::string provider, std::string token, std::string secret)
        : provider_(std::move(provider)), token_(std::move(token)), secret_(std::move(secret)) {}

    // The provider identifier: "facebook.com", "google.com" or "twitter.com".
    const std::string& provider() const { return provider_; }
    // Facebook: the access token; Google: the id token; Twitter: the token.
    const std::string& token() const { return token_; }
    // Google: the access token (may be empty); Twitter: the token secret; Facebook: empty.
    const std::string& secret() const { return secret_; }
    bool isValid() const { return !provider_.empty() && !token_.empty(); }

private:
    std::string provider_;
    std::string token_;
    std::string secret_;
};

struct FacebookAuthProvider {
    static constexpr const char* kProviderId = "facebook.com";
    static Credential getCredential(const std::string& accessToken) {
        return Credential(kProviderId, accessToken, "");
    }
};

struct GoogleAuthProvider {
    static constexpr const char* kProviderId = "google.com";
    static Credential getCredential(const std::string& idToken, const std::string& accessToken) {
        return Credential(kProviderId, idToken, accessToken);
    }
};

struct TwitterAuthProvider {
    static constexpr const char* kProviderId = "twitter.com";
    static Credential getCredential(const std::string& token, const std::string& secret) {
        return Credential(kProviderId, token, secret);
    }
};

}  // namespace quorb::backend
