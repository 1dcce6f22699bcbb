#include "services/remote/RemoteSession.h"

#include "base/AtomicFile.h"

#include "backend/contract/ErrorCode.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace quorb::services::remote {

using nlohmann::json;

namespace {
// A text member of an answer, "" when it is missing or not a text: answers come from the network
// and are never trusted to have the shape asked for.
std::string textOf(const json& j, const char* name) {
    if (!j.is_object()) return "";
    auto it = j.find(name);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

backend::UserInfo infoOf(const json& j) {
    return {textOf(j, "uid"),   textOf(j, "providerId"), textOf(j, "displayName"),
            textOf(j, "email"), textOf(j, "photoUrl"),   textOf(j, "phoneNumber")};
}

json toJson(const backend::UserInfo& u) {
    return {{"uid", u.uid},     {"providerId", u.providerId}, {"displayName", u.displayName},
            {"email", u.email}, {"photoUrl", u.photoUrl},     {"phoneNumber", u.phoneNumber}};
}
}  // namespace

backend::User userFromJson(const std::string& text) {
    json j = json::parse(text, nullptr, false);
    std::vector<backend::UserInfo> providers;
    if (j.is_object() && j.contains("providerData") && j["providerData"].is_array()) {
        for (const auto& p : j["providerData"]) providers.push_back(infoOf(p));
    }
    return backend::User(infoOf(j), providers);
}

RemoteError errorOf(const HttpResponse& response) {
    if (response.status == 0) {
        return {toInt(backend::ErrorCode::Unavailable),
                "quorb-server cannot be reached: " + response.error};
    }
    json body = json::parse(response.body, nullptr, false);
    if (body.is_object() && body.contains("code") && body["code"].is_number_integer()) {
        std::string message = textOf(body, "error");
        if (message.empty()) message = "quorb-server answered " + std::to_string(response.status);
        return {body["code"].get<int>(), message};
    }
    return {toInt(backend::ErrorCode::Failed),
            "quorb-server answered " + std::to_string(response.status)};
}

RemoteSession::RemoteSession(std::string servers, std::filesystem::path dataDir)
    : baseUrl_(std::move(servers)) {
    size_t start = 0;
    while (start <= baseUrl_.size()) {
        size_t comma = baseUrl_.find(',', start);
        if (comma == std::string::npos) comma = baseUrl_.size();
        std::string one = baseUrl_.substr(start, comma - start);
        while (!one.empty() && (one.back() == '/' || one.back() == ' ')) one.pop_back();
        while (!one.empty() && one.front() == ' ') one.erase(0, 1);
        if (!one.empty()) servers_.push_back(one);
        start = comma + 1;
    }
    if (servers_.empty()) servers_.push_back("");
    baseUrl_.clear();
    for (const auto& one : servers_) baseUrl_ += (baseUrl_.empty() ? "" : ",") + one;
    if (dataDir.empty()) return;
    file_ = dataDir / "remote-session.json";
    std::ifstream in(file_);
    if (!in) return;
    std::stringstream text;
    text << in.rdbuf();
    json saved = json::parse(text.str(), nullptr, false);
    if (textOf(saved, "url") == baseUrl_ && saved.contains("user") && saved["user"].is_object()) {
        refreshToken_ = textOf(saved, "refreshToken");
        user_ = userFromJson(saved["user"].dump());
    }
}

std::string RemoteSession::baseUrl() const { return servers_[current_.load() % servers_.size()]; }

void RemoteSession::serverFailed(const std::string& server) {
    size_t at = current_.load();
    if (servers_[at % servers_.size()] == server) {
        current_.compare_exchange_strong(at, (at + 1) % servers_.size());
    }
}

HttpResponse RemoteSession::send(HttpRequest request, const std::string& path) {
    bool repeatable =
        request.method == "GET" || request.method == "PUT" || request.method == "DELETE" ||
        std::any_of(request.headers.begin(), request.headers.end(),
                    [](const auto& h) { return h.rfind("Idempotency-Key:", 0) == 0; });
    HttpResponse response;
    for (size_t tried = 0; tried < servers_.size(); ++tried) {
        std::string server = baseUrl();
        request.url = server + path;
        response = perform(request);
        if (response.status != 0 || !(response.notSent || repeatable)) break;
        serverFailed(server);
    }
    return response;
}

HttpResponse RemoteSession::call(HttpRequest request, const std::string& path) {
    std::string token;
    {
        std::lock_guard lock(mutex_);
        token = accessToken_;
    }
    auto withToken = [&](const std::string& t) {
        HttpRequest r = request;
        if (!t.empty()) r.headers.push_back("Authorization: Bearer " + t);
        return send(r, path);
    };
    // A session restored from the data folder has no access token yet: get one first.
    if (token.empty() && user()) {
        refresh(token);
        std::lock_guard lock(mutex_);
        token = accessToken_;
    }
    HttpResponse response = withToken(token);
    if (response.status == 401 && !token.empty() && refresh(token)) {
        std::lock_guard lock(mutex_);
        token = accessToken_;
        response = withToken(token);
    }
    return response;
}

std::string RemoteSession::accessToken() {
    {
        std::lock_guard lock(mutex_);
        if (!accessToken_.empty() || !user_) return accessToken_;
    }
    refresh("");
    std::lock_guard lock(mutex_);
    return accessToken_;
}

bool RemoteSession::refreshAccess() {
    std::string stale;
    {
        std::lock_guard lock(mutex_);
        stale = accessToken_;
    }
    return refresh(stale);
}

bool RemoteSession::refresh(const std::string& staleAccessToken) {
    std::lock_guard once(refreshMutex_);
    std::string refreshToken;
    {
        std::lock_guard lock(mutex_);
        // Another thread refreshed meanwhile.
        if (accessToken_ != staleAccessToken && !accessToken_.empty()) return true;
        refreshToken = refreshToken_;
    }
    if (refreshToken.empty()) return false;
    HttpRequest r;
    r.method = "POST";
    r.headers = {"Content-Type: application/json"};
    r.body = json{{"refreshToken", refreshToken}}.dump();
    HttpResponse answer = send(r, "/v1/auth/refresh");
    if (answer.status != 200) {
        if (answer.status == 401) {
            // The session is over (revoked or expired): the person is signed out.
            std::lock_guard lock(mutex_);
            accessToken_.clear();
            refreshToken_.clear();
            user_.reset();
            save();
        }
        return false;
    }
    // A malformed answer fails this refresh and keeps the session: the next one may succeed.
    json body = json::parse(answer.body, nullptr, false);
    std::string access = textOf(body, "accessToken"), next = textOf(body, "refreshToken");
    if (access.empty() || next.empty() || !body.contains("user") || !body["user"].is_object()) {
        return false;
    }
    std::lock_guard lock(mutex_);
    accessToken_ = access;
    refreshToken_ = next;
    user_ = userFromJson(body["user"].dump());
    save();
    return true;
}

void RemoteSession::signedIn(const std::string& accessToken, const std::string& refreshToken,
                             const backend::User& user) {
    std::lock_guard lock(mutex_);
    accessToken_ = accessToken;
    refreshToken_ = refreshToken;
    user_ = user;
    save();
}

std::string RemoteSession::signOut() {
    std::lock_guard lock(mutex_);
    std::string token = refreshToken_;
    accessToken_.clear();
    refreshToken_.clear();
    user_.reset();
    save();
    return token;
}

std::optional<backend::User> RemoteSession::user() const {
    std::lock_guard lock(mutex_);
    return user_;
}

void RemoteSession::save() {
    if (file_.empty()) return;
    std::error_code ec;
    if (!user_) {
        std::filesystem::remove(file_, ec);
        return;
    }
    json providers = json::array();
    for (const auto& p : user_->providerData()) providers.push_back(toJson(p));
    json user = toJson({user_->uid(), user_->providerId(), user_->displayName(), user_->email(),
                        user_->photoUrl(), user_->phoneNumber()});
    user["providerData"] = providers;
    json saved = {{"url", baseUrl_}, {"refreshToken", refreshToken_}, {"user", user}};
    // The refresh token is a secret: the folder and the file are this user's only from their
    // creation.
    try {
        base::createPrivateFolder(file_.parent_path());
    } catch (const std::exception&) {
        return;  // no folder: the session lasts as long as the process
    }
    base::tryWriteFileAtomically(file_, saved.dump());
}

}  // namespace quorb::services::remote
