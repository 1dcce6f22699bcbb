#include "server/OidcVerifier.h"

#include "base/Base64.h"

#include <nlohmann/json.hpp>
#include <openssl/bn.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>

#include <algorithm>
#include <stdexcept>

namespace quorb::server {

using nlohmann::json;

namespace {

// Far above any real ID token (about 1 KiB), far below what would cost to parse.
constexpr size_t kMaxTokenBytes = 16 * 1024;

std::vector<std::string> textOrList(const json& value, const char* what) {
    std::vector<std::string> out;
    if (value.is_string()) {
        out.push_back(value.get<std::string>());
    } else if (value.is_array()) {
        for (const auto& v : value) {
            if (!v.is_string())
                throw std::invalid_argument(std::string(what) + " holds a non-text");
            out.push_back(v.get<std::string>());
        }
    } else if (!value.is_null()) {
        throw std::invalid_argument(std::string(what) + " is neither a text nor a list");
    }
    return out;
}

bool isWebAddress(const std::string& url) {
    return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
}

// An ECDSA signature as JOSE writes it (r and s, 32 bytes each) in the DER form OpenSSL reads.
std::string derSignature(const std::string& raw) {
    if (raw.size() != 64) return {};
    ECDSA_SIG* sig = ECDSA_SIG_new();
    if (!sig) return {};
    BIGNUM* r = BN_bin2bn(reinterpret_cast<const unsigned char*>(raw.data()), 32, nullptr);
    BIGNUM* s = BN_bin2bn(reinterpret_cast<const unsigned char*>(raw.data()) + 32, 32, nullptr);
    if (!r || !s || ECDSA_SIG_set0(sig, r, s) != 1) {
        BN_free(r);
        BN_free(s);
        ECDSA_SIG_free(sig);
        return {};
    }
    unsigned char* der = nullptr;
    int length = i2d_ECDSA_SIG(sig, &der);
    ECDSA_SIG_free(sig);
    if (length <= 0) return {};
    std::string out(reinterpret_cast<char*>(der), static_cast<size_t>(length));
    OPENSSL_free(der);
    return out;
}

bool verifySignature(EVP_PKEY* key, const std::string& signed_, const std::string& signature) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key) != 1)
        return false;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            signature.size(),
                            reinterpret_cast<const unsigned char*>(signed_.data()),
                            signed_.size()) == 1;
}

std::string text(const json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<int64_t>());
    return {};
}

Verification refuse(Refusal why) { return {std::nullopt, why}; }

}  // namespace

const char* describe(Refusal refusal) {
    switch (refusal) {
        case Refusal::None:
            return "accepted";
        case Refusal::Malformed:
            return "the sign-in token is malformed";
        case Refusal::Algorithm:
            return "the sign-in token's algorithm is not accepted";
        case Refusal::UnknownKey:
            return "the sign-in token is signed with an unknown key";
        case Refusal::Signature:
            return "the sign-in token's signature does not verify";
        case Refusal::Issuer:
            return "the sign-in token is from another issuer";
        case Refusal::Audience:
            return "the sign-in token was issued for another app";
        case Refusal::Expired:
            return "the sign-in token has expired";
        case Refusal::NotYetValid:
            return "the sign-in token is not valid yet";
        case Refusal::Nonce:
            return "the sign-in token's nonce is not the one sent";
        case Refusal::Rejected:
            return "the provider refused the sign-in token";
        case Refusal::Unavailable:
            return "the sign-in provider cannot be reached";
    }
    return "the sign-in token is not valid";
}

