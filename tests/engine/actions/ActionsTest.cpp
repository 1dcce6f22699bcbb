#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/actions/Actions.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/testing/TestDriver.h"

using namespace engine;

namespace {

// A running scene with one node on it.
struct Stage {
    TestDriver driver;
    Scene* scene = driver.runScene(Scene::create());
    Node* node = add();

    Node* add() {
        Node* n = Node::create();
        scene->addChild(n);
        return n;
    }
};

}  // namespace

TEST(Actions, IntervalActionsEndOnTheExactFrame) {
    Stage s;
    s.node->runAction(FadeTo::create(0.2f, 0));
    s.driver.advance(6);
    EXPECT_NEAR(s.node->getOpacity(), 127.5, 0.5);  // halfway
    s.driver.advance(5);
    EXPECT_EQ(s.node->getNumberOfRunningActions(), 1u);
    s.driver.advance(1);  // frame 12 = 0.2 s
    EXPECT_EQ(s.node->getOpacity(), 0);
    EXPECT_EQ(s.node->getNumberOfRunningActions(), 0u);

    // Each "to" action starts from the node's current value.
    s.node->setOpacity(100);
    s.node->setPosition(10, 10);
    s.node->setScale(2);
    s.node->setRotation(350);
    s.node->runAction(FadeTo::create(0.2f, 200));
    s.node->runAction(MoveTo::create(0.2f, Vec2(30, 50)));
    s.node->runAction(ScaleBy::create(0.2f, 3));
    s.node->runAction(RotateTo::create(0.2f, 10));  // the short way: through 360
    s.node->runAction(TintTo::create(0.2f, 55, 205, 231));
    s.driver.advance(6);
    EXPECT_EQ(s.node->getOpacity(), 150);
    EXPECT_FLOAT_EQ(s.node->getPosition().x, 20);
    EXPECT_FLOAT_EQ(s.node->getPosition().y, 30);
    EXPECT_FLOAT_EQ(s.node->getScale(), 4);
    EXPECT_NEAR(s.node->getRotation(), 360, 1e-3);
    EXPECT_EQ(s.node->getColor(), Color3B(155, 230, 243));
    s.driver.advance(6);
    EXPECT_FLOAT_EQ(s.node->getScale(), 6);
    EXPECT_FLOAT_EQ(s.node->getRotation(), 10);
    EXPECT_EQ(s.node->getColor(), Color3B(55, 205, 231));
}

TEST(Actions, SequenceHandsLeftoverTimeToTheNextAction) {
    Stage s;
    std::vector<int> calls;
    int frame = 0;
    s.node->runAction(Sequence::create(
        DelayTime::create(0.1f), CallFunc::create([&] { calls.push_back(frame); }),
        FadeOut::create(0.2f), CallFunc::create([&] { calls.push_back(frame); }), nullptr));
    for (frame = 1; frame <= 20; ++frame) s.driver.advance(1);
    EXPECT_EQ(calls, (std::vector<int>{6, 18}));
    EXPECT_EQ(s.node->getOpacity(), 0);

    // One long frame crosses a boundary: the second move gets the rest of the frame.
    s.node->setPosition(0, 0);
    s.node->runAction(
        Sequence::create(MoveBy::create(0.1f, Vec2(10, 0)), MoveBy::create(0.1f, Vec2(0, 10))));
    s.driver.advance(1, 0.15f);
    EXPECT_NEAR(s.node->getPosition().x, 10, 1e-4);
    EXPECT_NEAR(s.node->getPosition().y, 5, 1e-4);
    s.driver.advance(1, 0.15f);
    EXPECT_NEAR(s.node->getPosition().y, 10, 1e-4);
    EXPECT_EQ(s.node->getNumberOfRunningActions(), 0u);
}

