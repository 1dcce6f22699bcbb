#pragma once

#include <string>

namespace engine {

// Editing a text input does beside typing and Backspace: the desktop's shortcuts (the view turns
// Ctrl+V, Shift+Insert, the middle button and the rest into these), and the caret keys.
enum class TextEditCommand {
    SelectAll,
    Copy,
    Cut,
    Paste,
    // The system's other selection (X11's primary selection, pasted by the middle button).
    PasteSelection,
    // The caret: to the start or the end, one character left or right; the Select forms extend
    // the selection instead.
    MoveHome,
    MoveEnd,
    MoveLeft,
    MoveRight,
    SelectHome,
    SelectEnd,
    SelectLeft,
    SelectRight,
    // The character after the caret (Delete), and the word before it (Ctrl+Backspace).
    DeleteForward,
    DeleteWordBackward,
};

// A text field that takes typed text while attached to the Director (Director::attachTextInput).
// Destroying a receiver detaches it.
class TextInputReceiver {
public:
    virtual ~TextInputReceiver();
    // Typed text, UTF-8. Enter arrives as "\n".
    virtual void insertText(const std::string& text) = 0;
    // Backspace.
    virtual void deleteBackward() = 0;
    // An editing command; true when the receiver acted on it (a caret key that moved nothing is
    // left to the screen: an empty field lets the arrows turn pages).
    virtual bool performEditCommand(TextEditCommand) { return false; }
    // Told when another receiver takes over or the receiver is detached.
    virtual void didDetachTextInput() {}
};

}  // namespace engine
