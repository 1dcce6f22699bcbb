#pragma once

#include <string>

#include "engine/core/TextInput.h"
#include "engine/render/Label.h"
#include "engine/ui/TextEditBuffer.h"
#include "engine/ui/Widget.h"

namespace engine {
class DrawNode;
class NineSliceSprite;
}  // namespace engine

namespace engine::ui {

class EditBox;

// What an edit box tells its owner. Calls come in this order: editBoxEditingDidBegin when editing
// starts, editBoxTextChanged after every change the person makes (with the new text), then, when
// editing stops, editBoxEditingDidEnd, followed by editBoxReturn when the return key stopped it.
class EditBoxDelegate {
public:
    virtual ~EditBoxDelegate() = default;
    virtual void editBoxEditingDidBegin(EditBox* box) {}
    virtual void editBoxTextChanged(EditBox* box, const std::string& text) {}
    virtual void editBoxEditingDidEnd(EditBox* box) {}
    virtual void editBoxReturn(EditBox* box) {}
};

// A text input box with a nine-slice background, edited through the soft keyboard.
//
// A tap (or openKeyboard, the simulated tap) starts editing: the box takes typed text and the
// keyboard opens. Editing stops on the return key, on closeKeyboard, when a touch begins outside
// the box while the keyboard is up, or when another input takes the keyboard. Typed text is kept
// to the maximum length in characters; single-line boxes drop line breaks, multi-line boxes keep
// those that come with typed or pasted text (the return key itself always stops editing). While
// the keyboard is down nothing is typed. setText does not tell the delegate.
//
// Drawing: the text (or the placeholder in its font and colour while empty) inside the box,
// aligned left, centred or right with a small padding, clipped to the box; a single line longer
// than the box shows its end (where the typing is); multi-line text wraps at the box's width.
// Sensitive boxes (no dictionary or prediction) draw as any other on the desktop; password boxes
// draw bullets.
class EditBox : public Widget, public TextInputReceiver {
public:
    enum class InputMode { Any, EmailAddress, Numeric, PhoneNumber, Url, Decimal, SingleLine };
    enum class InputFlag {
        None,
        Password,
        Sensitive,
        InitialCapsWord,
        InitialCapsSentence,
        InitialCapsAllCharacters
    };
    enum class KeyboardReturnType { Default, Done, Send, Search, Go, Next };

    static constexpr float kPadding = 5.0f;

    // The box's size and its background picture, drawn nine-slice.
    static EditBox* create(const Size& size, const std::string& backgroundPath,
                           const Rect& capInsets = Rect());

    void setText(const std::string& text);
    const std::string& getText() const { return _buffer.text(); }
    const TextEditBuffer& getEditBuffer() const { return _buffer; }

    void setFont(const std::string& fontName, float fontSize);
    void setFontName(const std::string& fontName);
    void setFontSize(float fontSize);
    void setFontColor(const Color3B& color) { setFontColor(Color4B(color, 255)); }
    void setFontColor(const Color4B& color);
    const Color4B& getFontColor() const { return _fontColor; }

    void setPlaceHolder(const std::string& text);
    const std::string& getPlaceHolder() const { return _placeholder; }
    void setPlaceholderFont(const std::string& fontName, float fontSize);
    void setPlaceholderFontName(const std::string& fontName);
    void setPlaceholderFontSize(float fontSize);
    void setPlaceholderFontColor(const Color3B& color) {
        setPlaceholderFontColor(Color4B(color, 255));
    }
    void setPlaceholderFontColor(const Color4B& color);

    // In characters; 0 or less: no limit.
    void setMaxLength(int length);
    int getMaxLength() const { return _maxLength; }

    void setInputMode(InputMode mode) { _inputMode = mode; }
    InputMode getInputMode() const { return _inputMode; }
    void setInputFlag(InputFlag flag);
    InputFlag getInputFlag() const { return _inputFlag; }
    void setReturnType(KeyboardReturnType type) { _returnType = type; }
    KeyboardReturnType getReturnType() const { return _returnType; }
    void setTextHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getTextHorizontalAlignment() const { return _alignment; }

    // Not owned: the delegate must outlive the box or be cleared first.
    void setDelegate(EditBoxDelegate* delegate) { _delegate = delegate; }
    EditBoxDelegate* getDelegate() const { return _delegate; }

    // The simulated tap: starts editing and opens the keyboard.
    void openKeyboard();
    // Stops editing (the keyboard closes).
    void closeKeyboard();
    bool isEditing() const { return _editing; }
    // A touch handler for the box itself: a release inside starts editing.
    void touchDownAction(Ref* sender, TouchEventType type);

    void setContentSize(const Size& size) override;
    void visit(VisitPass& pass, const Transform& parentWorldTransform) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onExit() override;

    Label* getTextRenderer() const { return _textLabel; }
    Label* getPlaceholderRenderer() const { return _placeholderLabel; }
    NineSliceSprite* getBackgroundRenderer() const { return _background; }

    // TextInputReceiver
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    bool performEditCommand(TextEditCommand command) override;
    void didDetachTextInput() override;

protected:
    EditBox() = default;
    bool initWithSize(const Size& size, const std::string& backgroundPath, const Rect& capInsets);
    void onReleasedInside() override { openKeyboard(); }

private:
    bool isMultiLine() const { return _inputMode == InputMode::Any; }
    void endEditing(bool byReturn);
    void textChanged();
    void updateLabels();
    void drawCaretAndSelection();
    bool canEdit() const;
    // Pasted text, typed as typed text is.
    void paste(const std::string& text);

    NineSliceSprite* _background = nullptr;  // children
    Label* _textLabel = nullptr;
    Label* _placeholderLabel = nullptr;
    DrawNode* _marks = nullptr;  // the caret and the selection, behind the text
    TextEditBuffer _buffer;
    std::string _placeholder;
    Color4B _fontColor = Color4B(255, 255, 255, 255);
    Color4B _placeholderColor = Color4B(166, 166, 166, 255);
    int _maxLength = 0;
    InputMode _inputMode = InputMode::Any;
    InputFlag _inputFlag = InputFlag::None;
    KeyboardReturnType _returnType = KeyboardReturnType::Default;
    TextHAlignment _alignment = TextHAlignment::Left;
    EditBoxDelegate* _delegate = nullptr;
    bool _editing = false;
    bool _ending = false;
    unsigned _editSerial = 0;
};

}  // namespace engine::ui
