#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Geometry.h"
#include "engine/core/KeyCode.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Touch.h"
#include "engine/core/Transform.h"

namespace engine {

class ActionManager;
class EventDispatcher;
class Scene;
class Scheduler;
class TextInputReceiver;
class View;
enum class TextEditCommand;

enum class ResolutionPolicy {
    // The design area scaled uniformly to cover the whole frame; the overhang is cropped.
    NoBorder,
    // The design area scaled uniformly to fit inside the frame; bars on two sides.
    ShowAll,
};

enum class AppEvent { DidEnterBackground, WillEnterForeground };

// The projections an app may ask for. The renderer draws in two dimensions only, so both draw
// the same.
enum class Projection { TwoD, ThreeD };

// The process-wide frame loop: scenes, the scheduler, actions, input and the view.
//
// One frame (mainLoop):
//   1. a scene replaced during the previous frame takes over (the old one exits and is cleaned up,
//      touches in progress are cancelled, the new one enters);
//   2. the view's events (touches, keys, text) are dispatched;
//   3. the main-thread queue is drained (Scheduler::runOnMainThread);
//   4. scheduler updates and timers, then actions, step by dt;
//   5. the running scene is visited and drawn by the view (headless: visited only);
//   6. the autorelease pool is drained.
// While the loop is stopped (stopAnimation), steps 1-3 and 6 still run; nothing updates, no
// action steps and nothing is drawn.
//
// Runs fully without a view: tests set the frame size and call mainLoop(dt) (see
// engine/testing/TestDriver.h). Main thread only, except getScheduler()->runOnMainThread.
class Director {
public:
    static Director* getInstance();

    Scheduler* getScheduler() const { return _scheduler.get(); }
    ActionManager* getActionManager() const { return _actionManager.get(); }
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher.get(); }
    // Any thread: runs fn on the main thread at the start of the next frame (see
    // Scheduler::runOnMainThread, which also has a form that drops work for a destroyed node).
    void runOnMainThread(std::function<void()> fn);

    // --- scenes ---
    // Both take effect at the start of the next frame. With no running scene the scene simply
    // enters; otherwise the old one exits, is cleaned up and released.
    void runWithScene(Scene* scene);
    void replaceScene(Scene* scene);
    Scene* getRunningScene() const { return _runningScene.get(); }
    // The scene that will take over at the next frame, if any.
    Scene* getNextScene() const { return _nextScene.get(); }

    // --- the loop ---
    // One frame of dt seconds.
    void mainLoop(double dt);
    // Blocks, running frames at the animation interval until end() (desktop main).
    void run();
    void end() { _ending = true; }
    bool isEnding() const { return _ending; }
    void stopAnimation() { _animating = false; }
    void startAnimation() { _animating = true; }
    bool isAnimating() const { return _animating; }
    void setAnimationInterval(double seconds) {
        _animationInterval = seconds > 0 ? seconds : 1.0 / 60.0;
    }
    double getAnimationInterval() const { return _animationInterval; }
    // Accepted for the app's start-up and ignored: the engine draws no frame statistics and has
    // one (orthographic) projection.
    void setDisplayStats(bool) {}
    void setProjection(Projection) {}
    float getDeltaTime() const { return _deltaTime; }
    uint64_t getTotalFrames() const { return _totalFrames; }

