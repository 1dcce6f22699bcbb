#pragma once

// A cluster on one machine as `make cluster` runs it, started and stopped by the test that owns
// it: three etcd members, three PostgreSQL nodes under Patroni (configured by
// server/cluster/render.sh from the deployment's own templates, on free ports) and quorb-server
// processes that find the primary through libpq's host list. Patroni's timings are shortened
// (ttl 5 s, loop_wait 1 s, retry_timeout 2 s) so that a failover is over in seconds.

#include "server/helpers/LocalToken.h"
#include "server/helpers/Processes.h"
#include "services/remote/Http.h"

#include <libpq-fe.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace quorb::test {

class PatroniCluster {
public:
    static constexpr int kNodes = 3;
    static constexpr int kPortStep = 10;

    explicit PatroniCluster(int servers) {
        _dir = _processes.makeFolder("quorb-cluster");
        _offset = freePortOffset();
        if (_processes.run(
                {"/usr/bin/env", "PORT_OFFSET=" + std::to_string(_offset),
                 "PORT_STEP=" + std::to_string(kPortStep), "TTL=5", "LOOP_WAIT=1",
                 "RETRY_TIMEOUT=2", QUORB_SOURCE_DIR "/server/cluster/render.sh", _dir.string()},
                false, log("render")) != 0) {
            throw std::runtime_error("render.sh failed; see " + log("render"));
        }
        // Rendered by this process, run by the cluster's user.
        _processes.handOver(_dir);
        // The sign-ins, this process's and the servers' (not the cluster's user's).
        _identityDir = _dir / "identity";
        std::filesystem::create_directories(_identityDir);
        _database = firstLine(_dir / "database");
        _readDatabase = firstLine(_dir / "read-database");
        for (int i = 0; i < kNodes; ++i) startEtcd(i);
        for (int i = 0; i < kNodes; ++i) startPatroni(i);
        // A primary with a synchronous standby and another standby streaming.
        Processes::waitFor(
            [&] {
                auto m = members();
                int leaders = 0, sync = 0, streaming = 0;
                for (const auto& x : m) {
                    std::string role = x.value("role", ""), state = x.value("state", "");
                    leaders += role == "leader" && state == "running";
                    sync += role == "sync_standby" && (state == "running" || state == "streaming");
                    streaming += role == "replica" && (state == "running" || state == "streaming");
                }
                return leaders == 1 && sync == 1 && streaming == 1 && scalar("SELECT 1") == "1";
            },
            -1, "the cluster did not come up; see " + _dir.string() + "/node*/patroni.log");
        for (int i = 0; i < servers; ++i) startServer();
    }

    ~PatroniCluster() {
        for (int i = 0; i < kNodes; ++i) resumeNode(i);
        for (auto& s : _servers) Processes::terminate(s.pid, SIGTERM);
        // Patroni stops its PostgreSQL; one whose Patroni was killed is stopped by its own id.
        for (auto& pid : _patroni) Processes::terminate(pid, SIGTERM);
        for (int i = 0; i < kNodes; ++i) stopOrphanedPostgres(i);
        for (auto& pid : _etcd) Processes::terminate(pid, SIGTERM);
        std::error_code ec;
        if (!std::getenv("QUORB_KEEP_TEST_CLUSTER")) std::filesystem::remove_all(_dir, ec);
    }

    // The primary wherever it is (quorb-server's --database), and where tags are read.
    const std::string& writeConninfo() const { return _database; }
    const std::string& readConninfo() const { return _readDatabase; }
    const std::string& url(size_t server) const { return _servers.at(server).url; }
    std::string serverList() const {
        std::string out;
        for (const auto& s : _servers) out += (out.empty() ? "" : ",") + s.url;
        return out;
    }
    static std::string name(int node) { return "node" + std::to_string(node + 1); }

    // Patroni's view of the members (its REST API's /cluster, asked of any node that answers).
    std::vector<nlohmann::json> members() const {
        for (int i = 0; i < kNodes; ++i) {
            services::remote::HttpRequest r;
            r.url = "http://127.0.0.1:" + std::to_string(port(8008, i)) + "/cluster";
            r.timeoutMs = 1000;
            auto answer = services::remote::perform(r);
            if (answer.status != 200) continue;
            try {
                auto body = nlohmann::json::parse(answer.body);
                if (body.contains("members"))
                    return body["members"].get<std::vector<nlohmann::json>>();
            } catch (const std::exception&) {}
        }
        return {};
    }
    // The node holding `role` ("leader", "sync_standby", "replica"); throws when none does.
    int nodeWithRole(const std::string& role) const {
        for (const auto& m : members()) {
            if (m.value("role", "") == role) return std::atoi(m.value("name", "").c_str() + 4) - 1;
        }
        throw std::runtime_error("no member is " + role);
    }

