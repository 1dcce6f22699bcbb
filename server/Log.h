#pragma once

#include <chrono>
#include <string>

namespace quorb::server {

// The server's log: one line per entry on standard error; lines from several threads never mix.
// Between startWriter and stopWriter, request lines are gathered and written together at least
// every 50 ms (one system call for many lines); every other line is written at once.
//   2027-01-03T22:58:01.042Z info GET /v1/db/tags?orderByChild&equalTo 200 0.412ms 123B 127.0.0.1
class Log {
public:
    enum class Level { Error = 0, Warn = 1, Info = 2, Debug = 3 };

    // "error", "warn", "info" or "debug"; false for anything else.
    static bool parseLevel(const std::string& name, Level& level);
    static void setLevel(Level level);
    static void startWriter();
    // Writes what waits, and stops the writer's thread.
    static void stopWriter();
    static bool enabled(Level level);
    static void write(Level level, const std::string& message);

    struct RequestLine {
        const std::string& method;
        const std::string& path;        // decoded
        const std::string& queryNames;  // "a&b", already without the values
        int status;
        std::chrono::nanoseconds duration;
        uint64_t bytes;
        const std::string& client;
    };
    // The request's line at level info. The path's characters other than printable ASCII (a
    // decoded path may hold anything, a line break among them) are written as %XX.
    static void request(const RequestLine& line);
};

}  // namespace quorb::server
