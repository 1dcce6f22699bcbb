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
    const std::string found = Resources::instance().resolve(path);
    return found.empty() ? path : found;
}

Texture* TextureCache::addImage(const std::string& path) {
    const std::string key = keyFor(path);
    if (auto it = textures_.find(key); it != textures_.end()) return it->second.get();
    Resources& resources = Resources::instance();
    const std::string found = resources.resolve(path);
    if (found.empty()) {
        lastError_ = "no picture file for " + path;
        if (!resources.reportMissing(path, "is missing"))
            base::log(base::LogLevel::Warning, "engine", lastError_);
        return nullptr;
    }
    Image image;
    std::string error;
    if (found.front() == '/') {
        image = Image::load(found, Image::kDefaultByteLimit);
        error = image.error();
    } else {
        // Assets are read through the source, which may not be a folder (a phone's packed files).
        std::vector<std::uint8_t> bytes;
        if (resources.readFile(found, bytes, Image::kDefaultByteLimit)) {
            image = Image::decode(bytes.data(), bytes.size());
            error = found + ": " + image.error();
        } else {
            error = found + ": cannot be read";
        }
    }
    if (image.empty()) {
        lastError_ = error;
        if (!resources.reportMissing(path, "cannot be read as a picture"))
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
