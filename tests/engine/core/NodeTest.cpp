/*
 * Checks the node tree: child order, ownership, lifecycle hooks, coordinate conversion, cascading
 * opacity and colour, and draw order. Trees are built by hand, and the test driver supplies the
 * frames in which updates, timers and drawing take place. Probe nodes append their hooks and their
 * destruction to a log owned by the test, so that the order of calls and the moment of release can
 * be compared as a list of strings. A new node that is neither retained nor given a parent lives
 * only until the autorelease pool is drained.
 */
#include "engine/core/Node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Layer.h"
#include "engine/core/Scene.h"
#include "engine/testing/TestDriver.h"

using namespace engine;

namespace {

// Records lifecycle calls and its own destruction.
class Probe : public Node {
public:
    // The log is borrowed and has to outlive the probe. The returned pointer is not an owning one:
    // the caller adds the node to a parent or retains it.
    static Probe* create(const std::string& name, std::vector<std::string>* log) {
        auto* p = initAndAutorelease(new Probe());
        p->setName(name);
        p->_log = log;
        return p;
    }
    // The destructor alone accepts a missing log; the hooks use the pointer unchecked, so a probe
    // has to come from create().
    ~Probe() override {
        if (_log) _log->push_back("~" + getName());
    }
    // Logging comes before the base call, which passes the event on to the children, so a parent's
    // entry stands ahead of its child's.
    void onEnter() override {
        _log->push_back("enter " + getName());
        Node::onEnter();
    }
    void onExit() override {
        _log->push_back("exit " + getName());
        Node::onExit();
    }
    void cleanup() override {
        _log->push_back("cleanup " + getName());
        Node::cleanup();
    }
    // Lets a test run code inside the node's own update; while it is empty, update does nothing.
    std::function<void(float)> onUpdate;
    void update(float dt) override {
        if (onUpdate) onUpdate(dt);
    }

private:
    std::vector<std::string>* _log = nullptr;
};

std::vector<std::string> names(const Node* parent) {
    std::vector<std::string> out;
    for (Node* c : parent->getChildren()) out.push_back(c->getName());
    return out;
}

// The z set here holds when the node is added without one; a z passed to addChild replaces it.
Node* named(const std::string& name, int z = 0) {
    Node* n = Node::create();
    n->setName(name);
    n->setLocalZOrder(z);
    return n;
}

}  // namespace

TEST(Node, ChildrenOrderByZThenInsertionAndLookup) {
    TestDriver driver;
    Node* root = Node::create();
    root->addChild(named("a"), 1);
    root->addChild(named("b"), -1);
    root->addChild(named("c"), 1);
    root->addChild(named("d"), 0);
    // The 5 is the z order and the 42 the tag. The node has no name and shows up as "" in the
    // lists.
    root->addChild(Node::create(), 5, 42);
    EXPECT_EQ(names(root), (std::vector<std::string>{"b", "d", "a", "c", ""}));

    root->getChildByName("a")->setLocalZOrder(1);      // unchanged z keeps its place
    root->reorderChild(root->getChildByName("a"), 1);  // a re-insertion: now after c
    EXPECT_EQ(names(root), (std::vector<std::string>{"b", "d", "c", "a", ""}));

    EXPECT_EQ(root->getChildByTag(42)->getLocalZOrder(), 5);
    EXPECT_EQ(root->getChildByName("missing"), nullptr);
    root->removeChildByName("d");
    root->removeChildByTag(42);
    EXPECT_EQ(names(root), (std::vector<std::string>{"b", "c", "a"}));
    root->getChildByName("c")->addChild(named("deep"));
    // The node sits two levels below root, so this search has to go deeper than the direct
    // children.
    EXPECT_EQ(root->findDescendantByName("deep")->getParent()->getName(), "c");

    // Adding a child that has a parent moves it.
    Node* other = Node::create();
    Node* b = root->getChildByName("b");
    other->addChild(b);
    EXPECT_EQ(b->getParent(), other);
    EXPECT_EQ(names(root), (std::vector<std::string>{"c", "a"}));
    // A loop is refused.
    Node* deep = root->findDescendantByName("deep");
    // The chain is root, c, deep, so adding root here would close a circle, and adding deep to
    // itself is the shortest one. Both calls leave the tree as it was.
    deep->addChild(root);
    deep->addChild(deep);
    EXPECT_EQ(root->getParent(), nullptr);
    EXPECT_EQ(deep->getChildrenCount(), 0u);

    root->removeAllChildren();
    EXPECT_EQ(root->getChildrenCount(), 0u);
}

