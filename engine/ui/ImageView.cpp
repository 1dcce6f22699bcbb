/*
 * Shows a picture through one child sprite that is kept centred in the widget. A new texture
 * passes through adaptSize, which takes over the picture's size unless a size was set, and then
 * layoutRenderer, which fits the sprite to the widget. Both outside callers and adaptSize use
 * setContentSize, so the _adapting flag tells the two apart.
 */
#include "engine/ui/ImageView.h"

#include "engine/render/NineSliceSprite.h"
#include "engine/render/TextureCache.h"

namespace engine::ui {

ImageView* ImageView::create() { return initAndAutorelease(new ImageView()); }

ImageView* ImageView::create(const std::string& path) {
    ImageView* v = create();
    if (v) v->loadTexture(path);
    return v;
}

bool ImageView::init() {
    if (!Widget::init()) return false;
    _sprite = NineSliceSprite::create();
    _sprite->setSlicingEnabled(false);
    _sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
    addRendererChild(_sprite, -1);
    return true;
}

bool ImageView::loadTexture(const std::string& path) {
    Texture* t = path.empty() ? nullptr : TextureCache::instance().addImage(path);
    if (!t) return false;
    setTexture(t);
    return true;
}

void ImageView::setTexture(Texture* texture) {
    // The sprite must hold the new texture first, because adaptSize reads the size from it.
    _sprite->setTexture(texture);
    adaptSize();
    layoutRenderer();
}

Texture* ImageView::getTexture() const { return _sprite->getTexture(); }

void ImageView::setScale9Enabled(bool enabled) {
    _scale9 = enabled;
    _sprite->setSlicingEnabled(enabled);
}

void ImageView::setCapInsets(const Rect& capInsets) { _sprite->setCapInsets(capInsets); }

void ImageView::ignoreContentAdaptWithSize(bool ignore) {
    _customSize = !ignore;
    adaptSize();
    layoutRenderer();
}

void ImageView::setContentSize(const Size& size) {
    // A size set from outside adaptSize sticks: later textures are stretched to it until
    // ignoreContentAdaptWithSize(true) lets the picture decide again.
    if (!_adapting) _customSize = true;
    Widget::setContentSize(size);
    layoutRenderer();
}

void ImageView::setColor(const Color3B& color) {
    Widget::setColor(color);
    _sprite->setColor(color);
}

void ImageView::adaptSize() {
    if (_customSize || !_sprite->getTexture()) return;
    _adapting = true;
    setContentSize(_sprite->getTexture()->getContentSize());
    _adapting = false;
}

void ImageView::layoutRenderer() {
    Size s = getContentSize();
    _sprite->setPosition(Vec2(s.width * 0.5f, s.height * 0.5f));
    if (_sprite->getTexture()) _sprite->setContentSize(s);
}

}  // namespace engine::ui
