#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Scheduler.h"

namespace engine {

class Action;
class Renderer;  // drawing backend (engine/render); core only passes it through
class VisitPass;
struct Touch;

// Whether removing a node also cleans it up: stops its actions and unschedules its updates and
// timers (recursively). A node removed without clean-up can be added elsewhere and carries on.
enum class Cleanup { No, Yes };

// The scene-graph element.
//
// Creating: create() gives an autoreleased node (see Ref.h): freed at the end of the frame unless a
// parent or a RefPtr keeps it. A subclass follows the same pattern:
//     static MyNode* create() { return initAndAutorelease(new MyNode()); }   // runs init()
//
// Geometry: a node's position is where its anchor point sits in the parent's space. The anchor
// point is in units of the content size ((0,0) bottom left, (0.5,0.5) centre). With
// ignoreAnchorPointForPosition the position names the bottom-left corner instead (scenes and
// layers). Rotation is in degrees, clockwise, around the anchor point. The local transform is
//     translate(position) * rotate(-rotation) * scale(scaleX, scaleY) * translate(-anchorInPoints)
// Node space has its origin at the bottom-left corner of the content rectangle.
//
// Children are kept ordered by local z-order, then by insertion (a later child with the same
// z-order is above an earlier one). reorderChild counts as a new insertion.
//
// Drawing order (Node::visit): children with negative local z-order, then the node itself
// (draw()), then the other children. Global z-order overrides that: a node whose global z-order is
// non-zero and differs from the one being drawn is drawn, with its subtree, after everything of a
// lower global z-order, in a later pass sorted stably by global z-order. Descendants with global
// z-order 0 go with their ancestor. Negative global z-orders count as 0. Touch listeners are asked
// in the reverse of that order (topmost first); invisible nodes are neither drawn nor touched.
//
// Opacity and colour: the displayed opacity/colour is the node's own value combined with its
// parent's displayed value when the parent cascades (off by default; setCascadeOpacityEnabled,
// setCascadeColorEnabled). setOpacity and setColor are virtual so that a composite node can route
// them (for example to its children); fades and tints go through them.
//
// Lifecycle: onEnter when the node joins the running scene (parent first, then children), then
// onEnterTransitionDidFinish; onExitTransitionDidStart and onExit when it leaves (children
// first); cleanup when removed with Cleanup::Yes. Overrides must call the base. While not running
// a node's updates, timers and actions are paused; they start or resume on onEnter.
//
// Overridable: the setters of single values (setContentSize, setAnchorPoint, setRotation,
// setVisible, setOpacity, setColor, setLocalZOrder), addChildWithZOrder, removeChild,
// removeAllChildren, the lifecycle hooks, update, draw and visit, and the uniform setScale.
// Position and per-axis scale setters are plain (they are overloaded, and hot).
//
// Main thread only.
class Node : public Ref {
public:
    static Node* create();

    // --- identity ---
    void setTag(int tag) { _tag = tag; }
    int getTag() const { return _tag; }
    void setName(const std::string& name) { _name = name; }
    const std::string& getName() const { return _name; }

    // --- geometry ---
    void setPosition(const Vec2& position);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return _position; }
    void setPositionX(float x) { setPosition(Vec2(x, _position.y)); }
    void setPositionY(float y) { setPosition(Vec2(_position.x, y)); }
    float getPositionX() const { return _position.x; }
    float getPositionY() const { return _position.y; }

