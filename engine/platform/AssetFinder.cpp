#include "engine/platform/AssetFinder.h"

#include "engine/render/AssetSource.h"
#include "engine/render/FolderAssetSource.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace engine {

namespace {

std::string normal(const fs::path& p) {
    std::string text = p.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

bool holdsManifest(const std::string& folder) {
    std::error_code ec;
    return fs::is_regular_file(fs::path(folder) / kAssetManifest, ec);
}

}  // namespace

AssetSearch AssetSearch::fromEnvironment(const std::string& appName,
                                         const std::string& overrideName,
                                         const std::string& installPrefix) {
    AssetSearch search;
    search.appName = appName;
    search.overrideName = overrideName;
    if (const char* value = std::getenv(overrideName.c_str())) search.overrideFolder = value;
    search.executableFolder = engine::executableFolder();
    search.installPrefix = installPrefix;
    if (const char* dirs = std::getenv("XDG_DATA_DIRS")) search.dataDirs = dirs;
    return search;
}

std::vector<std::string> AssetSearch::folders() const {
    std::vector<std::string> result;
    auto add = [&](const fs::path& p) {
        // Relative folders would depend on where the program was started from.
        if (!p.is_absolute()) return;
        const std::string folder = normal(p);
        if (std::find(result.begin(), result.end(), folder) == result.end())
            result.push_back(folder);
    };
    if (!overrideFolder.empty()) {
        add(fs::absolute(overrideFolder));
        return result;
    }
    if (!executableFolder.empty()) {
        add(fs::path(executableFolder) / "assets");
        add(fs::path(executableFolder) / ".." / "share" / appName);
    }
    if (!installPrefix.empty()) add(fs::path(installPrefix) / "share" / appName);
    // XDG's default when the variable is unset or empty.
    const std::string dirs = dataDirs.empty() ? "/usr/local/share:/usr/share" : dataDirs;
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        if (end > start) add(fs::path(dirs.substr(start, end - start)) / appName);
        start = end + 1;
    }
    return result;
}

FoundAssets findAssets(const AssetSearch& search) {
    FoundAssets found;
    const std::vector<std::string> folders = search.folders();
    for (const auto& folder : folders) {
        if (!holdsManifest(folder)) continue;
        std::string missing;
        if (!verifyAssets(FolderAssetSource({folder}), &missing)) {
            found.error = folder + ": " + missing + " is missing; reinstall " + search.appName +
                          " or set " + search.overrideName + " to a complete asset folder";
            return found;
        }
        found.folder = folder;
        return found;
    }
    if (!search.overrideFolder.empty()) {
        found.error = search.overrideName + "=" + search.overrideFolder + ": no " + search.appName +
                      " assets there (no " + kAssetManifest + ")";
        return found;
    }
    std::string looked;
    for (const auto& folder : folders) looked += (looked.empty() ? "" : ", ") + folder;
    found.error = "no assets found (looked in " + looked + "); set " + search.overrideName +
                  " to the folder that holds " + kAssetManifest;
    return found;
}

std::string executableFolder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.parent_path().string();
}

}  // namespace engine