    // SIGKILL to a node's PostgreSQL (its postmaster): Patroni is left to deal with it.
    void killPostgres(int node) { ::kill(postmaster(node), SIGKILL); }
    // The node cut off: its Patroni and every process of its PostgreSQL stopped (SIGSTOP).
    void pauseNode(int node) {
        Processes::signalTree(_patroni[node], SIGSTOP);
        Processes::signalTree(postmaster(node), SIGSTOP);
        _paused[node] = true;
    }
    void resumeNode(int node) {
        if (!_paused[node]) return;
        Processes::signalTree(postmaster(node), SIGCONT);
        Processes::signalTree(_patroni[node], SIGCONT);
        _paused[node] = false;
    }
    // The whole node gone: its Patroni and its PostgreSQL killed.
    void killNode(int node) {
        pid_t pg = postmaster(node);
        Processes::terminate(_patroni[node], SIGKILL);
        _patroni[node] = -1;
        ::kill(pg, SIGKILL);
    }
    void restartNode(int node) {
        stopOrphanedPostgres(node);
        startPatroni(node);
    }
    // The etcd member that leads the others' (-1 when none answers as leader).
    int etcdLeader() const {
        for (int i = 0; i < kNodes; ++i) {
            services::remote::HttpRequest r;
            r.url = "http://127.0.0.1:" + std::to_string(port(2379, i)) + "/v2/stats/self";
            r.timeoutMs = 1000;
            auto answer = services::remote::perform(r);
            if (answer.status == 200 && answer.body.find("StateLeader") != std::string::npos) {
                return i;
            }
        }
        return -1;
    }
    void killEtcd(int member) {
        Processes::terminate(_etcd[member], SIGKILL);
        _etcd[member] = -1;
    }
    void startEtcd(int member) {
        if (static_cast<int>(_etcd.size()) <= member) _etcd.resize(member + 1, -1);
        _etcd[member] =
            _processes.spawn({"/usr/bin/etcd", "--config-file", nodeFile(member, "etcd.yml")}, true,
                             log(name(member) + "-etcd"));
    }

    // A sign-in token of the servers' local identity provider, from the first that answers.
    services::IssuedToken issue(const std::string& provider, const std::string& account) {
        std::vector<std::string> urls;
        for (const auto& s : _servers) urls.push_back(s.url);
        return issueLocalToken(urls, provider, account);
    }

    // One value of a statement on the primary ("" when it failed).
    std::string scalar(const std::string& sql) const {
        std::unique_ptr<PGconn, void (*)(PGconn*)> c(PQconnectdb(_database.c_str()), PQfinish);
        if (PQstatus(c.get()) != CONNECTION_OK) return "";
        std::unique_ptr<PGresult, void (*)(PGresult*)> r(PQexec(c.get(), sql.c_str()), PQclear);
        if (PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) == 0) return "";
        return PQgetvalue(r.get(), 0, 0);
    }

    std::string log(const std::string& name) const { return (_dir / (name + ".log")).string(); }

private:
    struct Server {
        pid_t pid = -1;
        std::string url;
    };

    int port(int base, int node) const { return base + _offset + node * kPortStep; }
    std::string nodeFile(int node, const std::string& file) const {
        return (_dir / name(node) / file).string();
    }
    pid_t postmaster(int node) const { return Processes::postmasterOf(_dir / name(node) / "pg"); }
    static std::string firstLine(const std::filesystem::path& file) {
        std::ifstream in(file);
        std::string line;
        std::getline(in, line);
        return line;
    }

    // A port offset at which every member's four ports are free (below the ephemeral range).
    int freePortOffset() {
        std::mt19937 random(std::random_device{}());
        for (int attempt = 0; attempt < 200; ++attempt) {
            int offset = 10100 + static_cast<int>(random() % 9000);
            bool free = true;
            for (int node = 0; node < kNodes && free; ++node) {
                for (int base : {2379, 2380, 5432, 8008}) {
                    free = free && portIsFree(base + offset + node * kPortStep);
                }
            }
            if (free) return offset;
        }
        throw std::runtime_error("no free ports for the cluster");
    }
    static bool portIsFree(int port) {
        int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bool ok = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(s);
        return ok;
    }

    void startPatroni(int node) {
        if (static_cast<int>(_patroni.size()) <= node) _patroni.resize(node + 1, -1);
        _patroni[node] = _processes.spawn({"/usr/bin/patroni", nodeFile(node, "patroni.yml")}, true,
                                          log(name(node) + "-patroni"));
    }

    // A PostgreSQL left by a killed Patroni: told to stop at once, waited for.
    void stopOrphanedPostgres(int node) {
        pid_t pg = postmaster(node);
        if (pg <= 0) return;
        const std::string cmdline =
            Processes::readProcFile("/proc/" + std::to_string(pg) + "/cmdline");
        if (cmdline.find(nodeFile(node, "pg")) == std::string::npos) return;
        Processes::signalTree(pg, SIGCONT);
        ::kill(pg, SIGQUIT);
        for (int i = 0; i < 500 && ::kill(pg, 0) == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    void startServer() {
        size_t index = _servers.size();
        auto portFile = _dir / ("port-" + std::to_string(index));
        pid_t pid = _processes.spawn(
            {QUORB_SERVER_BIN, "--listen", "127.0.0.1:0", "--database", _database,
             "--read-database", _readDatabase, "--database-statement-timeout-ms", "2000",
             "--identity-dir", _identityDir.string(), "--local-provider", "--admin",
             "google.com:admin", "--port-file", portFile.string(), "--keep-alive-ms", "1000",
             // The clients are on one address, and every increment counts.
             "--max-connections-per-address", "0", "--max-streams-per-address", "0",
             "--requests-per-second", "0", "--count-window", "0"},
            false, log("server-" + std::to_string(index)));
        Processes::waitFor(
            [&] { return std::filesystem::exists(portFile); }, pid,
            "quorb-server did not start; see " + log("server-" + std::to_string(index)));
        std::ifstream in(portFile);
        int got = 0;
        in >> got;
        _servers.push_back({pid, "http://127.0.0.1:" + std::to_string(got)});
    }

    Processes _processes;
    std::filesystem::path _dir, _identityDir;
    int _offset = 0;
    std::string _database, _readDatabase;
    std::vector<pid_t> _etcd, _patroni;
    bool _paused[kNodes] = {false, false, false};
    std::vector<Server> _servers;
};

}  // namespace quorb::test
