// The screen base on the real app: a scene leaves once whichever path asks first, a held exit
// waits for its write, and a dialog opened through the base reports its closing once, and not at
// all when it goes with its leaving scene.

#include "support/AppHarness.h"

#include "dialogs/BaseDialog.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "scenes/AppScreen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quorb {
namespace {

using testing::AppHarness;

// A bare screen that records what the base tells it.
class ProbeScreen : public AppScreen {
public:
    static ProbeScreen* create() { return initAndAutorelease(new ProbeScreen()); }
    static engine::Scene* createScene() {
        engine::Scene* scene = engine::Scene::create();
        scene->addChild(create());
        return scene;
    }
    void open(BaseDialog* dialog, std::function<void()> onClosed) {
        openDialog(dialog, E_DIALOG_SETTINGS, std::move(onClosed));
    }
    std::vector<std::string> heard;

protected:
    void dialogOpened() override { heard.push_back("opened"); }
    void dialogClosed() override { heard.push_back("closed"); }
    void willLeave() override { heard.push_back("leaving"); }
};

// The scenes the probe leaves for, told apart by their layer's name.
engine::Scene* sceneNamed(const char* name) {
    engine::Scene* scene = engine::Scene::create();
    engine::Node* layer = engine::Node::create();
    layer->setName(name);
    scene->addChild(layer);
    return scene;
}
engine::Scene* firstScene() { return sceneNamed("first"); }
engine::Scene* secondScene() { return sceneNamed("second"); }

struct ScreenRun {
    ScreenRun() {
        EXPECT_TRUE(app.waitPastSplash());
        app.director()->replaceScene(ProbeScreen::createScene());
        probe = app.waitForLayer<ProbeScreen>();
    }
    std::string running() const {
        engine::Scene* scene = app.director()->getRunningScene();
        return scene && !scene->getChildren().empty() ? scene->getChildren().front()->getName()
                                                      : "";
    }
    AppHarness app;
    engine::RefPtr<ProbeScreen> probe;
};

TEST(AppScreen, LeavesOnceWhicheverPathAsksFirst) {
    ScreenRun run;
    ASSERT_NE(run.probe.get(), nullptr);
    std::vector<std::string> handedOver;
    EXPECT_TRUE(run.probe->leaveFor(&firstScene, [&] { handedOver.push_back("first"); }));
    EXPECT_TRUE(run.probe->isLeaving());
    // A second path in the same frame (a late answer, the back key) changes nothing: its value
    // is not handed over and the first choice stands.
    EXPECT_FALSE(run.probe->leaveFor(&secondScene, [&] { handedOver.push_back("second"); }));
    run.app.advance(2);
    EXPECT_EQ(run.running(), "first");
    EXPECT_EQ(handedOver, std::vector<std::string>{"first"});
    EXPECT_EQ(run.probe->heard, std::vector<std::string>{"leaving"});
}

TEST(AppScreen, AHeldExitWaitsForItsWriteAndTakesNoOtherWay) {
    ScreenRun run;
    ASSERT_NE(run.probe.get(), nullptr);
    std::function<void()> done;
    run.probe->leaveAfter([&](std::function<void()> d) { done = std::move(d); }, &firstScene);
    ASSERT_TRUE(done);
    EXPECT_TRUE(run.probe->isLeaving());
    EXPECT_FALSE(run.probe->leaveFor(&secondScene));
    run.app.advance(3);
    EXPECT_EQ(run.app.layer<ProbeScreen>(), run.probe.get()) << "nothing left before the write";

    done();
    run.app.advance(2);
    EXPECT_EQ(run.running(), "first");
    // An answer that comes again, after the scene has gone, does nothing.
    run.probe = nullptr;
    done();
    run.app.advance(2);
    EXPECT_EQ(run.running(), "first");
}

TEST(AppScreen, ADialogReportsItsClosingOnceAndNotWithItsLeavingScene) {
    ScreenRun run;
    ASSERT_NE(run.probe.get(), nullptr);
    int closed = 0;
    BaseDialog* dialog = BaseDialog::create();
    run.probe->open(dialog, [&] { ++closed; });
    EXPECT_EQ(dialog->getParent(), run.probe.get());
    EXPECT_EQ(dialog->getLocalZOrder(), kDialogZOrder);
    EXPECT_FALSE(run.app.director()->isSoftKeyboardVisible());
    dialog->closeNow();
    dialog->closeNow();  // harmless once it has gone
    run.app.advance();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(run.probe->heard, (std::vector<std::string>{"opened", "closed"}));

    // One still open when the scene leaves goes with it, telling nobody.
    run.probe->open(BaseDialog::create(), [&] { ++closed; });
    run.probe->leaveFor(&firstScene);
    run.app.advance(3);
    EXPECT_EQ(run.running(), "first");
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(run.probe->heard,
              (std::vector<std::string>{"opened", "closed", "opened", "leaving"}));
}

}  // namespace
}  // namespace quorb
