#pragma once

#include <string>
#include <vector>

namespace engine {

// Where a desktop program looks for its asset folder, the one holding the asset manifest, in this
// order:
//
// 1. the folder an environment variable names (QUORB_ASSET_DIR), and then nowhere else: whoever
//    sets it means that folder, and a mistake there is reported rather than covered up by another
//    copy;
// 2. "assets" next to the executable: a build tree, or a folder the program was unpacked into,
//    runs with its own assets rather than an older installed copy;
// 3. the install prefix's share/<app>: first the prefix the executable sits in (<bin>/..), so a
//    prefix moved as a whole keeps working, then the prefix it was built for;
// 4. <dir>/<app> for every folder of $XDG_DATA_DIRS (default /usr/local/share:/usr/share), the
//    system's own places, for an executable copied elsewhere.
struct AssetSearch {
    std::string appName;         // "quorb": the folder under share/
    std::string overrideFolder;  // the variable's value; empty when unset
    std::string overrideName;    // the variable's name, for messages
    std::string executableFolder;
    std::string installPrefix;
    std::string dataDirs;  // as $XDG_DATA_DIRS has them, ':' between folders

    // From the environment and the running executable.
    static AssetSearch fromEnvironment(const std::string& appName, const std::string& overrideName,
                                       const std::string& installPrefix);

    // The folders looked at, in order, without repeats.
    std::vector<std::string> folders() const;
};

struct FoundAssets {
    std::string folder;  // the asset folder; empty on failure
    std::string error;   // one line saying what is wrong; empty on success
};

// The first folder that holds the manifest, checked to hold every file the manifest lists.
FoundAssets findAssets(const AssetSearch& search);

// The folder of the running executable ("" when it cannot be read).
std::string executableFolder();

}  // namespace engine
