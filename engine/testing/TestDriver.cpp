#include "engine/testing/TestDriver.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "engine/core/EventDispatcher.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"

namespace engine {

TestDriver::TestDriver(Size frameSize, Size designSize) : _clock(std::make_shared<VirtualClock>()) {
    Director* d = director();
    d->reset();
    d->setFrameSize(frameSize);
    d->setDesignResolutionSize(designSize.width, designSize.height, ResolutionPolicy::NoBorder);
    Clock::setCurrent(_clock);
}

TestDriver::~TestDriver() {
    director()->reset();
    Clock::setCurrent(nullptr);
}

Scene* TestDriver::runScene(Scene* scene) {
    director()->replaceScene(scene);
    director()->mainLoop(0.0);
    return scene;
}

Scene* TestDriver::scene() const { return director()->getRunningScene(); }

void TestDriver::advance(int frames, double dt) {
    for (int i = 0; i < frames; ++i) {
        _clock->advance(dt);
        director()->mainLoop(dt);
    }
}

void TestDriver::advanceSeconds(double seconds, double dt) {
    advance(int(std::lround(seconds / dt)), dt);
}

bool TestDriver::advanceUntil(const std::function<bool()>& condition, double wallSeconds,
                              double dt) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        advance(1, dt);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void TestDriver::touchBegin(const Vec2& p, int id) {
    director()->getEventDispatcher()->dispatchTouch(TouchPhase::Began, id, p);
}

void TestDriver::touchMove(const Vec2& p, int id) {
    director()->getEventDispatcher()->dispatchTouch(TouchPhase::Moved, id, p);
}

void TestDriver::touchEnd(const Vec2& p, int id) {
    director()->getEventDispatcher()->dispatchTouch(TouchPhase::Ended, id, p);
}

void TestDriver::touchCancel(const Vec2& p, int id) {
    director()->getEventDispatcher()->dispatchTouch(TouchPhase::Cancelled, id, p);
}

void TestDriver::tap(const Vec2& p, int id) {
    touchBegin(p, id);
    touchEnd(p, id);
}

void TestDriver::drag(const Vec2& from, const Vec2& to, int steps, int id) {
    touchBegin(from, id);
    for (int i = 1; i <= steps; ++i) touchMove(from + (to - from) * (float(i) / float(steps)), id);
    touchEnd(to, id);
}

void TestDriver::pressKey(KeyCode k) { director()->handleKey(k, true); }

void TestDriver::releaseKey(KeyCode k) { director()->handleKey(k, false); }

void TestDriver::key(KeyCode k) {
    pressKey(k);
    releaseKey(k);
}

void TestDriver::typeText(const std::string& text) { director()->insertText(text); }

void TestDriver::backspace() { director()->deleteBackward(); }

Node* TestDriver::find(const std::string& path) const {
    Node* node = scene();
    if (!node) return nullptr;
    size_t pos = 0;
    bool anyDepth = false;
    if (path.rfind("//", 0) == 0) {
        anyDepth = true;
        pos = 2;
    }
    while (node && pos <= path.size()) {
        size_t slash = path.find('/', pos);
        std::string name =
            path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        if (!name.empty()) {
            node = anyDepth ? node->findDescendantByName(name) : node->getChildByName(name);
            anyDepth = false;
        }
        if (slash == std::string::npos) break;
        pos = slash + 1;
    }
    return node;
}

}  // namespace engine
