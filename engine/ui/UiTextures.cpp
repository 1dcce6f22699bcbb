/*
 * Draws a white disc pixel by pixel at the current content scale and caches it under a key holding
 * its pixel size, so a changed scale gets its own texture.
 */
#include "engine/ui/UiTextures.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/render/Image.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"

namespace engine::ui {

Texture* discTexture() {
    float scale = Director::getInstance()->getContentScaleFactor();
    // A scale of 2 gives 40 pixels; very small scales stop at 4.
    int px = std::max(4, int(std::lround(20.0f * scale)));
    std::string key = "engine-ui:disc:" + std::to_string(px);
    TextureCache& cache = TextureCache::instance();
    if (Texture* t = cache.getTextureForKey(key)) return t;
    std::vector<std::uint8_t> rgba(size_t(px) * size_t(px) * 4, 255);
    float r = px * 0.5f;
    for (int y = 0; y < px; ++y) {
        for (int x = 0; x < px; ++x) {
            // Measured from pixel centres. At 20 pixels, x = 0 and y = 10 lie about 9.51 from the
            // middle, giving alpha 0.49, stored as 124.
            float dx = x + 0.5f - r, dy = y + 0.5f - r;
            // One pixel of soft edge.
            float a = std::clamp(r - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
            rgba[(size_t(y) * size_t(px) + size_t(x)) * 4 + 3] =
                std::uint8_t(std::lround(a * 255.0f));
        }
    }
    Texture* t = Texture::create(Image(px, px, std::move(rgba)));
    if (t) cache.addTexture(key, t);
    return t;
}

}  // namespace engine::ui
