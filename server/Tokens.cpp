#include "server/Tokens.h"

#include "base/Base64.h"

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <stdexcept>

namespace quorb::server {

namespace {
int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// HMAC-SHA256 of `data` under `key`. The one-call form fetches the algorithm and sets the key up
// at every call, a sizeable part of a request's time; each thread keeps a context with the key set
// and starts it afresh for each message.
std::string hmac(const std::string& key, const std::string& data) {
    struct Context {
        EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
        EVP_MAC_CTX* ctx = mac ? EVP_MAC_CTX_new(mac) : nullptr;
        std::string key;
        bool keyed = false;
        ~Context() {
            EVP_MAC_CTX_free(ctx);
            EVP_MAC_free(mac);
        }
    };
    thread_local Context c;
    unsigned char out[EVP_MAX_MD_SIZE];
    size_t length = 0;
    bool ok = c.ctx != nullptr;
    if (ok && (!c.keyed || c.key != key)) {
        char digest[] = "SHA256";
        OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string("digest", digest, 0),
                               OSSL_PARAM_construct_end()};
        c.keyed = EVP_MAC_init(c.ctx, reinterpret_cast<const unsigned char*>(key.data()),
                               key.size(), params) == 1;
        c.key = c.keyed ? key : std::string();
        ok = c.keyed;
    } else if (ok) {
        ok = EVP_MAC_init(c.ctx, nullptr, 0, nullptr) == 1;
    }
    ok = ok &&
         EVP_MAC_update(c.ctx, reinterpret_cast<const unsigned char*>(data.data()), data.size()) ==
             1 &&
         EVP_MAC_final(c.ctx, out, &length, sizeof out) == 1;
    if (!ok) {
        // Never an answer that a forged token could match.
        c.keyed = false;
        throw std::runtime_error("HMAC-SHA256 is not available");
    }
    return std::string(reinterpret_cast<char*>(out), length);
}
}  // namespace

std::string base64Url(const std::string& bytes) { return base::base64UrlEncode(bytes); }

std::optional<std::string> fromBase64Url(const std::string& text) {
    return base::base64UrlDecode(text);
}

std::string Tokens::issue(const Caller& caller, std::chrono::seconds lifetime) const {
    nlohmann::json claims = {{"uid", caller.uid},
                             {"prv", caller.provider},
                             {"acc", caller.account},
                             {"adm", caller.admin},
                             {"exp", nowSeconds() + lifetime.count()}};
    if (!caller.session.empty()) claims["sid"] = caller.session;
    std::string payload = base64Url(claims.dump());
    return payload + "." + base64Url(hmac(key_, payload));
}

std::optional<Caller> Tokens::verify(const std::string& token) const {
    auto dot = token.find('.');
    if (dot == std::string::npos || token.size() > 4096) return std::nullopt;
    std::string payload = token.substr(0, dot);
    auto signature = fromBase64Url(token.substr(dot + 1));
    std::string expected = hmac(key_, payload);
    if (!signature || signature->size() != expected.size() ||
        CRYPTO_memcmp(signature->data(), expected.data(), expected.size()) != 0) {
        return std::nullopt;
    }
    auto text = fromBase64Url(payload);
    if (!text) return std::nullopt;
    try {
        auto claims = nlohmann::json::parse(*text);
        if (claims.at("exp").get<int64_t>() <= nowSeconds()) return std::nullopt;
        Caller c;
        c.uid = claims.at("uid").get<std::string>();
        c.provider = claims.at("prv").get<std::string>();
        c.account = claims.at("acc").get<std::string>();
        c.admin = claims.at("adm").get<bool>();
        if (claims.contains("sid")) c.session = claims.at("sid").get<std::string>();
        if (c.uid.empty()) return std::nullopt;
        return c;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace quorb::server
