#include "engine/core/Scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/testing/TestDriver.h"

using namespace engine;

namespace {
constexpr float kDt = 1.0f / 60.0f;
int tagA, tagB, tagC;  // distinct addresses as targets
}  // namespace

TEST(Scheduler, UpdatesRunByPriorityThenAge) {
    Scheduler s;
    std::string order;
    s.scheduleUpdate(&tagA, 5, [&](float) { order += "a"; });
    s.scheduleUpdate(&tagB, -1, [&](float) { order += "b"; });
    s.scheduleUpdate(&tagC, 5, [&](float) { order += "c"; });
    s.update(kDt);
    EXPECT_EQ(order, "bac");

    // Unscheduling from inside a callback stops the other at once; a new entry waits a frame.
    order.clear();
    s.scheduleUpdate(&tagB, -1, [&](float) {
        order += "b";
        s.unscheduleUpdate(&tagA);
        s.scheduleUpdate(&tagB, 9, [&](float) { order += "B"; });
    });
    s.update(kDt);
    EXPECT_EQ(order, "bc");
    order.clear();
    s.update(kDt);
    EXPECT_EQ(order, "cB");
}

TEST(Scheduler, TimersFireOnExactFrames) {
    struct Case {
        float interval;
        unsigned times;
        float delay;
        std::vector<int> frames;  // frames (1-based) on which the timer fires, over 60 frames
    };
    const Case cases[] = {
        {0.5f, Scheduler::kForever, 0.0f, {30, 60}},
        {0.2f, 2, 0.0f, {12, 24}},
        {0.25f, 3, 0.1f, {6, 21, 36}},
        {0.0f, 3, 0.0f, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        Scheduler s;
        std::vector<int> fired;
        int frame = 0;
        s.schedule(
            &tagA, "t", [&](float) { fired.push_back(frame); }, c.interval, c.times, c.delay);
        for (frame = 1; frame <= 60; ++frame) s.update(kDt);
        EXPECT_EQ(fired, c.frames) << "interval " << c.interval << " delay " << c.delay;
        EXPECT_EQ(s.isScheduled(&tagA, "t"), c.times == Scheduler::kForever);
    }
}

TEST(Scheduler, OnceCallsPauseAndReplaceByKey) {
    Scheduler s;
    std::vector<std::string> log;
    s.scheduleOnce(
        &tagA, "k", [&](float) { log.push_back("first"); }, 1.0f);
    s.scheduleOnce(
        &tagA, "k", [&](float) { log.push_back("second"); }, 1.44f);  // replaces
    for (int i = 0; i < 86; ++i) s.update(kDt);                       // 1.433 s
    EXPECT_TRUE(log.empty());
    s.pauseTarget(&tagA);
    for (int i = 0; i < 10; ++i) s.update(kDt);  // no time passes while paused
    s.resumeTarget(&tagA);
    s.update(kDt);  // 1.45 s, beyond 1.44 s: fires now
    EXPECT_EQ(log, std::vector<std::string>{"second"});
    EXPECT_FALSE(s.isScheduled(&tagA, "k"));

    // A one-shot that reschedules its own key from inside runs again.
    int runs = 0;
    std::function<void(float)> again = [&](float) {
        if (++runs < 3) s.scheduleOnce(&tagB, "again", again, 0.0f);
    };
    s.scheduleOnce(&tagB, "again", again, 0.0f);
    for (int i = 0; i < 5; ++i) s.update(kDt);
    EXPECT_EQ(runs, 3);
}

TEST(Scheduler, MainThreadQueueFromManyThreads) {
    TestDriver driver;
    Scheduler* s = driver.director()->getScheduler();
    constexpr int kThreads = 4;
    constexpr int kPosts = 500;
    std::vector<std::vector<int>> seen(kThreads);  // written on the main thread only
    std::atomic<int> ran{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPosts; ++i)
                s->runOnMainThread([&, t, i] {
                    EXPECT_TRUE(s->isMainThread());
                    seen[t].push_back(i);
                    ++ran;
                });
        });
    }
    // Frames run while the threads post; each drain runs what has arrived so far.
    while (ran.load() < kThreads * kPosts) driver.advance(1);
    for (auto& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), size_t(kPosts));
        for (int i = 0; i < kPosts; ++i) ASSERT_EQ(seen[t][i], i);
    }

    // Work posted while draining waits for the next frame.
    int order = 0;
    s->runOnMainThread([&] {
        s->runOnMainThread([&] { order = 2; });
        order = 1;
    });
    driver.advance(1);
    EXPECT_EQ(order, 1);
    driver.advance(1);
    EXPECT_EQ(order, 2);
}

TEST(Scheduler, MainThreadWorkForAGoneNodeIsDropped) {
    TestDriver driver;
    Scene* scene = driver.runScene(Scene::create());
    Node* kept = Node::create();
    Node* gone = Node::create();
    scene->addChild(kept);
    scene->addChild(gone);
    driver.advance(1);  // the pool lets go of the new nodes: only their parent keeps them
    std::vector<std::string> ran;
    WeakRef<Node> weakKept(kept), weakGone(gone);
    std::thread service([&] {
        driver.director()->getScheduler()->runOnMainThread<Node>(
            weakKept, [&](Node*) { ran.push_back("kept"); });
        driver.director()->getScheduler()->runOnMainThread<Node>(
            weakGone, [&](Node*) { ran.push_back("gone"); });
        driver.director()->runOnMainThread([&] { ran.push_back("plain"); });
    });
    service.join();
    gone->removeFromParent();  // freed before the frame that would run its work
    driver.advance(1);
    EXPECT_EQ(ran, (std::vector<std::string>{"kept", "plain"}));
}
