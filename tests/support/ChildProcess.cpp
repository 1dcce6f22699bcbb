/*
 * Runs a program through posix_spawn, with its input from /dev/null and its output and errors sent
 * to two files in a temporary folder. The constructor spawns, running() polls and reaps, wait()
 * loops on running() until the end or the deadline, and output() and errors() read the files back.
 * _pid stays -1 when nothing was started, and _ended marks a child already reaped, whose pid must
 * not be waited for again.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace quorb::testing {

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

ChildProcess::ChildProcess(std::vector<std::string> arguments,
                           std::map<std::string, std::string> environment) {
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/quorb-child-XXXXXX";
    if (!mkdtemp(pattern) || arguments.empty()) return;
    _dir = pattern;

    // Keyed by name, so a given variable replaces the inherited one instead of standing beside it.
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq) env[std::string(*e, size_t(eq - *e))] = eq + 1;
    }
    for (auto& [k, v] : environment) env[k] = v;
    std::vector<std::string> envText;
    for (auto& [k, v] : env) envText.push_back(k + "=" + v);
    // envp points into the strings of envText, so it is filled only once envText has stopped
    // growing.
    std::vector<char*> envp;
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (_dir / "out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (_dir / "err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) _pid = pid;
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
    if (running()) {
        ::kill(_pid, SIGKILL);
        wait();
    }
    if (!_dir.empty()) {
        std::error_code ignored;
        fs::remove_all(_dir, ignored);
    }
}

void ChildProcess::signal(int number) const {
    if (_pid > 0) ::kill(_pid, number);
}

bool ChildProcess::running() {
    if (_pid <= 0 || _ended) return false;
    int status = 0;
    // With WNOHANG the call returns 0 while the child lives. The status can be collected only
    // once, so it is kept for wait().
    if (waitpid(_pid, &status, WNOHANG) == _pid) {
        _ended = true;
        _status = status;
        return false;
    }
    return true;
}

int ChildProcess::wait(double seconds) {
    if (_pid <= 0) return -1000;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (running()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(_pid, SIGKILL);
            waitpid(_pid, &_status, 0);
            _ended = true;
            return -1000;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Exit code 3 gives 3; an end by SIGKILL, signal 9, gives -9.
    if (WIFEXITED(_status)) return WEXITSTATUS(_status);
    if (WIFSIGNALED(_status)) return -WTERMSIG(_status);
    return -1000;
}

std::string ChildProcess::output() const { return readAll(_dir / "out"); }

std::string ChildProcess::errors() const { return readAll(_dir / "err"); }

}  // namespace quorb::testing
