/*
 * Keeps a tree of reference-counted nodes and turns it into world transforms, inherited opacity
 * and colour, and a drawing order. Setters mostly store a value and mark a cache stale; the local
 * transform and the child order are rebuilt when next read. Adding and removing children runs the
 * lifecycle hooks, which set the running flag and pause or resume the node in the Director's
 * scheduler and action manager. Drawing walks down from VisitPass::run through visit and
 * visitContent, which hand children of another global z-order back to the pass for later.
 */
#include "engine/core/Node.h"

#include <algorithm>
#include <cmath>

#include "engine/actions/Action.h"
#include "engine/actions/ActionManager.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Touch.h"

namespace engine {

namespace {
// One counter serves all nodes, so numbers stay comparable when a child changes parent. It is a
// plain static without locking, which relies on use from one thread.
uint64_t nextOrderOfArrival() {
    static uint64_t counter = 0;
    return ++counter;
}

Scheduler* scheduler() { return Director::getInstance()->getScheduler(); }
ActionManager* actionManager() { return Director::getInstance()->getActionManager(); }

constexpr float kDegreesToRadians = 3.14159265358979323846f / 180.0f;
}  // namespace

Node* Node::create() { return initAndAutorelease(new Node()); }

Node::Node() : _orderOfArrival(nextOrderOfArrival()) {}

Node::~Node() {
    // A child may outlive this node through another reference, so its parent pointer is cleared
    // before the release; otherwise it would point at freed memory.
    for (Node* child : _children) {
        child->_parent = nullptr;
        child->release();
    }
    _children.clear();
    // Scheduled callbacks capture a raw pointer to this node, so its registrations must go before
    // the memory does.
    Director* director = Director::getInstance();
    director->getScheduler()->unscheduleAllForTarget(this);
    director->getActionManager()->removeAllActionsFromTarget(this);
    director->getEventDispatcher()->removeListenersForNode(this);
}

// --- geometry ---

void Node::setPosition(const Vec2& position) {
    if (_position == position) return;
    _position = position;
    markTransformDirty();
}

void Node::setAnchorPoint(const Vec2& anchor) {
    if (_anchorPoint == anchor) return;
    _anchorPoint = anchor;
    markTransformDirty();
}

// An anchor of (0.5, 0.5) on a 200 by 100 node gives (100, 50).
Vec2 Node::getAnchorPointInPoints() const {
    return {_anchorPoint.x * _contentSize.width, _anchorPoint.y * _contentSize.height};
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    if (_ignoreAnchorPointForPosition == ignore) return;
    _ignoreAnchorPointForPosition = ignore;
    markTransformDirty();
}

// Size enters the local transform through the anchor in points, so a resize makes the cached
// matrix stale too.
void Node::setContentSize(const Size& size) {
    if (_contentSize == size) return;
    _contentSize = size;
    markTransformDirty();
}

void Node::setScale(float scale) {
    _scaleX = _scaleY = scale;
    markTransformDirty();
}

// Uses the per-axis setters, so an override of the uniform setScale is not called from here.
void Node::setScale(float scaleX, float scaleY) {
    setScaleX(scaleX);
    setScaleY(scaleY);
}

void Node::setScaleX(float scaleX) {
    _scaleX = scaleX;
    markTransformDirty();
}

void Node::setScaleY(float scaleY) {
    _scaleY = scaleY;
    markTransformDirty();
}

void Node::setRotation(float degrees) {
    _rotation = degrees;
    markTransformDirty();
}

void Node::setVisible(bool visible) { _visible = visible; }

bool Node::isVisibleInTree() const {
    for (const Node* n = this; n; n = n->_parent)
        if (!n->_visible) return false;
    return true;
}

void Node::markTransformDirty() { _transformDirty = true; }

// --- opacity and colour ---

void Node::setOpacity(uint8_t opacity) {
    _opacity = opacity;
    // A parent that does not cascade counts as 255, which leaves the node's own opacity unchanged.
    uint8_t parentOpacity =
        (_parent && _parent->_cascadeOpacity) ? _parent->_displayedOpacity : 255;
    updateDisplayedOpacity(parentOpacity);
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    // The division rounds down: 128 under a parent at 128 gives 16384 / 255 = 64. With 255 on
    // either side the other value comes out exactly.
    _displayedOpacity = static_cast<uint8_t>(unsigned(_opacity) * parentOpacity / 255u);
    // The walk stops at a node that does not cascade, because nothing below it depends on its
    // displayed value.
    if (_cascadeOpacity)
        for (Node* child : _children) child->updateDisplayedOpacity(_displayedOpacity);
}

void Node::setCascadeOpacityEnabled(bool enabled) {
    if (_cascadeOpacity == enabled) return;
    _cascadeOpacity = enabled;
    // Switching off must also reach the children: passing 255 returns them to their own opacity
    // instead of leaving the last dimmed value in place.
    uint8_t pass = enabled ? _displayedOpacity : 255;
    for (Node* child : _children) child->updateDisplayedOpacity(pass);
}

void Node::setColor(const Color3B& color) {
    _color = color;
    Color3B parentColor =
        (_parent && _parent->_cascadeColor) ? _parent->_displayedColor : Color3B::white();
    updateDisplayedColor(parentColor);
}

void Node::updateDisplayedColor(const Color3B& parent) {
    // Each channel is scaled as opacity is: 200 under a parent channel of 128 gives 25600 / 255 =
    // 100. White is the neutral parent.
    _displayedColor = Color3B(static_cast<uint8_t>(unsigned(_color.r) * parent.r / 255u),
                              static_cast<uint8_t>(unsigned(_color.g) * parent.g / 255u),
                              static_cast<uint8_t>(unsigned(_color.b) * parent.b / 255u));
    if (_cascadeColor)
        for (Node* child : _children) child->updateDisplayedColor(_displayedColor);
}

void Node::setCascadeColorEnabled(bool enabled) {
    if (_cascadeColor == enabled) return;
    _cascadeColor = enabled;
    Color3B pass = enabled ? _displayedColor : Color3B::white();
    for (Node* child : _children) child->updateDisplayedColor(pass);
}

// --- ordering ---

void Node::setLocalZOrder(int z) {
    if (_localZOrder == z) return;
    _localZOrder = z;
    // The arrival number stays, so among siblings of equal z-order this node keeps its place by
    // age. reorderChild renews it instead.
    if (_parent) _parent->_childrenDirty = true;
}

void Node::reorderChild(Node* child, int localZOrder) {
    if (!child || child->_parent != this) return;
    // A fresh number puts the child above its siblings of the same z-order, even when the z-order
    // itself does not change.
    child->_orderOfArrival = nextOrderOfArrival();
    child->_localZOrder = localZOrder;
    _childrenDirty = true;
}

// Callable on a const node because the list and its flag are mutable. Children given as (z-order,
// arrival) (0, 5), (0, 7) and (-1, 9) end up as 9, 5, 7.
void Node::sortAllChildren() const {
    if (!_childrenDirty) return;
    std::stable_sort(_children.begin(), _children.end(), [](const Node* a, const Node* b) {
        if (a->_localZOrder != b->_localZOrder) return a->_localZOrder < b->_localZOrder;
        return a->_orderOfArrival < b->_orderOfArrival;
    });
    _childrenDirty = false;
}

// --- children ---

void Node::addChild(Node* child) { addChild(child, child ? child->_localZOrder : 0); }

void Node::addChild(Node* child, int localZOrder, int tag) {
    if (!child) return;
    // Set before the add, since a running parent calls the child's onEnter during it and that code
    // may read the tag.
    child->_tag = tag;
    addChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (!child) return;
    child->_name = name;
    addChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder) { addChildWithZOrder(child, localZOrder); }

void Node::addChildWithZOrder(Node* child, int localZOrder) {
    if (!child) return;
    // A node cannot hold itself or one of its ancestors: that would make the tree a loop.
    for (const Node* n = this; n; n = n->_parent)
        if (n == child) return;
    if (child->_parent) {
        // Moving a node keeps it alive across the hop.
        RefPtr<Node> keep(child);
        // Without clean-up, actions and timers survive the move: onExit pauses them if the node
        // was running, and onEnter resumes them under a running parent. Moving within the same
        // parent also works and counts as a new arrival.
        child->removeFromParent(Cleanup::No);
        insertChild(child, localZOrder);
    } else {
        insertChild(child, localZOrder);
    }
}

// Takes the reference that detachChild or the destructor later releases. All fields and the list
// are settled before onEnter, because that hook may run code that reads or changes the tree.
void Node::insertChild(Node* child, int localZOrder) {
    child->retain();
    child->_parent = this;
    child->_localZOrder = localZOrder;
    child->_orderOfArrival = nextOrderOfArrival();
    _children.push_back(child);
    _childrenDirty = true;
    child->markTransformDirty();
    // Done even when this node does not cascade, so that dimming or tint from a former parent is
    // cleared.
    child->updateDisplayedOpacity(_cascadeOpacity ? _displayedOpacity : 255);
    child->updateDisplayedColor(_cascadeColor ? _displayedColor : Color3B::white());
    // Under a parent that is not running, the child waits and enters together with it.
    if (_running) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

const std::vector<Node*>& Node::getChildren() const {
    sortAllChildren();
    return _children;
}

Node* Node::getChildByTag(int tag) const {
    for (Node* child : getChildren())
        if (child->_tag == tag) return child;
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    // Nodes start with an empty name, so an empty search would otherwise match the first unnamed
    // child.
    if (name.empty()) return nullptr;
    for (Node* child : getChildren())
        if (child->_name == name) return child;
    return nullptr;
}

// A child's whole subtree is searched before its next sibling, so a deep match under an earlier
// child wins over a direct child that comes later.
Node* Node::findDescendantByName(const std::string& name) const {
    if (name.empty()) return nullptr;
    for (Node* child : getChildren()) {
        if (child->_name == name) return child;
        if (Node* found = child->findDescendantByName(name)) return found;
    }
    return nullptr;
}

void Node::detachChild(size_t index, Cleanup cleanup) {
    Node* child = _children[index];
    // NOTE: onExit and cleanup run user code that may change this child list; look the child up
    // again afterwards.
    RefPtr<Node> keep(child);
    // The exit hooks and clean-up run while the child is still attached, so they can still reach
    // its parent.
    if (_running && child->_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup == Cleanup::Yes) child->cleanup();
    auto it = std::find(_children.begin(), _children.end(), child);
    // If a hook already removed or moved the child, that call released the list's reference;
    // releasing again here would drop one that belongs to someone else.
    if (it == _children.end() || child->_parent != this) return;
    _children.erase(it);
    child->_parent = nullptr;
    // Gives back the reference taken by insertChild. The local RefPtr keeps the child alive until
    // this function returns.
    child->release();
}

void Node::removeChild(Node* child, Cleanup cleanup) {
    if (!child || child->_parent != this) return;
    auto it = std::find(_children.begin(), _children.end(), child);
    if (it == _children.end()) return;
    detachChild(size_t(it - _children.begin()), cleanup);
}

void Node::removeChildByTag(int tag, Cleanup cleanup) {
    if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void Node::removeChildByName(const std::string& name, Cleanup cleanup) {
    if (Node* child = getChildByName(name)) removeChild(child, cleanup);
}

// Takes from the back, so erasing shifts no other child, and rereads the size each round because
// hooks may change the list.
void Node::removeAllChildren(Cleanup cleanup) {
    while (!_children.empty()) detachChild(_children.size() - 1, cleanup);
}

void Node::removeFromParent(Cleanup cleanup) {
    if (_parent) _parent->removeChild(this, cleanup);
}

// --- lifecycle ---

namespace {
// Children walked by onEnter/onExit/cleanup: a retained copy, skipping those moved away meanwhile.
std::vector<RefPtr<Node>> snapshot(const std::vector<Node*>& children) {
    return std::vector<RefPtr<Node>>(children.begin(), children.end());
}
}  // namespace

void Node::onEnter() {
    // Set before the children are walked, so a child added from a hook meanwhile enters at once
    // through insertChild. The isRunning check then keeps a child that was moved out and back from
    // entering twice.
    _running = true;
    resume();
    for (auto& child : snapshot(getChildren()))
        if (child->getParent() == this && !child->isRunning()) child->onEnter();
}

void Node::onEnterTransitionDidFinish() {
    for (auto& child : snapshot(getChildren()))
        if (child->getParent() == this) child->onEnterTransitionDidFinish();
}

void Node::onExitTransitionDidStart() {
    for (auto& child : snapshot(getChildren()))
        if (child->getParent() == this) child->onExitTransitionDidStart();
}

// Children exit while this node still counts as running; only then does it clear its flag and
// pause.
void Node::onExit() {
    for (auto& child : snapshot(getChildren()))
        if (child->getParent() == this && child->isRunning()) child->onExit();
    _running = false;
    pause();
}

// Leaves the tree, the running flag and event listeners alone; listeners are dropped in the
// destructor.
void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    for (auto& child : snapshot(getChildren()))
        if (child->getParent() == this) child->cleanup();
}

// A node without a parent is its own root, so the result is not null.
Node* Node::getRootNode() const {
    const Node* n = this;
    while (n->_parent) n = n->_parent;
    return const_cast<Node*>(n);
}

// --- updates and timers ---

void Node::scheduleUpdate(int priority) {
    // The callback starts paused when the node is not running, and onEnter's resume sets it going.
    // It is filed under this node as target, which is how the destructor finds it.
    scheduler()->scheduleUpdate(
        this, priority, [this](float dt) { update(dt); }, !_running, this);
}

void Node::unscheduleUpdate() { scheduler()->unscheduleUpdate(this); }

bool Node::isUpdateScheduled() const { return scheduler()->isUpdateScheduled(this); }

void Node::schedule(UpdateFunction fn, float interval, const std::string& key) {
    scheduler()->schedule(this, key, std::move(fn), interval, Scheduler::kForever, 0.0f, !_running,
                          this);
}

void Node::schedule(UpdateFunction fn, float interval, unsigned times, float delay,
                    const std::string& key) {
    scheduler()->schedule(this, key, std::move(fn), interval, times, delay, !_running, this);
}

void Node::scheduleOnce(UpdateFunction fn, float delay, const std::string& key) {
    scheduler()->scheduleOnce(this, key, std::move(fn), delay, !_running, this);
}

void Node::unschedule(const std::string& key) { scheduler()->unschedule(this, key); }

bool Node::isScheduled(const std::string& key) const { return scheduler()->isScheduled(this, key); }

void Node::unscheduleAllCallbacks() { scheduler()->unscheduleAllForTarget(this); }

void Node::pause() {
    scheduler()->pauseTarget(this);
    actionManager()->pauseTarget(this);
}

void Node::resume() {
    scheduler()->resumeTarget(this);
    actionManager()->resumeTarget(this);
}

// --- actions ---

Action* Node::runAction(Action* action) {
    if (!action) return nullptr;
    // On a node that is not running the action is added paused and waits for onEnter.
    actionManager()->addAction(action, this, !_running);
    return action;
}

void Node::stopAllActions() { actionManager()->removeAllActionsFromTarget(this); }

void Node::stopAction(Action* action) { actionManager()->removeAction(action); }

void Node::stopActionByTag(int tag) { actionManager()->removeActionByTag(tag, this); }

void Node::stopAllActionsByTag(int tag) { actionManager()->removeAllActionsByTag(tag, this); }

Action* Node::getActionByTag(int tag) const { return actionManager()->getActionByTag(tag, this); }

size_t Node::getNumberOfRunningActions() const {
    return actionManager()->getNumberOfRunningActionsInTarget(this);
}

// --- transforms ---

const Transform& Node::getNodeToParentTransform() const {
    if (_transformDirty) {
        Vec2 ap = getAnchorPointInPoints();
        // When the anchor is ignored, the position names the corner, so the anchor's offset is
        // added to find where the anchor point lands. Scaling and rotation still turn around the
        // anchor.
        Vec2 p = _ignoreAnchorPointForPosition ? _position + ap : _position;
        float cosR = 1.0f, sinR = 0.0f;
        if (_rotation != 0.0f) {
            // Negated because positive angles in the matrix turn counter-clockwise with y pointing
            // up, while the node's rotation is clockwise.
            float rad = -_rotation * kDegreesToRadians;
            cosR = std::cos(rad);
            sinR = std::sin(rad);
        }
        // (a, b) is where the node's x unit vector goes, and (c, d) its y unit vector.
        float a = cosR * _scaleX, b = sinR * _scaleX;
        float c = -sinR * _scaleY, d = cosR * _scaleY;
        // The translation is chosen so that the anchor lands on p. For a 100 by 50 node, anchor
        // (0.5, 0.5), scale 2 and position (200, 100), the anchor is (50, 25) and the translation
        // (200 - 100, 100 - 50) = (100, 50).
        _localTransform =
            Transform(a, b, c, d, p.x - (a * ap.x + c * ap.y), p.y - (b * ap.x + d * ap.y));
        _transformDirty = false;
    }
    return _localTransform;
}

Transform Node::getParentToNodeTransform() const { return getNodeToParentTransform().inverse(); }

Transform Node::getNodeToWorldTransform() const {
    Transform t = getNodeToParentTransform();
    // Each ancestor is multiplied on the left, so the node's own transform applies first. This is
    // computed afresh rather than read from _worldTransform, which is only as recent as the last
    // visit.
    for (const Node* p = _parent; p; p = p->_parent) t = p->getNodeToParentTransform() * t;
    return t;
}

Transform Node::getWorldToNodeTransform() const { return getNodeToWorldTransform().inverse(); }

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return getWorldToNodeTransform().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().apply(nodePoint);
}

// The world point where the anchor sits comes out as (0, 0).
Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}

