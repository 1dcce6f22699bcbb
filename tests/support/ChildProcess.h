#pragma once

// A program run by a test: its arguments, extra environment, standard output and error kept in
// files, its exit status. For tests of the programs the build makes (quorb, tools).

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace quorb::testing {

class ChildProcess {
public:
    // Starts `arguments[0]` with the rest; `environment` is added to (or replaces in) this
    // process's environment. Output goes to files in a fresh temporary folder.
    ChildProcess(std::vector<std::string> arguments,
                 std::map<std::string, std::string> environment = {});
    // Kills the process when it still runs, and removes the output files.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return _pid > 0; }
    int pid() const { return _pid; }
    void signal(int number) const;
    // Waits for the end: the exit status, or -signal when a signal ended it; -1000 when it did
    // not end within `seconds` (it is killed then).
    int wait(double seconds = 60.0);
    // Still running.
    bool running();

    std::string output() const;
    std::string errors() const;

private:
    int _pid = -1;
    int _status = 0;
    bool _ended = false;
    std::filesystem::path _dir;
};

}  // namespace quorb::testing
