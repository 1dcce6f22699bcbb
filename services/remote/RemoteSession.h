#pragma once

#include "backend/contract/User.h"
#include "services/remote/Http.h"

#include <atomic>
#include <filesystem>
#include <vector>
#include <mutex>
#include <optional>
#include <string>

namespace quorb::services::remote {

// The connection of one app instance to quorb-server: its addresses and the signed-in session.
// `servers` is one address or several separated by commas ("http://a:8787,http://b:8787"), all
// over one database: requests go to one of them, and move on to the next when it cannot be
// reached (a request that may have been handled is sent again only when that is safe: a read,
// a PUT or DELETE, or one with an Idempotency-Key). Requests carry the access token; one refused
// as expired is sent again after a refresh. The refresh token is kept in
// dataDir/remote-session.json (readable by the user only) when a data folder is given, so that
// the session survives restarts.
class RemoteSession {
public:
    RemoteSession(std::string servers, std::filesystem::path dataDir);

    // The server in use.
    std::string baseUrl() const;
    const std::vector<std::string>& servers() const { return servers_; }
    // Moves on from `server` to the next one (when it is still the one in use).
    void serverFailed(const std::string& server);
    // `path` starts with "/" ("/v1/db/tags").
    HttpResponse call(HttpRequest request, const std::string& path);
    // The same without the session's token (signing in and out).
    HttpResponse send(HttpRequest request, const std::string& path);

    void signedIn(const std::string& accessToken, const std::string& refreshToken,
                  const backend::User& user);
    // Forgets the session; gives the refresh token it had, to revoke.
    std::string signOut();
    std::optional<backend::User> user() const;
    // The current access token ("" when signed out), refreshed first for a restored session.
    std::string accessToken();
    // Gets a new access token after one was refused; false when the session is over.
    bool refreshAccess();

private:
    bool refresh(const std::string& staleAccessToken);
    void save();

    std::string baseUrl_;  // as given: the servers' list
    std::vector<std::string> servers_;
    std::atomic<size_t> current_{0};
    std::filesystem::path file_;
    mutable std::mutex mutex_;
    std::mutex refreshMutex_;
    std::string accessToken_;
    std::string refreshToken_;
    std::optional<backend::User> user_;
};

// The error of an answer that is not 200: the server's code and message, or Unavailable when
// no answer came.
struct RemoteError {
    int code = 0;
    std::string message;
};
RemoteError errorOf(const HttpResponse& response);
backend::User userFromJson(const std::string& json);

}  // namespace quorb::services::remote
