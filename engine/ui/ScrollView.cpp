#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/Touch.h"
#include "engine/ui/KeyboardFocus.h"

namespace engine::ui {

namespace {

// Inertia: the speed halves every kInertiaHalfLife seconds and stops below kInertiaStopSpeed.
constexpr float kInertiaHalfLife = 0.12f;
constexpr float kInertiaStopSpeed = 10.0f;
// A release slower than this does not start inertia.
constexpr float kInertiaMinSpeed = 60.0f;
// Only the last moments of a drag count for the release speed.
constexpr float kVelocityWindow = 0.1f;
// Time to spring back from past an edge.
constexpr float kBounceBackTime = 0.25f;
// Past an edge, inertia loses speed this much faster.
constexpr float kOverscrollBrake = 8.0f;
constexpr float kScrollBarWidth = 3.0f;

float easeOutQuad(float t) { return 1.0f - (1.0f - t) * (1.0f - t); }

}  // namespace

ScrollView* ScrollView::create() { return initAndAutorelease(new ScrollView()); }

ScrollView::ScrollView() = default;

bool ScrollView::init() {
    if (!Layout::init()) return false;
    setClippingEnabled(true);
    setTouchEnabled(true);
    _inner = Layout::create();
    addRendererChild(_inner, 0);
    scheduleUpdate();
    ScrollListener* wheel = ScrollListener::create();
    wheel->onScroll = [this](const Vec2& location, const Vec2& delta, Event*) {
        if (!isEnabled() || !hitTest(location) || !KeyboardFocus::isInTopmostScope(this))
            return false;
        return handleWheel(delta);
    };
    Director::getInstance()->getEventDispatcher()->addListener(wheel, this);
    return true;
}

void ScrollView::scrollToShow(const Node* descendant) {
    if (!descendant) return;
    // The node's box in the view's own space, and how far the container must move for it.
    const Rect world = descendant->getWorldBoundingBox();
    const Vec2 lo = convertToNodeSpace(Vec2(world.getMinX(), world.getMinY()));
    const Vec2 hi = convertToNodeSpace(Vec2(world.getMaxX(), world.getMaxY()));
    const Size view = getContentSize();
    auto shift = [](float low, float high, float size) {
        if (high - low > size || low < 0) return -low;  // too big, or below: its start shows
        if (high > size) return size - high;
        return 0.0f;
    };
    Vec2 move;
    if (_direction != Direction::Horizontal)
        move.y = -shift(view.height - hi.y, view.height - lo.y, view.height);
    if (_direction != Direction::Vertical) move.x = shift(lo.x, hi.x, view.width);
    if (move == Vec2()) return;
    stopScrolling();
    moveContainer(clampToBounds(_inner->getPosition() + move));
}

bool ScrollView::handleWheel(const Vec2& delta) {
    const Vec2 lo = minContainerPosition();
    Vec2 move;
    if ((_direction == Direction::Vertical || _direction == Direction::Both) && lo.y < 0)
        move.y = -delta.y * kWheelStep;
    if ((_direction == Direction::Horizontal || _direction == Direction::Both) && lo.x < 0) {
        const float steps = delta.x != 0 || _direction == Direction::Both ? delta.x : -delta.y;
        move.x = -steps * kWheelStep;
    }
    if (move == Vec2()) return false;
    stopScrolling();
    moveContainer(clampToBounds(_inner->getPosition() + move));
    return true;
}

void ScrollView::onEnter() {
    Layout::onEnter();
    updateScrollBar();
}

void ScrollView::setDirection(Direction direction) { _direction = direction; }

Vec2 ScrollView::directionMask() const {
    switch (_direction) {
        case Direction::Vertical:
            return Vec2(0, 1);
        case Direction::Horizontal:
            return Vec2(1, 0);
        case Direction::Both:
            return Vec2(1, 1);
        case Direction::None:
            break;
    }
    return Vec2(0, 0);
}

// --- children and sizes ---

void ScrollView::addChildWithZOrder(Node* child, int localZOrder) {
    if (!_inner) {
        // During init, before the container exists.
        addChildToSelf(child, localZOrder);
        return;
    }
    _inner->addChild(child, localZOrder);
}

void ScrollView::removeChild(Node* child, Cleanup cleanup) {
    if (child && _inner && child->getParent() == _inner)
        _inner->removeChild(child, cleanup);
    else
        removeChildFromSelf(child, cleanup);
}

void ScrollView::removeAllChildren(Cleanup cleanup) {
    if (_inner) _inner->removeAllChildren(cleanup);
}

void ScrollView::setContentSize(const Size& size) {
    Size old = getContentSize();
    Layout::setContentSize(size);
    if (!_inner) return;
    // Keep the container's top edge where it was relative to the view's top edge.
    Size inner = _inner->getContentSize();
    float fromTop = old.height - (_inner->getPositionY() + inner.height);
    inner.width = std::max(inner.width, size.width);
    inner.height = std::max(inner.height, size.height);
    _inner->setContentSize(inner);
    Vec2 p(_inner->getPositionX(), size.height - inner.height - fromTop);
    _inner->setPosition(clampToBounds(p));
    updateScrollBar();
}

void ScrollView::setInnerContainerSize(const Size& size) {
    Size view = getContentSize();
    Size old = _inner->getContentSize();
    Size s(std::max(size.width, view.width), std::max(size.height, view.height));
    float top = _inner->getPositionY() + old.height;
    _inner->setContentSize(s);
    _inner->setPosition(clampToBounds(Vec2(_inner->getPositionX(), top - s.height)));
    updateScrollBar();
}

const Size& ScrollView::getInnerContainerSize() const { return _inner->getContentSize(); }

void ScrollView::setInnerContainerPosition(const Vec2& position) { moveContainer(position); }

const Vec2& ScrollView::getInnerContainerPosition() const { return _inner->getPosition(); }

Vec2 ScrollView::minContainerPosition() const {
    Size view = getContentSize();
    Size inner = _inner->getContentSize();
    return Vec2(std::min(0.0f, view.width - inner.width),
                std::min(0.0f, view.height - inner.height));
}

Vec2 ScrollView::clampToBounds(const Vec2& p) const {
    Vec2 lo = minContainerPosition();
    return Vec2(std::clamp(p.x, lo.x, 0.0f), std::clamp(p.y, lo.y, 0.0f));
}

bool ScrollView::isOutOfBounds(const Vec2& p) const { return clampToBounds(p) != p; }

void ScrollView::moveContainer(const Vec2& position) {
    if (position == _inner->getPosition()) return;
    _inner->setPosition(position);
    updateScrollBar();
    dispatchEvent(EventType::Scrolling);
}

void ScrollView::dispatchEvent(EventType type) {
    if (!_eventCallback) return;
    RefPtr<ScrollView> keep(this);
    auto cb = _eventCallback;
    cb(this, type);
}

// --- scrolling on request ---

void ScrollView::scrollToTop(float seconds) {
    Size view = getContentSize();
    scrollToContainerPosition(
        Vec2(_inner->getPositionX(), view.height - _inner->getContentSize().height), seconds);
}

void ScrollView::scrollToBottom(float seconds) {
    scrollToContainerPosition(Vec2(_inner->getPositionX(), 0.0f), seconds);
}

void ScrollView::scrollToLeft(float seconds) {
    scrollToContainerPosition(Vec2(0.0f, _inner->getPositionY()), seconds);
}

void ScrollView::scrollToRight(float seconds) {
    Size view = getContentSize();
    scrollToContainerPosition(
        Vec2(view.width - _inner->getContentSize().width, _inner->getPositionY()), seconds);
}

void ScrollView::scrollToContainerPosition(const Vec2& position, float seconds) {
    startAutoScroll(clampToBounds(position), seconds);
}

void ScrollView::startAutoScroll(const Vec2& target, float seconds) {
    _inertia = false;
    if (seconds <= 0.0f) {
        _autoScrolling = false;
        moveContainer(target);
        dispatchEvent(EventType::AutoScrollEnded);
        return;
    }
    _autoScrolling = true;
    _autoStart = _inner->getPosition();
    _autoTarget = target;
    _autoElapsed = 0.0f;
    _autoDuration = seconds;
}

void ScrollView::stopScrolling() {
    _autoScrolling = false;
    _inertia = false;
}

// --- frames ---

void ScrollView::update(float dt) {
    _clock += dt;
    if (_autoScrolling) {
        _autoElapsed += dt;
        float t = std::min(1.0f, _autoElapsed / _autoDuration);
        float e = easeOutQuad(t);
        moveContainer(_autoStart + (_autoTarget - _autoStart) * e);
        if (t >= 1.0f) {
            _autoScrolling = false;
            dispatchEvent(EventType::AutoScrollEnded);
        }
        return;
    }
    if (_inertia) {
        Vec2 p = _inner->getPosition() + _velocity * dt;
        bool out = isOutOfBounds(p);
        if (out && !_bounceEnabled) {
            _inertia = false;
            moveContainer(clampToBounds(p));
            dispatchEvent(EventType::AutoScrollEnded);
            return;
        }
        moveContainer(p);
        float decay = std::pow(0.5f, dt / kInertiaHalfLife * (out ? kOverscrollBrake : 1.0f));
        _velocity *= decay;
        if (_velocity.length() < kInertiaStopSpeed) {
            _inertia = false;
            if (isOutOfBounds(_inner->getPosition()))
                startAutoScroll(clampToBounds(_inner->getPosition()), kBounceBackTime);
            else
                dispatchEvent(EventType::AutoScrollEnded);
        }
    }
}

// --- touches ---

bool ScrollView::onTouchBegan(Touch* touch, Event* event) {
    if (!Layout::onTouchBegan(touch, event)) return false;
    handlePress(touch);
    return true;
}

void ScrollView::onTouchMoved(Touch* touch, Event* event) {
    Layout::onTouchMoved(touch, event);
    handleMove(touch, nullptr);
}

void ScrollView::onTouchEnded(Touch* touch, Event* event) {
    Layout::onTouchEnded(touch, event);
    handleRelease(touch);
}

void ScrollView::onTouchCancelled(Touch* touch, Event* event) {
    Layout::onTouchCancelled(touch, event);
    handleRelease(touch);
}

void ScrollView::interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) {
    switch (type) {
        case TouchEventType::Began:
            handlePress(touch);
            break;
        case TouchEventType::Moved:
            handleMove(touch, sender);
            break;
        case TouchEventType::Ended:
        case TouchEventType::Canceled:
            handleRelease(touch);
            break;
    }
}

