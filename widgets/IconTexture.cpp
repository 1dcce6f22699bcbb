#include "widgets/IconTexture.h"

#include "base/Base64.h"

#include "engine/render/Image.h"
#include "engine/render/Texture.h"

#include <utility>

namespace quorb {

bool IconTexture::decodeDataAddress(const std::string& text, std::string& bytes) {
    bytes.clear();
    const size_t comma = text.find(',');
    if (comma == std::string::npos) return false;
    const std::string data = text.substr(comma + 1);
    if (data.empty()) return true;

    auto decoded = base::base64Decode(data);
    if (!decoded) return false;
    bytes = std::move(*decoded);
    return true;
}

engine::Texture* IconTexture::fromDataAddress(const std::string& text) {
    std::string bytes;
    if (!decodeDataAddress(text, bytes)) return nullptr;
    engine::Texture* texture =
        engine::Texture::create(engine::Image::decode(bytes.data(), bytes.size()));
    if (texture) texture->setPixelsPerPoint(kPixelsPerPoint);
    return texture;
}

}  // namespace quorb
