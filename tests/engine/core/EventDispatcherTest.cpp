#include "engine/core/EventDispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/testing/TestDriver.h"

using namespace engine;

namespace {

struct Board {
    std::vector<std::string> log;  // outlives the driver
    TestDriver driver;
    Scene* scene = driver.runScene(Scene::create());
    EventDispatcher* dispatcher = driver.director()->getEventDispatcher();

    // A 100x100 node at the origin with a listener that logs and claims when `claim` is set and
    // the touch hits it.
    Node* button(const std::string& name, int z, bool claim, bool swallow, Node* parent = nullptr) {
        Node* n = Node::create();
        n->setName(name);
        n->setContentSize(Size(100, 100));
        (parent ? parent : scene)->addChild(n, z);
        TouchListener* l = TouchListener::create();
        l->setSwallowTouches(swallow);
        l->onTouchBegan = [this, n, name, claim](Touch* t, Event*) {
            log.push_back("began " + name);
            return claim && n->hitTest(t->getLocation());
        };
        l->onTouchMoved = [this, name](Touch*, Event*) { log.push_back("moved " + name); };
        l->onTouchEnded = [this, name](Touch*, Event*) { log.push_back("ended " + name); };
        l->onTouchCancelled = [this, name](Touch*, Event*) { log.push_back("cancelled " + name); };
        dispatcher->addListener(l, n);
        return n;
    }
};

}  // namespace

TEST(EventDispatcher, TouchesGoTopmostFirstWithClaimingAndSwallowing) {
    Board b;
    b.button("bottom", 0, true, false);
    b.button("middle", 1, true, false);
    Node* top = b.button("top", 2, false, false);
    Node* raised = b.button("raised", -5, false, false);  // drawn first locally, raised globally
    raised->setGlobalZOrder(100);
    b.button("child", 0, false, false, top);  // above its parent

    b.driver.touchBegin(Vec2(50, 50));
    EXPECT_EQ(b.log, (std::vector<std::string>{"began raised", "began child", "began top",
                                               "began middle", "began bottom"}));
    b.log.clear();
    b.driver.touchMove(Vec2(60, 60));
    b.driver.touchEnd(Vec2(60, 60));
    EXPECT_EQ(b.log, (std::vector<std::string>{"moved middle", "moved bottom", "ended middle",
                                               "ended bottom"}));

    // A swallowing claimer keeps the touch from everything below; a miss does not swallow.
    b.log.clear();
    b.button("shield", 3, true, true);
    b.driver.tap(Vec2(50, 50));
    EXPECT_EQ(b.log, (std::vector<std::string>{"began raised", "began shield", "ended shield"}));
    b.log.clear();
    b.driver.tap(Vec2(150, 150));  // outside every node: nobody claims
    EXPECT_EQ(b.log.size(), 6u);
    EXPECT_FALSE(b.dispatcher->isTouchActive(0));

    // Hidden nodes and nodes outside the running scene hear nothing.
    b.log.clear();
    b.scene->getChildByName("shield")->setVisible(false);
    top->setVisible(false);
    raised->removeFromParent(Cleanup::No);
    b.driver.touchBegin(Vec2(50, 50));
    EXPECT_EQ(b.log, (std::vector<std::string>{"began middle", "began bottom"}));
    b.driver.touchCancel(Vec2(50, 50));
}

