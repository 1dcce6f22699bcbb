#include "engine/render/FolderAssetSource.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace engine {

namespace {

bool isFile(const std::string& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// A path that stays inside the folder it is looked up in.
bool isInside(const std::string& path) {
    if (path.empty() || path.front() == '/') return false;
    for (const auto& part : fs::path(path))
        if (part == "..") return false;
    return true;
}

}  // namespace

FolderAssetSource::FolderAssetSource(std::vector<std::string> folders) {
    for (auto& folder : folders) {
        if (folder.empty()) continue;
        if (folder.back() != '/') folder += '/';
        _folders.push_back(std::move(folder));
    }
}

std::string FolderAssetSource::filePath(const std::string& path) const {
    if (!isInside(path)) return {};
    for (const auto& folder : _folders)
        if (isFile(folder + path)) return folder + path;
    return {};
}

bool FolderAssetSource::contains(const std::string& path) const { return !filePath(path).empty(); }

bool FolderAssetSource::read(const std::string& path, std::vector<std::uint8_t>& out,
                             std::size_t limit) const {
    const std::string file = filePath(path);
    return !file.empty() && readWholeFile(file, out, limit);
}

std::string FolderAssetSource::describe() const {
    std::string text;
    for (const auto& folder : _folders) {
        if (!text.empty()) text += ":";
        text += folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder;
    }
    return text.empty() ? "no asset folder" : text;
}

bool readWholeFile(const std::string& file, std::vector<std::uint8_t>& out, std::size_t limit) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return false;
    const auto size = fs::file_size(file, ec);
    if (ec || size > limit) return false;
    std::ifstream in(file, std::ios::binary);
    out.resize(size);
    return bool(in) && in.read(reinterpret_cast<char*>(out.data()), std::streamsize(size));
}

}  // namespace engine
