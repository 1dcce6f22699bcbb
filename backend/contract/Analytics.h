#pragma once

#include <string>

namespace quorb::backend {

class App;

// Analytics: named events with one parameter, recorded with their time and the session.
class Analytics {
public:
    virtual ~Analytics() = default;

    // Starts analytics for the app instance; `logEvent` below then records through it.
    static Analytics* initialize(App* app);
    static Analytics* getInstance(App* app);

    // Records an event through the most recently initialised app instance; nothing before that.
    // Never blocks on the log's file.
    static void logEvent(const std::string& name, const std::string& parameterName,
                         const std::string& parameterValue);

    // Whether `logEvent` records at all. Off, events are dropped before they reach any
    // implementation: nothing is written or sent. On until switched off.
    static void setCollectionEnabled(bool enabled);
    static bool isCollectionEnabled();

    virtual void log(const std::string& name, const std::string& parameterName,
                     const std::string& parameterValue) = 0;
};

}  // namespace quorb::backend
