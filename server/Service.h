#pragma once

#include "server/HttpServer.h"
#include "server/CountWindow.h"
#include "server/Counters.h"
#include "server/ListenerHub.h"
#include "server/OidcVerifier.h"
#include "server/Pg.h"
#include "server/TagPage.h"
#include "server/Tokens.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace quorb::server {

struct ServiceOptions {
    // The primary: every write, and the reads that are not tags'. Several hosts with
    // target_session_attrs=read-write find the primary after a failover.
    std::string conninfo;
    // Where tags are read (a standby; empty: the primary), but for a caller who wrote through
    // this server within `ownWrites`, who reads the primary and so sees their own write.
    std::string readConninfo;
    std::chrono::milliseconds ownWrites{2000};
    // The sign-in providers whose tokens are verified (ID tokens, or access tokens through a
    // user-info address).
    std::vector<ProviderSettings> providers;
    OidcVerifier::Options verification;
    // The local identity provider: accounts anyone may ask a token for. For a server on one's
    // own machine and the tests; off in a deployment.
    bool localProvider = false;
    // A folder whose auth.sqlite (where a local identity provider kept its accounts) is brought
    // into the database once, so that its people keep their uids. Empty: none.
    std::filesystem::path identityDir;
    // The address clients reach this server at; download addresses of stored objects start
    // with it. Empty: http://HOST:PORT of the listening socket.
    std::string publicUrl;
    // Administrators, as "provider:account" ("google.com:admin").
    std::set<std::string> admins;
    std::chrono::seconds accessLifetime{15 * 60};
    std::chrono::seconds refreshLifetime{30 * 24 * 3600};
    std::chrono::milliseconds keepAlive{15000};
    // Views and clicks of one visitor count once per counter within this window (0: each one).
    std::chrono::seconds countWindow{30 * 60};
    // The tags' web pages.
    TagPageOptions page;
    // Analytics: what one address may send in an hour (bodies' bytes), and how many events are
    // kept in all (the sweep removes them after their time).
    size_t analyticsBytesPerHour = 1 << 20;
    int64_t analyticsMaxEvents = 10'000'000;
    // The distinct queries one caller (a person; an address when signed out) may watch at once.
    size_t watchesPerCaller = 64;
};

// The endpoints of quorb-server (see server/README.md). Stateless: everything lives in
// PostgreSQL, so any number of servers may run over one database.
class Service {
public:
    explicit Service(ServiceOptions options);
    ~Service();

    // Creates the schema, the signing key; run once before serving.
    void prepare();
    Response handle(const Request& request);
    // Set once the listening port is known, while requests may already come.
    void setPublicUrl(std::string url) {
        std::lock_guard lock(_publicUrlMutex);
        options_.publicUrl = std::move(url);
    }
    std::string publicUrl() {
        std::lock_guard lock(_publicUrlMutex);
        return options_.publicUrl;
    }
    ListenerHub& hub() { return *hub_; }
    // How many increment statements ran, carrying how many increments.
    std::pair<uint64_t, uint64_t> incrementTotals() { return counters_.totals(); }
    // Before the HTTP server stops: ends every listener stream.
    void closeStreams() {
        if (hub_) hub_->stop();
    }

private:
    pg::Connection& db();
    pg::Connection& readDb();
    void wrote(const Caller& caller);
    bool wroteRecently(const Caller& caller);
    std::optional<Caller> caller(const Request& request, Response& refusal);

    Response database(const Request& request, const std::string& path);
    Response increment(const Request& request, const std::string& path);
    Response listen(const Request& request, const std::string& path);
    Response signIn(const Request& request);
    Response refresh(const Request& request);
    Response signOut(const Request& request);
    Response localAccounts(const Request& request);
    Response localToken(const Request& request);
    Response storage(const Request& request, const std::string& path);
    Response download(const std::string& path);
    Response config(const Request& request);
    Response analytics(const Request& request);
    Response healthz();
    Response readyz();
    Response session(const Caller& caller, const std::string& profileJson);
    // Counts one increment of the counter at `where` for `visitor`; views and clicks once per
    // window (an answer with `counted` false and the counter's value when it was counted before).
    // Without `value`, a view this server knows was counted is answered with nothing at all (the
    // pages do not show the count).
    enum class Value { Wanted, NotWanted };
    CounterMerger::Answer count(const Location& where, const std::optional<std::string>& key,
                                const std::string& visitor, Value value = Value::Wanted);

    ServiceOptions options_;
    std::unique_ptr<Tokens> tokens_;
    std::map<std::string, std::unique_ptr<OidcVerifier>> _verifiers;
    std::unique_ptr<ListenerHub> hub_;
    CounterMerger counters_;
    CountWindow _window;
    std::unique_ptr<TagPage> _page;
    // Whether the sign-in `session` was ended (by a sign-out through any server: the list is
    // read again from the database at most once a second).
    bool revoked(const std::string& session);
    void revoke(const std::string& session);
    bool takeAnalyticsQuota(const std::string& address, size_t bytes, int& retryAfter);

    struct Quota {
        std::chrono::steady_clock::time_point since;
        size_t bytes = 0;
    };
    std::mutex _revokedMutex;
    std::unordered_map<std::string, std::chrono::steady_clock::time_point> _revoked;  // until
    int64_t _revokedSeen = 0;  // the last row read
    std::chrono::steady_clock::time_point _revokedRead{};
    std::mutex _analyticsMutex;
    std::unordered_map<std::string, Quota> _analyticsQuota;
    std::mutex _publicUrlMutex;
    std::mutex writersMutex_;
    std::unordered_map<std::string, std::chrono::steady_clock::time_point> writers_;
};

}  // namespace quorb::server
