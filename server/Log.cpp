#include "server/Log.h"

#include "base/Percent.h"

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>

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
    // The date and time to the second, made again when the second changes.
    thread_local time_t second = -1;
    thread_local char date[32];
    if (now.tv_sec != second) {
        tm utc{};
        gmtime_r(&now.tv_sec, &utc);
        strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &utc);
        second = now.tv_sec;
    }
    char millis[8];
    long ms = now.tv_nsec / 1000000;
    millis[0] = '.';
    millis[1] = static_cast<char>('0' + ms / 100);
    millis[2] = static_cast<char>('0' + ms / 10 % 10);
    millis[3] = static_cast<char>('0' + ms % 10);
    millis[4] = 'Z';
    millis[5] = ' ';
    millis[6] = '\0';
    out += date;
    out += millis;
    out += levelName(level);
    out += ' ';
}

void writeAll(const std::string& text) {
    const char* at = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(STDERR_FILENO, at, left);
        if (n <= 0) return;  // nowhere to log to: the request goes on
        at += n;
        left -= static_cast<size_t>(n);
    }
}

// The lines that wait for the writer's thread.
struct Writer {
    std::mutex mutex;
    std::condition_variable wake;
    std::string pending;
    bool running = false;
    bool stopping = false;
    std::thread thread;
};
Writer writer;
constexpr size_t kFlushBytes = 64 * 1024;

void emit(std::string& line, bool gathered) {
    line += '\n';
    if (gathered) {
        std::unique_lock lock(writer.mutex);
        if (writer.running) {
            writer.pending += line;
            if (writer.pending.size() < kFlushBytes) return;
            std::string out;
            out.swap(writer.pending);
            lock.unlock();
            writeAll(out);
            return;
        }
    }
    writeAll(line);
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

void Log::startWriter() {
    std::lock_guard lock(writer.mutex);
    if (writer.running) return;
    writer.running = true;
    writer.stopping = false;
    writer.thread = std::thread([] {
        pthread_setname_np(pthread_self(), "quorb-log");
        std::unique_lock lock(writer.mutex);
        for (;;) {
            writer.wake.wait_for(lock, std::chrono::milliseconds(50),
                                 [] { return writer.stopping; });
            std::string out;
            out.swap(writer.pending);
            bool last = writer.stopping;
            lock.unlock();
            if (!out.empty()) writeAll(out);
            if (last) return;
            lock.lock();
        }
    });
}

void Log::stopWriter() {
    {
        std::lock_guard lock(writer.mutex);
        if (!writer.running) return;
        writer.stopping = true;
    }
    writer.wake.notify_all();
    writer.thread.join();
    std::lock_guard lock(writer.mutex);
    writer.running = false;
    if (!writer.pending.empty()) writeAll(writer.pending);
    writer.pending.clear();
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
    emit(line, false);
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
    emit(line, true);
}

}  // namespace quorb::server
