#include "widgets/TagImageView.h"

#include "backend/contract/App.h"
#include "backend/contract/Storage.h"
#include "platform/ColorsHelper.h"
#include "platform/Constants.h"

#include "engine/actions/Actions.h"
#include "engine/core/Director.h"
#include "engine/render/Image.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

#include <algorithm>
#include <cmath>

namespace quorb {

namespace {

constexpr const char* kFramePicture = "res/linkPreviewBg.png";
constexpr float kInnerScale = 0.85f;

engine::Sprite* framePicture(const char* name) {
    engine::Sprite* sprite = engine::Sprite::create(kFramePicture);
    if (!sprite) sprite = engine::Sprite::create();
    sprite->setName(name);
    sprite->setOpacity(0);
    return sprite;
}

}  // namespace

TagImage* TagImage::create(size_t bufferCapacity) {
    return initAndAutorelease(new TagImage(bufferCapacity));
}

bool TagImage::init() {
    if (!Layer::init()) return false;
    _border = framePicture("border");
    _background = framePicture("background");
    _imageView = framePicture("imageView");
    for (engine::Sprite* sprite : {_border, _background, _imageView}) addChild(sprite);
    relayout(VisibleArea::current());
    _border->setColor(ColorsHelper::fromHex(COLOR_NAVY));
    _background->setColor(ColorsHelper::fromHex("#FFFFFF"));
    _background->setScale(kInnerScale);
    _imageView->setScale(kInnerScale);
    _pictureSide = _imageView->getContentSize().width * kInnerScale;
    return true;
}

void TagImage::relayout(const VisibleArea& area) {
    for (engine::Sprite* sprite : {_border, _background, _imageView})
        sprite->setPosition(area.centerX(), area.top() - sprite->getContentSize().height - 33);
}

void TagImage::loadImage(const std::string& address) {
    backend::Storage* storage = backend::Storage::getInstance(backend::App::getInstance());
    if (!storage) return;
    const std::string host = storage->bucketHost();
    // NOTE: without a bucket host every address would "contain" it.
    if (host.empty() || address.find(host) == std::string::npos) return;

    // A new download of its own: an earlier one still running keeps its buffer to itself and
    // its result is never looked at.
    _address = address;
    _buffer = std::make_shared<std::vector<uint8_t>>(_bufferCapacity);
    _download = storage->getReferenceFromUrl(address).getBytes(_buffer);
    _decoded = false;
    _downloadPending = true;
}

void TagImage::upd(float /*dt*/) {
    if (!_downloadPending || _download.isPending()) return;
    _downloadPending = false;
    const std::shared_ptr<std::vector<uint8_t>> buffer = std::move(_buffer);
    // Invalid, or failed (too large, missing): the view stays hidden.
    const size_t* result = _download.result();
    if (!result) {
        _download = {};
        return;
    }
    const size_t received = std::min(*result, buffer->size());
    _download = {};  // NOTE: `result` belonged to it

    _decoded = true;
    const engine::Image picture = roundPicture(engine::Image::decode(buffer->data(), received));
    if (picture.empty()) return;
    engine::Texture* texture = engine::Texture::create(picture);
    if (!texture) return;
    _imageView->setTexture(texture);
    // The picture fills the frame of the card picture it replaces, whatever its pixel size.
    const float side = _imageView->getContentSize().width;
    if (side > 0) _imageView->setScale(_pictureSide / side);
    show();
    _shown = true;
}

void TagImage::show() {
    for (engine::Sprite* sprite : {_border, _background, _imageView}) {
        sprite->stopAllActions();
        sprite->runAction(engine::RepeatForever::create(engine::Sequence::create(
            engine::FadeIn::create(1.0f), engine::DelayTime::create(5.0f),
            engine::FadeOut::create(1.0f), engine::DelayTime::create(2.5f))));
    }
}

void TagImage::reset() {
    for (engine::Sprite* sprite : {_border, _background, _imageView}) {
        sprite->stopAllActions();
        sprite->setOpacity(0);
    }
    _download = {};
    _buffer.reset();
    _address.clear();
    _decoded = false;
    _downloadPending = false;
    _shown = false;
}

void TagImage::setBorderColor(const std::string& color) {
    _border->setColor(ColorsHelper::fromHex(color));
}

void TagImage::setBackgroundColor(const std::string& color) {
    _background->setColor(ColorsHelper::fromHex(color));
}

engine::Image TagImage::roundPicture(const engine::Image& image) {
    if (image.empty()) return {};
    const int side = std::min(image.width(), image.height());
    const int left = (image.width() - side) / 2, top = (image.height() - side) / 2;
    std::vector<uint8_t> pixels(size_t(side) * size_t(side) * 4);
    const double r = side / 2.0;
    for (int y = 0; y < side; ++y) {
        const uint8_t* from = image.pixels().data() + (size_t(top + y) * image.width() + left) * 4;
        uint8_t* to = pixels.data() + size_t(y) * side * 4;
        std::copy(from, from + size_t(side) * 4, to);
        const double dy = y + 0.5 - r;
        for (int x = 0; x < side; ++x) {
            const double dx = x + 0.5 - r;
            // Coverage of the pixel by the circle, over one pixel of smooth edge.
            const double coverage = std::clamp(r - std::sqrt(dx * dx + dy * dy) + 0.5, 0.0, 1.0);
            if (coverage < 1.0) to[x * 4 + 3] = uint8_t(std::lround(to[x * 4 + 3] * coverage));
        }
    }
    return engine::Image(side, side, std::move(pixels));
}

}  // namespace quorb
