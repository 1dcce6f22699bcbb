#pragma once

#include <functional>
#include <string>

#include "engine/core/TextInput.h"
#include "engine/render/Label.h"
#include "engine/ui/TextEditBuffer.h"
#include "engine/ui/Widget.h"

namespace engine {
class DrawNode;
}

namespace engine::ui {

// A one-line text input drawn as a label.
//
// Keyboard: attachWithIME makes the field take typed text and opens the soft keyboard
// (EventType::AttachWithIME); detachWithIME, the Enter key, a touch that begins elsewhere while
// the keyboard is up (unless setDetachWithIMEOnTouchOutside(false)), or another input taking the
// keyboard detach it (EventType::DetachWithIME). Closing the keyboard through the Director leaves
// the field attached: it takes no text while the keyboard is down and takes text again when the
// keyboard opens. A touch on the field attaches it. Leaving the scene detaches it without an
// event.
//
// Text: typed text goes in at the caret, in place of the selection, up to the maximum length in
// characters (when enabled); what does not fit is dropped, and an insert that adds nothing sends
// no event. Backspace removes the selection or the character before the caret
// (EventType::DeleteBackward), nothing when empty. A disabled field takes no touches and no
// typing. setString sends no event and puts the caret at the end (while the field is attached,
// before as many characters from the end as it had after it).
//
// Editing (performEditCommand): select-all, Home/End and the arrows (Shift extends the
// selection), Delete, Ctrl+Backspace (the word before the caret), copy and cut of the selection
// (never of a password) and paste. Pasted text comes through TextClipboard and is typed as typed
// text is, a character at a time (an InsertText event each), so the same length limit applies,
// the owner's event handler filters it as it filters typing, and a line break in it ends the edit
// as the return key does (up to 4 KiB of it). Every deletion reports EventType::DeleteBackward,
// every insert EventType::InsertText. A selection also becomes the primary selection.
//
// Drawing: the text, or the placeholder in its colour while the text is empty; while attached and
// with the cursor on, the cursor character follows the text. The content size follows the label
// unless a text area size is set; the touch area can be set apart (setTouchSize with
// setTouchAreaEnabled), centred on the field.
class TextField : public Widget, public TextInputReceiver {
public:
    enum class EventType {
        AttachWithIME = 0,
        DetachWithIME = 1,
        InsertText = 2,
        DeleteBackward = 3
    };
    using EventCallback = std::function<void(Ref* sender, EventType type)>;

    static TextField* create();
    static TextField* create(const std::string& placeholder, const std::string& fontName,
                             float fontSize);

    void setString(const std::string& text);
    const std::string& getString() const { return _buffer.text(); }
    // The caret and selection (byte offsets on character boundaries).
    const TextEditBuffer& getEditBuffer() const { return _buffer; }
    size_t getStringLength() const;

    void setPlaceHolder(const std::string& placeholder);
    const std::string& getPlaceHolder() const { return _placeholder; }
    void setPlaceHolderColor(const Color4B& color);
    void setPlaceHolderColor(const Color3B& color) { setPlaceHolderColor(Color4B(color, 255)); }
    const Color4B& getPlaceHolderColor() const { return _placeholderColor; }
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return _textColor; }

    // A font file or a system font name (see Text.h).
    void setFontName(const std::string& fontName);
    const std::string& getFontName() const { return _fontName; }
    void setFontSize(float size);
    float getFontSize() const;

    void setMaxLengthEnabled(bool enabled) { _maxLengthEnabled = enabled; }
    bool isMaxLengthEnabled() const { return _maxLengthEnabled; }
    void setMaxLength(int length) { _maxLength = length; }
    int getMaxLength() const { return _maxLength; }

    void setCursorEnabled(bool enabled);
    bool isCursorEnabled() const { return _cursorEnabled; }
    void setCursorChar(char cursor);
    char getCursorChar() const { return _cursorChar; }

    void setPasswordEnabled(bool enabled);
    bool isPasswordEnabled() const { return _passwordEnabled; }

    void setTextHorizontalAlignment(TextHAlignment alignment);
    void setTextVerticalAlignment(TextVAlignment alignment);
    // A fixed area for the text; a zero size follows the text.
    void setTextAreaSize(const Size& size);

    void setTouchSize(const Size& size) { _touchSize = size; }
    const Size& getTouchSize() const { return _touchSize; }
    void setTouchAreaEnabled(bool enabled) { _touchAreaEnabled = enabled; }
    bool isTouchAreaEnabled() const { return _touchAreaEnabled; }

    void setDetachWithIMEOnTouchOutside(bool detach) { _detachOnTouchOutside = detach; }
    bool isDetachWithIMEOnTouchOutside() const { return _detachOnTouchOutside; }

    void attachWithIME();
    void detachWithIME();
    bool isAttachedWithIME() const;

    void addEventListener(EventCallback callback) { _eventCallback = std::move(callback); }

    Label* getVirtualRenderer() const { return _label; }

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onExit() override;

    // TextInputReceiver
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    bool performEditCommand(TextEditCommand command) override;
    void didDetachTextInput() override;

protected:
    TextField() = default;
    bool init() override;
    Rect getHitRect() const override;

private:
    void dispatchEvent(EventType type);
    void updateRenderer();
    void drawSelection(const std::string& shown, size_t shownStart, size_t shownEnd);
    bool canEdit() const;
    // Pasted text, typed as typed text is.
    void paste(const std::string& text);
    // A deletion the buffer made: redraw and report it.
    bool deleted(bool changed);

    Label* _label = nullptr;         // child
    DrawNode* _highlight = nullptr;  // child, behind the label
    TextEditBuffer _buffer;
    std::string _placeholder;
    std::string _fontName;
    Color4B _textColor = Color4B(255, 255, 255, 255);
    Color4B _placeholderColor = Color4B(166, 166, 166, 255);
    bool _maxLengthEnabled = false;
    int _maxLength = 0;
    bool _cursorEnabled = false;
    char _cursorChar = '|';
    bool _passwordEnabled = false;
    Size _textAreaSize;
    Size _touchSize;
    bool _touchAreaEnabled = false;
    bool _detachOnTouchOutside = true;
    bool _silentDetach = false;
    unsigned _attachSerial = 0;
    EventCallback _eventCallback;
};

}  // namespace engine::ui