TEST(Actions, RepeatsRestartWithLeftoverTime) {
    Stage s;
    // The prompt bubble's pulse, twice: 1.0 -> 1.1 -> 1.0 every 1.6 s.
    s.node->runAction(Repeat::create(
        Sequence::create(ScaleTo::create(0.8f, 1.1f), ScaleTo::create(0.8f, 1.0f)), 2));
    s.driver.advance(48);  // 0.8 s
    EXPECT_FLOAT_EQ(s.node->getScale(), 1.1f);
    s.driver.advance(48 + 24);  // 2.0 s: halfway up the second run
    EXPECT_NEAR(s.node->getScale(), 1.05f, 1e-5);
    s.driver.advance(72);
    EXPECT_FLOAT_EQ(s.node->getScale(), 1.0f);
    EXPECT_EQ(s.node->getNumberOfRunningActions(), 0u);

    // A logo pulse for ever: up to 255 over 2.5 s (ease in), down to 100 over 3.5 s (ease out).
    Node* logo = s.add();
    logo->setOpacity(100);
    logo->runAction(
        RepeatForever::create(Sequence::create(EaseIn::create(FadeTo::create(2.5f, 255), 1.0f),
                                               EaseOut::create(FadeTo::create(3.5f, 100), 1.0f))));
    struct Point {
        double seconds;
        int opacity;
    };
    // Cumulative times; with rate 1 the eases are linear.
    const Point points[] = {{1.25, 178}, {2.5, 255}, {4.25, 177},
                            {6.0, 100},  {8.5, 255}, {60.0, 100}};
    double at = 0;
    for (const Point& p : points) {
        s.driver.advanceSeconds(p.seconds - at);
        at = p.seconds;
        EXPECT_NEAR(logo->getOpacity(), p.opacity, 1) << "at " << p.seconds << " s";
    }

    // A spinner: 360 degrees every 1.5 s, with big frames that cross the turn.
    Node* spinner = s.add();
    spinner->runAction(RepeatForever::create(RotateBy::create(1.5f, 360)));
    s.driver.advance(1, 1.0f);
    s.driver.advance(1, 1.0f);
    EXPECT_NEAR(spinner->getRotation(), 480, 1e-3);
}

TEST(Actions, EasingCurvesAtChosenPoints) {
    struct Case {
        const char* name;
        double (*fn)(double);
        double t, expected;
    };
    const Case cases[] = {
        {"in2", [](double t) { return easing::in(t, 2); }, 0.5, 0.25},
        {"out2", [](double t) { return easing::out(t, 2); }, 0.25, 0.5},
        {"inOut2", [](double t) { return easing::inOut(t, 2); }, 0.25, 0.125},
        {"inOut2", [](double t) { return easing::inOut(t, 2); }, 0.75, 0.875},
        {"exponentialIn", easing::exponentialIn, 0.5, 0.03125},
        {"exponentialOut", easing::exponentialOut, 0.5, 0.96875},
        {"bounceOut", easing::bounceOut, 0.5, 0.765625},
        {"bounceOut", easing::bounceOut, 0.9, 0.988125},
        {"bounceIn", easing::bounceIn, 0.5, 0.234375},
        {"cubicIn", easing::cubicIn, 0.5, 0.125},
        {"cubicOut", easing::cubicOut, 0.5, 0.875},
        {"cubicInOut", easing::cubicInOut, 0.25, 0.0625},
        {"cubicInOut", easing::cubicInOut, 0.75, 0.9375},
        {"sineIn", easing::sineIn, 0.5, 1 - std::sqrt(0.5)},
        {"sineOut", easing::sineOut, 0.5, std::sqrt(0.5)},
        {"sineInOut", easing::sineInOut, 0.25, 0.5 - std::sqrt(0.5) / 2},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.fn(c.t), c.expected, 1e-9) << c.name << " at " << c.t;
        EXPECT_NEAR(c.fn(0.0), 0.0, 1e-9) << c.name;
        EXPECT_NEAR(c.fn(1.0), 1.0, 1e-9) << c.name;
    }

    // An eased action follows the curve frame by frame: the bubble flood, 0.5 s cubic in-out.
    Stage s;
    s.node->runAction(EaseCubicInOut::create(ScaleTo::create(0.5f, 25)));
    s.driver.advance(15);
    EXPECT_NEAR(s.node->getScale(), 13, 1e-3);
    s.driver.advance(15);
    EXPECT_FLOAT_EQ(s.node->getScale(), 25);
}

namespace {
// Routes opacity to its children and keeps its own value, as a composite badge does.
class Composite : public Node {
public:
    static Composite* create() { return initAndAutorelease(new Composite()); }
    void setOpacity(uint8_t o) override {
        for (Node* c : getChildren()) c->setOpacity(o);
    }
};
}  // namespace

TEST(Actions, FadeThroughAnOpacityOverrideStartsFromTheNodesOwnValue) {
    Stage s;
    Composite* badge = Composite::create();
    s.scene->addChild(badge);
    Node* piece = Node::create();
    badge->addChild(piece);
    badge->runAction(Sequence::create(FadeOut::create(0.2f), FadeTo::create(0.2f, 255)));
    s.driver.advance(6);
    EXPECT_NEAR(piece->getOpacity(), 127.5, 0.5);
    s.driver.advance(5);
    EXPECT_NEAR(piece->getOpacity(), 21, 1);
    // At 0.2 s the second fade starts, from the badge's own 255: the pieces are back at once.
    s.driver.advance(1);
    EXPECT_EQ(piece->getOpacity(), 255);
    EXPECT_EQ(badge->getOpacity(), 255);
}

