#pragma once

#include <functional>
#include <memory>
#include <string>

namespace quorb::backend {

class Analytics;
class Auth;
class Database;
class RemoteConfig;
class Storage;

// The configuration of an app instance. Empty fields take the implementation's defaults.
struct AppOptions {
    std::string name = "[DEFAULT]";
    // The host name of the file storage bucket: every download address of a stored picture holds
    // it, which is how the app recognises its own pictures.
    std::string storageBucket;
    // Where an embedded implementation keeps its data.
    std::string dataDir;
};

// The services an implementation gives one app instance.
struct AppServices {
    std::shared_ptr<Database> database;
    std::shared_ptr<Auth> auth;
    std::shared_ptr<Storage> storage;
    std::shared_ptr<RemoteConfig> remoteConfig;
    std::shared_ptr<Analytics> analytics;
};

// Builds the services of a new app instance; may fill in the options' defaults.
using AppServicesFactory = std::function<AppServices(AppOptions& options)>;

// One client app instance: every service is reached through it. The process (the desktop main,
// a test) installs the implementation with `setServicesFactory` before the app creates its
// instance; the app never names the implementation.
class App {
public:
    // Creates an instance with the installed factory; null when none is installed. The caller owns
    // it. The JNI environment and activity are kept for an implementation that needs them.
    static App* create(const AppOptions& options = AppOptions(), void* jniEnv = nullptr,
                       void* activity = nullptr);
    // Creates an instance over services built by the caller (tests, tools), without the factory.
    static App* createWithServices(const AppOptions& options, AppServices services);
    // The most recently created instance that is still alive, or null.
    static App* getInstance();

    static void setServicesFactory(AppServicesFactory factory);

    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    const AppOptions& options() const { return options_; }
    void* jniEnv() const { return jniEnv_; }
    void* activity() const { return activity_; }

    Database* database() const { return services_.database.get(); }
    Auth* auth() const { return services_.auth.get(); }
    Storage* storage() const { return services_.storage.get(); }
    RemoteConfig* remoteConfig() const { return services_.remoteConfig.get(); }
    Analytics* analytics() const { return services_.analytics.get(); }
    const AppServices& services() const { return services_; }

private:
    App(AppOptions options, AppServices services, void* jniEnv, void* activity);

    AppOptions options_;
    AppServices services_;
    void* jniEnv_ = nullptr;
    void* activity_ = nullptr;
};

}  // namespace quorb::backend
