#pragma once

#include "backend/contract/App.h"

#include <filesystem>
#include <memory>
#include <string>

namespace quorb::services {

class FaultInjector;

inline constexpr const char* kDefaultBucketHost = "storage.quorb.localhost";

// Where and how the embedded services keep their data. Everything lives in `dataDir`:
//   database.sqlite      the realtime database (SQLite, WAL)
//   auth.sqlite          sign-in: local accounts, hashed tokens, the session
//   storage/             the file storage bucket
//   remote-config/       source.json (the configuration source), fetched.json, active.json
//   analytics.jsonl      one JSON line per event
struct EmbeddedOptions {
    EmbeddedOptions() = default;
    EmbeddedOptions(std::filesystem::path dir) : dataDir(std::move(dir)) {}

    std::filesystem::path dataDir;
    // Seed data loaded into an empty database when it is first opened; empty for none.
    std::filesystem::path seedDir;
    // The bucket host of download addresses.
    std::string bucketHost = kDefaultBucketHost;
    // The remote configuration source; empty for dataDir/remote-config/source.json.
    std::filesystem::path remoteConfigSource;
};

// The seed folder laid out with the built assets (build/assets/seed), or the source tree's
// data/seed when the assets are not built; for the desktop main and tests.
std::filesystem::path defaultSeedDir();

// The services of one app instance over the data folder. AppOptions fields that are set
// (dataDir, storageBucket) take precedence over `options`.
backend::AppServices createEmbeddedServices(const EmbeddedOptions& options);

// Makes backend::App::create build embedded services with these options.
void installEmbeddedServices(const EmbeddedOptions& options);

// An app instance over embedded services, without the process-wide factory (tests, tools).
std::unique_ptr<backend::App> createEmbeddedApp(const EmbeddedOptions& options);

// The fault injection of an app instance made by the embedded services; null for another app.
FaultInjector* faultInjector(backend::App* app);

}  // namespace quorb::services