Vec2 Node::convertTouchToNodeSpace(const Touch* touch) const {
    return touch ? convertToNodeSpace(touch->getLocation()) : Vec2();
}

Rect Node::getBoundingBox() const {
    return getNodeToParentTransform().apply(Rect(Vec2(), _contentSize));
}

Rect Node::getWorldBoundingBox() const {
    return getNodeToWorldTransform().apply(Rect(Vec2(), _contentSize));
}

// Testing in node space follows the true outline of a rotated node, whereas its world bounding box
// would also cover the empty corners. Visibility is not checked here.
bool Node::hitTest(const Vec2& worldPoint) const {
    Vec2 local = convertToNodeSpace(worldPoint);
    return Rect(Vec2(), _contentSize).containsPoint(local);
}

// --- drawing ---

void Node::visit(VisitPass& pass, const Transform& parentWorldTransform) {
    // A hidden subtree is skipped before anything is stored, so its nodes keep the world transform
    // and draw order of their last visit.
    if (!_visible) return;
    _worldTransform = parentWorldTransform * getNodeToParentTransform();
    visitContent(pass, _worldTransform);
}

void Node::visitContent(VisitPass& pass, const Transform& world) {
    sortAllChildren();
    const float passZ = pass.currentGlobalZOrder();
    // Index loop without a snapshot: drawing must not change the tree.
    size_t i = 0;
    const size_t n = _children.size();
    for (; i < n; ++i) {
        Node* child = _children[i];
        // The list is sorted, so the first child at zero or above ends this loop; the second one
        // carries on from the same index.
        if (child->_localZOrder >= 0) break;
        // A child whose global z-order equals the current pass is drawn in place. In pass 0 a
        // child at 2 is deferred; once pass 2 draws it, its own descendants at 2 are drawn along
        // with it.
        if (child->_globalZOrder > 0.0f && child->_globalZOrder != passZ)
            pass.defer(*child, world);
        else
            child->visit(pass, world);
    }
    pass.drawNode(*this, world);
    for (; i < n; ++i) {
        Node* child = _children[i];
        if (child->_globalZOrder > 0.0f && child->_globalZOrder != passZ)
            pass.defer(*child, world);
        else
            child->visit(pass, world);
    }
}

