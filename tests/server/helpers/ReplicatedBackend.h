#pragma once

// A deployment on one machine, started and stopped by the test that owns it: a PostgreSQL
// primary with a synchronous standby made by pg_basebackup (each listening on a Unix socket in
// a folder of its own), and quorb-server processes over them that find the primary through libpq's
// hosts list (target_session_attrs=read-write) and read tags from the standby.

#include "server/helpers/LocalToken.h"
#include "server/helpers/Processes.h"
#include "services/LocalIdentityProvider.h"

#include <libpq-fe.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace quorb::test {

class ReplicatedBackend {
public:
    static constexpr const char* kAdminProvider = "google.com";
    static constexpr const char* kAdminAccount = "admin";

    explicit ReplicatedBackend(int servers, std::vector<std::string> serverFlags = {})
        : serverFlags_(std::move(serverFlags)) {
        dir_ = processes_.makeFolder("quorb-replicated");
        identityDir_ = dir_ / "identity";
        std::filesystem::create_directories(identityDir_);
        bin_ = Processes::postgresBinDir();
        primaryDir_ = (dir_ / "primary").string();
        standbyDir_ = (dir_ / "standby").string();
        primarySocket_ = processes_.makeSubfolder(dir_ / "primary-socket").string();
        standbySocket_ = processes_.makeSubfolder(dir_ / "standby-socket").string();
        if (processes_.run({bin_ + "/initdb", "-D", primaryDir_, "-U", "quorb", "--auth=trust",
                            "-E", "UTF8", "--no-locale", "--no-sync"},
                           true, log("initdb")) != 0) {
            throw std::runtime_error("initdb failed; see " + log("initdb"));
        }
        // Every commit waits for the standby to have it: a promoted standby lost none.
        primaryPid_ = startPostgres(primaryDir_, primarySocket_,
                                    {"-c", "wal_level=replica", "-c", "max_wal_senders=4", "-c",
                                     "synchronous_standby_names=*", "-c", "synchronous_commit=on"});
        if (processes_.run({bin_ + "/pg_basebackup", "-D", standbyDir_, "-h", primarySocket_, "-U",
                            "quorb", "-X", "stream", "-R", "-c", "fast", "--no-sync"},
                           true, log("basebackup")) != 0) {
            throw std::runtime_error("pg_basebackup failed; see " + log("basebackup"));
        }
        standbyPid_ = startPostgres(standbyDir_, standbySocket_, {"-c", "hot_standby=on"});
        Processes::waitFor(
            [&] {
                return scalar(primarySocket_,
                              "SELECT count(*) FROM pg_stat_replication WHERE sync_state = "
                              "'sync'") == "1";
            },
            standbyPid_, "the standby did not stream; see " + log("standby"));
        for (int i = 0; i < servers; ++i) startServer();
    }

    ~ReplicatedBackend() {
        for (auto& s : servers_) Processes::terminate(s.pid, SIGTERM);
        resumePrimary();
        Processes::terminate(standbyPid_, SIGINT);
        Processes::terminate(primaryPid_, SIGINT);
        std::error_code ec;
        if (!std::getenv("QUORB_KEEP_TEST_CLUSTER")) std::filesystem::remove_all(dir_, ec);
    }

    // The primary wherever it is, and where tags are read (the standby first).
    std::string writeConninfo() const {
        return "host=" + primarySocket_ + "," + standbySocket_ +
               " dbname=postgres user=quorb target_session_attrs=read-write connect_timeout=2";
    }
    std::string readConninfo() const {
        return "host=" + standbySocket_ + "," + primarySocket_ +
               " dbname=postgres user=quorb target_session_attrs=prefer-standby connect_timeout=2";
    }
    std::string standbyConninfo() const {
        return "host=" + standbySocket_ + " dbname=postgres user=quorb";
    }

    const std::string& url(size_t server) const { return servers_.at(server).url; }
    size_t serverCount() const { return servers_.size(); }
    // Every server's address, for a client's list ("http://a,http://b").
    std::string serverList() const {
        std::string out;
        for (const auto& s : servers_) out += (out.empty() ? "" : ",") + s.url;
        return out;
    }

