#include "services/EmbeddedServices.h"

#include "base/AtomicFile.h"
#include "base/Log.h"

#include "backend/contract/App.h"
#include "services/EmbeddedAnalytics.h"
#include "services/EmbeddedAuth.h"
#include "services/EmbeddedDatabase.h"
#include "services/EmbeddedRemoteConfig.h"
#include "services/EmbeddedStorage.h"
#include "services/FaultInjector.h"

#include <cstdio>

namespace quorb::services {

namespace fs = std::filesystem;

fs::path defaultSeedDir() {
    fs::path built = fs::path(QUORB_ASSET_DIR) / "seed";
    if (fs::is_directory(built)) return built;
    return fs::path(QUORB_SOURCE_DIR) / "data" / "seed";
}

backend::AppServices createEmbeddedServices(const EmbeddedOptions& options) {
    fs::path dir = options.dataDir;
    // The folder holds sign-in data (mail addresses, phone numbers): this user's only.
    try {
        base::createPrivateFolder(dir);
    } catch (const std::exception& e) {
        base::log(base::LogLevel::Error, "quorb services", e.what());
    }
    auto faults = std::make_shared<FaultInjector>();
    backend::AppServices s;
    s.database =
        std::make_shared<EmbeddedDatabase>(dir / "database.sqlite", faults, options.seedDir);
    s.auth = std::make_shared<EmbeddedAuth>(dir, faults);
    s.storage = std::make_shared<EmbeddedStorage>(
        dir / "storage", options.bucketHost.empty() ? kDefaultBucketHost : options.bucketHost,
        faults);
    fs::path source = options.remoteConfigSource.empty() ? dir / "remote-config" / "source.json"
                                                         : options.remoteConfigSource;
    s.remoteConfig = std::make_shared<EmbeddedRemoteConfig>(dir / "remote-config", source, faults);
    s.analytics = std::make_shared<EmbeddedAnalytics>(dir / "analytics.jsonl");
    return s;
}

namespace {
backend::AppServices servicesFor(const EmbeddedOptions& base, backend::AppOptions& app) {
    EmbeddedOptions options = base;
    if (!app.dataDir.empty()) options.dataDir = app.dataDir;
    if (!app.storageBucket.empty()) options.bucketHost = app.storageBucket;
    if (options.bucketHost.empty()) options.bucketHost = kDefaultBucketHost;
    app.dataDir = options.dataDir.string();
    app.storageBucket = options.bucketHost;
    return createEmbeddedServices(options);
}
}  // namespace

void installEmbeddedServices(const EmbeddedOptions& options) {
    backend::App::setServicesFactory(
        [options](backend::AppOptions& app) { return servicesFor(options, app); });
}

std::unique_ptr<backend::App> createEmbeddedApp(const EmbeddedOptions& options) {
    backend::AppOptions app;
    auto services = servicesFor(options, app);
    return std::unique_ptr<backend::App>(
        backend::App::createWithServices(app, std::move(services)));
}

FaultInjector* faultInjector(backend::App* app) {
    if (!app) return nullptr;
    auto* db = dynamic_cast<EmbeddedDatabase*>(app->database());
    return db ? &db->faults() : nullptr;
}

}  // namespace quorb::services
