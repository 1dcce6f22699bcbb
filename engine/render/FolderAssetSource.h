#pragma once

#include <string>
#include <vector>

#include "engine/render/AssetSource.h"

namespace engine {

// Assets in folders on disk: a relative path is looked up in each folder in turn, and the first
// that holds it answers. Paths that climb out of the folders ("..") are refused.
class FolderAssetSource : public AssetSource {
public:
    explicit FolderAssetSource(std::vector<std::string> folders);

    bool contains(const std::string& path) const override;
    bool read(const std::string& path, std::vector<std::uint8_t>& out,
              std::size_t limit) const override;
    std::string filePath(const std::string& path) const override;
    std::string describe() const override;

    // The folders, each with a trailing slash.
    const std::vector<std::string>& folders() const { return _folders; }

private:
    std::vector<std::string> _folders;
};

// Reads a whole file; false when it is missing, not a regular file, unreadable or larger than
// limit (checked before reading).
bool readWholeFile(const std::string& file, std::vector<std::uint8_t>& out, std::size_t limit);

}  // namespace engine
