#include "services/EmbeddedAnalytics.h"

#include "services/Random.h"

#include <nlohmann/json.hpp>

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
        std::ofstream out(file_, std::ios::app | std::ios::binary);
        out << text;
        out.flush();
        if (!out) std::fprintf(stderr, "quorb services: cannot append to %s\n", file_.c_str());
    });
}

void EmbeddedAnalytics::waitIdle() { worker_->drain(); }

}  // namespace quorb::services