// --- VisitPass ---

void VisitPass::drawNode(Node& node, const Transform& world) {
    // Ranks start at 1, so 0 means that no pass has reached the node.
    node._drawOrder = ++_counter;
    if (_renderer) node.draw(*_renderer, world);
}

void VisitPass::defer(Node& child, const Transform& parentWorld) {
    // Stores a copy of the parent's world transform, because the deferred visit starts at the
    // child and does not go through its parent again.
    _deferred.push_back(
        Deferred{child.getGlobalZOrder(), _sequence++, RefPtr<Node>(&child), parentWorld});
}

void VisitPass::run(Node& root, const Transform& rootParentTransform) {
    // Starting at the root's own global z-order lets descendants that share it be drawn in place;
    // negative values start at 0.
    _currentZ = root.getGlobalZOrder() > 0.0f ? root.getGlobalZOrder() : 0.0f;
    root.visit(*this, rootParentTransform);
    while (!_deferred.empty()) {
        // The minimum is sought anew each round because a visit may defer more children. Entries
        // queued with z 2, 1, 2 are visited second, first, third: the sequence number decides
        // ties.
        auto it = std::min_element(_deferred.begin(), _deferred.end(),
                                   [](const Deferred& a, const Deferred& b) {
                                       return a.z != b.z ? a.z < b.z : a.sequence < b.sequence;
                                   });
        // Moved out and erased before the visit, which may append to the vector and invalidate
        // references into it.
        Deferred next = std::move(*it);
        _deferred.erase(it);
        _currentZ = next.z;
        next.node->visit(*this, next.parentWorld);
    }
    _currentZ = 0.0f;
}

}  // namespace engine
