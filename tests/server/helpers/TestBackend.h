#pragma once

// A throwaway PostgreSQL cluster in a temporary folder and quorb-server processes over it, for
// the tests and benchmarks of a program: started once (on first use), stopped by process id at
// exit. The children are also told to stop (SIGTERM) when this process dies, so that a crashed
// test leaves nothing running. As root, the cluster runs as "nobody" (initdb refuses root).

#include "services/LocalIdentityProvider.h"

#include <fcntl.h>
#include <grp.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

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

    // Another server over the same database; gives its address.
    std::string startServer() {
        startServerProcess();
        return servers_.back().url;
    }

    // A sign-in token of the local identity provider the servers verify against.
    services::IssuedToken issue(const std::string& provider, const std::string& account) {
        services::LocalIdentityProvider idp(identityDir_);
        return idp.issueToken(provider, {account, account, account + "@example.org", "", ""});
    }

    void stop() {
        for (auto it = servers_.rbegin(); it != servers_.rend(); ++it) terminate(it->pid, SIGTERM);
        servers_.clear();
        if (postgresPid_ > 0) terminate(postgresPid_, SIGINT);  // fast shutdown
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
        std::string pattern = (std::filesystem::temp_directory_path() / "quorb-pg-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
        dir_ = pattern;
        identityDir_ = dir_ / "identity";
        std::filesystem::create_directories(identityDir_);
        if (::geteuid() == 0) {
            passwd* nobody = ::getpwnam("nobody");
            if (!nobody) throw std::runtime_error("no user nobody to run PostgreSQL as");
            runAs_ = nobody->pw_uid;
            runAsGroup_ = nobody->pw_gid;
            if (::chown(dir_.c_str(), runAs_, runAsGroup_) != 0) {
                throw std::runtime_error("cannot hand the cluster folder to nobody");
            }
        }
        std::string bin = postgresBinDir();
        std::string data = (dir_ / "data").string();
        int rc = run({bin + "/initdb", "-D", data, "-U", "quorb", "--auth=trust", "-E", "UTF8",
                      "--no-locale", "--no-sync"},
                     true, (dir_ / "initdb.log").string(), true);
        if (rc != 0)
            throw std::runtime_error("initdb failed; see " + (dir_ / "initdb.log").string());
        postgresPid_ =
            spawn({bin + "/postgres", "-D", data, "-k", dir_.string(), "-c",
                   "listen_addresses=", "-c", "fsync=off", "-c", "synchronous_commit=off", "-c",
                   "full_page_writes=off", "-c", "max_connections=200"},
                  true, (dir_ / "postgres.log").string());
        conninfo_ = "host=" + dir_.string() + " dbname=postgres user=quorb";
        waitFor([&] { return PQping(conninfo_.c_str()) == PQPING_OK; }, postgresPid_,
                "PostgreSQL did not start; see " + (dir_ / "postgres.log").string());
        startServerProcess();
    }

    static std::string postgresBinDir() {
        std::vector<std::filesystem::path> found;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
            if (std::filesystem::exists(e.path() / "bin" / "initdb")) found.push_back(e.path());
        }
        if (found.empty()) throw std::runtime_error("PostgreSQL is not installed (postgresql)");
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
            return std::atoi(a.filename().c_str()) < std::atoi(b.filename().c_str());
        });
        return (found.back() / "bin").string();
    }

    void startServerProcess() {
        auto portFile = dir_ / ("port-" + std::to_string(servers_.size()));
        pid_t pid = spawn(
            {QUORB_SERVER_BIN, "--listen", "127.0.0.1:0", "--database", conninfo_, "--identity-dir",
             identityDir_.string(), "--admin", std::string(kAdminProvider) + ":" + kAdminAccount,
             "--port-file", portFile.string(), "--keep-alive-ms", "1000"},
            false, (dir_ / ("server-" + std::to_string(servers_.size()) + ".log")).string());
        waitFor([&] { return std::filesystem::exists(portFile); }, pid,
                "quorb-server did not start; see its log in " + dir_.string());
        std::ifstream in(portFile);
        int port = 0;
        in >> port;
        servers_.push_back({pid, "http://127.0.0.1:" + std::to_string(port)});
    }

    template <class Ready>
    void waitFor(Ready ready, pid_t pid, const std::string& message) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!ready()) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid ||
                std::chrono::steady_clock::now() > deadline) {
                throw std::runtime_error(message);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // Starts a program; as the cluster's user when `asCluster`. Gives its process id.
    pid_t spawn(const std::vector<std::string>& args, bool asCluster, const std::string& log) {
        // Everything the child needs is made before the fork: it only calls what is safe there.
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t parent = ::getpid();
        pid_t pid = ::fork();
        if (pid < 0) throw std::runtime_error("fork failed");
        if (pid == 0) {
            if (asCluster && runAs_ != 0) {
                if (::setgid(runAsGroup_) != 0 || ::setgroups(0, nullptr) != 0 ||
                    ::setuid(runAs_) != 0) {
                    ::_exit(126);
                }
            }
            // After the change of user, which clears it: stop when the test process dies.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) ::_exit(0);
            int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out >= 0) {
                ::dup2(out, 1);
                ::dup2(out, 2);
            }
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        return pid;
    }

    int run(const std::vector<std::string>& args, bool asCluster, const std::string& log,
            bool wait) {
        pid_t pid = spawn(args, asCluster, log);
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static void terminate(pid_t pid, int signal) {
        if (pid <= 0) return;
        ::kill(pid, signal);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }

    std::filesystem::path dir_, identityDir_;
    uid_t runAs_ = 0;
    gid_t runAsGroup_ = 0;
    pid_t postgresPid_ = -1;
    std::string conninfo_;
    std::vector<Server> servers_;
};

}  // namespace quorb::test
