#include "engine/render/Texture.h"

#include "engine/core/Director.h"
#include "engine/render/Renderer.h"

namespace engine {

Texture* Texture::create(Image image) {
    if (image.empty()) return nullptr;
    auto* texture = new Texture(std::move(image));
    texture->autorelease();
    return texture;
}

Texture::Texture(Image image) : image_(std::move(image)) {}

Texture::~Texture() {
    if (uploadedBy_) uploadedBy_->releaseTexture(*this);
}

void Texture::setImage(Image image) {
    image_ = std::move(image);
    ++generation_;
}

float Texture::getPixelsPerPoint() const {
    if (pixelsPerPoint_ > 0.0f) return pixelsPerPoint_;
    return Director::getInstance()->getContentScaleFactor();
}

Size Texture::getContentSize() const {
    const float ppp = getPixelsPerPoint();
    return Size(float(image_.width()) / ppp, float(image_.height()) / ppp);
}

}  // namespace engine
