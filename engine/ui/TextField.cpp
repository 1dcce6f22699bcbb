#include "engine/ui/TextField.h"

#include <algorithm>

#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/render/DrawNode.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextClipboard.h"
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
    _highlight = DrawNode::create();
    addRendererChild(_highlight, -2);
    _label = Label::create();
    addRendererChild(_label, -1);
    // The field's colour tints its text (setColor), apart from the text colour.
    setCascadeColorEnabled(true);
    setTouchEnabled(true);
    updateRenderer();
    return true;
}

size_t TextField::getStringLength() const { return _buffer.length(); }

void TextField::setString(const std::string& text) {
    std::string kept = text;
    if (_maxLengthEnabled && _maxLength >= 0 && base::utf8Length(kept) > size_t(_maxLength))
        kept.erase(base::utf8PrefixBytes(kept, size_t(_maxLength)));
    // While the field is edited, an owner that rewrites what was typed (upper case, no blanks)
    // keeps the caret before the same characters at the end, so typing carries on where it was.
    _buffer.setText(kept, isAttachedWithIME() ? _buffer.charactersAfterCaret() : 0);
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
    // The area is centred on the field and may reach outside it: a 100 by 40 field with a 140 by
    // 60 touch size gets its origin at (-20, -10).
    return Rect(s.width * 0.5f - _touchSize.width * 0.5f,
                s.height * 0.5f - _touchSize.height * 0.5f, _touchSize.width, _touchSize.height);
}

void TextField::updateRenderer() {
    std::string shown;
    bool attached = isAttachedWithIME();
    const std::string& text = _buffer.text();
    // Where the selection lies in the shown text (bullets for a password, the cursor inside).
    size_t shownStart = 0, shownEnd = 0;
    if (text.empty()) {
        shown = _placeholder;
        _label->setTextColor(_placeholderColor);
    } else {
        const size_t start = _buffer.selectionStart(), end = _buffer.selectionEnd();
        auto shownOffset = [&](size_t at) {
            return _passwordEnabled ? base::utf8Length(std::string_view(text).substr(0, at)) : at;
        };
        shown = _passwordEnabled ? std::string(_buffer.length(), '*') : text;
        shownStart = shownOffset(start);
        shownEnd = shownOffset(end);
        if (attached && _cursorEnabled) {
            const size_t caret = shownOffset(_buffer.caret());
            shown.insert(caret, 1, _cursorChar);
            // The cursor sits at one end of the selection: the other end moves past it.
            if (caret <= shownStart && shownEnd > shownStart) ++shownStart, ++shownEnd;
        }
        _label->setTextColor(_textColor);
    }
    _label->setString(shown);
    Size s = _label->getContentSize();
    setContentSize(s);
    _label->setPosition(Vec2(s.width * 0.5f, s.height * 0.5f));
    drawSelection(shown, shownStart, shownEnd);
}

void TextField::drawSelection(const std::string& shown, size_t shownStart, size_t shownEnd) {
    _highlight->clear();
    if (!_buffer.hasSelection() || !isAttachedWithIME() || shownEnd <= shownStart) return;
    // One line: the label's text starts at its left edge, or is aligned within the text area.
    const Size box = _label->getContentSize();
    const float full = _label->measureWidth(shown);
    float left = 0;
    if (_textAreaSize.width > 0) {
        const TextHAlignment align = _label->getHorizontalAlignment();
        if (align == TextHAlignment::Center) left = (box.width - full) * 0.5f;
        if (align == TextHAlignment::Right) left = box.width - full;
    }
    const float x0 = left + _label->measureWidth(shown.substr(0, shownStart));
    const float x1 = left + _label->measureWidth(shown.substr(0, shownEnd));
    const float lineHeight =
        std::min(box.height, _label->getLineHeight() > 0 ? _label->getLineHeight() : box.height);
    const float y0 = (box.height - lineHeight) * 0.5f;
    _highlight->drawSolidRect(Vec2(x0, y0), Vec2(x1, y0 + lineHeight),
                              Color4F(0.2f, 0.45f, 0.95f, 0.35f));
}

// --- keyboard ---

bool TextField::isAttachedWithIME() const { return isTextInputAttached(this); }

void TextField::attachWithIME() {
    // Read before the call, because attachTextInput also succeeds for a field that is already
    // attached. In that case the keyboard is shown again but no second event is sent.
    bool was = isAttachedWithIME();
    if (!engine::ui::attachTextInput(this)) return;
    // Raised even when the field was already attached, since that too must void a detach queued by
    // onTouchBegan.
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
    // The flag holds back the event only; the redraw above happens either way.
    if (_silentDetach) return;
    dispatchEvent(EventType::DetachWithIME);
}

