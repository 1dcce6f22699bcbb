#include "engine/ui/TextField.h"

#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextInputFocus.h"
#include "base/Utf8.h"

namespace engine::ui {

TextField* TextField::create() { return initAndAutorelease(new TextField()); }

TextField* TextField::create(const std::string& placeholder, const std::string& fontName,
                             float fontSize) {
    TextField* f = create();
    if (!f) return nullptr;
    f->setPlaceHolder(placeholder);
    f->setFontName(fontName);
    f->setFontSize(fontSize);
    return f;
}

bool TextField::init() {
    if (!Widget::init()) return false;
    _label = Label::create();
    addRendererChild(_label, -1);
    // The field's colour tints its text (setColor), apart from the text colour.
    setCascadeColorEnabled(true);
    setTouchEnabled(true);
    updateRenderer();
    return true;
}

size_t TextField::getStringLength() const { return base::utf8Length(_text); }

void TextField::setString(const std::string& text) {
    _text = text;
    if (_maxLengthEnabled && _maxLength >= 0 && base::utf8Length(_text) > size_t(_maxLength))
        _text.erase(base::utf8PrefixBytes(_text, size_t(_maxLength)));
    updateRenderer();
}

void TextField::setPlaceHolder(const std::string& placeholder) {
    _placeholder = placeholder;
    updateRenderer();
}

void TextField::setPlaceHolderColor(const Color4B& color) {
    _placeholderColor = color;
    updateRenderer();
}

void TextField::setTextColor(const Color4B& color) {
    _textColor = color;
    updateRenderer();
}

void TextField::setFontName(const std::string& fontName) {
    _fontName = fontName;
    applyFontName(*_label, fontName);
    updateRenderer();
}

void TextField::setFontSize(float size) {
    _label->setFontSize(size);
    updateRenderer();
}

float TextField::getFontSize() const { return _label->getFontSize(); }

void TextField::setCursorEnabled(bool enabled) {
    _cursorEnabled = enabled;
    updateRenderer();
}

void TextField::setCursorChar(char cursor) {
    _cursorChar = cursor;
    updateRenderer();
}

void TextField::setPasswordEnabled(bool enabled) {
    _passwordEnabled = enabled;
    updateRenderer();
}

void TextField::setTextHorizontalAlignment(TextHAlignment alignment) {
    _label->setHorizontalAlignment(alignment);
    updateRenderer();
}

void TextField::setTextVerticalAlignment(TextVAlignment alignment) {
    _label->setVerticalAlignment(alignment);
    updateRenderer();
}

void TextField::setTextAreaSize(const Size& size) {
    _textAreaSize = size;
    _label->setDimensions(size.width, size.height);
    updateRenderer();
}

Rect TextField::getHitRect() const {
    if (!_touchAreaEnabled) return Widget::getHitRect();
    Size s = getContentSize();
    return Rect(s.width * 0.5f - _touchSize.width * 0.5f,
                s.height * 0.5f - _touchSize.height * 0.5f, _touchSize.width, _touchSize.height);
}

void TextField::updateRenderer() {
    std::string shown;
    bool attached = isAttachedWithIME();
    if (_text.empty()) {
        shown = _placeholder;
        _label->setTextColor(_placeholderColor);
    } else {
        shown = _passwordEnabled ? std::string(base::utf8Length(_text), '*') : _text;
        if (attached && _cursorEnabled) shown += _cursorChar;
        _label->setTextColor(_textColor);
    }
    _label->setString(shown);
    Size s = _label->getContentSize();
    setContentSize(s);
    _label->setPosition(Vec2(s.width * 0.5f, s.height * 0.5f));
}

// --- keyboard ---

bool TextField::isAttachedWithIME() const { return isTextInputAttached(this); }

void TextField::attachWithIME() {
    bool was = isAttachedWithIME();
    if (!engine::ui::attachTextInput(this)) return;
    ++_attachSerial;
    if (was) return;
    updateRenderer();
    dispatchEvent(EventType::AttachWithIME);
}

void TextField::detachWithIME() {
    if (!isAttachedWithIME()) return;
    // didDetachTextInput reports the event.
    engine::ui::detachTextInput(this);
}

void TextField::didDetachTextInput() {
    updateRenderer();
    if (_silentDetach) return;
    dispatchEvent(EventType::DetachWithIME);
}

void TextField::onExit() {
    if (isAttachedWithIME()) {
        _silentDetach = true;
        engine::ui::detachTextInput(this);
        _silentDetach = false;
    }
    Widget::onExit();
}

bool TextField::onTouchBegan(Touch* touch, Event* event) {
    RefPtr<TextField> keep(this);
    bool hit = Widget::onTouchBegan(touch, event);
    if (hit) {
        attachWithIME();
        return true;
    }
    Director* director = Director::getInstance();
    if (_detachOnTouchOutside && isAttachedWithIME() && director->isSoftKeyboardVisible()) {
        // The detach waits for the end of this touch's dispatch, so that a handler further down
        // that gives the keyboard back to this field (a picker keeping its search field) keeps it
        // attached without a detach and re-attach.
        WeakRef<TextField> weak(this);
        unsigned serial = _attachSerial;
        director->getScheduler()->runOnMainThread([weak, serial] {
            TextField* self = weak.get();
            if (self && self->_attachSerial == serial) self->detachWithIME();
        });
    }
    return false;
}

void TextField::insertText(const std::string& text) {
    // The keyboard is down: nothing is typed (the field stays attached for when it opens). A
    // disabled field takes nothing either.
    if (!Director::getInstance()->isSoftKeyboardVisible() || !isEnabled()) return;
    RefPtr<TextField> keep(this);
    std::string add;
    bool enter = false;
    size_t length = base::utf8Length(_text);
    for (size_t i = 0; i < text.size();) {
        const size_t n = base::utf8CharBytes(text, i);
        std::string ch = text.substr(i, n);
        i += n;
        if (ch == "\n" || ch == "\r") {
            enter = true;
            break;
        }
        if (_maxLengthEnabled && length >= size_t(std::max(0, _maxLength))) break;
        add += ch;
        ++length;
    }
    if (!add.empty()) {
        _text += add;
        updateRenderer();
        dispatchEvent(EventType::InsertText);
    }
    // NOTE: the event handler may have removed or detached the field.
    if (enter) detachWithIME();
}

void TextField::deleteBackward() {
    if (!Director::getInstance()->isSoftKeyboardVisible() || !isEnabled()) return;
    if (!base::utf8PopBack(_text)) return;
    updateRenderer();
    dispatchEvent(EventType::DeleteBackward);
}

void TextField::dispatchEvent(EventType type) {
    if (!_eventCallback) return;
    RefPtr<TextField> keep(this);
    auto cb = _eventCallback;
    cb(this, type);
}

}  // namespace engine::ui
