#pragma once

#include "server/HttpServer.h"
#include "server/Counters.h"
#include "server/ListenerHub.h"
#include "server/Pg.h"
#include "server/Tokens.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>

namespace quorb::services {
class LocalIdentityProvider;
}

namespace quorb::server {

struct ServiceOptions {
    // The primary: every write, and the reads that are not tags'. Several hosts with
    // target_session_attrs=read-write find the primary after a failover.
    std::string conninfo;
    // Where tags are read (a standby; empty: the primary), but for a caller who wrote through
    // this server within `ownWrites`, who reads the primary and so sees their own write.
    std::string readConninfo;
    std::chrono::milliseconds ownWrites{2000};
    // Where the local identity provider keeps its accounts and tokens (its auth.sqlite).
    std::filesystem::path identityDir;
    // The address clients reach this server at; download addresses of stored objects start
    // with it. Empty: http://HOST:PORT of the listening socket.
    std::string publicUrl;
    // Administrators, as "provider:account" ("google.com:admin").
    std::set<std::string> admins;
    std::chrono::seconds accessLifetime{15 * 60};
    std::chrono::seconds refreshLifetime{30 * 24 * 3600};
    std::chrono::milliseconds keepAlive{15000};
    // How long a request's statement waits for the database's answer before it fails (503) and
    // its connection is dropped: a primary cut off answers nothing, and closes nothing either.
    std::chrono::milliseconds databaseAnswer{10000};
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
    void setPublicUrl(std::string url) { options_.publicUrl = std::move(url); }
    ListenerHub& hub() { return *hub_; }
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
    Response storage(const Request& request, const std::string& path);
    Response download(const std::string& path);
    Response config(const Request& request);
    Response analytics(const Request& request);
    Response healthz();
    Response session(const Caller& caller, const std::string& profileJson);

    ServiceOptions options_;
    std::unique_ptr<Tokens> tokens_;
    std::unique_ptr<services::LocalIdentityProvider> identity_;
    std::unique_ptr<ListenerHub> hub_;
    CounterMerger counters_;
    std::mutex writersMutex_;
    std::unordered_map<std::string, std::chrono::steady_clock::time_point> writers_;
};

}  // namespace quorb::server
