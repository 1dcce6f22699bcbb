#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/RefPtr.h"

namespace engine {
class Event;
class TouchListener;
}  // namespace engine

namespace engine::ui {

class LayoutParameter;

// The kinds of touch event a widget reports, in this numbering.
enum class TouchEventType { Began = 0, Moved = 1, Ended = 2, Canceled = 3 };

// The base of every widget: a node that can take touches.
//
// Touches: a touch-enabled widget registers a one-by-one touch listener on itself. A touch that
// begins inside the widget (its hit area, inside every clipping ancestor, while the widget and all
// its widget ancestors are enabled and visible) is claimed; the widget is highlighted while the
// finger is inside. Releasing inside reports Ended and then the click; releasing outside, or a
// touch taken over by a scrolling ancestor or cancelled by the dispatcher, reports Canceled and no
// click. Swallowing (on by default) keeps a claimed touch from every listener below.
//
// Propagation (on by default): each touch event is also handed to the widget parent's
// interceptTouchEvent, which hands it further up; scroll and page views act on it there, so a drag
// that starts on a button inside a scroll view scrolls the view and cancels the button's touch.
//
// Layout: a widget inside a Layout is placed by its LayoutParameter (see Layout.h).
class Widget : public Node {
public:
    using TouchCallback = std::function<void(Ref* sender, TouchEventType type)>;
    using ClickCallback = std::function<void(Ref* sender)>;

    static Widget* create();

    // --- touches ---
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const { return _swallowTouches; }
    void setPropagateTouchEvents(bool propagate) { _propagateTouchEvents = propagate; }
    bool isPropagateTouchEvents() const { return _propagateTouchEvents; }

    // A disabled widget takes no touches; its children neither.
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }

    // True while a claimed touch is inside the widget.
    bool isHighlighted() const { return _highlighted; }
    virtual void setHighlighted(bool highlighted);

    void addTouchEventListener(TouchCallback callback) { _touchCallback = std::move(callback); }
    void addClickEventListener(ClickCallback callback) { _clickCallback = std::move(callback); }

    // Pressed from the keyboard (Enter or Space on the focused widget): reports Began, then
    // Ended and the click, as a tap inside would. Nothing for a disabled widget.
    void activate();

    // Whether a world point falls on the widget's hit area (its content rectangle unless a
    // subclass says otherwise) and inside every clipping ancestor.
    virtual bool hitTest(const Vec2& worldPoint) const;
    bool isClippingParentContainsPoint(const Vec2& worldPoint) const;

    const Vec2& getTouchBeganPosition() const { return _touchBeganPosition; }
    const Vec2& getTouchMovePosition() const { return _touchMovePosition; }
    const Vec2& getTouchEndPosition() const { return _touchEndPosition; }

    // The touch handlers of the widget's listener; subclasses extend them.
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);

    // Called with the touch events of a descendant that propagates them. The base hands them on
    // to its own widget parent.
    virtual void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch);

    // An ancestor that takes over the touch (a scroll view starting to scroll) calls this: the
    // widget is no longer highlighted and its release reports Canceled.
    void cancelTouchByAncestor();
    bool isTouchTakenByAncestor() const { return _touchTaken; }

    // The nearest ancestor that is a widget; plain nodes in between (a row built on a layer) are
    // passed over, so a drag on a button in such a row still reaches the scroll view around it.
    Widget* getWidgetParent() const;

    // --- clipping (Layout and the scroll views turn it on) ---
    virtual bool isClippingEnabled() const { return false; }
    // The clip rectangle in world space.
    Rect getClippingRectInWorld() const;

    // --- layout ---
    void setLayoutParameter(LayoutParameter* parameter);
    LayoutParameter* getLayoutParameter() const { return _layoutParameter.get(); }

    void setContentSize(const Size& size) override;

    // The owner's children go; the nodes the widget draws with (its pictures and labels) stay, so
    // a widget never loses its own parts.
    void removeChild(Node* child, Cleanup cleanup = Cleanup::Yes) override;
    void removeAllChildren(Cleanup cleanup = Cleanup::Yes) override;
    bool isRendererChild(const Node* child) const;

protected:
    Widget();
    ~Widget() override;
    bool init() override;

    // Adds or removes one of the widget's own drawing nodes (see removeChild).
    void addRendererChild(Node* child, int localZOrder);
    void removeRendererChild(Node* child);

    // Hit area in node space (subclasses with a separate touch area override it).
    virtual Rect getHitRect() const;
    // Tells the enclosing layout that it must lay its children out again.
    void requestParentLayout();

    // Called on a release inside, before the touch and click callbacks (a widget's own reaction).
    virtual void onReleasedInside() {}

    // Reports to the installed callbacks; `this` is kept alive around each.
    void pushDownEvent();
    void moveEvent();
    void releaseUpEvent();
    void cancelUpEvent();
    void propagateTouchEvent(TouchEventType type, Touch* touch);

private:
    bool isAncestorsEnabledAndVisible() const;

    bool _touchEnabled = false;
    bool _swallowTouches = true;
    bool _propagateTouchEvents = true;
    bool _enabled = true;
    bool _highlighted = false;
    bool _touchTaken = false;
    bool _touching = false;
    RefPtr<TouchListener> _listener;
    TouchCallback _touchCallback;
    ClickCallback _clickCallback;
    Vec2 _touchBeganPosition;
    Vec2 _touchMovePosition;
    Vec2 _touchEndPosition;
    RefPtr<LayoutParameter> _layoutParameter;
    std::vector<Node*> _renderers;  // children
};

}  // namespace engine::ui
