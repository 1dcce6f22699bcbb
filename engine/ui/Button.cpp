#include "engine/ui/Button.h"

#include "engine/render/NineSliceSprite.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Text.h"

namespace engine::ui {

Button* Button::create() { return initAndAutorelease(new Button()); }

Button* Button::create(const std::string& normal, const std::string& pressed,
                       const std::string& disabled) {
    Button* b = create();
    if (!b) return nullptr;
    b->loadTextures(normal, pressed, disabled);
    return b;
}

bool Button::init() {
    if (!Widget::init()) return false;
    _normal = NineSliceSprite::create();
    _pressed = NineSliceSprite::create();
    _disabled = NineSliceSprite::create();
    for (NineSliceSprite* s : {_normal, _pressed, _disabled}) {
        s->setSlicingEnabled(false);
        addRendererChild(s, -2);
    }
    setTouchEnabled(true);
    updateState();
    return true;
}

void Button::loadTextures(const std::string& normal, const std::string& pressed,
                          const std::string& disabled) {
    loadTextureNormal(normal);
    loadTexturePressed(pressed);
    loadTextureDisabled(disabled);
}

void Button::loadInto(NineSliceSprite* sprite, const std::string& path, bool& loaded) {
    Texture* texture = path.empty() ? nullptr : TextureCache::instance().addImage(path);
    sprite->setTexture(texture);
    loaded = texture != nullptr;
}

void Button::loadTextureNormal(const std::string& path) {
    loadInto(_normal, path, _hasNormal);
    adaptSize();
    layoutRenderers();
    updateState();
}

void Button::loadTexturePressed(const std::string& path) {
    loadInto(_pressed, path, _hasPressed);
    layoutRenderers();
    updateState();
}

void Button::loadTextureDisabled(const std::string& path) {
    loadInto(_disabled, path, _hasDisabled);
    layoutRenderers();
    updateState();
}

Size Button::getNormalTextureSize() const {
    return _hasNormal && _normal->getTexture() ? _normal->getTexture()->getContentSize() : Size();
}

void Button::setScale9Enabled(bool enabled) {
    _scale9 = enabled;
    for (NineSliceSprite* s : {_normal, _pressed, _disabled}) s->setSlicingEnabled(enabled);
    layoutRenderers();
}

void Button::setCapInsets(const Rect& capInsets) {
    _capInsets = capInsets;
    for (NineSliceSprite* s : {_normal, _pressed, _disabled}) s->setCapInsets(capInsets);
}

void Button::ignoreContentAdaptWithSize(bool ignore) {
    _customSize = !ignore;
    adaptSize();
    layoutRenderers();
}

void Button::setContentSize(const Size& size) {
    if (!_adapting) _customSize = true;
    Widget::setContentSize(size);
    layoutRenderers();
}

void Button::adaptSize() {
    if (_customSize) return;
    Size s;
    if (_hasNormal && _normal->getTexture())
        s = _normal->getTexture()->getContentSize();
    else if (_title)
        s = _title->getContentSize();
    _adapting = true;
    setContentSize(s);
    _adapting = false;
}

void Button::layoutRenderers() {
    Size s = getContentSize();
    Vec2 centre(s.width * 0.5f, s.height * 0.5f);
    for (NineSliceSprite* sprite : {_normal, _pressed, _disabled}) {
        sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
        sprite->setPosition(centre);
        if (sprite->getTexture()) sprite->setContentSize(s);
    }
    if (_title) _title->setPosition(centre);
}

// --- title ---

Label* Button::getTitleRenderer() {
    if (!_title) {
        _title = Label::create();
        _title->setAnchorPoint(Vec2(0.5f, 0.5f));
        _title->setAlignment(TextHAlignment::Center, TextVAlignment::Center);
        Size s = getContentSize();
        _title->setPosition(Vec2(s.width * 0.5f, s.height * 0.5f));
        addRendererChild(_title, -1);
        updateState();
    }
    return _title;
}

void Button::setTitleText(const std::string& text) {
    getTitleRenderer()->setString(text);
    adaptSize();
}

const std::string& Button::getTitleText() const {
    static const std::string empty;
    return _title ? _title->getString() : empty;
}

void Button::setTitleFontName(const std::string& fontName) {
    _titleFontName = fontName;
    applyFontName(*getTitleRenderer(), fontName);
    adaptSize();
}

void Button::setTitleFontSize(float size) {
    getTitleRenderer()->setFontSize(size);
    adaptSize();
}

float Button::getTitleFontSize() const { return _title ? _title->getFontSize() : 12.0f; }

void Button::setTitleColor(const Color3B& color) {
    getTitleRenderer()->setTextColor(Color4B(color, 255));
}

Color3B Button::getTitleColor() const {
    if (!_title) return Color3B::white();
    const Color4B& c = _title->getTextColor();
    return Color3B(c.r, c.g, c.b);
}

void Button::setTitleAlignment(TextHAlignment h, TextVAlignment v) {
    getTitleRenderer()->setAlignment(h, v);
}

// --- state ---

void Button::setColor(const Color3B& color) {
    Widget::setColor(color);
    for (NineSliceSprite* s : {_normal, _pressed, _disabled}) s->setColor(color);
}

void Button::setHighlighted(bool highlighted) {
    Widget::setHighlighted(highlighted);
    updateState();
}

void Button::setEnabled(bool enabled) {
    Widget::setEnabled(enabled);
    updateState();
}

void Button::updateState() {
    if (!_normal) return;
    bool pressed = isHighlighted() && isEnabled();
    bool disabled = !isEnabled();
    _normal->setVisible(!(pressed && _hasPressed) && !(disabled && _hasDisabled));
    _pressed->setVisible(pressed && _hasPressed);
    _disabled->setVisible(disabled && _hasDisabled);
    // Only a change of the pressed look touches the scales, so an owner's own scaling of a
    // picture (an animation on the normal picture) is left alone otherwise.
    bool zoomed = pressed && (_pressedActionEnabled || !_hasPressed) && _zoomScale != 0.0f;
    if (zoomed == _zoomed) return;
    _zoomed = zoomed;
    float zoom = zoomed ? 1.0f + _zoomScale : 1.0f;
    NineSliceSprite* shown = _pressed->isVisible() ? _pressed : _normal;
    shown->setScale(zoom);
    if (!zoomed) _pressed->setScale(1.0f), _normal->setScale(1.0f);
    if (_title) _title->setScale(zoom);
}

}  // namespace engine::ui
