#include "app/desktop/DesktopWiring.h"

#include "backend/contract/App.h"
#include "services/remote/Http.h"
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

#include <nlohmann/json.hpp>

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

// The share base a quorb-server publishes tags under (its public address and "/", unless set
// otherwise), from the first of the addresses that answers; empty when none does.
std::string serverShareBase(const std::string& addresses) {
    size_t start = 0;
    while (start < addresses.size()) {
        size_t end = addresses.find(',', start);
        if (end == std::string::npos) end = addresses.size();
        services::remote::HttpRequest request;
        request.url = addresses.substr(start, end - start) + "/v1/site";
        request.timeoutMs = 3000;
        start = end + 1;
        services::remote::HttpResponse r = services::remote::perform(request);
        if (r.status != 200) continue;
        nlohmann::json site = nlohmann::json::parse(r.body, nullptr, false);
        if (site.is_object() && site.value("shareBase", nlohmann::json()).is_string())
            return site["shareBase"].get<std::string>();
    }
    return {};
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

    DeploymentSettings deployment = wiring.deployment;
    if (!wiring.backendAddress.empty()) {
        services::remote::installRemoteServices(wiring.backendAddress, wiring.dataDir);
        // Over a server, tags are shared at the addresses its pages answer, unless set otherwise.
        if (deployment.shareBaseAddress.empty())
            deployment.shareBaseAddress = serverShareBase(wiring.backendAddress);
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

    DeploymentSettings::install(deployment);
    Previous& saved = previous();
    if (!saved.saved) {
        saved.twitterDomain = NativeLaunchersHelper::twitterDomain();
        saved.instagramDomain = NativeLaunchersHelper::instagramDomain();
        saved.saved = true;
    }
    NativeLaunchersHelper::setWebDomains(
        deployment.twitterDomain.empty() ? saved.twitterDomain : deployment.twitterDomain,
        deployment.instagramDomain.empty() ? saved.instagramDomain : deployment.instagramDomain);

    DesktopHostSettings hostSettings = wiring.host;
    hostSettings.dataDir = wiring.dataDir;
    // Over a server, the sign-in screen's local accounts are the server's: its tokens are
    // verified there.
    if (!wiring.backendAddress.empty() && !hostSettings.accountSource) {
        hostSettings.accountSource =
            std::make_shared<services::remote::ServerLocalAccounts>(wiring.backendAddress);
    }
    hostSettings.shareBaseAddress = deployment.shareBaseAddress;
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