TEST(EventDispatcher, ChangesDuringDispatchAreSafe) {
    Board b;
    Node* bottom = b.button("bottom", 0, true, false);
    Node* top = b.button("top", 1, true, false);
    WeakRef<Node> weakBottom(bottom);

    // The top's handler removes the node below it (next in line) and adds a new listener.
    TouchListener* extra = TouchListener::create();
    extra->onTouchBegan = [&](Touch*, Event*) {
        b.log.push_back("began extra");
        return false;
    };
    auto* topListener = TouchListener::create();
    topListener->onTouchBegan = [&](Touch*, Event*) {
        b.log.push_back("began top2");
        bottom->removeFromParent();
        b.dispatcher->addListener(extra, top);
        return false;
    };
    b.dispatcher->addListener(topListener, top);
    b.driver.touchBegin(Vec2(10, 10));
    // The later listener on a node is asked first; the removed node is skipped and freed.
    EXPECT_EQ(b.log, (std::vector<std::string>{"began top2", "began top"}));
    b.driver.touchEnd(Vec2(10, 10));
    b.driver.advance(1);
    EXPECT_EQ(weakBottom.get(), nullptr);

    // A node that removes itself inside its own handler stays alive until the handler returns.
    b.log.clear();
    b.dispatcher->removeListener(topListener);
    b.dispatcher->removeListener(extra);
    std::string seen;
    auto* selfRemover = TouchListener::create();
    selfRemover->onTouchBegan = [&](Touch*, Event*) {
        top->removeFromParent();
        seen = top->getName();
        return true;
    };
    b.dispatcher->addListener(selfRemover, top);
    WeakRef<Node> weakTop(top);
    b.driver.touchBegin(Vec2(10, 10));
    EXPECT_EQ(seen, "top");
    EXPECT_EQ(weakTop.get(), nullptr);  // freed right after its handler
    b.driver.touchEnd(Vec2(10, 10));    // its claim is dropped, no crash
    EXPECT_EQ(b.dispatcher->listenerCount(), 0u);

    // A node removed while it holds a touch hears no more of it.
    b.log.clear();
    Node* holder = b.button("holder", 0, true, false);
    b.driver.touchBegin(Vec2(10, 10));
    holder->retain();
    holder->removeFromParent();
    b.driver.touchMove(Vec2(20, 20));
    b.driver.touchEnd(Vec2(20, 20));
    EXPECT_EQ(b.log, (std::vector<std::string>{"began holder"}));
    holder->release();
}

TEST(EventDispatcher, SceneReplacementAndBackgroundCancelTouchesInProgress) {
    Board b;
    b.button("a", 0, true, false);
    b.driver.touchBegin(Vec2(10, 10));
    b.driver.director()->replaceScene(Scene::create());
    b.driver.advance(1);
    b.driver.touchEnd(Vec2(10, 10));
    EXPECT_EQ(b.log, (std::vector<std::string>{"began a", "cancelled a"}));

    // So does leaving the foreground.
    b.log.clear();
    b.scene = b.driver.scene();
    b.button("b", 0, true, false);
    b.driver.touchBegin(Vec2(10, 10));
    b.driver.director()->notifyAppEvent(AppEvent::DidEnterBackground);
    EXPECT_EQ(b.log, (std::vector<std::string>{"began b", "cancelled b"}));
}

TEST(EventDispatcher, KeysReachListenersTopmostFirstUntilStopped) {
    Board b;
    std::vector<std::string> keys;
    auto keyListener = [&](const std::string& name, bool stop) {
        auto* l = KeyListener::create();
        l->onKeyReleased = [&keys, name, stop](KeyCode k, Event* e) {
            if (k != KeyCode::Back) return;
            keys.push_back(name);
            if (stop) e->stopPropagation();
        };
        return l;
    };
    Node* dialog = Node::create();
    b.scene->addChild(dialog, 1000);
    b.dispatcher->addListener(keyListener("scene", false), b.scene);
    b.dispatcher->addListener(keyListener("dialog", false), dialog);
    b.dispatcher->addListenerWithFixedPriority(keyListener("first", false), -1);
    b.dispatcher->addListenerWithFixedPriority(keyListener("last", false), 1);
    b.driver.key(KeyCode::Back);
    EXPECT_EQ(keys, (std::vector<std::string>{"first", "dialog", "scene", "last"}));

    keys.clear();
    auto* stopper = keyListener("stopper", true);
    b.dispatcher->addListener(stopper, dialog);
    b.driver.key(KeyCode::Back);
    EXPECT_EQ(keys, (std::vector<std::string>{"first", "stopper"}));

    // Listeners go with their node.
    keys.clear();
    dialog->removeFromParent();
    b.driver.advance(1);
    b.driver.key(KeyCode::Back);
    EXPECT_EQ(keys, (std::vector<std::string>{"first", "scene", "last"}));
    EXPECT_EQ(b.dispatcher->listenerCount(), 3u);
}
