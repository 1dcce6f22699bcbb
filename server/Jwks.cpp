/*
 * Fetches an issuer's key set over HTTP, turns its RSA and P-256 entries into OpenSSL public keys
 * and caches them by key id. A call to find first looks in the cache; when that does not settle
 * it, one caller at a time goes on to fetch, which downloads, parses and swaps in the new set. Two
 * locks divide the work: _fetchMutex covers the slow download and the time of the last attempt,
 * _mutex only the short reads and the swap of keys and expiry. Code holding _mutex must never
 * block on _fetchMutex, since fetch takes them in the opposite order.
 */
#include "server/Jwks.h"

#include "base/Base64.h"
#include "base/HttpTransfer.h"

#include <nlohmann/json.hpp>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace quorb::server {

using nlohmann::json;

namespace {

struct BignumDeleter {
    void operator()(BIGNUM* b) const { BN_free(b); }
};
using Bignum = std::unique_ptr<BIGNUM, BignumDeleter>;

// Reads the bytes as a big-endian number: 01 00 01 gives 65537.
Bignum bignum(const std::string& bytes) {
    return Bignum(BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes.data()),
                            static_cast<int>(bytes.size()), nullptr));
}

// Gives null when OpenSSL refuses the parameters. The shared pointer owns the key, so copies of a
// Jwk share one EVP_PKEY, freed with the last of them.
std::shared_ptr<EVP_PKEY> fromParams(const char* type, OSSL_PARAM* params) {
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
        EVP_PKEY_CTX_new_from_name(nullptr, type, nullptr), EVP_PKEY_CTX_free);
    EVP_PKEY* key = nullptr;
    if (!ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0 ||
        EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params) <= 0) {
        return nullptr;
    }
    return std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free);
}

// The builder keeps pointers to the two numbers, not copies, so both must live until
// OSSL_PARAM_BLD_to_param has run.
std::shared_ptr<EVP_PKEY> rsaKey(const std::string& n, const std::string& e) {
    Bignum bn = bignum(n), be = bignum(e);
    std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> build(OSSL_PARAM_BLD_new(),
                                                                          OSSL_PARAM_BLD_free);
    if (!bn || !be || !build ||
        !OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_N, bn.get()) ||
        !OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_E, be.get())) {
        return nullptr;
    }
    std::unique_ptr<OSSL_PARAM, decltype(&OSSL_PARAM_free)> params(
        OSSL_PARAM_BLD_to_param(build.get()), OSSL_PARAM_free);
    if (!params) return nullptr;
    auto key = fromParams("RSA", params.get());
    // Shorter moduli are forgeable in reach of anyone who cares to; no issuer publishes them.
    if (key && EVP_PKEY_get_bits(key.get()) < 2048) return nullptr;
    return key;
}

std::shared_ptr<EVP_PKEY> p256Key(const std::string& x, const std::string& y) {
    if (x.size() != 32 || y.size() != 32) return nullptr;
    // The uncompressed form of a point: the byte 04, then x and y, 65 bytes in all. The length
    // check above keeps a short x from shifting y. The parameters below point into `point` and
    // `group`, which must outlive fromParams.
    std::string point = "\x04" + x + y;
    char group[] = "P-256";
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, group, 0),
        OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size()),
        OSSL_PARAM_construct_end()};
    // fromdata takes a point that is not on the curve; the check refuses it.
    auto key = fromParams("EC", params);
    if (!key) return nullptr;
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> check(
        EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr), EVP_PKEY_CTX_free);
    if (!check || EVP_PKEY_public_check(check.get()) != 1) return nullptr;
    return key;
}

// A missing member and one that is not a string both read as empty, so a badly typed entry is
// skipped by the caller's checks instead of throwing.
std::string field(const json& key, const char* name) {
    auto it = key.find(name);
    return it != key.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// Failures are reported in the answer, with status 0 and an error. An HTTP status such as 404
// counts as an answer, so callers must check for the one they want.
FetchAnswer fetchBounded(const BoundedFetch& request) {
    FetchAnswer answer;
    if (request.url.rfind("https://", 0) != 0 && request.url.rfind("http://", 0) != 0) {
        answer.error = "not an http or https address";
        return answer;
    }
    base::HttpExchange exchange;
    exchange.url = request.url;
    exchange.headers = request.headers;
    exchange.connectTimeoutMs = static_cast<long>(request.timeout.count());
    exchange.timeoutMs = static_cast<long>(request.timeout.count());
    exchange.maxBodyBytes = request.maxBytes;
    base::HttpAnswer got = base::performHttp(exchange);
    if (!got.transferred) {
        answer.error = std::move(got.error);
        return answer;
    }
    answer.status = got.status;
    answer.body = std::move(got.body);
    answer.cacheControl = got.headers["cache-control"];
    return answer;
}

// No value means that the header says nothing usable and the caller's default applies, while 0 is
// an explicit wish not to cache. "public, max-age=3600" gives 3600; "max-age=x" gives nothing.
std::optional<std::chrono::seconds> cacheMaxAge(const std::string& cacheControl) {
    std::string text = cacheControl;
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (text.find("no-store") != std::string::npos || text.find("no-cache") != std::string::npos)
        return std::chrono::seconds(0);
    auto at = text.find("max-age=");
    if (at == std::string::npos) return std::nullopt;
    at += 8;
    int64_t seconds = 0;
    size_t digits = 0;
    // Ten digits at most, so the largest result is 9999999999, which fits in 64 bits; further
    // digits are ignored.
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && digits < 10) {
        seconds = seconds * 10 + (text[at++] - '0');
        ++digits;
    }
    if (digits == 0) return std::nullopt;
    return std::chrono::seconds(seconds);
}

