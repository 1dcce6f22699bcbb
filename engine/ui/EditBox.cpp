#include "engine/ui/EditBox.h"

#include <algorithm>

#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/render/NineSliceSprite.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextInputFocus.h"
#include "base/Utf8.h"

namespace engine::ui {

EditBox* EditBox::create(const Size& size, const std::string& backgroundPath,
                         const Rect& capInsets) {
    auto* box = new EditBox();
    if (box->initWithSize(size, backgroundPath, capInsets)) {
        box->autorelease();
        return box;
    }
    delete box;
    return nullptr;
}

bool EditBox::initWithSize(const Size& size, const std::string& backgroundPath,
                           const Rect& capInsets) {
    if (!Widget::init()) return false;
    _background = NineSliceSprite::create();
    _background->setAnchorPoint(Vec2(0.5f, 0.5f));
    _background->setCapInsets(capInsets);
    if (Texture* t =
            backgroundPath.empty() ? nullptr : TextureCache::instance().addImage(backgroundPath))
        _background->setTexture(t);
    addRendererChild(_background, -2);
    _textLabel = Label::create();
    _placeholderLabel = Label::create();
    addRendererChild(_textLabel, -1);
    addRendererChild(_placeholderLabel, -1);
    setTouchEnabled(true);
    setContentSize(size);
    updateLabels();
    return true;
}

void EditBox::setContentSize(const Size& size) {
    Widget::setContentSize(size);
    if (!_background) return;
    _background->setPosition(Vec2(size.width * 0.5f, size.height * 0.5f));
    if (_background->getTexture()) _background->setContentSize(size);
    updateLabels();
}

// --- content and style ---

void EditBox::setText(const std::string& text) {
    _text = text;
    if (_maxLength > 0 && base::utf8Length(_text) > size_t(_maxLength))
        _text.erase(base::utf8PrefixBytes(_text, size_t(_maxLength)));
    updateLabels();
}

void EditBox::setFont(const std::string& fontName, float fontSize) {
    setFontName(fontName);
    setFontSize(fontSize);
}

void EditBox::setFontName(const std::string& fontName) {
    applyFontName(*_textLabel, fontName);
    updateLabels();
}

void EditBox::setFontSize(float fontSize) {
    _textLabel->setFontSize(fontSize);
    updateLabels();
}

void EditBox::setFontColor(const Color4B& color) {
    _fontColor = color;
    updateLabels();
}

void EditBox::setPlaceHolder(const std::string& text) {
    _placeholder = text;
    updateLabels();
}

void EditBox::setPlaceholderFont(const std::string& fontName, float fontSize) {
    setPlaceholderFontName(fontName);
    setPlaceholderFontSize(fontSize);
}

void EditBox::setPlaceholderFontName(const std::string& fontName) {
    applyFontName(*_placeholderLabel, fontName);
    updateLabels();
}

void EditBox::setPlaceholderFontSize(float fontSize) {
    _placeholderLabel->setFontSize(fontSize);
    updateLabels();
}

void EditBox::setPlaceholderFontColor(const Color4B& color) {
    _placeholderColor = color;
    updateLabels();
}

void EditBox::setMaxLength(int length) {
    _maxLength = length;
    setText(_text);
}

void EditBox::setInputFlag(InputFlag flag) {
    _inputFlag = flag;
    updateLabels();
}

void EditBox::setTextHorizontalAlignment(TextHAlignment alignment) {
    _alignment = alignment;
    updateLabels();
}

void EditBox::updateLabels() {
    if (!_textLabel) return;
    Size s = getContentSize();
    std::string shown =
        _inputFlag == InputFlag::Password ? std::string(base::utf8Length(_text), '*') : _text;
    _textLabel->setString(shown);
    _textLabel->setTextColor(_fontColor);
    _placeholderLabel->setString(_placeholder);
    _placeholderLabel->setTextColor(_placeholderColor);
    _textLabel->setVisible(!_text.empty());
    _placeholderLabel->setVisible(_text.empty());
    float inner = std::max(0.0f, s.width - 2.0f * kPadding);
    for (Label* label : {_textLabel, _placeholderLabel}) {
        float ax = _alignment == TextHAlignment::Left
                       ? 0.0f
                       : (_alignment == TextHAlignment::Center ? 0.5f : 1.0f);
        float x = kPadding + inner * ax;
        if (isMultiLine()) {
            // Wraps inside the box, from the top.
            label->setDimensions(inner, 0);
            label->setHorizontalAlignment(_alignment);
            label->setAnchorPoint(Vec2(0.5f, 1.0f));
            label->setPosition(Vec2(s.width * 0.5f, s.height - kPadding));
        } else {
            label->setDimensions(0, 0);
            if (label->getContentSize().width > inner) {
                ax = 1.0f;
                x = kPadding + inner;
            }
            label->setAnchorPoint(Vec2(ax, 0.5f));
            label->setPosition(Vec2(x, s.height * 0.5f));
        }
    }
}

void EditBox::visit(VisitPass& pass, const Transform& parentWorldTransform) {
    Renderer* renderer = pass.renderer();
    if (!isVisible() || !renderer) {
        Widget::visit(pass, parentWorldTransform);
        return;
    }
    const Transform world = parentWorldTransform * getNodeToParentTransform();
    renderer->pushClipRect(Rect(Vec2::zero(), getContentSize()), world);
    Widget::visit(pass, parentWorldTransform);
    renderer->popClipRect();
}

// --- editing ---

void EditBox::touchDownAction(Ref*, TouchEventType type) {
    if (type == TouchEventType::Ended) openKeyboard();
}

void EditBox::openKeyboard() {
    if (_editing) {
        engine::ui::attachTextInput(this);  // reopens a closed keyboard
        ++_editSerial;
        return;
    }
    if (!engine::ui::attachTextInput(this)) return;
    ++_editSerial;
    _editing = true;
    if (_delegate) {
        RefPtr<EditBox> keep(this);
        _delegate->editBoxEditingDidBegin(this);
    }
}

void EditBox::closeKeyboard() { endEditing(false); }

void EditBox::endEditing(bool byReturn) {
    if (!_editing) return;
    RefPtr<EditBox> keep(this);
    _editing = false;
    _ending = true;
    engine::ui::detachTextInput(this);
    _ending = false;
    if (_delegate) _delegate->editBoxEditingDidEnd(this);
    // NOTE: the delegate may have removed the box (it is kept alive here) or cleared itself.
    if (byReturn && _delegate) _delegate->editBoxReturn(this);
}

void EditBox::didDetachTextInput() {
    if (_ending || !_editing) return;
    // Another input took the keyboard, or it was detached from outside.
    RefPtr<EditBox> keep(this);
    _editing = false;
    if (_delegate) _delegate->editBoxEditingDidEnd(this);
}

void EditBox::onExit() {
    if (_editing) {
        _editing = false;
        _ending = true;
        engine::ui::detachTextInput(this);
        _ending = false;
    }
    Widget::onExit();
}

bool EditBox::onTouchBegan(Touch* touch, Event* event) {
    bool hit = Widget::onTouchBegan(touch, event);
    if (hit) return true;
    Director* director = Director::getInstance();
    if (_editing && director->isSoftKeyboardVisible()) {
        // As for text fields: decided after the touch's dispatch, unless editing restarted.
        WeakRef<EditBox> weak(this);
        unsigned serial = _editSerial;
        director->getScheduler()->runOnMainThread([weak, serial] {
            EditBox* self = weak.get();
            if (self && self->_editSerial == serial) self->endEditing(false);
        });
    }
    return false;
}

void EditBox::insertText(const std::string& text) {
    if (!_editing || !isEnabled() || !Director::getInstance()->isSoftKeyboardVisible()) return;
    if (text == "\n" || text == "\r" || text == "\r\n") {
        endEditing(true);
        return;
    }
    std::string add;
    size_t length = base::utf8Length(_text);
    for (size_t i = 0; i < text.size();) {
        const size_t n = base::utf8CharBytes(text, i);
        std::string ch = text.substr(i, n);
        i += n;
        if (ch == "\r") continue;
        if (ch == "\n" && !isMultiLine()) continue;
        if (_maxLength > 0 && length >= size_t(_maxLength)) break;
        add += ch;
        ++length;
    }
    if (add.empty()) return;
    _text += add;
    textChanged();
}

void EditBox::deleteBackward() {
    if (!_editing || !isEnabled() || !Director::getInstance()->isSoftKeyboardVisible()) return;
    if (!base::utf8PopBack(_text)) return;
    textChanged();
}

void EditBox::textChanged() {
    updateLabels();
    if (!_delegate) return;
    RefPtr<EditBox> keep(this);
    std::string text = _text;
    _delegate->editBoxTextChanged(this, text);
}

}  // namespace engine::ui