TEST(Node, CreatedNodeIsFreedUnlessKept) {
    std::vector<std::string> log;  // outlives the driver, which still logs on reset
    TestDriver driver;
    Node* parent = Node::create();
    // This node has no parent to hold it, so without the retain the drain below would free it
    // along with "loose".
    parent->retain();
    Probe::create("loose", &log);
    parent->addChild(Probe::create("kept", &log));
    AutoreleasePool::drain();
    EXPECT_EQ(log, (std::vector<std::string>{"~loose"}));
    parent->removeChildByName("kept");
    // The parent held the last reference, so clean-up and destruction both happen inside the
    // removal call.
    EXPECT_EQ(log, (std::vector<std::string>{"~loose", "cleanup kept", "~kept"}));
    parent->release();
}

TEST(Node, LifecycleHooksInOrder) {
    std::vector<std::string> log;  // outlives the driver, which still logs on reset
    TestDriver driver;
    Scene* scene = Scene::create();
    Probe* parent = Probe::create("p", &log);
    parent->addChild(Probe::create("c", &log));
    scene->addChild(parent);
    driver.runScene(scene);
    // Nothing was logged while the tree was being built: entering starts when the scene runs, not
    // when a child is added to an idle parent.
    EXPECT_EQ(log, (std::vector<std::string>{"enter p", "enter c"}));
    EXPECT_TRUE(parent->getChildByName("c")->isRunning());

    log.clear();
    parent->removeFromParent(Cleanup::Yes);
    // Exit runs through the whole subtree before clean-up does, and the destructors follow only
    // after both.
    EXPECT_EQ(log,
              (std::vector<std::string>{"exit p", "exit c", "cleanup p", "cleanup c", "~p", "~c"}));

    // Without clean-up the node keeps its actions and timers and can come back.
    log.clear();
    Probe* mover = Probe::create("m", &log);
    scene->addChild(mover);
    int ticks = 0;
    // An interval of 0 makes the timer fire on every frame.
    mover->schedule([&](float) { ++ticks; }, 0.0f, "tick");
    // Out of the tree the node has no parent to hold it, so nothing would keep it once the pool is
    // drained.
    mover->retain();
    mover->removeFromParent(Cleanup::No);
    driver.advance(2);
    EXPECT_EQ(ticks, 0);  // paused while out of the scene
    scene->addChild(mover);
    mover->release();
    driver.advance(2);
    // Two frames since the return give two ticks; the two frames spent outside are not made up
    // for.
    EXPECT_EQ(ticks, 2);
}

TEST(Node, RemovedDuringOwnUpdateStaysAliveUntilReturn) {
    std::vector<std::string> log;  // outlives the driver, which still logs on reset
    TestDriver driver;
    Scene* scene = driver.runScene(Scene::create());
    Probe* p = Probe::create("self", &log);
    scene->addChild(p);
    // The tree gives up its reference while the node's update is still on the stack. "~self" is
    // expected last, so something else has to hold the node until update returns.
    p->onUpdate = [&](float) {
        p->removeFromParent();
        log.push_back("after remove " + p->getName());  // still valid here
    };
    p->scheduleUpdate();
    // Drops the "enter self" entry made when the node joined the running scene.
    log.clear();
    driver.advance(1);
    EXPECT_EQ(
        log, (std::vector<std::string>{"exit self", "cleanup self", "after remove self", "~self"}));
}

TEST(Node, TransformsAndSpaceConversion) {
    TestDriver driver;
    Node* parent = Node::create();
    parent->setPosition(100, 50);
    parent->setScale(2.0f);
    Node* child = Node::create();
    child->setContentSize(Size(20, 10));
    // The anchor of a 20 by 10 node is then (10,5), the point that setPosition places. In the
    // world it lands at 100 + 2 * 10 = 120 and 50 + 2 * 10 = 70.
    child->setAnchorPoint(Vec2(0.5f, 0.5f));
    child->setPosition(10, 10);
    parent->addChild(child);

    // The child's centre sits at (10,10) in the parent, (120,70) in the world.
    Vec2 centre = child->convertToWorldSpace(Vec2(10, 5));
    EXPECT_FLOAT_EQ(centre.x, 120);
    EXPECT_FLOAT_EQ(centre.y, 70);
    Vec2 back = child->convertToNodeSpace(Vec2(120, 70));
    EXPECT_NEAR(back.x, 10, 1e-4);
    EXPECT_NEAR(back.y, 5, 1e-4);
    // With the parent's scale the child covers 100 to 140 in x and 60 to 80 in y, so the second
    // point misses by one unit.
    EXPECT_TRUE(child->hitTest(Vec2(101, 61)));  // bottom-left corner area
    EXPECT_FALSE(child->hitTest(Vec2(99, 70)));
    // The box is in the parent's space, so the parent's scale does not count: 10 - 10 = 0 and 10 -
    // 5 = 5.
    EXPECT_EQ(child->getBoundingBox(), Rect(0, 5, 20, 10));

    // Rotation is clockwise: 90 degrees turns the +x axis to -y.
    child->setRotation(90);
    // Subtracting two converted points cancels the position and leaves the direction, 5 units long
    // times the parent's scale of 2.
    Vec2 right = child->convertToWorldSpaceAR(Vec2(5, 0)) - child->convertToWorldSpaceAR(Vec2());
    EXPECT_NEAR(right.x, 0, 1e-4);
    EXPECT_NEAR(right.y, -10, 1e-4);
    Rect box = child->getBoundingBox();
    EXPECT_NEAR(box.size.width, 10, 1e-4);
    EXPECT_NEAR(box.size.height, 20, 1e-4);

    // Layers and scenes place their bottom-left corner at the position whatever the anchor.
    Layer* layer = Layer::create();
    // If a centred anchor counted here as it does for a plain node, the corner would lie at (5 -
    // 240, 6 - 160).
    layer->setPosition(5, 6);
    EXPECT_EQ(layer->getContentSize(), Size(480, 320));
    EXPECT_EQ(layer->convertToWorldSpace(Vec2()), Vec2(5, 6));
}

