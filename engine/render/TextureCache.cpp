#include "engine/render/TextureCache.h"

#include <cstdio>

#include "base/Log.h"
#include "engine/render/Resources.h"

namespace engine {

TextureCache& TextureCache::instance() {
    static TextureCache cache;
    return cache;
}

std::string TextureCache::keyFor(const std::string& path) const {
    const std::string full = Resources::instance().fullPath(path);
    return full.empty() ? path : full;
}

Texture* TextureCache::addImage(const std::string& path) {
    const std::string key = keyFor(path);
    if (auto it = textures_.find(key); it != textures_.end()) return it->second.get();
    const std::string full = Resources::instance().fullPath(path);
    if (full.empty()) {
        lastError_ = "no picture file for " + path;
        base::log(base::LogLevel::Warning, "engine", lastError_);
        return nullptr;
    }
    Image image = Image::load(full);
    if (image.empty()) {
        lastError_ = image.error();
        base::log(base::LogLevel::Warning, "engine", lastError_);
        return nullptr;
    }
    Texture* texture = Texture::create(std::move(image));
    textures_.emplace(key, texture);
    return texture;
}

Texture* TextureCache::getTextureForKey(const std::string& path) const {
    if (auto it = textures_.find(keyFor(path)); it != textures_.end()) return it->second.get();
    if (auto it = textures_.find(path); it != textures_.end()) return it->second.get();
    return nullptr;
}

void TextureCache::addTexture(const std::string& key, Texture* texture) {
    if (texture) textures_[key] = texture;
}

void TextureCache::removeTextureForKey(const std::string& path) {
    if (textures_.erase(keyFor(path)) == 0) textures_.erase(path);
}

void TextureCache::removeAllTextures() { textures_.clear(); }

}  // namespace engine