    virtual void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return _anchorPoint; }
    Vec2 getAnchorPointInPoints() const;
    void setIgnoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return _ignoreAnchorPointForPosition; }

    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return _contentSize; }

    // Uniform scale is virtual so that a composite node can route it to its parts (a badge scales
    // its pieces, not itself); the per-axis setters, which actions use, stay plain.
    virtual void setScale(float scale);
    void setScale(float scaleX, float scaleY);
    void setScaleX(float scaleX);
    void setScaleY(float scaleY);
    // The uniform scale; with different axes it is scaleX.
    float getScale() const { return _scaleX; }
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }

    virtual void setRotation(float degrees);
    float getRotation() const { return _rotation; }

    virtual void setVisible(bool visible);
    bool isVisible() const { return _visible; }
    // This node and every ancestor visible.
    bool isVisibleInTree() const;

    // --- opacity and colour ---
    virtual void setOpacity(uint8_t opacity);
    uint8_t getOpacity() const { return _opacity; }
    uint8_t getDisplayedOpacity() const { return _displayedOpacity; }
    void setCascadeOpacityEnabled(bool enabled);
    bool isCascadeOpacityEnabled() const { return _cascadeOpacity; }
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);

    virtual void setColor(const Color3B& color);
    const Color3B& getColor() const { return _color; }
    const Color3B& getDisplayedColor() const { return _displayedColor; }
    void setCascadeColorEnabled(bool enabled);
    bool isCascadeColorEnabled() const { return _cascadeColor; }
    virtual void updateDisplayedColor(const Color3B& parentColor);

    // --- ordering ---
    virtual void setLocalZOrder(int z);
    int getLocalZOrder() const { return _localZOrder; }
    void setGlobalZOrder(float z) { _globalZOrder = z; }
    float getGlobalZOrder() const { return _globalZOrder; }

    // --- children ---
    // Every form ends in addChildWithZOrder (the one to override). A child that has a parent is
    // moved. Without a z-order the child keeps its own local z-order. Adding the node itself or
    // one of its ancestors does nothing.
    void addChild(Node* child);
    void addChild(Node* child, int localZOrder);
    void addChild(Node* child, int localZOrder, int tag);
    void addChild(Node* child, int localZOrder, const std::string& name);
    // In drawing order (z-order, then insertion). Do not keep the reference across changes.
    const std::vector<Node*>& getChildren() const;
    size_t getChildrenCount() const { return _children.size(); }
    Node* getParent() const { return _parent; }
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    template <typename T>
    T* getChildByName(const std::string& name) const {
        return dynamic_cast<T*>(getChildByName(name));
    }
    template <typename T>
    T* getChildByTag(int tag) const {
        return dynamic_cast<T*>(getChildByTag(tag));
    }
    // Depth-first search of the whole subtree (not this node) for the first node with the name.
    Node* findDescendantByName(const std::string& name) const;

    virtual void removeChild(Node* child, Cleanup cleanup = Cleanup::Yes);
    void removeChildByTag(int tag, Cleanup cleanup = Cleanup::Yes);
    void removeChildByName(const std::string& name, Cleanup cleanup = Cleanup::Yes);
    virtual void removeAllChildren(Cleanup cleanup = Cleanup::Yes);
    void removeFromParent(Cleanup cleanup = Cleanup::Yes);
    virtual void reorderChild(Node* child, int localZOrder);

    // --- lifecycle ---
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    // Stops actions and unschedules everything, recursively.
    virtual void cleanup();
    bool isRunning() const { return _running; }
    // The scene at the root of this node's tree, or nullptr.
    Node* getRootNode() const;

    // --- updates and timers ---
    // The per-frame update calls update(dt); lower priorities run first.
    virtual void update(float dt) {}
    void scheduleUpdate(int priority = 0);
    void unscheduleUpdate();
    bool isUpdateScheduled() const;
    void schedule(UpdateFunction fn, float interval, const std::string& key);
    void schedule(UpdateFunction fn, float interval, unsigned times, float delay,
                  const std::string& key);
    void scheduleOnce(UpdateFunction fn, float delay, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    void unscheduleAllCallbacks();
    // Pauses or resumes this node's updates, timers and actions (not its children's).
    virtual void pause();
    virtual void resume();

    // --- actions ---
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    Action* getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;

    // --- transforms and hit testing ---
    const Transform& getNodeToParentTransform() const;
    Transform getParentToNodeTransform() const;
    // Node space to world (design) space, through every ancestor.
    Transform getNodeToWorldTransform() const;
    Transform getWorldToNodeTransform() const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // Relative to the anchor point instead of the bottom-left corner.
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    Vec2 convertTouchToNodeSpace(const Touch* touch) const;
    // The content rectangle in the parent's space (axis-aligned around a rotated node).
    Rect getBoundingBox() const;
    // The content rectangle in world space.
    Rect getWorldBoundingBox() const;
    // Whether a world point falls on this node's content rectangle.
    bool hitTest(const Vec2& worldPoint) const;

    // --- drawing ---
    // Draws this node alone (children are drawn by visit). The default draws nothing.
    virtual void draw(Renderer& renderer, const Transform& worldTransform) {}
    // Draws the subtree in the order described above. Overrides (clipping) wrap visitContent.
    virtual void visit(VisitPass& pass, const Transform& parentWorldTransform);
    // The world transform computed by the last visit.
    const Transform& getLastWorldTransform() const { return _worldTransform; }
    // Sorts the children now if they need it.
    void sortAllChildren() const;

    // Rank of this node in the last drawing pass (higher is drawn later, so is on top).
    uint32_t getDrawOrder() const { return _drawOrder; }

    // Free-form value for the owner's use.
    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }

