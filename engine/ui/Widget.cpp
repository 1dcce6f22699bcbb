#include "engine/ui/Widget.h"

#include <algorithm>

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutParameter.h"

namespace engine::ui {

Widget* Widget::create() { return initAndAutorelease(new Widget()); }

Widget::Widget() = default;

Widget::~Widget() {
    if (_listener) Director::getInstance()->getEventDispatcher()->removeListener(_listener.get());
}

bool Widget::init() {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // Widgets fade as a whole, with what they hold. Colour does not cascade: a tinted button
    // tints its pictures, not its title or the icons put on it.
    setCascadeOpacityEnabled(true);
    return true;
}

void Widget::setTouchEnabled(bool enabled) {
    if (enabled == _touchEnabled) return;
    _touchEnabled = enabled;
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    if (enabled) {
        _listener = TouchListener::create();
        _listener->setSwallowTouches(_swallowTouches);
        _listener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
        _listener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
        _listener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
        _listener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
        dispatcher->addListener(_listener.get(), this);
    } else if (_listener) {
        dispatcher->removeListener(_listener.get());
        _listener = nullptr;
        _touching = false;
        _highlighted = false;
    }
}

void Widget::setSwallowTouches(bool swallow) {
    _swallowTouches = swallow;
    if (_listener) _listener->setSwallowTouches(swallow);
}

void Widget::setEnabled(bool enabled) { _enabled = enabled; }

void Widget::setHighlighted(bool highlighted) { _highlighted = highlighted; }

Widget* Widget::getWidgetParent() const {
    for (Node* n = getParent(); n; n = n->getParent())
        if (auto* w = dynamic_cast<Widget*>(n)) return w;
    return nullptr;
}

bool Widget::isAncestorsEnabledAndVisible() const {
    if (!isVisibleInTree()) return false;
    for (const Widget* w = this; w; w = w->getWidgetParent())
        if (!w->isEnabled()) return false;
    return true;
}

Rect Widget::getHitRect() const { return Rect(Vec2::zero(), getContentSize()); }

bool Widget::hitTest(const Vec2& worldPoint) const {
    Vec2 p = convertToNodeSpace(worldPoint);
    return getHitRect().containsPoint(p) && isClippingParentContainsPoint(worldPoint);
}

Rect Widget::getClippingRectInWorld() const { return getWorldBoundingBox(); }

bool Widget::isClippingParentContainsPoint(const Vec2& worldPoint) const {
    for (Node* n = getParent(); n; n = n->getParent()) {
        auto* w = dynamic_cast<Widget*>(n);
        if (w && w->isClippingEnabled()) {
            Vec2 p = w->convertToNodeSpace(worldPoint);
            if (!Rect(Vec2::zero(), w->getContentSize()).containsPoint(p)) return false;
        }
    }
    return true;
}

bool Widget::onTouchBegan(Touch* touch, Event*) {
    _touchTaken = false;
    _touching = false;
    Vec2 p = touch->getLocation();
    if (!isAncestorsEnabledAndVisible() || !hitTest(p)) return false;
    RefPtr<Widget> keep(this);
    _touching = true;
    _touchBeganPosition = p;
    _touchMovePosition = p;
    setHighlighted(true);
    if (_propagateTouchEvents) propagateTouchEvent(TouchEventType::Began, touch);
    pushDownEvent();
    // NOTE: a callback may have removed this widget; the touch stays claimed either way.
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event*) {
    if (!_touching) return;
    RefPtr<Widget> keep(this);
    _touchMovePosition = touch->getLocation();
    setHighlighted(!_touchTaken && hitTest(_touchMovePosition));
    if (_propagateTouchEvents) propagateTouchEvent(TouchEventType::Moved, touch);
    moveEvent();
}

void Widget::onTouchEnded(Touch* touch, Event*) {
    if (!_touching) return;
    RefPtr<Widget> keep(this);
    _touching = false;
    _touchEndPosition = touch->getLocation();
    if (_propagateTouchEvents) propagateTouchEvent(TouchEventType::Ended, touch);
    // Where the finger lifts decides, whether or not a move came before.
    bool inside = !_touchTaken && hitTest(_touchEndPosition);
    setHighlighted(false);
    if (inside)
        releaseUpEvent();
    else
        cancelUpEvent();
}

void Widget::onTouchCancelled(Touch* touch, Event*) {
    if (!_touching) return;
    RefPtr<Widget> keep(this);
    _touching = false;
    _touchEndPosition = touch->getLocation();
    setHighlighted(false);
    if (_propagateTouchEvents) propagateTouchEvent(TouchEventType::Canceled, touch);
    cancelUpEvent();
}

void Widget::cancelTouchByAncestor() {
    if (!_touching || _touchTaken) return;
    _touchTaken = true;
    setHighlighted(false);
}

void Widget::propagateTouchEvent(TouchEventType type, Touch* touch) {
    if (Widget* parent = getWidgetParent()) parent->interceptTouchEvent(type, this, touch);
}

void Widget::interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) {
    if (Widget* parent = getWidgetParent()) parent->interceptTouchEvent(type, sender, touch);
}

