/*
 * Exercises a slot that holds one callable at a time, with or without an owning node, through a
 * direct call and through callOrPost from another thread. The tests install lambdas that write to
 * locals, then read those locals to learn which callable ran, on which thread, and whether its
 * owner was still alive. The last test also uses the director's scheduler, which outlives it, and
 * drives the main-thread queue by hand.
 */
#include "platform/CallbackSlot.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/core/Scheduler.h"

using quorb::CallbackSlot;

namespace {
// A node that records its own destruction, to see when the slot keeps it alive.
class Probe : public engine::Node {
public:
    explicit Probe(bool* destroyed) : _destroyed(destroyed) {}
    ~Probe() override { *_destroyed = true; }

private:
    // Points at a local of the test. That local must outlive the node, because the destructor
    // writes through this pointer.
    bool* _destroyed;
};
}  // namespace

TEST(CallbackSlot, NewestCallerIsAnsweredAndEmptyOrGoneOwnersAreNot) {
    CallbackSlot<void(const std::string&)> slot;
    EXPECT_FALSE(slot.call("nobody"));

    std::string first, second;
    slot.set([&](const std::string& s) { first = s; });
    slot.set([&](const std::string& s) { second = s; });
    EXPECT_TRUE(slot.call("answer"));
    EXPECT_EQ(first, "");
    EXPECT_EQ(second, "answer");

    bool destroyed = false;
    auto* owner = new Probe(&destroyed);
    int calls = 0;
    slot.set(owner, [&](const std::string&) { ++calls; });
    EXPECT_TRUE(slot.call("alive"));
    // The slot keeps no reference of its own between calls, so this single release destroys the
    // probe.
    owner->release();
    ASSERT_TRUE(destroyed);
    // A dead owner does not empty the slot: the callable is still stored, so the bool conversion
    // stays true while isAnswerable and call refuse.
    EXPECT_TRUE(static_cast<bool>(slot));
    EXPECT_FALSE(slot.isAnswerable());
    EXPECT_FALSE(slot.call("gone"));
    EXPECT_EQ(calls, 1);

    slot.set(nullptr, [&](const std::string&) { ++calls; });  // a null owner is no owner
    EXPECT_TRUE(slot.call("unowned"));
    EXPECT_EQ(calls, 2);
    slot.reset();
    EXPECT_FALSE(slot.call("reset"));
}

TEST(CallbackSlot, OwnerLivesThroughItsCallbackAndTheCallbackMayReplaceItself) {
    CallbackSlot<void(int)> slot;
    bool destroyed = false;
    auto* owner = new Probe(&destroyed);
    bool aliveInside = false;
    int replaced = 0;
    slot.set(owner, [&, owner](int) {
        // The call itself has to hold the owner for its duration. Without that, the probe would be
        // destroyed here and aliveInside would be false.
        owner->release();  // the owner's last reference goes while its callback runs
        aliveInside = !destroyed;
        // The inner lambda refers to the test's own variable, not to the closure it replaces, so
        // call(7) can still write through it.
        slot.set([&](int v) { replaced = v; });  // the running callable is replaced
    });
    EXPECT_TRUE(slot.call(1));
    EXPECT_TRUE(aliveInside);
    EXPECT_TRUE(destroyed);  // freed once the call returned
    EXPECT_TRUE(slot.call(7));
    EXPECT_EQ(replaced, 7);
}

TEST(CallbackSlot, AnswersFromAServiceThreadReachAnOwnerOnlyOnTheMainThread) {
    engine::Scheduler* main = engine::Director::getInstance()->getScheduler();
    // Drops work queued earlier in the process, so the drains below run just what this test posts.
    main->clearMainThreadQueue();
    CallbackSlot<void(const std::string&)> slot;
    std::thread::id ranOn;
    std::string got;
    slot.set([&](const std::string& s) {
        ranOn = std::this_thread::get_id();
        got = s;
    });
    // Joining orders the service thread's writes before the reads below, so got and ranOn need no
    // lock.
    std::thread([&] { EXPECT_TRUE(slot.callOrPost("unowned")); }).join();
    EXPECT_EQ(got, "unowned");  // no owner: answered on the service thread, as before
    EXPECT_NE(ranOn, std::this_thread::get_id());

    bool destroyed = false;
    auto* owner = new Probe(&destroyed);
    slot.set(owner, [&](const std::string& s) {
        ranOn = std::this_thread::get_id();
        got = s;
    });
    std::thread([&] { EXPECT_TRUE(slot.callOrPost("owned")); }).join();
    EXPECT_EQ(got, "unowned");  // handed over, not run yet
    main->drainMainThreadQueue();
    EXPECT_EQ(got, "owned");
    EXPECT_EQ(ranOn, std::this_thread::get_id());

    std::thread([&] { slot.callOrPost("late"); }).join();
    owner->release();  // gone before the hand-over runs
    main->drainMainThreadQueue();
    // Unchanged because the owner is checked again when the queue runs, not just when the answer
    // is posted.
    EXPECT_EQ(got, "owned");
    slot.reset();
    std::thread([&] { EXPECT_FALSE(slot.callOrPost("empty")); }).join();
}
