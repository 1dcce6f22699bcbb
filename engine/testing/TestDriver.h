#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Clock.h"
#include "engine/core/Director.h"
#include "engine/core/Geometry.h"
#include "engine/core/KeyCode.h"

namespace engine {

class Node;
class Scene;

// Drives the Director headless for tests: a virtual clock, frames of a chosen dt, touches and keys
// at design coordinates, typed text, and node lookup by a name path.
//
// Constructing a driver resets the Director (scenes, schedules, actions, listeners, queue), sets
// the frame and design sizes (no-border) and installs a VirtualClock as Clock::current(); the
// destructor resets the Director again and restores the system clock. One driver at a time.
class TestDriver {
public:
    static constexpr double kFrame = 1.0 / 60.0;

    explicit TestDriver(Size frameSize = Size(480, 320), Size designSize = Size(480, 320));
    ~TestDriver();
    TestDriver(const TestDriver&) = delete;
    TestDriver& operator=(const TestDriver&) = delete;

    Director* director() const { return Director::getInstance(); }
    VirtualClock& clock() const { return *_clock; }

    // Makes the scene the running one, in a frame of zero length (no time passes).
    Scene* runScene(Scene* scene);
    Scene* scene() const;

    // Runs `frames` frames of dt seconds each; the virtual clock advances with them.
    void advance(int frames = 1, double dt = kFrame);
    // Runs as many frames of dt as make `seconds` (rounded to the nearest frame).
    void advanceSeconds(double seconds, double dt = kFrame);
    // Runs frames of dt until the condition holds (checked before each frame) or `wallSeconds` of
    // real time have passed, yielding briefly between frames so that service threads can hand
    // their results over. True when the condition held. For results that arrive from other
    // threads; virtual time moves one dt per frame as usual.
    bool advanceUntil(const std::function<bool()>& condition, double wallSeconds = 10.0,
                      double dt = kFrame);

    // Touches at design coordinates, delivered at once (as the view does before a frame).
    void touchBegin(const Vec2& point, int id = 0);
    void touchMove(const Vec2& point, int id = 0);
    void touchEnd(const Vec2& point, int id = 0);
    void touchCancel(const Vec2& point, int id = 0);
    // Began then ended at the same point.
    void tap(const Vec2& point, int id = 0);
    // Began at `from`, `steps` moves to `to`, ended at `to`.
    void drag(const Vec2& from, const Vec2& to, int steps = 4, int id = 0);

    void pressKey(KeyCode key);
    void releaseKey(KeyCode key);
    // Pressed then released.
    void key(KeyCode key);

    // Text for the attached text input, and backspace.
    void typeText(const std::string& text);
    void backspace();

    // Looks a node up by names from the running scene: "panel/okButton" is the child "okButton"
    // of the scene's child "panel". A path starting with "//" finds its first name at any depth.
    Node* find(const std::string& path) const;
    template <typename T>
    T* find(const std::string& path) const {
        return dynamic_cast<T*>(find(path));
    }

private:
    std::shared_ptr<VirtualClock> _clock;
};

}  // namespace engine