TEST(Node, OpacityAndColourCascadeWhenEnabled) {
    TestDriver driver;
    Node* parent = Node::create();
    Node* child = Node::create();
    Node* grandchild = Node::create();
    parent->addChild(child);
    child->addChild(grandchild);
    parent->setOpacity(128);
    EXPECT_EQ(child->getDisplayedOpacity(), 255);  // off by default

    parent->setCascadeOpacityEnabled(true);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 255);  // child does not cascade
    child->setCascadeOpacityEnabled(true);
    child->setOpacity(128);
    // Own opacity times the parent's displayed one: 128 * 128 / 255 is about 64.25, cut to 64.
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 64);
    EXPECT_EQ(child->getOpacity(), 128);

    // A child added later picks the cascade up at once.
    Node* late = Node::create();
    parent->addChild(late);
    EXPECT_EQ(late->getDisplayedOpacity(), 128);
    parent->setCascadeOpacityEnabled(false);
    // Switching the cascade off gives the children their own values back at once.
    EXPECT_EQ(late->getDisplayedOpacity(), 255);

    parent->setCascadeColorEnabled(true);
    parent->setColor(Color3B(255, 0, 128));
    child->setColor(Color3B(128, 255, 255));
    // Each channel is multiplied on its own: 255 * 128 / 255 = 128, 0 * 255 / 255 = 0 and 128 *
    // 255 / 255 = 128.
    EXPECT_EQ(child->getDisplayedColor(), Color3B(128, 0, 128));
}

TEST(Node, DrawOrderFollowsLocalThenGlobalZ) {
    TestDriver driver;
    Scene* scene = driver.runScene(Scene::create());
    Node* low = named("low", -1);
    Node* top = named("top", 0);
    Node* raised = named("raised", 0);  // global z above everything, with its subtree
    Node* raisedChild = named("raisedChild", 0);
    Node* hidden = named("hidden", 0);
    raised->setGlobalZOrder(10);
    raised->addChild(raisedChild);
    // The insertion order differs from the expected drawing order, so age alone cannot make the
    // checks pass.
    scene->addChild(raised);
    scene->addChild(top);
    scene->addChild(low);
    scene->addChild(hidden);
    hidden->setVisible(false);
    driver.advance(1);
    // A negative local z puts a child before its own parent; a child at 0 is drawn after it.
    EXPECT_LT(low->getDrawOrder(), scene->getDrawOrder());
    EXPECT_LT(scene->getDrawOrder(), top->getDrawOrder());
    EXPECT_LT(top->getDrawOrder(), raised->getDrawOrder());
    EXPECT_LT(raised->getDrawOrder(), raisedChild->getDrawOrder());
    EXPECT_EQ(hidden->getDrawOrder(), 0u);  // never visited
}

namespace {
// Sends added children into an inner node, as a scroll view does with its container.
class Redirecting : public Node {
public:
    static Redirecting* create() { return initAndAutorelease(new Redirecting()); }
    Node* inner = nullptr;

protected:
    bool init() override {
        inner = Node::create();
        // The base version is named on purpose: through the override, inner would be added to
        // itself and never become a child of this node.
        Node::addChildWithZOrder(inner, 0);
        return true;
    }
    void addChildWithZOrder(Node* child, int z) override { inner->addChild(child, z); }
};
}  // namespace

TEST(Node, EveryAddChildFormGoesThroughTheOverride) {
    TestDriver driver;
    Redirecting* box = Redirecting::create();
    box->addChild(named("plain"));
    box->addChild(named("z"), 3);
    box->addChild(Node::create(), 1, 9);
    box->addChild(Node::create(), 2, "n");
    EXPECT_EQ(box->getChildrenCount(), 1u);
    EXPECT_EQ(names(box->inner), (std::vector<std::string>{"plain", "", "n", "z"}));
    // The override receives only the child and its z, yet the tag is found inside the inner node,
    // so it has to be set outside the override.
    EXPECT_EQ(box->inner->getChildByTag(9)->getLocalZOrder(), 1);
}
