#pragma once

#include <functional>
#include <set>

#include "engine/core/Event.h"
#include "engine/core/KeyCode.h"
#include "engine/core/Ref.h"
#include "engine/core/Touch.h"

namespace engine {

class Node;

// A listener is registered with the EventDispatcher either for a node (scene-graph priority,
// topmost node first: it hears keys while the node is in the running scene, and touches while the
// node is also visible with all its ancestors; it stays registered while the node is out of the
// scene, silent, and is removed when the node is destroyed) or with a fixed priority (negative:
// before every node listener; positive: after them; lower first).
class EventListener : public Ref {
public:
    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }
    // The node it is attached to, or nullptr.
    Node* getAssociatedNode() const { return _node; }
    bool isRegistered() const { return _registered; }

protected:
    EventListener() = default;

private:
    friend class EventDispatcher;
    bool _enabled = true;
    bool _registered = false;
    Node* _node = nullptr;
    int _fixedPriority = 0;
    unsigned long long _sequence = 0;
};

// One-by-one touches. onTouchBegan claims the touch by returning true; the claimer then gets
// onTouchMoved, onTouchEnded or onTouchCancelled for it. A swallowing listener that claims a touch
// keeps it from every listener below it.
class TouchListener : public EventListener {
public:
    static TouchListener* create();

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

    void setSwallowTouches(bool swallow) { _swallow = swallow; }
    bool isSwallowTouches() const { return _swallow; }
    bool hasClaimed(int touchId) const { return _claimed.count(touchId) != 0; }

private:
    friend class EventDispatcher;
    TouchListener() = default;
    bool _swallow = false;
    std::set<int> _claimed;
};

// Key presses and releases. Every active key listener hears every key, topmost first, until one
// calls Event::stopPropagation().
class KeyListener : public EventListener {
public:
    static KeyListener* create();

    std::function<void(KeyCode, Event*)> onKeyPressed;
    std::function<void(KeyCode, Event*)> onKeyReleased;

private:
    KeyListener() = default;
};

// The mouse wheel and trackpad scrolling over a point. onScroll gets the world (design) location
// and the amount in wheel steps (x right, y up); it returns true when it took the scroll, which
// ends the dispatch. Like touches, node listeners hear it only while their node shows.
class ScrollListener : public EventListener {
public:
    static ScrollListener* create();

    std::function<bool(const Vec2& location, const Vec2& delta, Event*)> onScroll;

private:
    ScrollListener() = default;
};

}  // namespace engine
