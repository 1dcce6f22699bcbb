#include "server/Tokens.h"

#include "base/Base64.h"

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/hmac.h>

namespace quorb::server {

namespace {
int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string hmac(const std::string& key, const std::string& data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(data.data()), data.size(), out, &length);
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