std::vector<ProviderSettings> parseProviders(const std::string& settingsText) {
    json doc;
    try {
        doc = json::parse(settingsText);
    } catch (const json::exception& e) {
        throw std::invalid_argument(std::string("not JSON: ") + e.what());
    }
    if (!doc.is_object() || !doc.contains("providers") || !doc["providers"].is_array())
        throw std::invalid_argument("expected {\"providers\": [...]}");
    std::vector<ProviderSettings> out;
    for (const auto& p : doc["providers"]) {
        if (!p.is_object()) throw std::invalid_argument("a provider is not an object");
        ProviderSettings s;
        s.provider = p.value("provider", "");
        if (s.provider.empty()) throw std::invalid_argument("a provider has no \"provider\" id");
        std::string at = "provider " + s.provider + ": ";
        s.issuers = textOrList(p.value("issuer", json()), "issuer");
        s.audiences = textOrList(p.value("audiences", json()), "audiences");
        s.jwksUrl = p.value("jwks", "");
        s.userInfoUrl = p.value("userInfo", "");
        if (s.jwksUrl.empty() && s.userInfoUrl.empty())
            throw std::invalid_argument(at + "needs \"jwks\" (ID tokens) or \"userInfo\"");
        if (!s.jwksUrl.empty()) {
            if (!isWebAddress(s.jwksUrl)) throw std::invalid_argument(at + "jwks is no address");
            // Without both, any issuer's token for any app would do.
            if (s.issuers.empty() || s.audiences.empty())
                throw std::invalid_argument(at + "ID tokens need \"issuer\" and \"audiences\"");
        }
        if (!s.userInfoUrl.empty() && !isWebAddress(s.userInfoUrl))
            throw std::invalid_argument(at + "userInfo is no address");
        if (std::any_of(out.begin(), out.end(),
                        [&](const ProviderSettings& o) { return o.provider == s.provider; }))
            throw std::invalid_argument(at + "given twice");
        out.push_back(std::move(s));
    }
    return out;
}

bool looksLikeJwt(const std::string& token) {
    return std::count(token.begin(), token.end(), '.') == 2;
}

OidcVerifier::OidcVerifier(ProviderSettings settings, Options options)
    : _settings(std::move(settings)), _options(std::move(options)) {
    if (!_settings.jwksUrl.empty())
        _keys = std::make_unique<JwksCache>(_settings.jwksUrl, _options.keys);
}

