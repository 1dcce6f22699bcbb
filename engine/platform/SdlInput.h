#pragma once

#include <functional>
#include <set>

#include "engine/core/Math.h"

union SDL_Event;

namespace engine {

class Director;

// What an SDL window's keyboard, typing and wheel mean to the engine; both views (the window and
// the headless frame, whose queue tests fill with SDL_PushEvent) hand their events to one.
//
// Keys: Escape (and Android's back) is the back key, and so is Backspace while no text field is
// attached; Shift+Tab is BackTab. The editing shortcuts go to the attached text input
// (Director::editText): Ctrl+A, Ctrl+C / Ctrl+Insert, Ctrl+X / Shift+Delete, Ctrl+V /
// Shift+Insert, Home/End and the arrows (Shift selecting), Delete and Ctrl+Backspace. A key the
// input took goes no further; the caret keys it left (an empty field) reach the key listeners,
// where page views turn with the arrows. The space of a key press that a listener stopped (a
// focused button pressed with Space) is not typed; other typing puts the focus ring away.
//
// The middle button pastes the primary selection into the attached input. The wheel (and a
// trackpad's fractional steps) scrolls what lies under the pointer (Director::handleScroll).
class SdlInput {
public:
    // Window points to frame pixels.
    using ToFrame = std::function<Vec2(int x, int y)>;

    // True when the event was one of these; false leaves it to the view.
    bool handle(Director& director, const SDL_Event& event, const ToFrame& toFrame);

private:
    bool _dropSpaceText = false;
    // Keys whose press the text input took (their releases are its too).
    std::set<int> _takenByText;
};

}  // namespace engine
