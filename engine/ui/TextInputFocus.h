#pragma once

namespace engine {
class TextInputReceiver;
}

namespace engine::ui {

// The text fields' and edit boxes' way to the Director's text input.
//
// Attaching opens the keyboard. When one input takes the keyboard from another, the other is told
// (it reports its detach); a take-back from inside that report is refused, so two inputs that
// both re-attach on detach cannot fight over the keyboard.
bool attachTextInput(TextInputReceiver* receiver);
// Detaches the receiver if it is attached (closes the keyboard).
void detachTextInput(TextInputReceiver* receiver);
bool isTextInputAttached(const TextInputReceiver* receiver);
// True while an input is taking the keyboard over.
bool isTextInputTakeoverInProgress();

}  // namespace engine::ui
