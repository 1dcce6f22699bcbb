#include "engine/render/Resources.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace engine {

namespace {

bool isFile(const fs::path& p) {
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
    searchPaths_.push_back(withSlash(QUORB_ASSET_DIR));
#endif
}

void Resources::setSearchPaths(std::vector<std::string> paths) {
    std::lock_guard<std::mutex> lock(mutex_);
    searchPaths_.clear();
    for (auto& p : paths) searchPaths_.push_back(withSlash(std::move(p)));
    found_.clear();
}

void Resources::addSearchPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    searchPaths_.push_back(withSlash(path));
    found_.clear();
}

std::vector<std::string> Resources::searchPaths() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return searchPaths_;
}

void Resources::setResourceFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(mutex_);
    resourceFolder_ = folder;
    found_.clear();
}

std::string Resources::resourceFolder() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return resourceFolder_;
}

std::string Resources::fullPath(const std::string& path) const {
    if (path.empty()) return {};
    if (path.front() == '/') return isFile(path) ? path : std::string();
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto it = found_.find(path); it != found_.end()) return it->second;
    std::string result;
    for (const auto& root : searchPaths_) {
        if (!resourceFolder_.empty() && isFile(root + resourceFolder_ + "/" + path)) {
            result = root + resourceFolder_ + "/" + path;
            break;
        }
        if (isFile(root + path)) {
            result = root + path;
            break;
        }
    }
    // Misses are not remembered: a file may be written later (a downloaded picture).
    if (!result.empty()) found_.emplace(path, result);
    return result;
}

bool Resources::readFile(const std::string& path, std::vector<std::uint8_t>& out,
                         std::size_t limit) const {
    const std::string full = fullPath(path);
    if (full.empty()) return false;
    std::error_code ec;
    const auto size = fs::file_size(full, ec);
    if (ec || size > limit) return false;
    std::ifstream in(full, std::ios::binary);
    out.resize(size);
    return bool(in) && in.read(reinterpret_cast<char*>(out.data()), std::streamsize(size));
}

std::string Resources::writablePath() const {
    std::string path;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        path = writablePath_;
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
    std::lock_guard<std::mutex> lock(mutex_);
    writablePath_ = withSlash(path);
}

void Resources::purgeCache() {
    std::lock_guard<std::mutex> lock(mutex_);
    found_.clear();
}

}  // namespace engine
