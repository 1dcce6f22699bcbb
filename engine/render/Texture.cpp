#include "engine/render/Texture.h"

#include <algorithm>
#include <cstring>

#include "engine/core/Director.h"
#include "engine/render/Renderer.h"

namespace engine {

Texture* Texture::create(Image image) {
    if (image.empty()) return nullptr;
    auto* texture = new Texture(std::move(image));
    texture->autorelease();
    return texture;
}

Texture::Texture(Image image)
    : image_(std::move(image)), madeAtScale_(Director::getInstance()->getContentScaleFactor()) {}

Texture::~Texture() {
    if (uploadedBy_) uploadedBy_->releaseTexture(*this);
}

void Texture::setImage(Image image) {
    image_ = std::move(image);
    ++generation_;
    dirtyX0_ = dirtyY0_ = 0;
    dirtyX1_ = image_.width();
    dirtyY1_ = image_.height();
    writtenInPlace_ = false;
}

void Texture::writePixels(int x, int y, int w, int h, const std::uint8_t* rgba,
                          std::size_t stride) {
    if (w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > image_.width() || y + h > image_.height())
        return;
    std::uint8_t* pixels = image_.pixels().data();
    const std::size_t pitch = std::size_t(image_.width()) * 4;
    for (int row = 0; row < h; ++row) {
        std::memcpy(pixels + std::size_t(y + row) * pitch + std::size_t(x) * 4,
                    rgba + std::size_t(row) * stride, std::size_t(w) * 4);
    }
    ++generation_;
    if (dirtyX0_ >= dirtyX1_) {
        dirtyX0_ = x, dirtyY0_ = y, dirtyX1_ = x + w, dirtyY1_ = y + h;
        writtenInPlace_ = true;
    } else {
        dirtyX0_ = std::min(dirtyX0_, x), dirtyY0_ = std::min(dirtyY0_, y);
        dirtyX1_ = std::max(dirtyX1_, x + w), dirtyY1_ = std::max(dirtyY1_, y + h);
    }
}

float Texture::getPixelsPerPoint() const {
    return pixelsPerPoint_ > 0.0f ? pixelsPerPoint_ : madeAtScale_;
}

Size Texture::getContentSize() const {
    const float ppp = getPixelsPerPoint();
    return Size(float(image_.width()) / ppp, float(image_.height()) / ppp);
}

}  // namespace engine