void ScrollView::handlePress(Touch* touch) {
    // The same touch can arrive twice (from a non-swallowing child and from the view's own
    // listener); the first one counts.
    if (_pressed && _touchId == touch->getId()) return;
    _pressed = true;
    _touchId = touch->getId();
    _dragging = false;
    _wasDragged = false;
    _pressPoint = touch->getLocation();
    _lastPoint = _pressPoint;
    _samples.clear();
    // A touch stops any scrolling in progress where it is.
    _autoScrolling = false;
    _inertia = false;
    _pressContainerPosition = _inner->getPosition();
}

Vec2 ScrollView::dragDistance(const Touch* touch) const {
    Vec2 d = touch->getLocation() - _pressPoint;
    Vec2 m = directionMask();
    return Vec2(d.x * m.x, d.y * m.y);
}

void ScrollView::handleMove(Touch* touch, Widget* sender) {
    if (!_pressed || touch->getId() != _touchId) return;
    Vec2 point = touch->getLocation();
    if (point == _lastPoint && _dragging) return;
    if (!_dragging) {
        if (dragDistance(touch).length() <= _touchSlop) return;
        _dragging = true;
        _wasDragged = true;
        // From here on the drag belongs to the view.
        if (sender) sender->cancelTouchByAncestor();
    } else if (sender) {
        sender->cancelTouchByAncestor();
    }
    Vec2 m = directionMask();
    Vec2 delta = point - _lastPoint;
    delta = Vec2(delta.x * m.x, delta.y * m.y);
    _lastPoint = point;
    _samples.push_back(Sample{_clock, delta});
    while (_samples.size() > 1 && _samples.front().time < _clock - kVelocityWindow)
        _samples.pop_front();

    Vec2 current = _inner->getPosition();
    Vec2 target = current + delta;
    Vec2 clamped = clampToBounds(target);
    if (clamped != target) {
        if (_bounceEnabled) {
            // Past an edge the container moves at half the finger's speed.
            Vec2 inside = clampToBounds(current);
            Vec2 beyondBefore = current - inside;
            Vec2 step = delta;
            if (!isOutOfBounds(current)) {
                Vec2 toEdge = clamped - current;
                step = toEdge + (delta - toEdge) * 0.5f;
            } else {
                // Moving further out is braked; moving back in is not.
                if (beyondBefore.x * delta.x > 0) step.x *= 0.5f;
                if (beyondBefore.y * delta.y > 0) step.y *= 0.5f;
            }
            target = current + step;
        } else {
            target = clamped;
        }
    }
    moveContainer(target);
}