std::vector<Jwk> parseJwks(const std::string& text) {
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::exception&) {
        throw std::invalid_argument("the key set is not JSON");
    }
    if (!doc.is_object() || !doc.contains("keys") || !doc["keys"].is_array())
        throw std::invalid_argument("the key set has no list of keys");
    std::vector<Jwk> out;
    for (const auto& k : doc["keys"]) {
        if (!k.is_object()) continue;
        std::string use = field(k, "use");
        // An entry that does not state its use is accepted as a signing key.
        if (!use.empty() && use != "sig") continue;
        Jwk jwk;
        jwk.kid = field(k, "kid");
        jwk.kty = field(k, "kty");
        jwk.alg = field(k, "alg");
        if (jwk.kty == "RSA") {
            auto n = base::base64UrlDecode(field(k, "n"));
            auto e = base::base64UrlDecode(field(k, "e"));
            if (n && e && !n->empty() && !e->empty()) jwk.key = rsaKey(*n, *e);
        } else if (jwk.kty == "EC" && field(k, "crv") == "P-256") {
            auto x = base::base64UrlDecode(field(k, "x"));
            auto y = base::base64UrlDecode(field(k, "y"));
            if (x && y) jwk.key = p256Key(*x, *y);
        }
        // An entry whose key could not be built is dropped alone, so one unsupported key does not
        // cost the issuer its others. The result may be empty.
        if (jwk.key) out.push_back(std::move(jwk));
    }
    return out;
}

JwksCache::JwksCache(std::string url, Options options)
    : _url(std::move(url)), _options(std::move(options)) {}

std::chrono::steady_clock::time_point JwksCache::now() const {
    return _options.clock ? _options.clock() : std::chrono::steady_clock::now();
}

// Returns a copy, which stays valid after the lock is released and the set replaced. Of two keys
// with the same id the first published wins.
std::optional<Jwk> JwksCache::lookup(const std::string& kid) const {
    for (const auto& k : _keys) {
        if (k.kid == kid) return k;
    }
    return std::nullopt;
}

int JwksCache::fetches() const { return _fetches.load(); }

void JwksCache::fetch(std::chrono::steady_clock::time_point at) {
    // Noted before the outcome is known, so failed attempts count towards minRefetch as well and
    // an unreachable issuer is not asked on each call.
    _lastAttempt = at;
    ++_fetches;
    FetchAnswer answer =
        fetchBounded({_url, {"Accept: application/json"}, _options.timeout, _options.maxBytes});
    if (answer.status != 200) return;  // the keys held stay in use
    std::vector<Jwk> keys;
    try {
        keys = parseJwks(answer.body);
    } catch (const std::invalid_argument&) {
        return;
    }
    auto lifetime = cacheMaxAge(answer.cacheControl).value_or(_options.defaultLifetime);
    // With the default bounds, max-age=0 is kept for 60 seconds and a week is cut to one day. The
    // lower bound must not exceed the upper one, as std::clamp requires.
    lifetime = std::clamp(lifetime, _options.minRefetch, _options.maxLifetime);
    // Taken only after the download and parsing, so readers keep using the old set meanwhile. Keys
    // and expiry change under one lock, so that no reader sees new keys with an old expiry.
    std::unique_lock lock(_mutex);
    _keys = std::move(keys);
    _expires = at + lifetime;
}

std::optional<Jwk> JwksCache::find(const std::string& kid) {
    auto at = now();
    bool stale = true;
    {
        std::shared_lock lock(_mutex);
        stale = !_expires || at >= *_expires;
        if (!stale) {
            if (auto k = lookup(kid)) return k;
        }
    }
    // A stale set that holds the key: whoever fetches it anew does so; the others go on with
    // the key held rather than wait for the issuer.
    std::unique_lock fetching(_fetchMutex, std::defer_lock);
    if (stale) {
        std::shared_lock lock(_mutex);
        // try_lock does not wait, which matters while _mutex is held: the fetching thread needs
        // _mutex exclusively to finish, and waiting for it here would deadlock.
        if (lookup(kid) && !fetching.try_lock()) return lookup(kid);
    }
    if (!fetching.owns_lock()) fetching.lock();
    {
        // Fetched meanwhile by another caller?
        std::shared_lock lock(_mutex);
        if (_expires && at < *_expires) {
            if (auto k = lookup(kid)) return k;
        }
    }
    // `at` was read before the wait for the lock, so another caller's attempt may be later than
    // it; the negative difference is below minRefetch and rightly prevents a second fetch. With
    // the default 60 seconds, an unknown id 20 seconds after the last attempt is answered from the
    // keys held.
    if (!_lastAttempt || at - *_lastAttempt >= _options.minRefetch) fetch(at);
    std::shared_lock lock(_mutex);
    return lookup(kid);
}

}  // namespace quorb::server
