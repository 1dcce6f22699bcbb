#include "engine/core/Director.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/actions/ActionManager.h"
#include "engine/core/Clock.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"
#include "engine/core/TextInput.h"
#include "engine/core/View.h"

namespace engine {

Director* Director::getInstance() {
    // Never destroyed: nodes freed during static destruction still reach it.
    static Director* instance = new Director();
    return instance;
}

Director::Director()
    : _scheduler(std::make_unique<Scheduler>()),
      _actionManager(std::make_unique<ActionManager>()),
      _eventDispatcher(std::make_unique<EventDispatcher>()) {
    updateResolution();
}

void Director::runOnMainThread(std::function<void()> fn) {
    _scheduler->runOnMainThread(std::move(fn));
}

// --- scenes ---

void Director::runWithScene(Scene* scene) { replaceScene(scene); }

void Director::replaceScene(Scene* scene) {
    if (!scene) return;
    _nextScene = scene;
}

void Director::applyNextScene() {
    if (!_nextScene) return;
    RefPtr<Scene> next = std::move(_nextScene);
    _nextScene = nullptr;
    if (_runningScene) {
        _eventDispatcher->cancelAllTouches();
        RefPtr<Scene> old = std::move(_runningScene);
        _runningScene = nullptr;
        old->onExitTransitionDidStart();
        old->onExit();
        old->cleanup();
    }
    _runningScene = next;
    next->onEnter();
    next->onEnterTransitionDidFinish();
}

// --- the loop ---

void Director::mainLoop(double dt) {
    applyNextScene();
    if (_view) _view->pollEvents(*this);
    _scheduler->drainMainThreadQueue();
    if (_animating) {
        _deltaTime = float(dt);
        _scheduler->update(dt);
        _actionManager->update(dt);
        if (_runningScene) {
            if (_view)
                _view->drawFrame(*_runningScene);
            else
                VisitPass(nullptr).run(*_runningScene);
        }
        ++_totalFrames;
    }
    AutoreleasePool::drain();
}

void Director::run() {
    _ending = false;
    Clock& clock = Clock::current();
    double last = clock.monotonicSeconds();
    while (!_ending) {
        double now = clock.monotonicSeconds();
        double dt = std::clamp(now - last, 0.0, 0.25);
        last = now;
        mainLoop(dt);
        double spent = clock.monotonicSeconds() - now;
        double wait = _animationInterval - spent;
        if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
}

// --- the view and the resolution ---

void Director::setView(std::unique_ptr<View> view) {
    _view = std::move(view);
    if (_view) setFrameSize(_view->getFrameSize());
}

void Director::setFrameSize(const Size& size) {
    if (size.width == _frameSize.width && size.height == _frameSize.height) return;
    _frameSize = size;
    updateResolution();
    // Copy: a listener may remove itself.
    auto listeners = _frameSizeListeners;
    for (auto& [id, fn] : listeners)
        if (_frameSizeListeners.count(id)) fn(_frameSize);
}

int Director::addFrameSizeListener(std::function<void(const Size&)> listener) {
    int id = ++_nextListenerId;
    _frameSizeListeners[id] = std::move(listener);
    return id;
}

void Director::removeFrameSizeListener(int id) { _frameSizeListeners.erase(id); }

void Director::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    _designSize = Size(width, height);
    _policy = policy;
    updateResolution();
}

void Director::updateResolution() {
    if (_designSize.width <= 0 || _designSize.height <= 0 || _frameSize.width <= 0 ||
        _frameSize.height <= 0) {
        _scale = 1.0f;
        _visibleSize = _designSize;
        _visibleOrigin = Vec2();
        return;
    }
    float sx = _frameSize.width / _designSize.width;
    float sy = _frameSize.height / _designSize.height;
    if (_policy == ResolutionPolicy::NoBorder) {
        _scale = std::max(sx, sy);
        _visibleSize = Size(std::min(_designSize.width, _frameSize.width / _scale),
                            std::min(_designSize.height, _frameSize.height / _scale));
    } else {
        _scale = std::min(sx, sy);
        _visibleSize = _designSize;
    }
    _visibleOrigin = Vec2((_designSize.width - _visibleSize.width) * 0.5f,
                          (_designSize.height - _visibleSize.height) * 0.5f);
}

Transform Director::getDesignToFrameTransform() const {
    float ox = (_frameSize.width - _designSize.width * _scale) * 0.5f;
    float oy = (_frameSize.height - _designSize.height * _scale) * 0.5f;
    return Transform(_scale, 0, 0, -_scale, ox, _frameSize.height - oy);
}

Vec2 Director::convertFrameToDesign(const Vec2& framePoint) const {
    return getDesignToFrameTransform().inverse().apply(framePoint);
}

// --- input ---

void Director::handleTouch(TouchPhase phase, int id, const Vec2& framePoint) {
    _eventDispatcher->dispatchTouch(phase, id, convertFrameToDesign(framePoint));
}

bool Director::handleKey(KeyCode key, bool pressed) {
    const bool stopped = _eventDispatcher->dispatchKey(key, pressed);
    // NOTE: a listener may have detached the input or attached another; the one attached now
    // takes the key.
    if (!stopped && pressed && _textInput) {
        if (key == KeyCode::Backspace)
            _textInput->deleteBackward();
        else if (key == KeyCode::Enter)
            _textInput->insertText("\n");
    }
    return stopped;
}

bool Director::editText(TextEditCommand command) {
    if (!_textInput || !_keyboardVisible) return false;
    return _textInput->performEditCommand(command);
}

void Director::handleScroll(const Vec2& framePoint, const Vec2& delta) {
    _eventDispatcher->dispatchScroll(convertFrameToDesign(framePoint), delta);
}

void Director::insertText(const std::string& text) {
    if (_textInput && !text.empty()) _textInput->insertText(text);
}

void Director::deleteBackward() {
    if (_textInput) _textInput->deleteBackward();
}

// --- soft keyboard ---

void Director::setSoftKeyboardVisible(bool visible) {
    if (_keyboardVisible == visible) return;
    _keyboardVisible = visible;
    if (_view) _view->setSoftKeyboardVisible(visible);
    // Copy: a listener may remove itself.
    auto listeners = _keyboardListeners;
    for (auto& [id, fn] : listeners)
        if (_keyboardListeners.count(id)) fn(visible);
}

int Director::addSoftKeyboardListener(std::function<void(bool)> listener) {
    int id = ++_nextListenerId;
    _keyboardListeners[id] = std::move(listener);
    return id;
}

void Director::removeSoftKeyboardListener(int id) { _keyboardListeners.erase(id); }

void Director::attachTextInput(TextInputReceiver* receiver) {
    if (!receiver) return;
    if (_textInput != receiver) {
        TextInputReceiver* previous = _textInput;
        _textInput = receiver;
        if (previous) previous->didDetachTextInput();
    }
    setSoftKeyboardVisible(true);
}

void Director::detachTextInput(TextInputReceiver* receiver) {
    if (!receiver || _textInput != receiver) return;
    _textInput = nullptr;
    // The keyboard closes before the receiver hears of it, so that a receiver (or another) that
    // attaches again from its handler keeps the keyboard open.
    setSoftKeyboardVisible(false);
    receiver->didDetachTextInput();
}

TextInputReceiver::~TextInputReceiver() {
    Director* d = Director::getInstance();
    if (d->getTextInput() == this) d->detachTextInput(this);
}

// --- application state ---

int Director::addAppEventListener(std::function<void(AppEvent)> listener) {
    int id = ++_nextListenerId;
    _appListeners[id] = std::move(listener);
    return id;
}

void Director::removeAppEventListener(int id) { _appListeners.erase(id); }

void Director::notifyAppEvent(AppEvent event) {
    // A finger down when the app leaves never lifts as far as the app can tell.
    if (event == AppEvent::DidEnterBackground) _eventDispatcher->cancelAllTouches();
    auto listeners = _appListeners;
    for (auto& [id, fn] : listeners)
        if (_appListeners.count(id)) fn(event);
}

void Director::reset() {
    _nextScene = nullptr;
    if (_runningScene) {
        _eventDispatcher->cancelAllTouches();
        RefPtr<Scene> old = std::move(_runningScene);
        _runningScene = nullptr;
        old->onExitTransitionDidStart();
        old->onExit();
        old->cleanup();
    }
    AutoreleasePool::drain();
    _scheduler->clearMainThreadQueue();
    _scheduler->unscheduleAll();
    _actionManager->removeAllActions();
    _eventDispatcher->removeAllListeners();
    _view.reset();
    _textInput = nullptr;
    _keyboardVisible = false;
    _keyboardListeners.clear();
    _appListeners.clear();
    _frameSizeListeners.clear();
    _animating = true;
    _ending = false;
    _animationInterval = 1.0 / 60.0;
    _deltaTime = 0.0f;
    _totalFrames = 0;
    _frameSize = Size(480, 320);
    _designSize = Size(480, 320);
    _policy = ResolutionPolicy::NoBorder;
    _contentScaleFactor = 1.0f;
    updateResolution();
}

}  // namespace engine
