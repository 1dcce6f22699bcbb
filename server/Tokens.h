#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace quorb::server {

// Who a request comes from, as its access token says.
struct Caller {
    std::string uid;
    std::string provider;
    std::string account;
    bool admin = false;
    // The sign-in this token continues (kept across refreshes); ended at sign-out.
    std::string session;
    bool signedIn() const { return !uid.empty(); }
};

// Short-lived access tokens: base64url(JSON claims) "." base64url(HMAC-SHA256). The key is the
// deployment's, kept in the database, so that every server over it accepts the others' tokens.
class Tokens {
public:
    explicit Tokens(std::string key) : key_(std::move(key)) {}

    std::string issue(const Caller& caller, std::chrono::seconds lifetime) const;
    // The caller, or nothing for a malformed, forged or expired token.
    std::optional<Caller> verify(const std::string& token) const;

private:
    std::string key_;
};

std::string base64Url(const std::string& bytes);
std::optional<std::string> fromBase64Url(const std::string& text);

}  // namespace quorb::server
