#pragma once

// A token of the local identity provider of a quorb-server started with --local-provider, as
// the desktop app's sign-in screen gets one.

#include "services/LocalIdentityProvider.h"
#include "services/remote/Http.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <vector>

namespace quorb::test {

// Asks each server in turn; throws when none gives a token.
inline services::IssuedToken issueLocalToken(const std::vector<std::string>& servers,
                                             const std::string& provider,
                                             const std::string& account) {
    std::string why;
    for (const auto& url : servers) {
        services::remote::HttpRequest r;
        r.method = "POST";
        r.url = url + "/v1/auth/local/token";
        r.headers = {"Content-Type: application/json"};
        r.timeoutMs = 10000;
        r.body = nlohmann::json{{"provider", provider},
                                {"account",
                                 {{"account", account},
                                  {"displayName", account},
                                  {"email", account + "@example.org"}}}}
                     .dump();
        auto answer = services::remote::perform(r);
        if (answer.status == 200) {
            auto body = nlohmann::json::parse(answer.body);
            return {body.at("token").get<std::string>(), body.at("secret").get<std::string>()};
        }
        why = url + ": " + std::to_string(answer.status) + " " + answer.body + answer.error;
    }
    throw std::runtime_error("no local sign-in token: " + why);
}

}  // namespace quorb::test
