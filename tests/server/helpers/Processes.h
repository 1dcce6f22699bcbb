#pragma once

// Child processes of a test program: started with their output in a log file, told to stop
// (SIGTERM) when the test process dies so that a crashed test leaves nothing running, and, for
// PostgreSQL, run as "nobody" when the tests run as root (initdb refuses root).

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quorb::test {

class Processes {
public:
    // A new temporary folder, handed to the cluster's user.
    std::filesystem::path makeFolder(const std::string& prefix) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
        if (::geteuid() == 0) {
            passwd* nobody = ::getpwnam("nobody");
            if (!nobody) throw std::runtime_error("no user nobody to run PostgreSQL as");
            runAs_ = nobody->pw_uid;
            runAsGroup_ = nobody->pw_gid;
            if (::chown(pattern.c_str(), runAs_, runAsGroup_) != 0) {
                throw std::runtime_error("cannot hand the cluster folder to nobody");
            }
        }
        return pattern;
    }

    // A folder inside one made by makeFolder, for the cluster's user too.
    std::filesystem::path makeSubfolder(const std::filesystem::path& path) {
        std::filesystem::create_directories(path);
        if (runAs_ != 0 && ::chown(path.c_str(), runAs_, runAsGroup_) != 0) {
            throw std::runtime_error("cannot hand " + path.string() + " to nobody");
        }
        return path;
    }

    // Hands a folder made inside one from makeFolder, and everything in it, to the cluster's user.
    void handOver(const std::filesystem::path& path) {
        if (runAs_ == 0) return;
        if (::chown(path.c_str(), runAs_, runAsGroup_) != 0) {
            throw std::runtime_error("cannot hand " + path.string() + " to nobody");
        }
        for (const auto& e : std::filesystem::recursive_directory_iterator(path)) {
            if (::lchown(e.path().c_str(), runAs_, runAsGroup_) != 0) {
                throw std::runtime_error("cannot hand " + e.path().string() + " to nobody");
            }
        }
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

    // Waits until `ready`, at most 60 s; throws `message` when `pid` ended first.
    template <class Ready>
    static void waitFor(Ready ready, pid_t pid, const std::string& message) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!ready()) {
            int status = 0;
            if ((pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid) ||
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
            int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (out >= 0) {
                ::dup2(out, 1);
                ::dup2(out, 2);
            }
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        return pid;
    }

    // Runs a program to its end; gives its exit status (-1 when it did not exit).
    int run(const std::vector<std::string>& args, bool asCluster, const std::string& log) {
        pid_t pid = spawn(args, asCluster, log);
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Signals a child and waits for its end; gives its wait status.
    static int terminate(pid_t pid, int signal) {
        if (pid <= 0) return 0;
        ::kill(pid, signal);
        int status = 0;
        ::waitpid(pid, &status, 0);
        return status;
    }

    // Signals a process and every process under it, the parent first (SIGSTOP: nothing of it
    // runs any more, as when its machine is cut off; SIGCONT: it goes on).
    static void signalTree(pid_t pid, int signal) {
        if (pid <= 0) return;
        ::kill(pid, signal);
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
            pid_t child = std::atoi(e.path().filename().c_str());
            if (child > 0 && parentOf(child) == pid) signalTree(child, signal);
        }
    }

    // A file under /proc, whole; what was read before an error (a process that ends while it is
    // read makes read() fail with ESRCH, which a stream buffer's iterator would throw).
    static std::string readProcFile(const std::string& path) {
        std::string text;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return text;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<size_t>(n));
        ::close(fd);
        return text;
    }

    // The process id in the first line of a PostgreSQL data folder's postmaster.pid (-1: none).
    static pid_t postmasterOf(const std::filesystem::path& dataDir) {
        std::ifstream in(dataDir / "postmaster.pid");
        pid_t pid = -1;
        return in >> pid ? pid : -1;
    }

private:
    static pid_t parentOf(pid_t pid) {
        // /proc/PID/stat: "PID (NAME) STATE PPID ..."; NAME may hold spaces and parentheses.
        const std::string stat = readProcFile("/proc/" + std::to_string(pid) + "/stat");
        auto close = stat.rfind(')');
        if (close == std::string::npos || close + 4 >= stat.size()) return -1;
        return std::atoi(stat.c_str() + close + 4);
    }

    uid_t runAs_ = 0;
    gid_t runAsGroup_ = 0;
};

}  // namespace quorb::test