int64_t OidcVerifier::now() const {
    if (_options.now) return _options.now();
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

Verification OidcVerifier::verifyIdToken(const std::string& token, const std::string& nonce) const {
    if (!_keys) return refuse(Refusal::Malformed);
    if (token.size() > kMaxTokenBytes || !looksLikeJwt(token)) return refuse(Refusal::Malformed);
    auto first = token.find('.');
    auto second = token.find('.', first + 1);
    auto headerText = base::base64UrlDecode(token.substr(0, first));
    auto payloadText = base::base64UrlDecode(token.substr(first + 1, second - first - 1));
    auto signature = base::base64UrlDecode(token.substr(second + 1));
    if (!headerText || !payloadText || !signature) return refuse(Refusal::Malformed);
    json header, claims;
    try {
        header = json::parse(*headerText);
        claims = json::parse(*payloadText);
    } catch (const json::exception&) {
        return refuse(Refusal::Malformed);
    }
    if (!header.is_object() || !claims.is_object()) return refuse(Refusal::Malformed);

    // The algorithm is ours to choose, not the token's: only the two asymmetric ones, and each
    // only with a key of its own type. Extensions the token says must be understood are not.
    std::string alg = text(header, "alg");
    if ((alg != "RS256" && alg != "ES256") || header.contains("crit"))
        return refuse(Refusal::Algorithm);
    if (!header.contains("kid") || !header["kid"].is_string()) return refuse(Refusal::UnknownKey);
    auto key = _keys->find(header["kid"].get<std::string>());
    if (!key) return refuse(Refusal::UnknownKey);
    if ((alg == "RS256") != (key->kty == "RSA") || (!key->alg.empty() && key->alg != alg))
        return refuse(Refusal::Algorithm);
    std::string signedPart = token.substr(0, second);
    std::string sig = alg == "ES256" ? derSignature(*signature) : *signature;
    if (sig.empty() || !verifySignature(key->key.get(), signedPart, sig))
        return refuse(Refusal::Signature);

    // Signed by the issuer: now what it says.
    std::string iss = text(claims, "iss");
    if (std::find(_settings.issuers.begin(), _settings.issuers.end(), iss) ==
        _settings.issuers.end())
        return refuse(Refusal::Issuer);
    std::vector<std::string> audiences;
    try {
        audiences = textOrList(claims.value("aud", json()), "aud");
    } catch (const std::invalid_argument&) {
        return refuse(Refusal::Audience);
    }
    if (std::none_of(audiences.begin(), audiences.end(), [&](const std::string& a) {
            return std::find(_settings.audiences.begin(), _settings.audiences.end(), a) !=
                   _settings.audiences.end();
        }))
        return refuse(Refusal::Audience);
    int64_t at = now();
    int64_t skew = _options.skew.count();
    auto number = [&](const char* name) -> std::optional<int64_t> {
        auto it = claims.find(name);
        if (it == claims.end() || !it->is_number()) return std::nullopt;
        return static_cast<int64_t>(it->get<double>());
    };
    auto exp = number("exp");
    if (!exp) return refuse(Refusal::Malformed);
    if (at > *exp + skew) return refuse(Refusal::Expired);
    if (auto nbf = number("nbf"); nbf && *nbf > at + skew) return refuse(Refusal::NotYetValid);
    if (auto iat = number("iat"); iat && *iat > at + skew) return refuse(Refusal::NotYetValid);
    if (!nonce.empty() && text(claims, "nonce") != nonce) return refuse(Refusal::Nonce);

    ProviderIdentity who;
    who.provider = _settings.provider;
    who.subject = text(claims, "sub");
    if (who.subject.empty() || who.subject.size() > 255) return refuse(Refusal::Malformed);
    who.name = text(claims, "name");
    // An address the provider says it has not verified is not the person's to claim.
    auto verified = claims.find("email_verified");
    bool unverified = verified != claims.end() &&
                      ((verified->is_boolean() && !verified->get<bool>()) ||
                       (verified->is_string() && verified->get<std::string>() == "false"));
    if (!unverified) who.email = text(claims, "email");
    who.picture = text(claims, "picture");
    return {who, Refusal::None};
}

Verification OidcVerifier::verifyAccessToken(const std::string& token) const {
    if (_settings.userInfoUrl.empty() || token.empty() || token.size() > kMaxTokenBytes ||
        token.find_first_of("\r\n") != std::string::npos)
        return refuse(Refusal::Malformed);
    FetchAnswer answer =
        fetchBounded({_settings.userInfoUrl,
                      {"Authorization: Bearer " + token, "Accept: application/json"},
                      _options.userInfoTimeout,
                      64 * 1024});
    if (answer.status == 400 || answer.status == 401 || answer.status == 403)
        return refuse(Refusal::Rejected);
    if (answer.status != 200) return refuse(Refusal::Unavailable);
    json info;
    try {
        info = json::parse(answer.body);
    } catch (const json::exception&) {
        return refuse(Refusal::Unavailable);
    }
    if (!info.is_object()) return refuse(Refusal::Unavailable);
    // Some providers wrap the person in "data".
    if (info.contains("data") && info["data"].is_object() && !info.contains("sub") &&
        !info.contains("id"))
        info = info["data"];
    ProviderIdentity who;
    who.provider = _settings.provider;
    who.subject = text(info, "sub");
    if (who.subject.empty()) who.subject = text(info, "id");
    if (who.subject.empty() || who.subject.size() > 255) return refuse(Refusal::Rejected);
    who.name = text(info, "name");
    who.email = text(info, "email");
    who.picture = text(info, "picture");
    if (who.picture.empty()) who.picture = text(info, "profile_image_url");
    if (info.contains("picture") && info["picture"].is_object()) {
        const json& p = info["picture"];
        if (p.contains("data") && p["data"].is_object()) who.picture = text(p["data"], "url");
    }
    return {who, Refusal::None};
}

}  // namespace quorb::server
