// One frame of the engine core, headless: scheduler, 500 running actions and the visit (world
// transforms and drawing order) of a 2,000-node tree.
#include <benchmark/benchmark.h>

#include "engine/actions/Actions.h"
#include "engine/core/Layer.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/testing/TestDriver.h"

using namespace engine;

namespace {

constexpr int kGroups = 40;
constexpr int kLeavesPerGroup = 49;  // 40 groups + 1,960 leaves = 2,000 nodes under the layer
constexpr int kActions = 500;

// Turns a little on every update, so a group's world transform, and with it that of its leaves,
// changes from frame to frame.
class Ticker : public Node {
public:
    static Ticker* create() { return initAndAutorelease(new Ticker()); }
    void update(float dt) override { setRotation(getRotation() + dt); }
};

void buildTree(Scene* scene) {
    Layer* layer = Layer::create();
    scene->addChild(layer);
    int actions = 0;
    for (int g = 0; g < kGroups; ++g) {
        Node* group = Ticker::create();
        group->setPosition(float(g % 8) * 60, float(g / 8) * 60);
        group->setContentSize(Size(60, 60));
        group->setCascadeOpacityEnabled(true);
        layer->addChild(group, g % 3);
        group->scheduleUpdate();
        for (int i = 0; i < kLeavesPerGroup; ++i) {
            Node* leaf = Node::create();
            leaf->setContentSize(Size(8, 8));
            leaf->setAnchorPoint(Vec2(0.5f, 0.5f));
            // The 49 leaves fill a 7 x 7 grid; the last, i = 48, sits at (48, 48), inside the 60 x
            // 60 group.
            leaf->setPosition(float(i % 7) * 8, float(i / 7) * 8);
            // Z-orders cycle from -2 to 2, so the drawing order of siblings differs from their
            // insertion order.
            group->addChild(leaf, i % 5 - 2);
            // Picks i = 0, 4, ..., 48, so 13 leaves per group: 38 groups make 494 actions and the
            // next one supplies the last 6.
            if (actions < kActions && i % 4 == 0) {
                // Moves and eased turns alternate. The two moves cancel out, so a leaf swings 4
                // units and back rather than drifting away over a long run.
                if (actions % 2 == 0)
                    leaf->runAction(RepeatForever::create(Sequence::create(
                        MoveBy::create(0.5f, Vec2(4, 0)), MoveBy::create(0.5f, Vec2(-4, 0)))));
                else
                    leaf->runAction(
                        RepeatForever::create(EaseSineInOut::create(RotateBy::create(1.5f, 360))));
                ++actions;
            }
        }
    }
    // Whatever is left of the 500 goes on the groups' first leaves as fades.
    for (Node* group : layer->getChildren()) {
        for (Node* leaf : group->getChildren()) {
            if (actions >= kActions) break;
            if (leaf->getNumberOfRunningActions() == 0) {
                leaf->runAction(RepeatForever::create(
                    Sequence::create(FadeTo::create(0.4f, 80), FadeTo::create(0.4f, 255))));
                ++actions;
            }
        }
    }
}

void BM_EngineCoreFrame(benchmark::State& state) {
    TestDriver driver;
    Scene* scene = driver.runScene(Scene::create());
    buildTree(scene);
    driver.advance(1);
    // One reading before the loop is enough, since actions wrapped in RepeatForever don't finish.
    size_t running = driver.director()->getActionManager()->getNumberOfRunningActions();
    for (auto _ : state) {
        // The fixed step keeps the animation advance per frame independent of the machine's speed.
        driver.director()->mainLoop(1.0f / 60.0f);
    }
    // Written by hand as 40 groups + 40 x 49 leaves, without scene and layer; change it along with
    // kGroups or kLeavesPerGroup.
    state.counters["nodes"] = 2000;
    state.counters["actions"] = double(running);
}

}  // namespace

BENCHMARK(BM_EngineCoreFrame)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
