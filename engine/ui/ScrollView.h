#pragma once

#include <deque>
#include <functional>

#include "engine/ui/Layout.h"

namespace engine::ui {

// A clipped view onto a larger inner container that the finger drags.
//
// Children added to the scroll view go to its inner container (getInnerContainer), in the
// container's coordinates; the container starts with the view's size and its top edge at the
// view's top edge, and is never smaller than the view. removeChild and removeAllChildren reach
// them there; getChildren and getChildByName see the view's own nodes, so look items up in
// getInnerContainer().
//
// Dragging: a touch that begins on the view or on a widget inside it (widgets hand their touches
// up) starts dragging once it has moved more than getTouchSlop() points along a scrolling
// direction; the widget under the finger then loses the touch (it reports Canceled, no click).
// Past an edge the container follows the finger at half speed when bounce is on and stops at the
// edge when it is off. On release a container past an edge springs back; otherwise it keeps the
// release speed and slows down (inertia), bouncing off an edge when bounce is on.
//
// The wheel and a trackpad over the view scroll it by kWheelStep points a step (a vertical view
// follows the vertical wheel; a horizontal one either wheel, the vertical one turned to the
// right), within its bounds, while the view belongs to the topmost screen (KeyboardFocus.h). A
// view that cannot scroll that way leaves the wheel to what lies under it.
class ScrollView : public Layout {
public:
    static constexpr float kWheelStep = 30.0f;

    enum class Direction { None, Vertical, Horizontal, Both };
    enum class EventType { Scrolling, AutoScrollEnded };
    using EventCallback = std::function<void(Ref* sender, EventType type)>;

    static ScrollView* create();

    virtual void setDirection(Direction direction);
    Direction getDirection() const { return _direction; }

    Layout* getInnerContainer() const { return _inner; }
    void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const;
    void setInnerContainerPosition(const Vec2& position);
    const Vec2& getInnerContainerPosition() const;

    void setBounceEnabled(bool enabled) { _bounceEnabled = enabled; }
    bool isBounceEnabled() const { return _bounceEnabled; }
    void setInertiaScrollEnabled(bool enabled) { _inertiaEnabled = enabled; }
    bool isInertiaScrollEnabled() const { return _inertiaEnabled; }
    void setScrollBarEnabled(bool enabled);
    bool isScrollBarEnabled() const { return _scrollBarEnabled; }
    // The scroll bar node while enabled (a thin bar along the right or bottom edge).
    Node* getScrollBar() const { return _scrollBar; }

    // Scrolls to an edge or a position of the container over `seconds` (0: at once).
    void scrollToTop(float seconds);
    void scrollToBottom(float seconds);
    void scrollToLeft(float seconds);
    void scrollToRight(float seconds);
    void scrollToContainerPosition(const Vec2& position, float seconds);
    // Scrolls at once, as little as it takes, so that a node inside shows whole (or as much of
    // it as the view can show, from its top or left).
    void scrollToShow(const Node* descendant);
    void jumpToTop() { scrollToTop(0.0f); }
    void jumpToBottom() { scrollToBottom(0.0f); }

    bool isDragging() const { return _dragging; }
    bool isAutoScrolling() const { return _autoScrolling; }
    bool isScrolling() const { return _dragging || _autoScrolling || _inertia; }
    void stopScrolling();

    float getTouchSlop() const { return _touchSlop; }
    void setTouchSlop(float points) { _touchSlop = points; }

    void addEventListener(EventCallback callback) { _eventCallback = std::move(callback); }

    // Children go to the inner container.
    void removeChild(Node* child, Cleanup cleanup = Cleanup::Yes) override;
    void removeAllChildren(Cleanup cleanup = Cleanup::Yes) override;
    void setContentSize(const Size& size) override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) override;
    void update(float dt) override;
    void onEnter() override;

protected:
    ScrollView();
    bool init() override;
    void addChildWithZOrder(Node* child, int localZOrder) override;

    // The container's allowed positions: x in [minX, 0], y in [minY, 0].
    Vec2 minContainerPosition() const;
    Vec2 clampToBounds(const Vec2& position) const;
    bool isOutOfBounds(const Vec2& position) const;
    void moveContainer(const Vec2& position);
    void startAutoScroll(const Vec2& target, float seconds);

    // A wheel or trackpad scroll over the view, in wheel steps (x right, y up); true when taken.
    virtual bool handleWheel(const Vec2& delta);

    // Drag steps; page views refine the release.
    virtual void handlePress(Touch* touch);
    virtual void handleMove(Touch* touch, Widget* sender);
    virtual void handleRelease(Touch* touch);
    // The speed of the finger over the last moments of the drag, points per second.
    Vec2 releaseVelocity() const;
    // How far the finger has travelled along the scrolling directions since the press.
    Vec2 dragDistance(const Touch* touch) const;
    Vec2 directionMask() const;
    void dispatchEvent(EventType type);
    void updateScrollBar();

    // Movement from the press to the last move, used by page views.
    Vec2 _pressContainerPosition;
    bool _wasDragged = false;

private:
    struct Sample {
        float time;
        Vec2 delta;
    };

    Layout* _inner = nullptr;  // a child for the view's life
    Node* _scrollBar = nullptr;
    Direction _direction = Direction::Vertical;
    bool _bounceEnabled = false;
    bool _inertiaEnabled = true;
    bool _scrollBarEnabled = true;
    float _touchSlop = 8.0f;

    // Touch tracking.
    int _touchId = -1;
    bool _pressed = false;
    bool _dragging = false;
    Vec2 _pressPoint;
    Vec2 _lastPoint;
    std::deque<Sample> _samples;
    float _clock = 0.0f;

    // Auto scroll (spring back, scrollTo).
    bool _autoScrolling = false;
    Vec2 _autoStart;
    Vec2 _autoTarget;
    float _autoElapsed = 0.0f;
    float _autoDuration = 0.0f;

    // Inertia.
    bool _inertia = false;
    Vec2 _velocity;

    EventCallback _eventCallback;
};

}  // namespace engine::ui
