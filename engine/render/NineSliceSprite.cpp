#include "engine/render/NineSliceSprite.h"

#include <algorithm>

#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"

namespace engine {

NineSliceSprite* NineSliceSprite::create() { return initAndAutorelease(new NineSliceSprite()); }

NineSliceSprite* NineSliceSprite::create(const std::string& path, const Rect& capInsets) {
    // As with Sprite::create: a missing picture gives one that draws nothing, never null.
    return createWithTexture(TextureCache::instance().addImage(path), capInsets);
}

NineSliceSprite* NineSliceSprite::createWithTexture(Texture* texture, const Rect& capInsets) {
    NineSliceSprite* sprite = create();
    if (!sprite) return nullptr;
    sprite->setCapInsets(capInsets);
    sprite->setTexture(texture);
    return sprite;
}

void NineSliceSprite::setTexture(Texture* texture) {
    const Size keep = getContentSize();
    settingTexture_ = true;
    texture_ = nullptr;  // so that the base always takes the new texture's rectangle
    Sprite::setTexture(texture);
    settingTexture_ = false;
    if (sized_) Node::setContentSize(keep);
}

void NineSliceSprite::setContentSize(const Size& size) {
    if (!settingTexture_) sized_ = true;
    Node::setContentSize(size);
}

void NineSliceSprite::draw(Renderer& renderer, const Transform& worldTransform) {
    if (!texture_ || getDisplayedOpacity() == 0) return;
    if (!slicing_) {
        Sprite::draw(renderer, worldTransform);
        return;
    }
    const Size tex = texture_->getContentSize();
    const Size size = getContentSize();
    if (tex.width <= 0 || tex.height <= 0 || size.width <= 0 || size.height <= 0) return;

    Rect centre = capInsets_;
    if (centre.size.width <= 0 || centre.size.height <= 0) {
        centre = Rect(tex.width / 3, tex.height / 3, tex.width / 3, tex.height / 3);
    }
    // Insets that run past the picture are cut to it.
    float left = std::clamp(centre.getMinX(), 0.0f, tex.width);
    float right = std::clamp(tex.width - centre.getMaxX(), 0.0f, tex.width - left);
    float top = std::clamp(centre.getMinY(), 0.0f, tex.height);
    float bottom = std::clamp(tex.height - centre.getMaxY(), 0.0f, tex.height - top);

    const float uLeft = left / tex.width, uRight = 1.0f - right / tex.width;
    const float vTop = top / tex.height, vBottom = 1.0f - bottom / tex.height;

    // Corners that do not fit shrink by one factor in both directions, so that rounded corners
    // stay round (a stadium stays a stadium however flat the button).
    const float kx = left + right > size.width ? size.width / (left + right) : 1.0f;
    const float ky = top + bottom > size.height ? size.height / (top + bottom) : 1.0f;
    const float k = std::min(kx, ky);
    const float xs[4] = {0, left * k, size.width - right * k, size.width};
    const float ys[4] = {0, bottom * k, size.height - top * k, size.height};  // bottom up
    const float us[4] = {0, uLeft, uRight, 1};
    const float vs[4] = {1, vBottom, vTop, 0};  // the picture's v runs top down

    const Color3B& c = getDisplayedColor();
    const Color4B color(c.r, c.g, c.b, getDisplayedOpacity());
    Vertex vertices[16];
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            const float u = flippedX_ ? 1.0f - us[col] : us[col];
            const float v = flippedY_ ? 1.0f - vs[row] : vs[row];
            vertices[row * 4 + col] = {Vec2(xs[col], ys[row]), color, Vec2(u, v)};
        }
    }
    std::uint16_t indices[54];
    int n = 0;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const std::uint16_t a = std::uint16_t(row * 4 + col);
            const std::uint16_t b = std::uint16_t(a + 1), d = std::uint16_t(a + 4),
                                e = std::uint16_t(a + 5);
            indices[n++] = a, indices[n++] = b, indices[n++] = e;
            indices[n++] = a, indices[n++] = e, indices[n++] = d;
        }
    }
    renderer.drawTriangles(texture_.get(), vertices, 16, indices, 54, worldTransform);
}

}  // namespace engine