TEST(Actions, RemovalFromInsideActionsIsSafe) {
    Stage s;
    // RemoveSelf ends the sequence: the call after it never runs, and the node goes.
    bool after = false;
    WeakRef<Node> weak(s.node);
    s.node->runAction(Sequence::create(DelayTime::create(0.1f), RemoveSelf::create(),
                                       CallFunc::create([&] { after = true; })));
    s.driver.advance(10);
    EXPECT_FALSE(after);
    EXPECT_EQ(weak.get(), nullptr);

    // A call that removes its own node and touches it afterwards.
    Node* other = s.add();
    Node* third = s.add();
    std::string name;
    other->setName("other");
    other->runAction(CallFunc::create([&] {
        third->stopAllActions();
        other->removeFromParent();
        name = other->getName();  // still alive until the call returns
    }));
    third->runAction(MoveBy::create(1.0f, Vec2(10, 0)));  // steps after other's call
    s.driver.advance(1);
    EXPECT_EQ(name, "other");
    EXPECT_FLOAT_EQ(third->getPositionX(), 0);  // stopped before its step in the same frame

    // Actions on a node outside the running scene wait until it enters.
    Node* offstage = Node::create();
    offstage->retain();
    offstage->runAction(MoveBy::create(0.1f, Vec2(5, 0)));
    s.driver.advance(3);
    EXPECT_FLOAT_EQ(offstage->getPositionX(), 0);
    s.scene->addChild(offstage);
    offstage->release();
    s.driver.advance(6);
    EXPECT_FLOAT_EQ(offstage->getPositionX(), 5);
}

TEST(Actions, InstantActionsTagsAndSpawn) {
    Stage s;
    s.node->runAction(Sequence::create(Hide::create(), Place::create(Vec2(7, 8)),
                                       DelayTime::create(0.05f), Show::create(),
                                       ToggleVisibility::create()));
    s.driver.advance(1);
    EXPECT_FALSE(s.node->isVisible());
    EXPECT_EQ(s.node->getPosition(), Vec2(7, 8));
    s.driver.advance(2);
    EXPECT_FALSE(s.node->isVisible());  // shown then toggled in the same frame

    Action* tagged = s.node->runAction(RepeatForever::create(RotateBy::create(1.0f, 90)));
    tagged->setTag(7);
    EXPECT_EQ(s.node->getActionByTag(7), tagged);
    s.node->stopActionByTag(7);
    EXPECT_EQ(s.node->getActionByTag(7), nullptr);

    s.node->setScale(1);
    s.node->runAction(Spawn::create(ScaleTo::create(0.1f, 2), FadeTo::create(0.2f, 0)));
    s.driver.advance(6);
    EXPECT_FLOAT_EQ(s.node->getScale(), 2);
    EXPECT_EQ(s.node->getNumberOfRunningActions(), 1u);
    s.driver.advance(6);
    EXPECT_EQ(s.node->getOpacity(), 0);
    EXPECT_EQ(s.node->getNumberOfRunningActions(), 0u);

    // A clone runs on its own node.
    Node* other = s.add();
    auto* move = MoveBy::create(0.1f, Vec2(4, 0));
    s.node->setPosition(0, 0);
    s.node->runAction(move);
    other->runAction(move->clone());
    s.driver.advance(6);
    EXPECT_FLOAT_EQ(s.node->getPositionX(), 4);
    EXPECT_FLOAT_EQ(other->getPositionX(), 4);
}

TEST(Actions, FadeLoopKeepsItsCycleOverManyRuns) {
    Stage s;
    // Fade in over 1 s, show 5 s, fade out over 1 s, hide 2.5 s: a 9.5 s cycle, for ever.
    s.node->setOpacity(0);
    s.node->runAction(
        RepeatForever::create(Sequence::create(FadeIn::create(1.0f), DelayTime::create(5.0f),
                                               FadeOut::create(1.0f), DelayTime::create(2.5f))));
    struct Point {
        int frame;
        int opacity;
    };
    const Point points[] = {
        {59, 251},  {60, 255},   {360, 255},  {390, 128},  {420, 0}, {570, 0},  // first cycle
        {600, 128}, {630, 255},                                                 // second cycle
        {5700, 0},  {5759, 251}, {5760, 255}, {6090, 128},  // cycle 11, after 95 s
    };
    int frame = 0;
    for (const Point& p : points) {
        s.driver.advance(p.frame - frame);
        frame = p.frame;
        EXPECT_NEAR(s.node->getOpacity(), p.opacity, 1) << "frame " << p.frame;
    }
}
