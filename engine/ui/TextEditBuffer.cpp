#include "engine/ui/TextEditBuffer.h"

#include <algorithm>
#include <cctype>

#include "base/Utf8.h"

namespace engine::ui {

namespace {

// What a word stops at: blanks, letters and digits (any character beyond ASCII counts as a
// letter), and punctuation, so Ctrl+Backspace takes "foo" of "example.com/foo" and not the rest.
enum class CharClass { Blank, Word, Punctuation };

CharClass classOf(const std::string& text, size_t at, size_t bytes) {
    if (bytes != 1) return CharClass::Word;
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') return CharClass::Blank;
    if (c >= 0x80 || std::isalnum(c) || c == '_') return CharClass::Word;
    return CharClass::Punctuation;
}

}  // namespace

bool TextEditBuffer::motionOf(TextEditCommand command, Motion& motion, bool& extend) {
    switch (command) {
        case TextEditCommand::MoveHome:
        case TextEditCommand::SelectHome:
            motion = Motion::Home;
            break;
        case TextEditCommand::MoveEnd:
        case TextEditCommand::SelectEnd:
            motion = Motion::End;
            break;
        case TextEditCommand::MoveLeft:
        case TextEditCommand::SelectLeft:
            motion = Motion::Left;
            break;
        case TextEditCommand::MoveRight:
        case TextEditCommand::SelectRight:
            motion = Motion::Right;
            break;
        default:
            return false;
    }
    extend = command == TextEditCommand::SelectHome || command == TextEditCommand::SelectEnd ||
             command == TextEditCommand::SelectLeft || command == TextEditCommand::SelectRight;
    return true;
}

void TextEditBuffer::setText(const std::string& text, size_t charactersAfterCaret) {
    _text = text;
    const size_t length = base::utf8Length(_text);
    const size_t before = length - std::min(length, charactersAfterCaret);
    _caret = _anchor = base::utf8PrefixBytes(_text, before);
}

size_t TextEditBuffer::charactersAfterCaret() const {
    return base::utf8Length(std::string_view(_text).substr(_caret));
}

std::string TextEditBuffer::selectedText() const {
    return _text.substr(selectionStart(), selectionEnd() - selectionStart());
}

size_t TextEditBuffer::length() const { return base::utf8Length(_text); }

size_t TextEditBuffer::selectedLength() const {
    return base::utf8Length(
        std::string_view(_text).substr(selectionStart(), selectionEnd() - selectionStart()));
}

void TextEditBuffer::selectAll() {
    _anchor = 0;
    _caret = _text.size();
}

size_t TextEditBuffer::previousBoundary(size_t at) const {
    // Characters are read from the front (a stray byte is one by itself), so the boundary before
    // `at` is the last character start below it.
    size_t last = 0;
    for (size_t i = 0; i < at && i < _text.size();) {
        last = i;
        const size_t n = base::utf8CharBytes(_text, i);
        i += n ? n : 1;
    }
    return last;
}

size_t TextEditBuffer::nextBoundary(size_t at) const {
    if (at >= _text.size()) return _text.size();
    const size_t n = base::utf8CharBytes(_text, at);
    return at + (n ? n : 1);
}

bool TextEditBuffer::move(Motion motion, bool extend) {
    const size_t caret = _caret, anchor = _anchor;
    size_t to = _caret;
    switch (motion) {
        case Motion::Home:
            to = 0;
            break;
        case Motion::End:
            to = _text.size();
            break;
        case Motion::Left:
            to = !extend && hasSelection() ? selectionStart() : previousBoundary(_caret);
            break;
        case Motion::Right:
            to = !extend && hasSelection() ? selectionEnd() : nextBoundary(_caret);
            break;
    }
    _caret = to;
    if (!extend) _anchor = to;
    return _caret != caret || _anchor != anchor;
}

void TextEditBuffer::erase(size_t from, size_t to) {
    _text.erase(from, to - from);
    _caret = _anchor = from;
}

void TextEditBuffer::insert(const std::string& text) {
    const size_t at = selectionStart();
    erase(at, selectionEnd());
    _text.insert(at, text);
    _caret = _anchor = at + text.size();
}

bool TextEditBuffer::deleteBackward() {
    if (hasSelection()) {
        erase(selectionStart(), selectionEnd());
        return true;
    }
    if (_caret == 0) return false;
    erase(previousBoundary(_caret), _caret);
    return true;
}

bool TextEditBuffer::deleteForward() {
    if (hasSelection()) {
        erase(selectionStart(), selectionEnd());
        return true;
    }
    if (_caret >= _text.size()) return false;
    erase(_caret, nextBoundary(_caret));
    return true;
}

bool TextEditBuffer::deleteWordBackward() {
    if (hasSelection()) return deleteBackward();
    if (_caret == 0) return false;
    size_t from = _caret;
    // Blanks just before the caret, then the run of one kind before them.
    auto classBefore = [this](size_t at) {
        const size_t p = previousBoundary(at);
        return classOf(_text, p, at - p);
    };
    while (from > 0 && classBefore(from) == CharClass::Blank) from = previousBoundary(from);
    if (from > 0) {
        const CharClass kind = classBefore(from);
        while (from > 0 && classBefore(from) == kind) from = previousBoundary(from);
    }
    erase(from, _caret);
    return true;
}

}  // namespace engine::ui
