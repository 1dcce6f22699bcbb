#include "services/EmbeddedAnalytics.h"

#include "base/Log.h"
#include "services/Random.h"

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>

namespace quorb::services {

EmbeddedAnalytics::EmbeddedAnalytics(const std::filesystem::path& logFile)
    : file_(logFile),
      session_(randomHex(8)),
      worker_(std::make_unique<SerialExecutor>("quorb-analytics")) {}

EmbeddedAnalytics::~EmbeddedAnalytics() { worker_->stop(); }

void EmbeddedAnalytics::log(const std::string& name, const std::string& parameterName,
                            const std::string& parameterValue) {
    auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
    nlohmann::json line = {{"time", now},
                           {"session", session_},
                           {"name", name},
                           {"params", {{parameterName, parameterValue}}}};
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    worker_->post([this, text = std::move(text)] {
        // The log holds searched names: readable by this user only, from its creation on.
        int fd = ::open(file_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        bool written = fd >= 0 && ::fchmod(fd, 0600) == 0 &&
                       ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        if (fd >= 0) ::close(fd);
        if (!written)
            base::logf(base::LogLevel::Error, "quorb services", "cannot append to %s",
                       file_.c_str());
    });
}

void EmbeddedAnalytics::waitIdle() { worker_->drain(); }

}  // namespace quorb::services
