#include "backend/contract/App.h"

#include "backend/contract/Analytics.h"
#include "backend/contract/Auth.h"
#include "backend/contract/Database.h"
#include "backend/contract/RemoteConfig.h"
#include "backend/contract/Storage.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace quorb::backend {

namespace {

struct Registry {
    std::mutex mutex;
    AppServicesFactory factory;
    std::vector<App*> apps;                // alive instances, oldest first
    std::shared_ptr<Analytics> analytics;  // what Analytics::logEvent records through
    App* analyticsApp = nullptr;
};

Registry& registry() {
    static Registry* r = new Registry();  // never destroyed: usable until the process ends
    return *r;
}

}  // namespace

App* App::create(const AppOptions& options, void* jniEnv, void* activity) {
    AppServicesFactory factory;
    {
        std::lock_guard lock(registry().mutex);
        factory = registry().factory;
    }
    if (!factory) return nullptr;
    AppOptions effective = options;
    AppServices services = factory(effective);
    App* app = new App(std::move(effective), std::move(services), jniEnv, activity);
    std::lock_guard lock(registry().mutex);
    registry().apps.push_back(app);
    return app;
}

App* App::createWithServices(const AppOptions& options, AppServices services) {
    App* app = new App(options, std::move(services), nullptr, nullptr);
    std::lock_guard lock(registry().mutex);
    registry().apps.push_back(app);
    return app;
}

App* App::getInstance() {
    std::lock_guard lock(registry().mutex);
    return registry().apps.empty() ? nullptr : registry().apps.back();
}

void App::setServicesFactory(AppServicesFactory factory) {
    std::lock_guard lock(registry().mutex);
    registry().factory = std::move(factory);
}

App::App(AppOptions options, AppServices services, void* jniEnv, void* activity)
    : options_(std::move(options)),
      services_(std::move(services)),
      jniEnv_(jniEnv),
      activity_(activity) {}

App::~App() {
    std::shared_ptr<Analytics> released;
    {
        std::lock_guard lock(registry().mutex);
        auto& apps = registry().apps;
        apps.erase(std::remove(apps.begin(), apps.end(), this), apps.end());
        if (registry().analyticsApp == this) {
            released = std::move(registry().analytics);
            registry().analyticsApp = nullptr;
        }
    }
    // Services go in the reverse order of their use by each other: nothing uses analytics or the
    // remote configuration, storage and sign-in stand alone, the database last.
    released.reset();
    services_.analytics.reset();
    services_.remoteConfig.reset();
    services_.storage.reset();
    services_.auth.reset();
    services_.database.reset();
}

Auth* Auth::getAuth(App* app) { return app ? app->auth() : nullptr; }

RemoteConfig* RemoteConfig::getInstance(App* app) { return app ? app->remoteConfig() : nullptr; }

Analytics* Analytics::getInstance(App* app) { return app ? app->analytics() : nullptr; }

Analytics* Analytics::initialize(App* app) {
    if (!app) return nullptr;
    std::lock_guard lock(registry().mutex);
    registry().analytics = app->services().analytics;
    registry().analyticsApp = app;
    return app->analytics();
}

namespace {
std::atomic<bool> analyticsCollection{true};
}

void Analytics::setCollectionEnabled(bool enabled) { analyticsCollection = enabled; }

bool Analytics::isCollectionEnabled() { return analyticsCollection; }

void Analytics::logEvent(const std::string& name, const std::string& parameterName,
                         const std::string& parameterValue) {
    if (!analyticsCollection) return;
    std::shared_ptr<Analytics> analytics;
    {
        std::lock_guard lock(registry().mutex);
        analytics = registry().analytics;
    }
    if (analytics) analytics->log(name, parameterName, parameterValue);
}

}  // namespace quorb::backend