Vec2 ScrollView::releaseVelocity() const {
    if (_samples.empty() || _samples.back().time < _clock - kVelocityWindow) return Vec2();
    Vec2 total;
    float first = _samples.back().time;
    for (const Sample& s : _samples) {
        if (s.time < _clock - kVelocityWindow) continue;
        total += s.delta;
        first = std::min(first, s.time);
    }
    // Moves of one frame share a time stamp: count at least one frame for them.
    float frame = float(Director::getInstance()->getAnimationInterval());
    float span = std::max(_clock - first, 0.0f) + frame;
    return total / span;
}

void ScrollView::handleRelease(Touch* touch) {
    if (!_pressed || touch->getId() != _touchId) return;
    _pressed = false;
    bool dragged = _dragging;
    _dragging = false;
    Vec2 p = _inner->getPosition();
    if (!dragged) {
        // A tap stops inertia where it is, but a spring-back it interrupted goes on.
        if (isOutOfBounds(p)) startAutoScroll(clampToBounds(p), kBounceBackTime);
        return;
    }
    if (isOutOfBounds(p)) {
        startAutoScroll(clampToBounds(p), kBounceBackTime);
        return;
    }
    Vec2 v = releaseVelocity();
    if (_inertiaEnabled && v.length() > kInertiaMinSpeed) {
        _velocity = v;
        _inertia = true;
    } else {
        dispatchEvent(EventType::AutoScrollEnded);
    }
}

