#include "engine/ui/EditBox.h"

#include <algorithm>

#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/render/DrawNode.h"
#include "engine/render/NineSliceSprite.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextClipboard.h"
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
    _marks = DrawNode::create();
    addRendererChild(_marks, -1);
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
    std::string kept = text;
    if (_maxLength > 0 && base::utf8Length(kept) > size_t(_maxLength))
        kept.erase(base::utf8PrefixBytes(kept, size_t(_maxLength)));
    _buffer.setText(kept);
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
    setText(_buffer.text());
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
    const std::string& text = _buffer.text();
    std::string shown =
        _inputFlag == InputFlag::Password ? std::string(_buffer.length(), '*') : text;
    _textLabel->setString(shown);
    _textLabel->setTextColor(_fontColor);
    _placeholderLabel->setString(_placeholder);
    _placeholderLabel->setTextColor(_placeholderColor);
    _textLabel->setVisible(!text.empty());
    _placeholderLabel->setVisible(text.empty());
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
    drawCaretAndSelection();
}

void EditBox::drawCaretAndSelection() {
    if (!_marks) return;
    _marks->clear();
    if (!_editing) return;
    const std::string& text = _buffer.text();
    const bool password = _inputFlag == InputFlag::Password;
    const Color4F selectionColor(0.2f, 0.45f, 0.95f, 0.35f);
    if (isMultiLine()) {
        // A multi-line box selects only the whole text: its label's box is the selection.
        if (_buffer.hasSelection() && !text.empty()) {
            const Rect box = _textLabel->getBoundingBox();
            _marks->drawSolidRect(box.origin, Vec2(box.getMaxX(), box.getMaxY()), selectionColor);
        }
        return;
    }
    // One line: positions in the shown text (bullets for a password), from the label's left edge.
    auto shownPrefix = [&](size_t at) {
        return password ? std::string(base::utf8Length(std::string_view(text).substr(0, at)), '*')
                        : text.substr(0, at);
    };
    const Label* label = text.empty() ? _placeholderLabel : _textLabel;
    const Rect box = label->getBoundingBox();
    const float left =
        text.empty()
            ? (_alignment == TextHAlignment::Left
                   ? kPadding
                   : (_alignment == TextHAlignment::Center ? getContentSize().width * 0.5f
                                                           : getContentSize().width - kPadding))
            : box.getMinX();
    const float lineHeight =
        _textLabel->getLineHeight() > 0 ? _textLabel->getLineHeight() : _textLabel->getFontSize();
    const float y0 = getContentSize().height * 0.5f - lineHeight * 0.5f;
    const float y1 = y0 + lineHeight;
    if (_buffer.hasSelection()) {
        const float x0 = left + _textLabel->measureWidth(shownPrefix(_buffer.selectionStart()));
        const float x1 = left + _textLabel->measureWidth(shownPrefix(_buffer.selectionEnd()));
        _marks->drawSolidRect(Vec2(x0, y0), Vec2(x1, y1), selectionColor);
    }
    const float x =
        text.empty() ? left : left + _textLabel->measureWidth(shownPrefix(_buffer.caret()));
    _marks->drawSolidRect(Vec2(x, y0), Vec2(x + 1.0f, y1), Color4F(_fontColor));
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
    updateLabels();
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
    updateLabels();
    if (_delegate) _delegate->editBoxEditingDidEnd(this);
    // NOTE: the delegate may have removed the box (it is kept alive here) or cleared itself.
    if (byReturn && _delegate) _delegate->editBoxReturn(this);
}

void EditBox::didDetachTextInput() {
    if (_ending || !_editing) return;
    // Another input took the keyboard, or it was detached from outside.
    RefPtr<EditBox> keep(this);
    _editing = false;
    updateLabels();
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

bool EditBox::canEdit() const {
    return _editing && isEnabled() && Director::getInstance()->isSoftKeyboardVisible();
}

void EditBox::insertText(const std::string& text) {
    if (!canEdit()) return;
    if (text == "\n" || text == "\r" || text == "\r\n") {
        endEditing(true);
        return;
    }
    std::string add;
    // What stays of the text besides the selection the insert replaces.
    size_t length = _buffer.length() - _buffer.selectedLength();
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
    _buffer.insert(add);
    textChanged();
}

void EditBox::deleteBackward() {
    if (!canEdit()) return;
    if (_buffer.deleteBackward()) textChanged();
}

void EditBox::paste(const std::string& text) {
    if (!canEdit()) return;
    RefPtr<EditBox> keep(this);
    // A multi-line box keeps the pasted line breaks; in a single line the first one ends the edit
    // as the return key does, after what comes before it.
    const size_t lineBreak = isMultiLine() ? std::string::npos : text.find_first_of("\r\n");
    const std::string typed = text.substr(0, lineBreak);
    if (!typed.empty() && typed != "\n" && typed != "\r" && typed != "\r\n") insertText(typed);
    if (lineBreak != std::string::npos && _editing) endEditing(true);
}

bool EditBox::performEditCommand(TextEditCommand command) {
    if (!canEdit()) return false;
    using Motion = TextEditBuffer::Motion;
    const bool password = _inputFlag == InputFlag::Password;
    auto move = [this, password](Motion motion, bool extend) {
        // A multi-line box keeps the caret at the end; an empty box leaves the keys to the screen.
        if (isMultiLine() || _buffer.text().empty()) return false;
        if (_buffer.move(motion, extend)) {
            updateLabels();
            if (_buffer.hasSelection() && !password)
                TextClipboard::current().putText(ClipboardSelection::Primary,
                                                 _buffer.selectedText());
        }
        return true;
    };
    Motion motion;
    bool extend = false;
    if (TextEditBuffer::motionOf(command, motion, extend)) return move(motion, extend);
    switch (command) {
        case TextEditCommand::SelectAll:
            if (_buffer.text().empty()) return false;
            _buffer.selectAll();
            updateLabels();
            if (!password)
                TextClipboard::current().putText(ClipboardSelection::Primary, _buffer.text());
            return true;
        case TextEditCommand::Copy:
        case TextEditCommand::Cut:
            if (!_buffer.hasSelection() || password) return false;
            TextClipboard::current().putText(ClipboardSelection::Clipboard, _buffer.selectedText());
            if (command == TextEditCommand::Cut && _buffer.deleteBackward()) textChanged();
            return true;
        case TextEditCommand::Paste:
        case TextEditCommand::PasteSelection: {
            WeakRef<EditBox> weak(this);
            TextClipboard::current().requestText(command == TextEditCommand::Paste
                                                     ? ClipboardSelection::Clipboard
                                                     : ClipboardSelection::Primary,
                                                 [weak](const std::string& text) {
                                                     if (EditBox* self = weak.get())
                                                         self->paste(text);
                                                 });
            return true;
        }
        case TextEditCommand::DeleteForward:
            if (_buffer.deleteForward()) textChanged();
            return true;
        case TextEditCommand::DeleteWordBackward:
            if (_buffer.deleteWordBackward()) textChanged();
            return true;
    }
    return false;
}

void EditBox::textChanged() {
    updateLabels();
    if (!_delegate) return;
    RefPtr<EditBox> keep(this);
    std::string text = _buffer.text();
    _delegate->editBoxTextChanged(this, text);
}

}  // namespace engine::ui
