#pragma once

// A throwaway PostgreSQL cluster in a temporary folder and quorb-server processes over it, for
// the tests and benchmarks of a program: started once (on first use), stopped by process id at
// exit (see Processes.h for how the children are run).

#include "server/helpers/LocalToken.h"
#include "server/helpers/Processes.h"
#include "services/LocalIdentityProvider.h"

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quorb::test {

class TestBackend {
public:
    // The administrator account given to every server started here.
    static constexpr const char* kAdminProvider = "google.com";
    static constexpr const char* kAdminAccount = "admin";

    static TestBackend& instance() {
        static TestBackend* backend = [] {
            auto* b = new TestBackend();
            std::atexit([] { instance().stop(); });
            return b;
        }();
        return *backend;
    }

    const std::string& url() const { return servers_.front().url; }
    const std::string& conninfo() const { return conninfo_; }
    const std::filesystem::path& identityDir() const { return identityDir_; }

    // Another server over the same database, with `flags` besides the usual ones; gives its
    // address.
    std::string startServer(const std::vector<std::string>& flags = {}) {
        startServerProcess(flags);
        return servers_.back().url;
    }
    uint16_t port(const std::string& url) const {
        return static_cast<uint16_t>(std::atoi(url.c_str() + url.rfind(':') + 1));
    }
    pid_t serverPid(const std::string& url) const {
        for (const auto& s : servers_)
            if (s.url == url) return s.pid;
        return -1;
    }
    pid_t postgresPid() const { return postgresPid_; }

    // A server started with its own flags, for the cases that start and stop servers of their own.
    struct Launched {
        pid_t pid = -1;       // -1 once it ended
        std::string url;      // empty when it ended before serving
        int exitStatus = -1;  // its exit code when it ended before serving
        std::filesystem::path log, portFile;
    };

    // A server over `conninfo` (default: the cluster's database) with `extra` flags after the
    // usual ones; waits until it serves or ends. It is stopped at exit unless stopped before.
    Launched launch(const std::vector<std::string>& extra, const std::string& conninfo = "") {
        Launched l = begin(extra, conninfo);
        waitServing(l);
        return l;
    }

    // launch() in two halves, for servers started together.
    Launched begin(const std::vector<std::string>& extra, const std::string& conninfo = "") {
        Launched l;
        int n = launched_++;
        l.portFile = dir_ / ("launched-port-" + std::to_string(n));
        l.log = dir_ / ("launched-" + std::to_string(n) + ".log");
        std::vector<std::string> args = {
            QUORB_SERVER_BIN, "--database", conninfo.empty() ? conninfo_ : conninfo,
            "--identity-dir", identityDir_.string(), "--local-provider", "--admin",
            std::string(kAdminProvider) + ":" + kAdminAccount, "--port-file",
            l.portFile.string(), "--keep-alive-ms", "1000", "--listen", "127.0.0.1:0",
            "--requests-per-second", "0", "--count-window", "0"};
        args.insert(args.end(), extra.begin(), extra.end());
        l.pid = processes_.spawn(args, false, l.log.string());
        others_.push_back(l.pid);
        return l;
    }

    void waitServing(Launched& l) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!std::filesystem::exists(l.portFile)) {
            int status = 0;
            if (::waitpid(l.pid, &status, WNOHANG) == l.pid) {
                std::erase(others_, l.pid);
                l.pid = -1;
                l.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                throw std::runtime_error("quorb-server did not start; see " + l.log.string());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::ifstream in(l.portFile);
        int port = 0;
        in >> port;
        l.url = "http://127.0.0.1:" + std::to_string(port);
    }

    // Signals a launched server and waits for its end; gives its wait status.
    int stopLaunched(Launched& l, int signal = SIGTERM) {
        if (l.pid <= 0) return 0;
        std::erase(others_, l.pid);
        int status = Processes::terminate(l.pid, signal);
        l.pid = -1;
        return status;
    }

    // A new, empty database in the cluster; gives its connection string.
    std::string createDatabase(const std::string& name) {
        PGconn* c = PQconnectdb(conninfo_.c_str());
        PQsetNoticeProcessor(
            c, [](void*, const char*) {}, nullptr);
        PGresult* r = PQexec(c, ("DROP DATABASE IF EXISTS " + name + "; ").c_str());
        PQclear(r);
        r = PQexec(c, ("CREATE DATABASE " + name).c_str());
        bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        std::string message = PQerrorMessage(c);
        PQclear(r);
        PQfinish(c);
        if (!ok) throw std::runtime_error("CREATE DATABASE " + name + ": " + message);
        return "host=" + dir_.string() + " dbname=" + name + " user=quorb";
    }

    // A sign-in token of the servers' local identity provider.
    services::IssuedToken issue(const std::string& provider, const std::string& account) {
        return issueLocalToken({url()}, provider, account);
    }

    void stop() {
        for (pid_t pid : others_) Processes::terminate(pid, SIGTERM);
        others_.clear();
        for (auto it = servers_.rbegin(); it != servers_.rend(); ++it) {
            Processes::terminate(it->pid, SIGTERM);
        }
        servers_.clear();
        if (postgresPid_ > 0) Processes::terminate(postgresPid_, SIGINT);  // fast shutdown
        postgresPid_ = -1;
        if (!dir_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
            dir_.clear();
        }
    }

private:
    struct Server {
        pid_t pid;
        std::string url;
    };

    TestBackend() {
        dir_ = processes_.makeFolder("quorb-pg");
        identityDir_ = dir_ / "identity";
        std::filesystem::create_directories(identityDir_);
        std::string bin = Processes::postgresBinDir();
        std::string data = (dir_ / "data").string();
        int rc = processes_.run({bin + "/initdb", "-D", data, "-U", "quorb", "--auth=trust", "-E",
                                 "UTF8", "--no-locale", "--no-sync"},
                                true, (dir_ / "initdb.log").string());
        if (rc != 0)
            throw std::runtime_error("initdb failed; see " + (dir_ / "initdb.log").string());
        postgresPid_ = processes_.spawn(
            {bin + "/postgres", "-D", data, "-k", dir_.string(), "-c", "listen_addresses=", "-c",
             "fsync=off", "-c", "synchronous_commit=off", "-c", "full_page_writes=off", "-c",
             "max_connections=200"},
            true, (dir_ / "postgres.log").string());
        conninfo_ = "host=" + dir_.string() + " dbname=postgres user=quorb";
        Processes::waitFor([&] { return PQping(conninfo_.c_str()) == PQPING_OK; }, postgresPid_,
                           "PostgreSQL did not start; see " + (dir_ / "postgres.log").string());
        startServerProcess();
    }

    void startServerProcess(const std::vector<std::string>& flags = {}) {
        auto portFile = dir_ / ("port-" + std::to_string(servers_.size()));
        // The tests' own load comes from one address, faster than a person's.
        std::vector<std::string> args = {QUORB_SERVER_BIN,
                                         "--listen",
                                         "127.0.0.1:0",
                                         "--database",
                                         conninfo_,
                                         "--identity-dir",
                                         identityDir_.string(),
                                         "--local-provider",
                                         "--admin",
                                         std::string(kAdminProvider) + ":" + kAdminAccount,
                                         "--port-file",
                                         portFile.string(),
                                         "--keep-alive-ms",
                                         "1000",
                                         "--requests-per-second",
                                         "0",
                                         // Every increment counts (no window) unless `flags`
                                         // give one: tests of counting raise one counter many
                                         // times as one person.
                                         "--count-window",
                                         "0"};
        args.insert(args.end(), flags.begin(), flags.end());
        pid_t pid = processes_.spawn(
            args, false, (dir_ / ("server-" + std::to_string(servers_.size()) + ".log")).string());
        Processes::waitFor([&] { return std::filesystem::exists(portFile); }, pid,
                           "quorb-server did not start; see its log in " + dir_.string());
        std::ifstream in(portFile);
        int port = 0;
        in >> port;
        servers_.push_back({pid, "http://127.0.0.1:" + std::to_string(port)});
    }

    std::filesystem::path dir_, identityDir_;
    Processes processes_;
    pid_t postgresPid_ = -1;
    std::string conninfo_;
    std::vector<Server> servers_;
    std::vector<pid_t> others_;
    int launched_ = 0;
};

}  // namespace quorb::test