// --- scroll bar ---

void ScrollView::setScrollBarEnabled(bool enabled) {
    _scrollBarEnabled = enabled;
    if (!enabled && _scrollBar) {
        removeRendererChild(_scrollBar);
        _scrollBar = nullptr;
    }
    updateScrollBar();
}

void ScrollView::updateScrollBar() {
    if (!_scrollBarEnabled || !_inner) return;
    Size view = getContentSize();
    Size inner = _inner->getContentSize();
    if (view.width <= 0 || view.height <= 0) return;
    if (!_scrollBar) {
        auto* bar = Layout::create();
        bar->setBackGroundColorType(BackGroundColorType::Solid);
        bar->setBackGroundColor(Color3B(128, 128, 128));
        bar->setBackGroundColorOpacity(160);
        addRendererChild(bar, 1000);
        _scrollBar = bar;
    }
    Vec2 p = _inner->getPosition();
    if (_direction == Direction::Horizontal) {
        float len = view.width * std::min(1.0f, view.width / inner.width);
        float range = inner.width - view.width;
        float t = range > 0 ? std::clamp(-p.x / range, 0.0f, 1.0f) : 0.0f;
        _scrollBar->setContentSize(Size(len, kScrollBarWidth));
        _scrollBar->setPosition(Vec2(t * (view.width - len), 1.0f));
    } else {
        float len = view.height * std::min(1.0f, view.height / inner.height);
        float range = inner.height - view.height;
        // At the top of the content (p.y at its lowest) the bar sits at the top.
        float t = range > 0 ? std::clamp((p.y + range) / range, 0.0f, 1.0f) : 0.0f;
        _scrollBar->setContentSize(Size(kScrollBarWidth, len));
        _scrollBar->setPosition(
            Vec2(view.width - kScrollBarWidth - 1.0f, (1.0f - t) * (view.height - len)));
    }
    bool scrollable =
        _direction == Direction::Horizontal ? inner.width > view.width : inner.height > view.height;
    _scrollBar->setVisible(scrollable);
}

}  // namespace engine::ui
