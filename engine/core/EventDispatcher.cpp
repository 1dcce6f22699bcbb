#include "engine/core/EventDispatcher.h"

#include <algorithm>

#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"

namespace engine {

TouchListener* TouchListener::create() {
    auto* l = new TouchListener();
    l->autorelease();
    return l;
}

KeyListener* KeyListener::create() {
    auto* l = new KeyListener();
    l->autorelease();
    return l;
}

ScrollListener* ScrollListener::create() {
    auto* l = new ScrollListener();
    l->autorelease();
    return l;
}

EventDispatcher::EventDispatcher() = default;

EventDispatcher::~EventDispatcher() { removeAllListeners(); }

void EventDispatcher::addListener(EventListener* listener, Node* node) {
    if (!listener || !node || listener->_registered) return;
    listener->_registered = true;
    listener->_node = node;
    listener->_fixedPriority = 0;
    listener->_sequence = ++_sequence;
    _listeners.emplace_back(listener);
}

void EventDispatcher::addListenerWithFixedPriority(EventListener* listener, int priority) {
    if (!listener || listener->_registered || priority == 0) return;
    listener->_registered = true;
    listener->_node = nullptr;
    listener->_fixedPriority = priority;
    listener->_sequence = ++_sequence;
    _listeners.emplace_back(listener);
}

void EventDispatcher::removeListener(EventListener* listener) {
    if (!listener || !listener->_registered) return;
    listener->_registered = false;
    if (auto* t = dynamic_cast<TouchListener*>(listener)) t->_claimed.clear();
    auto it = std::find_if(_listeners.begin(), _listeners.end(),
                           [&](const RefPtr<EventListener>& l) { return l.get() == listener; });
    // NOTE: erasing may free the listener; nothing touches it afterwards.
    if (it != _listeners.end()) _listeners.erase(it);
}

void EventDispatcher::removeListenersForNode(const Node* node) {
    if (!node) return;
    std::vector<RefPtr<EventListener>> removed;
    for (auto& l : _listeners) {
        if (l->_node == node) {
            l->_registered = false;
            l->_node = nullptr;
            removed.push_back(l);
        }
    }
    if (removed.empty()) return;
    _listeners.erase(std::remove_if(_listeners.begin(), _listeners.end(),
                                    [](const RefPtr<EventListener>& l) { return !l->_registered; }),
                     _listeners.end());
}

void EventDispatcher::removeAllListeners() {
    for (auto& l : _listeners) {
        l->_registered = false;
        l->_node = nullptr;
    }
    _listeners.clear();
    _touches.clear();
}

size_t EventDispatcher::listenerCount() const { return _listeners.size(); }

bool EventDispatcher::isActive(const EventListener& listener) const {
    if (!listener._registered || !listener._enabled) return false;
    if (!listener._node) return true;
    return listener._node->isRunning();
}

template <typename L>
std::vector<RefPtr<L>> EventDispatcher::orderedListeners() const {
    std::vector<RefPtr<L>> result;
    bool anyNode = false;
    for (const auto& l : _listeners) {
        if (auto* typed = dynamic_cast<L*>(l.get())) {
            if (!isActive(*typed)) continue;
            anyNode |= typed->_node != nullptr;
            result.emplace_back(typed);
        }
    }
    if (anyNode) {
        // Refresh the drawing ranks: the tree may have changed since the last frame.
        if (Scene* scene = Director::getInstance()->getRunningScene())
            VisitPass(nullptr).run(*scene);
    }
    // Group: 0 before the graph, 1 the graph, 2 after.
    auto group = [](const L* l) { return l->_node ? 1 : (l->_fixedPriority < 0 ? 0 : 2); };
    std::stable_sort(result.begin(), result.end(), [&](const RefPtr<L>& a, const RefPtr<L>& b) {
        int ga = group(a.get()), gb = group(b.get());
        if (ga != gb) return ga < gb;
        if (ga == 1) {
            uint32_t oa = a->_node->getDrawOrder(), ob = b->_node->getDrawOrder();
            if (oa != ob) return oa > ob;
            return a->_sequence > b->_sequence;
        }
        return a->_fixedPriority < b->_fixedPriority;
    });
    return result;
}

namespace {
// Node listeners are touchable only while their node shows.
bool touchable(const EventListener& l) {
    Node* node = l.getAssociatedNode();
    return !node || node->isVisibleInTree();
}
}  // namespace

void EventDispatcher::dispatchTouch(TouchPhase phase, int id, const Vec2& location) {
    if (!_enabled) return;
    Event event(Event::Type::Touch);

    if (phase == TouchPhase::Began) {
        // A began for a finger already down means its end was lost: cancel the old one first.
        if (_touches.count(id)) dispatchTouch(TouchPhase::Cancelled, id, location);
        Touch touch{id, location, location, location};
        std::vector<RefPtr<TouchListener>> claimers;
        for (auto& l : orderedListeners<TouchListener>()) {
            if (!isActive(*l) || !touchable(*l) || !l->onTouchBegan) continue;
            RefPtr<Node> keep(l->_node);
            event.setCurrentTarget(l->_node);
            Touch copy = touch;
            auto began = l->onTouchBegan;  // the handler may replace itself
            bool claimed = began(&copy, &event);
            // NOTE: the handler may have removed its node or listener.
            if (claimed && l->_registered) {
                l->_claimed.insert(id);
                claimers.push_back(l);
                if (l->_swallow) break;
            }
            if (event.isStopped()) break;
        }
        if (!claimers.empty()) _touches[id] = ActiveTouch{touch, std::move(claimers)};
        return;
    }

    auto it = _touches.find(id);
    if (it == _touches.end()) return;
    it->second.touch.previousLocation = it->second.touch.location;
    it->second.touch.location = location;
    Touch touch = it->second.touch;
    std::vector<RefPtr<TouchListener>> claimers = it->second.claimers;
    if (phase != TouchPhase::Moved) _touches.erase(it);

    for (auto& l : claimers) {
        if (phase != TouchPhase::Moved) l->_claimed.erase(id);
        if (!isActive(*l) || !touchable(*l)) continue;
        auto handler = phase == TouchPhase::Moved   ? l->onTouchMoved
                       : phase == TouchPhase::Ended ? l->onTouchEnded
                                                    : l->onTouchCancelled;
        if (!handler) continue;
        RefPtr<Node> keep(l->_node);
        event.setCurrentTarget(l->_node);
        Touch copy = touch;
        handler(&copy, &event);
        if (event.isStopped()) break;
    }
}

void EventDispatcher::cancelAllTouches() {
    std::vector<std::pair<int, Vec2>> active;
    for (auto& [id, t] : _touches) active.emplace_back(id, t.touch.location);
    for (auto& [id, loc] : active) dispatchTouch(TouchPhase::Cancelled, id, loc);
}

bool EventDispatcher::dispatchKey(KeyCode key, bool pressed) {
    if (!_enabled) return false;
    Event event(Event::Type::Key);
    for (auto& l : orderedListeners<KeyListener>()) {
        if (!isActive(*l)) continue;
        auto handler = pressed ? l->onKeyPressed : l->onKeyReleased;
        if (!handler) continue;
        RefPtr<Node> keep(l->getAssociatedNode());
        event.setCurrentTarget(l->getAssociatedNode());
        handler(key, &event);
        if (event.isStopped()) break;
    }
    return event.isStopped();
}

void EventDispatcher::dispatchScroll(const Vec2& location, const Vec2& delta) {
    if (!_enabled) return;
    Event event(Event::Type::Scroll);
    for (auto& l : orderedListeners<ScrollListener>()) {
        if (!isActive(*l) || !touchable(*l) || !l->onScroll) continue;
        RefPtr<Node> keep(l->getAssociatedNode());
        event.setCurrentTarget(l->getAssociatedNode());
        auto handler = l->onScroll;
        if (handler(location, delta, &event) || event.isStopped()) break;
    }
}

}  // namespace engine