protected:
    Node();
    ~Node() override;
    virtual bool init() { return true; }

    // Where every addChild form ends. Override to redirect children (a scroll view into its inner
    // container); call Node::addChildWithZOrder for the node's own children.
    virtual void addChildWithZOrder(Node* child, int localZOrder);

    // For create() functions: runs init() and autoreleases, or deletes and gives nullptr.
    template <typename T>
    static T* initAndAutorelease(T* node) {
        Node* base = node;
        if (base && base->init()) {
            base->autorelease();
            return node;
        }
        delete base;
        return nullptr;
    }

    // The part of visit after the visibility check and world transform: children below, self,
    // children above, with global z-order deferral.
    void visitContent(VisitPass& pass, const Transform& worldTransform);
    void markTransformDirty();

private:
    friend class VisitPass;
    void insertChild(Node* child, int localZOrder);
    void detachChild(size_t index, Cleanup cleanup);

    Vec2 _position;
    Vec2 _anchorPoint;
    Size _contentSize;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    float _rotation = 0.0f;
    int _localZOrder = 0;
    float _globalZOrder = 0.0f;
    int _tag = -1;
    std::string _name;
    void* _userData = nullptr;

    uint8_t _opacity = 255;
    uint8_t _displayedOpacity = 255;
    Color3B _color;
    Color3B _displayedColor;
    bool _cascadeOpacity = false;
    bool _cascadeColor = false;

    bool _visible = true;
    bool _running = false;
    bool _ignoreAnchorPointForPosition = false;
    mutable bool _transformDirty = true;
    mutable bool _childrenDirty = false;

    mutable Transform _localTransform;
    Transform _worldTransform;
    uint32_t _drawOrder = 0;
    uint64_t _orderOfArrival = 0;

    Node* _parent = nullptr;
    mutable std::vector<Node*> _children;  // retained
};

// One drawing (or ordering) pass over a tree. `renderer` may be null: the pass then only computes
// world transforms and drawing order (headless frames, hit-test ordering).
class VisitPass {
public:
    explicit VisitPass(Renderer* renderer) : _renderer(renderer) {}
    Renderer* renderer() const { return _renderer; }
    float currentGlobalZOrder() const { return _currentZ; }

    // Visits the tree of `root` with every global z-order pass.
    void run(Node& root, const Transform& rootParentTransform = Transform::identity());

    // Called by Node::visitContent for the node itself: ranks it, and draws it with a renderer.
    void drawNode(Node& node, const Transform& worldTransform);
    // Called by Node::visitContent for a child drawn in a later pass.
    void defer(Node& child, const Transform& parentWorldTransform);

private:
    struct Deferred {
        float z;
        uint64_t sequence;
        RefPtr<Node> node;
        Transform parentWorld;
    };
    Renderer* _renderer;
    float _currentZ = 0.0f;
    uint32_t _counter = 0;
    uint64_t _sequence = 0;
    std::vector<Deferred> _deferred;
};

}  // namespace engine