    // Starts one more server; gives its index.
    size_t startServer() {
        servers_.push_back({});
        runServer(servers_.size() - 1, 0);
        return servers_.size() - 1;
    }
    // Kills a server at once (SIGKILL): its streams and requests break mid-way.
    void killServer(size_t server) {
        Processes::terminate(servers_.at(server).pid, SIGKILL);
        servers_[server].pid = -1;
    }
    // Stops a server as its operator would (SIGTERM); true when it exited cleanly.
    bool stopServer(size_t server) {
        int status = Processes::terminate(servers_.at(server).pid, SIGTERM);
        servers_[server].pid = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // Starts a killed server again at its address.
    void restartServer(size_t server) { runServer(server, servers_.at(server).port); }

    // `pg_ctl stop -m immediate` on the primary: no shutdown checkpoint, connections cut.
    void stopPrimaryImmediately() {
        processes_.run({bin_ + "/pg_ctl", "-D", primaryDir_, "-m", "immediate", "-w", "stop"}, true,
                       log("pg_ctl"));
        Processes::terminate(primaryPid_, SIGQUIT);
        primaryPid_ = -1;
    }
    // The primary stops answering, as when its machine is cut off: every process of it is
    // stopped (SIGSTOP), its sockets left open; `resumePrimary` lets it go on.
    void pausePrimary() { Processes::signalTree(primaryPid_, SIGSTOP); }
    void resumePrimary() { Processes::signalTree(primaryPid_, SIGCONT); }
    // The standby becomes the primary (and is written at once: the old one had no standby to
    // wait for after it, nor has the new one).
    void promoteStandby() {
        if (scalar(standbySocket_, "SELECT pg_promote(true, 60)") != "t") {
            throw std::runtime_error("the standby was not promoted; see " + log("standby"));
        }
    }

    // A sign-in token of the servers' local identity provider, from the first that answers.
    services::IssuedToken issue(const std::string& provider, const std::string& account) {
        std::vector<std::string> urls;
        for (const auto& s : servers_) {
            if (s.pid > 0) urls.push_back("http://127.0.0.1:" + std::to_string(s.port));
        }
        return issueLocalToken(urls, provider, account);
    }

    // One value of a statement on the cluster whose socket is in `socketDir` ("" when it failed).
    static std::string scalar(const std::string& socketDir, const std::string& sql) {
        std::string conninfo = "host=" + socketDir + " dbname=postgres user=quorb";
        std::unique_ptr<PGconn, void (*)(PGconn*)> c(PQconnectdb(conninfo.c_str()), PQfinish);
        if (PQstatus(c.get()) != CONNECTION_OK) return "";
        std::unique_ptr<PGresult, void (*)(PGresult*)> r(PQexec(c.get(), sql.c_str()), PQclear);
        if (PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) == 0) return "";
        return PQgetvalue(r.get(), 0, 0);
    }
    const std::string& standbySocket() const { return standbySocket_; }
    const std::string& primarySocket() const { return primarySocket_; }

private:
    struct Server {
        pid_t pid = -1;
        uint16_t port = 0;
        std::string url;
    };

    std::string log(const std::string& name) const { return (dir_ / (name + ".log")).string(); }

    pid_t startPostgres(const std::string& dataDir, const std::string& socketDir,
                        std::vector<std::string> flags) {
        std::vector<std::string> args = {bin_ + "/postgres",
                                         "-D",
                                         dataDir,
                                         "-k",
                                         socketDir,
                                         "-c",
                                         "listen_addresses=",
                                         "-c",
                                         "fsync=off",
                                         "-c",
                                         "full_page_writes=off",
                                         "-c",
                                         "max_connections=200"};
        args.insert(args.end(), flags.begin(), flags.end());
        std::string name = std::filesystem::path(dataDir).filename().string();
        pid_t pid = processes_.spawn(args, true, log(name));
        std::string conninfo = "host=" + socketDir + " dbname=postgres user=quorb";
        Processes::waitFor([&] { return PQping(conninfo.c_str()) == PQPING_OK; }, pid,
                           "PostgreSQL did not start; see " + log(name));
        return pid;
    }

    void runServer(size_t index, uint16_t port) {
        auto portFile = dir_ / ("port-" + std::to_string(index));
        std::error_code ec;
        std::filesystem::remove(portFile, ec);
        std::vector<std::string> args = {QUORB_SERVER_BIN,
                                         "--listen",
                                         "127.0.0.1:" + std::to_string(port),
                                         "--database",
                                         writeConninfo(),
                                         "--read-database",
                                         readConninfo(),
                                         "--identity-dir",
                                         identityDir_.string(),
                                         "--local-provider",
                                         "--admin",
                                         std::string(kAdminProvider) + ":" + kAdminAccount,
                                         "--port-file",
                                         portFile.string(),
                                         "--keep-alive-ms",
                                         "1000",
                                         // The load of the tests and benchmarks comes from one
                                         // address: thousands of streams, no rate to keep.
                                         "--max-connections-per-address",
                                         "0",
                                         "--max-streams-per-address",
                                         "0",
                                         "--requests-per-second",
                                         "0",
                                         // Every increment counts: one caller raises a counter
                                         // many times.
                                         "--count-window",
                                         "0"};
        args.insert(args.end(), serverFlags_.begin(), serverFlags_.end());
        pid_t pid = processes_.spawn(args, false, log("server-" + std::to_string(index)));
        Processes::waitFor(
            [&] { return std::filesystem::exists(portFile); }, pid,
            "quorb-server did not start; see " + log("server-" + std::to_string(index)));
        std::ifstream in(portFile);
        int got = 0;
        in >> got;
        servers_[index] = {pid, static_cast<uint16_t>(got),
                           "http://127.0.0.1:" + std::to_string(got)};
    }

    Processes processes_;
    std::vector<std::string> serverFlags_;
    std::filesystem::path dir_, identityDir_;
    std::string bin_, primaryDir_, standbyDir_, primarySocket_, standbySocket_;
    pid_t primaryPid_ = -1, standbyPid_ = -1;
    std::vector<Server> servers_;
};

}  // namespace quorb::test
