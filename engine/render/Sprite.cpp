#include "engine/render/Sprite.h"

#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"

namespace engine {

Sprite::Sprite() { setAnchorPoint(Vec2(0.5f, 0.5f)); }

Sprite* Sprite::create() { return initAndAutorelease(new Sprite()); }

Sprite* Sprite::create(const std::string& path) {
    // A missing picture gives a sprite that draws nothing rather than none: every caller can go
    // on placing it, and the miss has been reported to Resources' handler.
    return createWithTexture(TextureCache::instance().addImage(path));
}

Sprite* Sprite::createWithTexture(Texture* texture) {
    Sprite* sprite = create();
    if (sprite) sprite->initWithTexture(texture, nullptr);
    return sprite;
}

Sprite* Sprite::createWithTexture(Texture* texture, const Rect& rect) {
    Sprite* sprite = create();
    if (sprite) sprite->initWithTexture(texture, &rect);
    return sprite;
}

bool Sprite::initWithTexture(Texture* texture, const Rect* rect) {
    texture_ = texture;
    if (rect) {
        setTextureRect(*rect);
    } else {
        setTextureRect(texture ? Rect(Vec2::zero(), texture->getContentSize()) : Rect());
    }
    return true;
}

void Sprite::setTexture(Texture* texture) {
    if (texture == texture_.get()) return;
    initWithTexture(texture, nullptr);
}

bool Sprite::setTexture(const std::string& path) {
    Texture* texture = TextureCache::instance().addImage(path);
    if (!texture) return false;
    setTexture(texture);
    return true;
}

void Sprite::setTextureRect(const Rect& rect) {
    textureRect_ = rect;
    setContentSize(rect.size);
}

void Sprite::draw(Renderer& renderer, const Transform& worldTransform) {
    if (!texture_ || getDisplayedOpacity() == 0) return;
    const Size size = texture_->getContentSize();
    const Size content = getContentSize();
    if (size.width <= 0 || size.height <= 0 || content.width <= 0 || content.height <= 0) return;
    Rect uv(textureRect_.getMinX() / size.width, textureRect_.getMinY() / size.height,
            textureRect_.size.width / size.width, textureRect_.size.height / size.height);
    if (flippedX_) uv = Rect(uv.getMaxX(), uv.getMinY(), -uv.size.width, uv.size.height);
    if (flippedY_) uv = Rect(uv.getMinX(), uv.getMaxY(), uv.size.width, -uv.size.height);
    const Color3B& c = getDisplayedColor();
    renderer.drawQuad(texture_.get(), worldTransform, Rect(Vec2::zero(), content),
                      Color4B(c.r, c.g, c.b, getDisplayedOpacity()), uv);
}

}  // namespace engine