void Widget::activate() {
    if (!_enabled || !_touchEnabled) return;
    RefPtr<Widget> keep(this);
    pushDownEvent();
    // NOTE: the Began handler may have disabled or removed the widget; the press still ends.
    releaseUpEvent();
}

void Widget::pushDownEvent() {
    if (!_touchCallback) return;
    RefPtr<Widget> keep(this);
    auto cb = _touchCallback;  // the callback may replace itself
    cb(this, TouchEventType::Began);
}

void Widget::moveEvent() {
    if (!_touchCallback) return;
    RefPtr<Widget> keep(this);
    auto cb = _touchCallback;
    cb(this, TouchEventType::Moved);
}

void Widget::releaseUpEvent() {
    RefPtr<Widget> keep(this);
    onReleasedInside();
    if (_touchCallback) {
        auto cb = _touchCallback;
        cb(this, TouchEventType::Ended);
    }
    // NOTE: the touch callback may have removed this widget; it is still alive here, and a click
    // on a widget that left the scene is still the click the person made.
    if (_clickCallback) {
        auto cb = _clickCallback;
        cb(this);
    }
}

void Widget::cancelUpEvent() {
    if (!_touchCallback) return;
    RefPtr<Widget> keep(this);
    auto cb = _touchCallback;
    cb(this, TouchEventType::Canceled);
}

void Widget::setLayoutParameter(LayoutParameter* parameter) {
    _layoutParameter = parameter;
    requestParentLayout();
}

void Widget::setContentSize(const Size& size) {
    if (size == getContentSize()) return;
    Node::setContentSize(size);
    requestParentLayout();
}

void Widget::addRendererChild(Node* child, int localZOrder) {
    if (!child) return;
    Node::addChildWithZOrder(child, localZOrder);
    _renderers.push_back(child);
}

void Widget::removeRendererChild(Node* child) {
    auto it = std::find(_renderers.begin(), _renderers.end(), child);
    if (it == _renderers.end()) return;
    _renderers.erase(it);
    Node::removeChild(child, Cleanup::Yes);
}

bool Widget::isRendererChild(const Node* child) const {
    return std::find(_renderers.begin(), _renderers.end(), child) != _renderers.end();
}

void Widget::removeChild(Node* child, Cleanup cleanup) {
    if (!child || isRendererChild(child)) return;
    Node::removeChild(child, cleanup);
}

void Widget::removeAllChildren(Cleanup cleanup) {
    std::vector<RefPtr<Node>> owned;
    for (Node* c : getChildren())
        if (!isRendererChild(c)) owned.emplace_back(c);
    for (auto& c : owned)
        if (c->getParent() == this) Node::removeChild(c.get(), cleanup);
}

void Widget::requestParentLayout() {
    if (auto* layout = dynamic_cast<Layout*>(getParent())) layout->requestDoLayout();
}

}  // namespace engine::ui
