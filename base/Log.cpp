#include "base/Log.h"

#include <syslog.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

namespace base {

namespace {

struct SinkSlot {
    std::mutex mutex;
    std::shared_ptr<const LogSink> sink;
};

// NOTE: never destroyed, so that a line written while the process exits (a static object's
// destructor, a worker that is being stopped) still finds a sink.
SinkSlot& slot() {
    static SinkSlot* const s = new SinkSlot;
    return *s;
}

std::shared_ptr<const LogSink> currentSink() {
    std::lock_guard lock(slot().mutex);
    return slot().sink;
}

}  // namespace

void setLogSink(LogSink sink) {
    auto next = sink ? std::make_shared<const LogSink>(std::move(sink)) : nullptr;
    std::lock_guard lock(slot().mutex);
    // The old sink is released outside the lock: its captures may log as they go.
    std::swap(slot().sink, next);
}

void log(LogLevel level, std::string_view tag, std::string_view message) {
    // NOTE: the sink is called outside the lock, so that it may log or replace itself.
    if (auto sink = currentSink())
        (*sink)(level, tag, message);
    else
        standardLogSink(level, tag, message);
}

void logf(LogLevel level, const char* tag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(length > 0 ? size_t(length) : 0, '\0');
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    log(level, tag, text);
}

void standardLogSink(LogLevel level, std::string_view tag, std::string_view message) {
    const std::string line =
        tag.empty() ? std::string(message) : std::string(tag) + ": " + std::string(message);
    switch (level) {
        case LogLevel::Debug: {
            // openlog keeps the ident's pointer: one thread at a time between open and close.
            static std::mutex syslogMutex;
            std::lock_guard lock(syslogMutex);
            const std::string ident(tag);
            openlog(ident.c_str(), LOG_PID, LOG_USER);
            syslog(LOG_DEBUG, "%s", std::string(message).c_str());
            closelog();
            break;
        }
        case LogLevel::Info:
            // One write per line, flushed, so that a reader of the stream sees each line as it
            // happens.
            std::fprintf(stdout, "%s\n", line.c_str());
            std::fflush(stdout);
            break;
        case LogLevel::Warning:
        case LogLevel::Error:
            std::fprintf(stderr, "%s\n", line.c_str());
            break;
    }
}

}  // namespace base
