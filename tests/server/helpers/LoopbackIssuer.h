#pragma once

// An OpenID issuer on loopback for the tests and benchmarks: real RSA and P-256 keys made with
// OpenSSL, its key set served over HTTP (with a Cache-Control lifetime), tokens signed with any
// key it made, published or not, so that a test can rotate keys, take the address down, and
// forge what an attacker would.

#include "server/HttpServer.h"
#include "base/Base64.h"

#include <nlohmann/json.hpp>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>

namespace quorb::test {

class LoopbackIssuer {
public:
    static constexpr const char* kIssuer = "https://issuer.test";
    static constexpr const char* kAudience = "quorb-app.test";

    struct Key {
        std::string kid;
        std::string alg;  // RS256 or ES256
        std::shared_ptr<EVP_PKEY> pkey;
    };

    LoopbackIssuer() { start(); }

    // A new key (not published until publish()).
    const Key& makeKey(const std::string& kid, const std::string& alg) {
        EVP_PKEY* k = alg == "ES256" ? EVP_EC_gen("P-256") : EVP_RSA_gen(2048);
        if (!k) throw std::runtime_error("key generation failed");
        keys_[kid] = {kid, alg, std::shared_ptr<EVP_PKEY>(k, EVP_PKEY_free)};
        return keys_[kid];
    }
    // The key set served from now on: these keys only.
    void publish(const std::set<std::string>& kids) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& kid : kids) list.push_back(jwk(keys_.at(kid)));
        std::lock_guard lock(mutex_);
        jwks_ = nlohmann::json{{"keys", list}}.dump();
    }
    void setMaxAge(int seconds) { maxAge_ = seconds; }

    std::string jwksUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/jwks"; }
    std::string userInfoUrl() const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/userinfo";
    }
    int requests() const { return requests_; }

    // The address stops answering: connections are refused.
    void down() { http_.reset(); }

    // Claims a valid token of this issuer carries, for `subject`, around the current time.
    static nlohmann::json claims(const std::string& subject, int64_t now) {
        return {{"iss", kIssuer},
                {"aud", kAudience},
                {"sub", subject},
                {"iat", now},
                {"exp", now + 3600},
                {"name", "Name " + subject},
                {"email", subject + "@example.org"},
                {"picture", "https://pictures.test/" + subject + ".png"}};
    }

    // A token signed with the key `kid`, its header naming `alg` (the key's unless given).
    std::string sign(const std::string& kid, const nlohmann::json& claims,
                     const std::string& alg = "") const {
        const Key& key = keys_.at(kid);
        std::string a = alg.empty() ? key.alg : alg;
        std::string signing = part({{"alg", a}, {"kid", kid}, {"typ", "JWT"}}) + "." + part(claims);
        return signing + "." + base::base64UrlEncode(signature(key, signing));
    }
    // Tokens no issuer would make: unsigned, or signed with HS256 using the public key's PEM as
    // the shared secret (what a verifier that lets the token pick the algorithm accepts).
    static std::string unsigned_(const std::string& kid, const nlohmann::json& claims) {
        return part({{"alg", "none"}, {"kid", kid}}) + "." + part(claims) + ".";
    }
    std::string hs256WithPublicKey(const std::string& kid, const nlohmann::json& claims) const {
        std::string pem = publicPem(keys_.at(kid));
        std::string signing = part({{"alg", "HS256"}, {"kid", kid}}) + "." + part(claims);
        unsigned char mac[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        HMAC(EVP_sha256(), pem.data(), static_cast<int>(pem.size()),
             reinterpret_cast<const unsigned char*>(signing.data()), signing.size(), mac, &length);
        return signing + "." +
               base::base64UrlEncode(std::string(reinterpret_cast<char*>(mac), length));
    }

private:
    void start(uint16_t port = 0) {
        server::HttpServer::Options o;
        o.port = port;
        o.threads = 2;
        http_ = std::make_unique<server::HttpServer>(o, [this](const server::Request& r) {
            ++requests_;
            server::Response out;
            if (r.path == "/jwks") {
                std::lock_guard lock(mutex_);
                out.body = jwks_;
                out.headers.emplace_back("Cache-Control",
                                         "public, max-age=" + std::to_string(maxAge_.load()));
                return out;
            }
            if (r.path == "/userinfo") {
                std::string auth = r.header("authorization");
                if (auth.rfind("Bearer good-", 0) != 0) {
                    out.status = 401;
                    out.body = "{}";
                    return out;
                }
                std::string who = auth.substr(12);
                out.body = nlohmann::json{{"id", who}, {"name", "Name " + who}}.dump();
                return out;
            }
            out.status = 404;
            return out;
        });
        port_ = http_->port();
    }

    static std::string part(const nlohmann::json& j) { return base::base64UrlEncode(j.dump()); }

    static std::string bn(EVP_PKEY* k, const char* name, size_t width = 0) {
        BIGNUM* b = nullptr;
        EVP_PKEY_get_bn_param(k, name, &b);
        std::string out(width ? width : static_cast<size_t>(BN_num_bytes(b)), '\0');
        BN_bn2binpad(b, reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(out.size()));
        BN_free(b);
        return out;
    }

    static nlohmann::json jwk(const Key& key) {
        EVP_PKEY* k = key.pkey.get();
        if (key.alg == "RS256") {
            return {{"kty", "RSA"},
                    {"kid", key.kid},
                    {"use", "sig"},
                    {"alg", "RS256"},
                    {"n", base::base64UrlEncode(bn(k, OSSL_PKEY_PARAM_RSA_N))},
                    {"e", base::base64UrlEncode(bn(k, OSSL_PKEY_PARAM_RSA_E))}};
        }
        return {{"kty", "EC"},
                {"kid", key.kid},
                {"use", "sig"},
                {"crv", "P-256"},
                {"x", base::base64UrlEncode(bn(k, OSSL_PKEY_PARAM_EC_PUB_X, 32))},
                {"y", base::base64UrlEncode(bn(k, OSSL_PKEY_PARAM_EC_PUB_Y, 32))}};
    }

    static std::string publicPem(const Key& key) {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
        PEM_write_bio_PUBKEY(bio.get(), key.pkey.get());
        char* data = nullptr;
        long n = BIO_get_mem_data(bio.get(), &data);
        return std::string(data, static_cast<size_t>(n));
    }

    static std::string signature(const Key& key, const std::string& signing) {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(),
                                                                    EVP_MD_CTX_free);
        size_t length = 0;
        EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.pkey.get());
        EVP_DigestSign(ctx.get(), nullptr, &length,
                       reinterpret_cast<const unsigned char*>(signing.data()), signing.size());
        std::string sig(length, '\0');
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &length,
                       reinterpret_cast<const unsigned char*>(signing.data()), signing.size());
        sig.resize(length);
        if (key.alg != "ES256") return sig;
        // DER to JOSE's r || s.
        const unsigned char* p = reinterpret_cast<const unsigned char*>(sig.data());
        ECDSA_SIG* ecdsa = d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(sig.size()));
        std::string raw(64, '\0');
        BN_bn2binpad(ECDSA_SIG_get0_r(ecdsa), reinterpret_cast<unsigned char*>(raw.data()), 32);
        BN_bn2binpad(ECDSA_SIG_get0_s(ecdsa), reinterpret_cast<unsigned char*>(raw.data()) + 32,
                     32);
        ECDSA_SIG_free(ecdsa);
        return raw;
    }

    std::map<std::string, Key> keys_;
    std::mutex mutex_;
    std::string jwks_ = R"({"keys":[]})";
    std::atomic<int> maxAge_{3600};
    std::atomic<int> requests_{0};
    std::unique_ptr<server::HttpServer> http_;
    uint16_t port_ = 0;
};

}  // namespace quorb::test