void TextField::onExit() {
    if (isAttachedWithIME()) {
        // Raised just around the call, so a didDetachTextInput that runs inside it stays silent
        // and later detaches report again.
        _silentDetach = true;
        engine::ui::detachTextInput(this);
        _silentDetach = false;
    }
    Widget::onExit();
}

bool TextField::onTouchBegan(Touch* touch, Event* event) {
    // Attaching runs the event callback, which may drop the last other reference to the field.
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
        // If the serial is 4 now and a handler attaches the field again, it becomes 5 and the
        // queued function does nothing. The weak reference covers a field destroyed before the
        // function runs.
        unsigned serial = _attachSerial;
        director->getScheduler()->runOnMainThread([weak, serial] {
            TextField* self = weak.get();
            if (self && self->_attachSerial == serial) self->detachWithIME();
        });
    }
    return false;
}

bool TextField::canEdit() const {
    // The keyboard is down: nothing is typed (the field stays attached for when it opens). A
    // disabled field takes nothing either.
    return Director::getInstance()->isSoftKeyboardVisible() && isEnabled();
}

void TextField::insertText(const std::string& text) {
    if (!canEdit()) return;
    RefPtr<TextField> keep(this);
    std::string add;
    bool enter = false;
    // What stays of the text besides the selection the insert replaces.
    size_t length = _buffer.length() - _buffer.selectedLength();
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
        _buffer.insert(add);
        updateRenderer();
        dispatchEvent(EventType::InsertText);
    }
    // NOTE: the event handler may have removed or detached the field.
    if (enter) detachWithIME();
}

void TextField::deleteBackward() {
    if (!canEdit()) return;
    deleted(_buffer.deleteBackward());
}

bool TextField::deleted(bool changed) {
    if (!changed) return false;
    updateRenderer();
    dispatchEvent(EventType::DeleteBackward);
    return true;
}

void TextField::paste(const std::string& text) {
    // Typed one character at a time, as the keyboard would: the owner filters each (the search
    // box drops blanks, which then take no room), until one does not fit or a line break ends the
    // edit. A paste larger than any field is cut first, on a character boundary.
    constexpr size_t kMaxPasteBytes = 4096;
    const std::string_view pasted = base::utf8PrefixWithin(text, kMaxPasteBytes);
    RefPtr<TextField> keep(this);
    for (size_t i = 0; i < pasted.size();) {
        // NOTE: each event's handler may have detached or removed the field.
        if (!isAttachedWithIME() || !canEdit()) return;
        const size_t n = base::utf8CharBytes(pasted, i);
        const std::string ch(pasted.substr(i, n));
        i += n;
        if (ch == "\n" || ch == "\r") {
            detachWithIME();
            return;
        }
        if (_maxLengthEnabled &&
            _buffer.length() - _buffer.selectedLength() >= size_t(std::max(0, _maxLength)))
            return;
        insertText(ch);
    }
}

bool TextField::performEditCommand(TextEditCommand command) {
    if (!canEdit()) return false;
    using Motion = TextEditBuffer::Motion;
    auto move = [this](Motion motion, bool extend) {
        // An empty field leaves the caret keys to the screen.
        if (_buffer.text().empty()) return false;
        if (_buffer.move(motion, extend)) {
            updateRenderer();
            if (_buffer.hasSelection() && !_passwordEnabled)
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
            updateRenderer();
            if (!_passwordEnabled)
                TextClipboard::current().putText(ClipboardSelection::Primary, _buffer.text());
            return true;
        case TextEditCommand::Copy:
        case TextEditCommand::Cut: {
            if (!_buffer.hasSelection() || _passwordEnabled) return false;
            TextClipboard::current().putText(ClipboardSelection::Clipboard, _buffer.selectedText());
            if (command == TextEditCommand::Cut) deleted(_buffer.deleteBackward());
            return true;
        }
        case TextEditCommand::Paste:
        case TextEditCommand::PasteSelection: {
            // The answer may come later (a host's clipboard): typed then, if the field still
            // takes text.
            WeakRef<TextField> weak(this);
            const ClipboardSelection selection = command == TextEditCommand::Paste
                                                     ? ClipboardSelection::Clipboard
                                                     : ClipboardSelection::Primary;
            TextClipboard::current().requestText(selection, [weak](const std::string& text) {
                if (TextField* self = weak.get()) self->paste(text);
            });
            return true;
        }
        case TextEditCommand::DeleteForward:
            deleted(_buffer.deleteForward());
            return true;
        case TextEditCommand::DeleteWordBackward:
            deleted(_buffer.deleteWordBackward());
            return true;
    }
    return false;
}

void TextField::dispatchEvent(EventType type) {
    if (!_eventCallback) return;
    RefPtr<TextField> keep(this);
    // The copy keeps the running function alive if the handler installs another listener.
    auto cb = _eventCallback;
    cb(this, type);
}

}  // namespace engine::ui
