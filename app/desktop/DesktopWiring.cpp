#include "app/desktop/DesktopWiring.h"

#include "backend/contract/App.h"
#include "services/remote/RemoteServices.h"
#include "services/remote/ServerLocalAccounts.h"
#include "engine/core/KeyValueStore.h"
#include "engine/render/Resources.h"
#include "host/desktop/DesktopHost.h"
#include "platform/NativeLaunchersHelper.h"
#include "platform/QuorbHelper.h"
#include "base/AtomicFile.h"
#include "services/EmbeddedServices.h"
#include "services/TreeStore.h"

#include <cstdlib>
#include <system_error>

namespace quorb {

namespace fs = std::filesystem;

namespace {

fs::path xdgFolder(const char* variable, const char* fallbackUnderHome) {
    const char* value = std::getenv(variable);
    if (value && *value == '/') return fs::path(value);
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : ".") / fallbackUnderHome;
}

// What the wiring replaced, to put back.
struct Previous {
    std::string twitterDomain;
    std::string instagramDomain;
    bool saved = false;
};

Previous& previous() {
    static Previous p;
    return p;
}

}  // namespace

fs::path DesktopWiring::defaultDataDir() {
    return xdgFolder("XDG_DATA_HOME", ".local/share") / "quorb";
}

fs::path DesktopWiring::defaultConfigFile() {
    return xdgFolder("XDG_CONFIG_HOME", ".config") / "quorb" / "config.json";
}

std::shared_ptr<DesktopHost> installDesktopWiring(const DesktopWiring& wiring, std::string* error) {
    // The folder holds the session and what the person searched: theirs only from the start.
    std::error_code ec;
    try {
        base::createPrivateFolder(wiring.dataDir);
    } catch (const fs::filesystem_error& e) {
        ec = e.code();
    }
    if (ec || !fs::is_directory(wiring.dataDir)) {
        if (error) *error = wiring.dataDir.string() + ": cannot make the data folder";
        return nullptr;
    }

    if (!wiring.backendAddress.empty()) {
        services::remote::installRemoteServices(wiring.backendAddress, wiring.dataDir);
    } else {
        // A folder of a later version is left as it is, untouched.
        if (auto why = services::TreeStore::laterLayout(wiring.dataDir / "database.sqlite");
            !why.empty()) {
            if (error) *error = wiring.dataDir.string() + ": " + why;
            return nullptr;
        }
        services::EmbeddedOptions options(wiring.dataDir);
        options.seedDir = wiring.seedDir;
        if (!wiring.deployment.storageBucketHost.empty())
            options.bucketHost = wiring.deployment.storageBucketHost;
        services::installEmbeddedServices(options);
    }

    engine::KeyValueStore::getInstance()->setFilePath((wiring.dataDir / "settings.json").string());
    engine::Resources::instance().setWritablePath(wiring.dataDir.string());

    DeploymentSettings::install(wiring.deployment);
    Previous& saved = previous();
    if (!saved.saved) {
        saved.twitterDomain = NativeLaunchersHelper::twitterDomain();
        saved.instagramDomain = NativeLaunchersHelper::instagramDomain();
        saved.saved = true;
    }
    NativeLaunchersHelper::setWebDomains(
        wiring.deployment.twitterDomain.empty() ? saved.twitterDomain
                                                : wiring.deployment.twitterDomain,
        wiring.deployment.instagramDomain.empty() ? saved.instagramDomain
                                                  : wiring.deployment.instagramDomain);

    DesktopHostSettings hostSettings = wiring.host;
    hostSettings.dataDir = wiring.dataDir;
    // Over a server, the sign-in screen's local accounts are the server's: its tokens are
    // verified there.
    if (!wiring.backendAddress.empty() && !hostSettings.accountSource) {
        hostSettings.accountSource =
            std::make_shared<services::remote::ServerLocalAccounts>(wiring.backendAddress);
    }
    hostSettings.shareBaseAddress = wiring.deployment.shareBaseAddress;
    auto host = std::make_shared<DesktopHost>(hostSettings);
    QuorbHelper::setHostChannel(host);
    return host;
}

void removeDesktopWiring() {
    QuorbHelper::setHostChannel(nullptr);
    backend::App::setServicesFactory(nullptr);
    DeploymentSettings::install({});
    Previous& saved = previous();
    if (saved.saved)
        NativeLaunchersHelper::setWebDomains(saved.twitterDomain, saved.instagramDomain);
    engine::KeyValueStore::getInstance()->flush();
}

}  // namespace quorb
