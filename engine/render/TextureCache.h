#pragma once

#include <string>
#include <unordered_map>

#include "engine/core/RefPtr.h"
#include "engine/render/Texture.h"

namespace engine {

// Textures of picture files, shared by every node that shows the same file. Keyed by the file
// that the path resolves to, so a picture of another resource size is a texture of its own.
// Main thread only.
class TextureCache {
public:
    static TextureCache& instance();

    // The texture of a picture file (a relative path is looked up through Resources), loading it
    // on first use; null when the file is missing or does not decode (the reason is in
    // lastError()).
    Texture* addImage(const std::string& path);
    // The texture already loaded for path, or null.
    Texture* getTextureForKey(const std::string& path) const;
    // Registers a texture made from memory under a key of the caller's choosing.
    void addTexture(const std::string& key, Texture* texture);
    void removeTextureForKey(const std::string& path);
    void removeAllTextures();
    std::size_t size() const { return textures_.size(); }
    const std::string& lastError() const { return lastError_; }

private:
    TextureCache() = default;
    std::string keyFor(const std::string& path) const;

    std::unordered_map<std::string, RefPtr<Texture>> textures_;
    std::string lastError_;
};

}  // namespace engine
