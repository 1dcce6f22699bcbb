#pragma once

#include "host/desktop/DesktopHostSettings.h"
#include "platform/DeploymentSettings.h"

#include <filesystem>
#include <memory>
#include <string>

namespace quorb {

class DesktopHost;

// What the desktop program puts around the app before it launches, and takes away after: the
// embedded hosted services over a data folder (seeded when its database is new), the local
// store's file and the engine's writable folder in that folder, the deployment settings, and the
// desktop host. The desktop main and the app harness of the tests both wire the app this way.
struct DesktopWiring {
    std::filesystem::path dataDir;
    // Loaded into an empty database; empty for none.
    std::filesystem::path seedDir;
    DeploymentSettings deployment;
    DesktopHostSettings host;
    // Where the hosted services live: empty for the embedded ones in dataDir, else the address of
    // a quorb-server (--backend=URL); the data folder then keeps the session and the settings.
    std::string backendAddress;

    // The data folder when none is given: $XDG_DATA_HOME/quorb, else ~/.local/share/quorb.
    static std::filesystem::path defaultDataDir();
    // The deployment settings file when none is given: $XDG_CONFIG_HOME/quorb/config.json, else
    // ~/.config/quorb/config.json.
    static std::filesystem::path defaultConfigFile();
};

// Installs everything above and returns the host, which is installed as the app's host channel.
// Call it on the main thread, after the Director is set up (the host listens to it), before the
// app launches. Null, with `error` set, when the data folder cannot be made.
std::shared_ptr<DesktopHost> installDesktopWiring(const DesktopWiring& wiring,
                                                  std::string* error = nullptr);

// Takes away what installDesktopWiring installed (after the app has ended).
void removeDesktopWiring();

}  // namespace quorb
