#include "server/Log.h"

#include "base/Percent.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <ctime>

namespace quorb::server {

namespace {

std::atomic<int> currentLevel{static_cast<int>(Log::Level::Info)};

const char* levelName(Log::Level level) {
    switch (level) {
        case Log::Level::Error:
            return "error";
        case Log::Level::Warn:
            return "warn";
        case Log::Level::Info:
            return "info";
        case Log::Level::Debug:
            return "debug";
    }
    return "?";
}

// The time in UTC with milliseconds, and the level.
void startLine(std::string& out, Log::Level level) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm utc{};
    gmtime_r(&now.tv_sec, &utc);
    char stamp[40];
    size_t n = strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(stamp + n, sizeof stamp - n, ".%03ldZ ", now.tv_nsec / 1000000);
    out += stamp;
    out += levelName(level);
    out += ' ';
}

void emit(std::string& line) {
    line += '\n';
    const char* at = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t n = ::write(STDERR_FILENO, at, left);
        if (n <= 0) return;  // nowhere to log to: the request goes on
        at += n;
        left -= static_cast<size_t>(n);
    }
}

// Printable ASCII but "%" as it is, everything else (spaces, controls, bytes past ASCII)
// percent-encoded, so that a line of the log is always one line of plain text.
void appendEscaped(std::string& out, const std::string& text) {
    out += base::percentEncode(text, "!\"#$&'()*+,/:;<=>?@[\\]^`{|}");
}

}  // namespace

bool Log::parseLevel(const std::string& name, Level& level) {
    for (Level l : {Level::Error, Level::Warn, Level::Info, Level::Debug}) {
        if (name == levelName(l)) {
            level = l;
            return true;
        }
    }
    return false;
}

void Log::setLevel(Level level) { currentLevel.store(static_cast<int>(level)); }

bool Log::enabled(Level level) {
    return static_cast<int>(level) <= currentLevel.load(std::memory_order_relaxed);
}

void Log::write(Level level, const std::string& message) {
    if (!enabled(level)) return;
    std::string line;
    line.reserve(64 + message.size());
    startLine(line, level);
    line += message;
    emit(line);
}

void Log::request(const RequestLine& r) {
    if (!enabled(Level::Info)) return;
    std::string line;
    line.reserve(160 + r.path.size());
    startLine(line, Level::Info);
    appendEscaped(line, r.method);
    line += ' ';
    appendEscaped(line, r.path);
    if (!r.queryNames.empty()) {
        line += '?';
        appendEscaped(line, r.queryNames);
    }
    char tail[96];
    std::snprintf(tail, sizeof tail, " %d %.3fms %lluB ", r.status,
                  std::chrono::duration<double, std::milli>(r.duration).count(),
                  static_cast<unsigned long long>(r.bytes));
    line += tail;
    line += r.client.empty() ? "-" : r.client;
    emit(line);
}

}  // namespace quorb::server
