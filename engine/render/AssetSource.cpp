#include "engine/render/AssetSource.h"

namespace engine {

bool verifyAssets(const AssetSource& source, std::string* missing) {
    std::vector<std::uint8_t> bytes;
    if (!source.read(kAssetManifest, bytes, 4u * 1024u * 1024u)) {
        if (missing) *missing = kAssetManifest;
        return false;
    }
    const std::string text(bytes.begin(), bytes.end());
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (!source.contains(line)) {
            if (missing) *missing = line;
            return false;
        }
    }
    return true;
}

}  // namespace engine
