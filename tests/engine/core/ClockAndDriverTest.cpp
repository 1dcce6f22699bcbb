/*
 * Checks the pieces other engine tests lean on: virtual time, node lookup by path, touch mapping
 * and hand-over from another thread. Each test builds its own TestDriver and steps it by hand, and
 * Clock::nowSeconds() follows the driver's virtual clock. The expected values therefore come from
 * counting frames of 1/60 s.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/Clock.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/testing/TestDriver.h"

using namespace engine;

TEST(Clock, VirtualSecondsAdvanceWithWholeFrames) {
    TestDriver driver;
    const int64_t start = Clock::nowSeconds();
    EXPECT_EQ(start, driver.clock().systemSeconds());
    // This holds only because the clock starts on a whole second; a leftover fraction of one frame
    // or more would tick over early.
    driver.advance(59);
    EXPECT_EQ(Clock::nowSeconds(), start);
    driver.advance(1);  // sixty frames of 1/60 s make one whole second
    EXPECT_EQ(Clock::nowSeconds(), start + 1);
    // 90 more frames make 150 in all, or 2.5 s, and the half second is dropped.
    driver.advanceSeconds(1.5);
    EXPECT_EQ(Clock::nowSeconds(), start + 2);
    EXPECT_FLOAT_EQ(driver.director()->getDeltaTime(), TestDriver::kFrame);

    driver.clock().setSystemSeconds(1000);
    EXPECT_EQ(Clock::nowSeconds(), 1000);
    driver.advanceSeconds(1.0);
    EXPECT_EQ(Clock::nowSeconds(), 1001);
}

TEST(TestDriver, FindsNodesByNamePath) {
    TestDriver driver;
    Scene* scene = driver.runScene(Scene::create());
    Node* panel = Node::create();
    panel->setName("panel");
    Node* ok = Node::create();
    ok->setName("okButton");
    Node* label = Node::create();
    label->setName("title");
    scene->addChild(panel);
    panel->addChild(ok);
    ok->addChild(label);
    // A plain path starts at the scene's own children and takes one name per level; a leading //
    // lets the first name match deeper down.
    EXPECT_EQ(driver.find("panel/okButton"), ok);
    EXPECT_EQ(driver.find("panel/okButton/title"), label);
    EXPECT_EQ(driver.find("//okButton/title"), label);
    EXPECT_EQ(driver.find("//title"), label);
    EXPECT_EQ(driver.find("okButton"), nullptr);  // not a child of the scene
    EXPECT_EQ(driver.find("panel/missing/title"), nullptr);
}

TEST(TestDriver, FrameTouchesLandOnDesignPoints) {
    // 1024x768 covers a 480x320 design at scale 2.4 with 26.67 points cropped left and right.
    TestDriver driver(Size(1024, 768), Size(480, 320));
    Scene* scene = driver.runScene(Scene::create());
    Node* target = Node::create();
    target->setContentSize(Size(20, 20));
    target->setPosition(Vec2(230, 300));  // near the top edge
    scene->addChild(target);
    Vec2 seen;
    auto* l = TouchListener::create();
    l->onTouchBegan = [&](Touch* t, Event*) {
        seen = t->getLocation();
        // Returning true claims the touch, which is what keeps it active until Ended.
        return target->hitTest(t->getLocation());
    };
    driver.director()->getEventDispatcher()->addListener(l, target);
    // Frame pixels count from the top left: design (240, 310) is 24 px below the top, mid-frame.
    driver.director()->handleTouch(TouchPhase::Began, 0, Vec2(512, 24));
    // x = 512 / 2.4 + 26.67 = 240 and y = 320 - 24 / 2.4 = 310, as no height is cropped.
    EXPECT_NEAR(seen.x, 240, 1e-3);
    EXPECT_NEAR(seen.y, 310, 1e-3);
    EXPECT_TRUE(driver.director()->getEventDispatcher()->isTouchActive(0));
    driver.director()->handleTouch(TouchPhase::Ended, 0, Vec2(512, 24));
    EXPECT_FALSE(driver.director()->getEventDispatcher()->isTouchActive(0));
}

TEST(TestDriver, AdvancesUntilAServiceThreadHandsOver) {
    TestDriver driver;
    driver.runScene(Scene::create());
    bool delivered = false;  // main thread only
    std::thread service([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The thread only queues the closure; it runs on the main thread inside advanceUntil, so
        // the flag needs no lock.
        driver.director()->runOnMainThread([&] { delivered = true; });
    });
    // EXPECT lets a timeout still reach join(); destroying a joinable std::thread would terminate
    // the program.
    EXPECT_TRUE(driver.advanceUntil([&] { return delivered; }));
    service.join();
    EXPECT_FALSE(driver.advanceUntil([] { return false; }, 0.05));
}
