#pragma once

#include "backend/contract/Analytics.h"
#include "services/SerialExecutor.h"

#include <filesystem>
#include <memory>
#include <string>

namespace quorb::services {

// Appends each event as one JSON line to a log file:
//   {"time":1766462400123,"session":"9f3c...","name":"TAG","params":{"SEARCH":"abc"}}
// The session is random per app instance. Writing happens on a worker thread.
class EmbeddedAnalytics : public backend::Analytics {
public:
    explicit EmbeddedAnalytics(const std::filesystem::path& logFile);
    ~EmbeddedAnalytics() override;

    void log(const std::string& name, const std::string& parameterName,
             const std::string& parameterValue) override;

    const std::string& session() const { return session_; }
    void waitIdle();

private:
    std::filesystem::path file_;
    std::string session_;
    std::unique_ptr<SerialExecutor> worker_;
};

}  // namespace quorb::services
