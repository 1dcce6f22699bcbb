#pragma once

#include "backend/contract/App.h"

#include <filesystem>
#include <memory>
#include <string>

namespace quorb::services::remote {

// The services of an app instance over quorb-server at `url` ("http://127.0.0.1:8787").
// `dataDir` (optional) keeps the signed-in session and the activated configuration.
struct RemoteOptions {
    std::string url;
    std::filesystem::path dataDir;
};

backend::AppServices createRemoteServices(const RemoteOptions& options);

// Makes backend::App::create build remote services: what `quorb --backend=URL` calls instead
// of services::installEmbeddedServices. AppOptions.dataDir, when set, takes precedence.
void installRemoteServices(const std::string& url, const std::filesystem::path& dataDir = {});

// An app instance over remote services, without the process-wide factory (tests, tools).
std::unique_ptr<backend::App> createRemoteApp(const RemoteOptions& options);

}  // namespace quorb::services::remote
