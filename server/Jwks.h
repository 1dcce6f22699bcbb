#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

typedef struct evp_pkey_st EVP_PKEY;

namespace quorb::server {

// A GET with every bound set: how long it may take and how much it may read. For the sign-in
// providers' key sets and user-info answers, which come from outside.
struct BoundedFetch {
    std::string url;
    std::vector<std::string> headers;  // "Name: value"
    std::chrono::milliseconds timeout{3000};
    size_t maxBytes = 256 * 1024;
};
struct FetchAnswer {
    long status = 0;  // 0: no answer (the reason is in `error`)
    std::string body;
    std::string cacheControl;
    std::string error;
};
FetchAnswer fetchBounded(const BoundedFetch& request);

// max-age of a Cache-Control value, when it has one; no-store and no-cache count as 0.
std::optional<std::chrono::seconds> cacheMaxAge(const std::string& cacheControl);

// One signing key of a key set: RSA (2048 bits or more) or EC on P-256.
struct Jwk {
    std::string kid;
    std::string kty;  // "RSA" or "EC"
    std::string alg;  // as published; may be empty
    std::shared_ptr<EVP_PKEY> key;
};

// The signing keys of a JSON Web Key Set; keys of other types, curves or uses are left out.
// Throws std::invalid_argument when the text is not a key set at all.
std::vector<Jwk> parseJwks(const std::string& text);

// An issuer's published keys, fetched and kept. A key set is kept for the lifetime its answer
// gives (Cache-Control max-age, within bounds), and fetched again when it is stale or when a
// token names a key id it does not hold, but never twice within `minRefetch`: a stream of tokens
// with made-up key ids costs the issuer one request a minute. When the address cannot be
// reached, the keys already held stay in use.
class JwksCache {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    struct Options {
        std::chrono::seconds defaultLifetime{3600};
        std::chrono::seconds maxLifetime{24 * 3600};
        std::chrono::seconds minRefetch{60};
        std::chrono::milliseconds timeout{3000};
        size_t maxBytes = 256 * 1024;
        Clock clock;  // empty: the steady clock
    };

    JwksCache(std::string url, Options options);

    // The key with this id, or nothing when the key set (fetched again if it may be) lacks it.
    std::optional<Jwk> find(const std::string& kid);
    // How many times the key set was asked for, answered or not.
    int fetches() const;

private:
    std::chrono::steady_clock::time_point now() const;
    std::optional<Jwk> lookup(const std::string& kid) const;  // under mutex_
    void fetch(std::chrono::steady_clock::time_point now);    // under fetchMutex_

    std::string _url;
    Options _options;
    mutable std::shared_mutex _mutex;  // the keys and their expiry
    std::vector<Jwk> _keys;
    std::optional<std::chrono::steady_clock::time_point> _expires;
    std::mutex _fetchMutex;  // one fetch at a time; the times below
    std::optional<std::chrono::steady_clock::time_point> _lastAttempt;
    std::atomic<int> _fetches{0};
};

}  // namespace quorb::server
