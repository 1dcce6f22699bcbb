#pragma once

#include "engine/core/TextInput.h"

#include <cstddef>
#include <string>

namespace engine::ui {

// The text of an input with its caret and selection, as byte offsets that always fall on
// character boundaries (base/Utf8.h's characters), so no edit ever splits a UTF-8 character.
//
// The selection runs between the anchor and the caret; with both at the same place there is
// none. Every edit replaces the selection when there is one.
class TextEditBuffer {
public:
    enum class Motion { Home, End, Left, Right };
    // The caret motion of an edit command, and whether it extends the selection; false for a
    // command that moves nothing.
    static bool motionOf(TextEditCommand command, Motion& motion, bool& extend);

    const std::string& text() const { return _text; }
    // Replaces the text, with nothing selected; the caret goes to its end, or before its last
    // `charactersAfterCaret` characters.
    void setText(const std::string& text, size_t charactersAfterCaret = 0);
    // Characters between the caret and the end.
    size_t charactersAfterCaret() const;

    size_t caret() const { return _caret; }
    bool hasSelection() const { return _caret != _anchor; }
    size_t selectionStart() const { return _caret < _anchor ? _caret : _anchor; }
    size_t selectionEnd() const { return _caret < _anchor ? _anchor : _caret; }
    std::string selectedText() const;
    // Characters in the text, and in the selection.
    size_t length() const;
    size_t selectedLength() const;

    void selectAll();
    // Moves the caret (extend: the anchor stays, growing or shrinking the selection). Without
    // extend, Left and Right over a selection go to its start or end. True when anything changed.
    bool move(Motion motion, bool extend);

    // Puts `text` in place of the selection (or at the caret); the caret follows it.
    void insert(const std::string& text);
    // The selection, else the character before (after) the caret; false when nothing went.
    bool deleteBackward();
    bool deleteForward();
    // The selection, else back to the start of the word before the caret (blanks before the
    // caret go with it); false when nothing went.
    bool deleteWordBackward();

private:
    size_t previousBoundary(size_t at) const;
    size_t nextBoundary(size_t at) const;
    void erase(size_t from, size_t to);

    std::string _text;
    size_t _caret = 0;
    size_t _anchor = 0;
};

}  // namespace engine::ui