    // --- the view and the resolution ---
    // Takes ownership; nullptr removes the view. Reads its frame size.
    void setView(std::unique_ptr<View> view);
    View* getView() const { return _view.get(); }
    // Frame size in pixels (the view calls this when the window size changes). A new size moves
    // the resolution (scale, visible size and origin) and then tells the frame-size listeners.
    void setFrameSize(const Size& size);
    // The listener hears every change of the frame size, after the resolution has followed it;
    // returns an id for removal.
    int addFrameSizeListener(std::function<void(const Size& frameSize)> listener);
    void removeFrameSizeListener(int id);
    const Size& getFrameSize() const { return _frameSize; }
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    const Size& getDesignResolutionSize() const { return _designSize; }
    ResolutionPolicy getResolutionPolicy() const { return _policy; }
    // Frame pixels per design point.
    float getResolutionScale() const { return _scale; }
    // The part of the design area that shows, in design points.
    const Size& getVisibleSize() const { return _visibleSize; }
    const Vec2& getVisibleOrigin() const { return _visibleOrigin; }
    Rect getVisibleRect() const { return Rect(_visibleOrigin, _visibleSize); }
    // The top edge of the visible area: origin y + height. On a frame wider than the design's
    // aspect the origin's y is above 0, so "k below the top" is getVisibleTop() - k, never
    // visible height - k.
    float getVisibleTop() const { return _visibleOrigin.y + _visibleSize.height; }
    // A design point (such as a touch) relative to the visible area's lower left corner, to
    // compare with bands of the visible size.
    Vec2 convertToVisible(const Vec2& designPoint) const { return designPoint - _visibleOrigin; }
    // Design points to frame pixels (origin top left, y down), and back.
    Transform getDesignToFrameTransform() const;
    Vec2 convertFrameToDesign(const Vec2& framePoint) const;
    // Resource pixels per design point, chosen by the app (resource-size folders). A texture
    // keeps the factor it was made with (Texture), so a change applies to pictures loaded from
    // then on. Read from any thread (pictures decode on workers).
    void setContentScaleFactor(float factor) { _contentScaleFactor = factor > 0 ? factor : 1.0f; }
    float getContentScaleFactor() const { return _contentScaleFactor; }

    // --- input from the view ---
    void handleTouch(TouchPhase phase, int id, const Vec2& framePoint);
    // Keys go to key listeners; then, unless a listener stopped the key (a focused button took
    // Enter), Backspace and Enter edit the attached text input. True when a listener stopped it.
    bool handleKey(KeyCode key, bool pressed);
    // An editing command for the attached text input while the keyboard is up; true when it
    // acted on it.
    bool editText(TextEditCommand command);
    // The mouse wheel or a trackpad over a frame point: `delta` in wheel steps, x to the right
    // and y away from the person (up); fractions come from trackpads. Scroll listeners decide.
    void handleScroll(const Vec2& framePoint, const Vec2& delta);
    // Typed text for the attached text input (dropped when none is attached).
    void insertText(const std::string& text);
    void deleteBackward();

    // --- soft keyboard and text input ---
    void setSoftKeyboardVisible(bool visible);
    bool isSoftKeyboardVisible() const { return _keyboardVisible; }
    // The listener hears every change of the keyboard state; returns an id for removal.
    int addSoftKeyboardListener(std::function<void(bool visible)> listener);
    void removeSoftKeyboardListener(int id);
    // Makes the receiver take typed text and opens the keyboard.
    void attachTextInput(TextInputReceiver* receiver);
    // Detaches it (when it is the attached one) and closes the keyboard.
    void detachTextInput(TextInputReceiver* receiver);
    TextInputReceiver* getTextInput() const { return _textInput; }

    // --- application state ---
    // The view reports leaving and coming back to the foreground; leaving cancels touches in
    // progress. Listeners (the app) decide what else happens, such as stopAnimation.
    int addAppEventListener(std::function<void(AppEvent)> listener);
    void removeAppEventListener(int id);
    void notifyAppEvent(AppEvent event);

    // Drops the scenes, every scheduled call, action, listener and queued work, and restores the
    // defaults (no view, 480x320 frame and design size, loop started). For tests.
    void reset();

private:
    Director();
    void applyNextScene();
    void updateResolution();

    std::unique_ptr<Scheduler> _scheduler;
    std::unique_ptr<ActionManager> _actionManager;
    std::unique_ptr<EventDispatcher> _eventDispatcher;
    std::unique_ptr<View> _view;
    RefPtr<Scene> _runningScene;
    RefPtr<Scene> _nextScene;

    bool _animating = true;
    bool _ending = false;
    double _animationInterval = 1.0 / 60.0;
    float _deltaTime = 0.0f;
    uint64_t _totalFrames = 0;

    Size _frameSize{480, 320};
    Size _designSize{480, 320};
    ResolutionPolicy _policy = ResolutionPolicy::NoBorder;
    float _scale = 1.0f;
    Size _visibleSize{480, 320};
    Vec2 _visibleOrigin;
    std::atomic<float> _contentScaleFactor{1.0f};

    bool _keyboardVisible = false;
    TextInputReceiver* _textInput = nullptr;
    int _nextListenerId = 0;
    std::map<int, std::function<void(bool)>> _keyboardListeners;
    std::map<int, std::function<void(AppEvent)>> _appListeners;
    std::map<int, std::function<void(const Size&)>> _frameSizeListeners;
};

}  // namespace engine
