#pragma once

#include <string>

namespace engine {

// A text field that takes typed text while attached to the Director (Director::attachTextInput).
// Destroying a receiver detaches it.
class TextInputReceiver {
public:
    virtual ~TextInputReceiver();
    // Typed text, UTF-8. Enter arrives as "\n".
    virtual void insertText(const std::string& text) = 0;
    // Backspace.
    virtual void deleteBackward() = 0;
    // Told when another receiver takes over or the receiver is detached.
    virtual void didDetachTextInput() {}
};

}  // namespace engine
