#include "engine/render/Resources.h"

#include "engine/render/FolderAssetSource.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace engine {

namespace {

bool isFile(const std::string& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

std::string withSlash(std::string p) {
    if (!p.empty() && p.back() != '/') p += '/';
    return p;
}

}  // namespace

Resources& Resources::instance() {
    static Resources resources;
    return resources;
}

Resources::Resources() {
#ifdef QUORB_ASSET_DIR
    _source = std::make_shared<FolderAssetSource>(std::vector<std::string>{QUORB_ASSET_DIR});
#endif
}

void Resources::setSource(std::shared_ptr<const AssetSource> source) {
    std::lock_guard<std::mutex> lock(_mutex);
    _source = std::move(source);
    _found.clear();
}

std::shared_ptr<const AssetSource> Resources::source() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _source;
}

void Resources::setSearchPaths(std::vector<std::string> paths) {
    setSource(std::make_shared<FolderAssetSource>(std::move(paths)));
}

void Resources::addSearchPath(const std::string& path) {
    std::vector<std::string> paths = searchPaths();
    paths.push_back(path);
    setSearchPaths(std::move(paths));
}

std::vector<std::string> Resources::searchPaths() const {
    auto folders = std::dynamic_pointer_cast<const FolderAssetSource>(source());
    return folders ? folders->folders() : std::vector<std::string>{};
}

void Resources::setResourceFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(_mutex);
    _resourceFolder = folder;
    _found.clear();
}

std::string Resources::resourceFolder() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _resourceFolder;
}

std::string Resources::resolve(const std::string& path) const {
    if (path.empty()) return {};
    if (path.front() == '/') return isFile(path) ? path : std::string();
    std::shared_ptr<const AssetSource> source;
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (auto it = _found.find(path); it != _found.end()) return it->second;
        source = _source;
        folder = _resourceFolder;
    }
    if (!source) return {};
    std::string result;
    if (!folder.empty() && source->contains(folder + "/" + path)) {
        result = folder + "/" + path;
    } else if (source->contains(path)) {
        result = path;
    }
    // Misses are not remembered: a file may appear later.
    if (!result.empty()) {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_source == source && _resourceFolder == folder) _found.emplace(path, result);
    }
    return result;
}

std::string Resources::fullPath(const std::string& path) const {
    const std::string found = resolve(path);
    if (found.empty() || found.front() == '/') return found;
    auto src = source();
    return src ? src->filePath(found) : std::string();
}

bool Resources::readFile(const std::string& path, std::vector<std::uint8_t>& out,
                         std::size_t limit) const {
    const std::string found = resolve(path);
    if (found.empty()) return false;
    if (found.front() == '/') return readWholeFile(found, out, limit);
    auto src = source();
    return src && src->read(found, out, limit);
}

void Resources::setMissingAssetHandler(MissingAssetHandler handler) {
    std::lock_guard<std::mutex> lock(_mutex);
    _missingHandler = std::move(handler);
}

bool Resources::reportMissing(const std::string& path, const std::string& why) const {
    if (path.empty() || path.front() == '/') return false;
    MissingAssetHandler handler;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        handler = _missingHandler;
    }
    if (!handler) return false;
    handler(path, why);
    return true;
}

std::string Resources::writablePath() const {
    std::string path;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        path = _writablePath;
    }
    if (path.empty()) {
        if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
            path = withSlash(xdg) + "quorb/";
        } else if (const char* home = std::getenv("HOME"); home && *home) {
            path = withSlash(home) + ".local/share/quorb/";
        } else {
            path = (fs::temp_directory_path() / "quorb/").string();
        }
    }
    std::error_code ec;
    fs::create_directories(path, ec);
    return path;
}

void Resources::setWritablePath(const std::string& path) {
    std::lock_guard<std::mutex> lock(_mutex);
    _writablePath = withSlash(path);
}

void Resources::purgeCache() {
    std::lock_guard<std::mutex> lock(_mutex);
    _found.clear();
}

}  // namespace engine
