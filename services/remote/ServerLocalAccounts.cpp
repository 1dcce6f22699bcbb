#include "services/remote/ServerLocalAccounts.h"

#include "base/Percent.h"

#include "services/remote/RemoteSession.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace quorb::services::remote {

using nlohmann::json;

namespace {
constexpr long kTimeoutMs = 5000;
}

ServerLocalAccounts::ServerLocalAccounts(const std::string& servers)
    : _session(std::make_shared<RemoteSession>(servers, std::filesystem::path())) {}

ServerLocalAccounts::~ServerLocalAccounts() = default;

std::vector<LocalAccount> ServerLocalAccounts::accounts(const std::string& provider) const {
    HttpRequest r;
    r.timeoutMs = kTimeoutMs;
    HttpResponse answer =
        _session->send(r, "/v1/auth/local/accounts?provider=" + base::percentEncode(provider));
    std::vector<LocalAccount> out;
    if (answer.status != 200) return out;
    try {
        const json body = json::parse(answer.body);
        for (const auto& a : body.at("accounts")) {
            out.push_back({a.value("account", ""), a.value("displayName", ""), a.value("email", ""),
                           a.value("photoUrl", ""), a.value("phoneNumber", "")});
        }
    } catch (const std::exception&) {
        out.clear();
    }
    return out;
}

IssuedToken ServerLocalAccounts::issueToken(const std::string& provider,
                                            const LocalAccount& account, std::chrono::seconds) {
    if (account.id.empty()) return {};
    HttpRequest r;
    r.method = "POST";
    r.timeoutMs = kTimeoutMs;
    r.headers = {"Content-Type: application/json"};
    r.body = json{{"provider", provider},
                  {"account",
                   {{"account", account.id},
                    {"displayName", account.displayName},
                    {"email", account.email},
                    {"photoUrl", account.photoUrl},
                    {"phoneNumber", account.phoneNumber}}}}
                 .dump();
    HttpResponse answer = _session->send(r, "/v1/auth/local/token");
    if (answer.status != 200) throw std::runtime_error(errorOf(answer).message);
    try {
        json body = json::parse(answer.body);
        return {body.at("token").get<std::string>(), body.value("secret", "")};
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("a malformed answer: ") + e.what());
    }
}

}  // namespace quorb::services::remote
