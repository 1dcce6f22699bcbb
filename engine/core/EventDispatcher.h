#pragma once

#include <map>
#include <vector>

#include "engine/core/EventListener.h"
#include "engine/core/RefPtr.h"

namespace engine {

class Node;

// Delivers touches and keys to listeners.
//
// Order: fixed-priority listeners below 0 (lowest first), then node listeners topmost first (the
// reverse of the drawing order: global z-order, then scene-graph order; see Node.h), then
// fixed-priority listeners above 0. For node listeners, among several on one node the later added
// is asked first.
//
// Safety: adding or removing listeners or nodes from inside a handler is allowed. Listeners added
// during a dispatch hear the next event; removed ones hear nothing more. The node of a listener is
// retained while its handler runs (it may remove itself); a node that left the running scene or
// became invisible hears no more moves or ends of a touch it had claimed.
class EventDispatcher {
public:
    EventDispatcher();
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // Attaches the listener to the node (scene-graph priority). The dispatcher retains it.
    void addListener(EventListener* listener, Node* node);
    // A listener not tied to a node; priority must not be 0.
    void addListenerWithFixedPriority(EventListener* listener, int priority);
    void removeListener(EventListener* listener);
    void removeListenersForNode(const Node* node);
    void removeAllListeners();
    size_t listenerCount() const;

    // Events are off while disabled.
    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }

    // A touch at a world (design) location. The id tells fingers apart.
    void dispatchTouch(TouchPhase phase, int id, const Vec2& location);
    // Cancels every touch in progress (for example when the scene is replaced or the app leaves
    // the foreground).
    void cancelAllTouches();
    // True when a listener stopped the key's propagation.
    bool dispatchKey(KeyCode key, bool pressed);
    // A wheel or trackpad scroll at a world (design) location, in wheel steps (see
    // Director::handleScroll): scroll listeners, topmost first, until one takes it.
    void dispatchScroll(const Vec2& location, const Vec2& delta);

    bool isTouchActive(int id) const { return _touches.count(id) != 0; }

private:
    struct ActiveTouch {
        Touch touch;
        std::vector<RefPtr<TouchListener>> claimers;  // in claim order
    };
    template <typename L>
    std::vector<RefPtr<L>> orderedListeners() const;
    bool isActive(const EventListener& listener) const;

    std::vector<RefPtr<EventListener>> _listeners;  // in registration order
    std::map<int, ActiveTouch> _touches;
    unsigned long long _sequence = 0;
    bool _enabled = true;
};

}  // namespace engine
