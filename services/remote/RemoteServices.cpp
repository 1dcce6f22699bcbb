#include "services/remote/RemoteServices.h"

#include "services/remote/RemoteAuth.h"
#include "services/remote/RemoteConfigAndAnalytics.h"
#include "services/remote/RemoteDatabase.h"
#include "services/remote/RemoteStorage.h"

namespace quorb::services::remote {

backend::AppServices createRemoteServices(const RemoteOptions& options) {
    if (!options.dataDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options.dataDir, ec);
    }
    auto session = std::make_shared<RemoteSession>(options.url, options.dataDir);
    backend::AppServices s;
    s.database = std::make_shared<RemoteDatabase>(session);
    s.auth = std::make_shared<RemoteAuth>(session);
    s.storage = std::make_shared<RemoteStorage>(session);
    s.remoteConfig = std::make_shared<RemoteRemoteConfig>(session, options.dataDir);
    s.analytics = std::make_shared<RemoteAnalytics>(session);
    return s;
}

namespace {
backend::AppServices servicesFor(RemoteOptions options, backend::AppOptions& app) {
    if (!app.dataDir.empty()) options.dataDir = app.dataDir;
    app.dataDir = options.dataDir.string();
    auto services = createRemoteServices(options);
    app.storageBucket = services.storage->bucketHost();
    return services;
}
}  // namespace

void installRemoteServices(const std::string& url, const std::filesystem::path& dataDir) {
    RemoteOptions options{url, dataDir};
    backend::App::setServicesFactory(
        [options](backend::AppOptions& app) { return servicesFor(options, app); });
}

std::unique_ptr<backend::App> createRemoteApp(const RemoteOptions& options) {
    backend::AppOptions app;
    auto services = servicesFor(options, app);
    return std::unique_ptr<backend::App>(
        backend::App::createWithServices(app, std::move(services)));
}

}  // namespace quorb::services::remote
