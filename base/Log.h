#pragma once

#include <functional>
#include <string_view>

// The one way the libraries report what a person or a developer may want to know: a level, a
// short tag naming the part that speaks ("engine", "quorb services") and one line of text. Where
// the lines go is the embedder's choice: the desktop keeps its standard streams and system log;
// a phone host sends them to its own log (the JNI bridge hands them to the host activity).
namespace base {

enum class LogLevel {
    // Developer detail: the system log on the desktop.
    Debug,
    // What the program says it did: standard output on the desktop.
    Info,
    // Something went wrong and was worked around, or failed: standard error on the desktop.
    Warning,
    Error,
};

using LogSink = std::function<void(LogLevel, std::string_view tag, std::string_view message)>;

// Replaces where every line goes from now on, on every thread; an empty sink restores the
// standard one. A line being written while the sink changes goes to the old sink.
void setLogSink(LogSink sink);

// Writes one line. Safe on any thread; the sink is called on the caller's thread.
void log(LogLevel level, std::string_view tag, std::string_view message);

// The same with a printf format.
void logf(LogLevel level, const char* tag, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// The desktop's destinations: Debug to the system log under the tag, Info to standard output and
// Warning and Error to standard error, each as "tag: message".
void standardLogSink(LogLevel level, std::string_view tag, std::string_view message);

}  // namespace base
