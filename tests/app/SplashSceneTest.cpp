// The splash scene on the real app: its connection test and retry, the person's data, and the
// three scenes it moves on to.

#include "support/AppHarness.h"

#include "app/SplashScene.h"
#include "backend/FirebaseData.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "host/desktop/DesktopHost.h"
#include "model/DataManager.h"
#include "scenes/HomeScene.h"
#include "scenes/IntroScene.h"
#include "scenes/TagCreateScene.h"
#include "services/FaultInjector.h"

#include <gtest/gtest.h>

namespace quorb::testing {
namespace {

using services::Operation;

const HarnessUser kAlice = HarnessUser::make("google.com", "alice", "Alice");

// The splash tests until its first answer: 1 s of delay, then the host's connection test.
constexpr double kTestDelay = 1.0;

// Signs Alice in at a first launch (after its intro), then launches again `launches` times more;
// the last launch is left at the start of its splash.
void signedInLaunch(AppHarness& app, int launches) {
    app.signIn(kAlice);
    DataManager::getInstance()->setIntroVisited(true);
    for (int i = 0; i < launches; ++i) app.relaunch();
}

TEST(SplashScene, FirstLaunchGoesToTheIntroAfterLocalData) {
    AppHarness app;
    auto* splash = app.layer<SplashScene>();
    ASSERT_NE(splash, nullptr);
    ASSERT_NE(app.find("quorbLogo"), nullptr);
    ASSERT_NE(app.find("loadingSprite"), nullptr);
    auto* label = app.find<engine::Label>("label");
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->isVisible()) << "the testing text is never shown";
    app.frame("splash-960x640");

    app.advanceSeconds(kTestDelay + 0.5);
    EXPECT_NE(app.layer<SplashScene>(), nullptr) << "the next scene waits 1 s after the data";
    ASSERT_NE(app.waitForLayer<IntroScene>(), nullptr);
    EXPECT_EQ(DataManager::getInstance()->sessions, 1);
    EXPECT_NE(DataManager::getInstance()->user, nullptr) << "the local profile was loaded";
}

TEST(SplashScene, SignedInWithoutTagsCreatesOnTheThirdLaunchAndGoesHomeOnTheSecond) {
    {
        AppHarness app;
        app.keepDataDir();
        signedInLaunch(app, 1);
        EXPECT_EQ(DataManager::getInstance()->sessions, 2);
        ASSERT_NE(app.waitForLayer<HomeScene>(), nullptr);
        EXPECT_EQ(DataManager::getInstance()->user->name, "Alice") << "the profile came from the "
                                                                      "database";

        app.relaunch();
        EXPECT_EQ(DataManager::getInstance()->sessions, 3);
        ASSERT_NE(app.waitForLayer<TagCreateScene>(), nullptr);
    }
}

TEST(SplashScene, SignedInWithATagGoesHomeFromTheThirdLaunch) {
    AppHarness app;
    signedInLaunch(app, 0);
    Tag tag;
    tag.tag = "alicetag";
    tag.ownerKey = DataManager::getInstance()->signedInUid;
    auto ref = app.database()->getReference("/tags").push();
    app.put("/tags/" + ref.key(), backend::Variant(tag.toMap()));
    app.relaunch();
    app.relaunch();
    EXPECT_EQ(DataManager::getInstance()->sessions, 3);
    ASSERT_NE(app.waitForLayer<HomeScene>(), nullptr);
    EXPECT_EQ(DataManager::getInstance()->userTags.size(), 1u);
}

TEST(SplashScene, OfflineShowsTheFailureAndRetriesWhileStillOffline) {
    AppHarness app(HarnessOptions{.offline = true});
    auto* spinner = app.find<engine::Sprite>("loadingSprite");
    ASSERT_NE(spinner, nullptr);

    // The test starts after its delay: the spinner turns until the host answers, a frame later.
    ASSERT_TRUE(app.advanceUntil([&] { return spinner->getNumberOfRunningActions() > 0; }));
    EXPECT_GE(app.driver().clock().monotonicSeconds(), kTestDelay - 1e-6);
    EXPECT_EQ(app.find("retryButton"), nullptr);
    EXPECT_FALSE(app.find("label")->isVisible());

    ASSERT_TRUE(app.advanceUntil([&] { return app.find("retryButton") != nullptr; }));
    auto* label = app.find<engine::Label>("label");
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->getString(), "No internet connection");
    EXPECT_EQ(spinner->getRotation(), 0.0f);
    EXPECT_EQ(spinner->getNumberOfRunningActions(), 0u);
    auto* retry = app.find<engine::ui::Button>("retryButton");
    EXPECT_EQ(retry->getTitleText(), "TRY AGAIN");
    EXPECT_EQ(retry->getPositionX(),
              app.director()->getVisibleOrigin().x + app.director()->getVisibleSize().width / 2);
    app.frame("splash-offline-960x640");

    // Retry while still offline: the button goes, the spinner turns, the button comes back.
    engine::RefPtr<engine::Node> first(retry);
    ASSERT_TRUE(app.tap("retryButton"));
    EXPECT_EQ(app.find("retryButton"), nullptr);
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(spinner->getNumberOfRunningActions(), 1u);
    ASSERT_TRUE(app.advanceUntil([&] { return app.find("retryButton") != nullptr; }));
    EXPECT_NE(app.find("retryButton"), first.get());
    EXPECT_EQ(spinner->getRotation(), 0.0f);
    app.advanceSeconds(3);
    EXPECT_NE(app.layer<SplashScene>(), nullptr) << "nothing else is tried while offline";

    // Online again: the retry moves on.
    app.setOffline(false);
    ASSERT_TRUE(app.tap("retryButton"));
    ASSERT_TRUE(app.advanceUntil([&] { return !label->isVisible(); }));
    ASSERT_NE(app.waitForLayer<IntroScene>(), nullptr);
}

TEST(SplashScene, AFailedProfileReadFallsBackToTheLocalProfile) {
    AppHarness app;
    signedInLaunch(app, 1);
    ASSERT_TRUE(app.waitForCatalogue());
    app.faults().failNext(Operation::DatabaseRead);
    ASSERT_NE(app.waitForLayer<HomeScene>(), nullptr);
    ASSERT_NE(DataManager::getInstance()->user, nullptr);
    EXPECT_NE(DataManager::getInstance()->user->name, "Alice") << "the device's own profile";
}

TEST(SplashScene, AFailedTagReadStillMovesOn) {
    AppHarness app;
    signedInLaunch(app, 1);
    ASSERT_TRUE(app.waitForCatalogue());
    // The profile read passes; every read its answer starts (the lists, then the tags) fails.
    // The first of those is held until the failures are armed, so none of them hits another read.
    services::FaultInjector& faults = app.faults();
    faults.holdNext(Operation::DatabaseRead);
    ASSERT_TRUE(app.advanceUntil([&] { return faults.isHeld(Operation::DatabaseRead); }));
    faults.holdNext(Operation::DatabaseRead);
    faults.release(Operation::DatabaseRead);
    auto profileLoaded = [] {
        const auto& user = DataManager::getInstance()->user;
        return user && user->name == "Alice";
    };
    ASSERT_TRUE(app.advanceUntil(
        [&] { return profileLoaded() && faults.isHeld(Operation::DatabaseRead); }));
    for (int i = 0; i < 4; ++i) faults.failNext(Operation::DatabaseRead);
    faults.release(Operation::DatabaseRead);
    ASSERT_NE(app.waitForLayer<HomeScene>(), nullptr);
    EXPECT_EQ(DataManager::getInstance()->user->name, "Alice");
}

TEST(SplashScene, AReplacedSplashIgnoresItsLateAnswers) {
    AppHarness app;
    signedInLaunch(app, 1);
    ASSERT_TRUE(app.waitForCatalogue());
    app.faults().holdNext(Operation::DatabaseRead);
    ASSERT_TRUE(app.advanceUntil([&] { return app.faults().isHeld(Operation::DatabaseRead); }));

    // Something else takes the screen while the profile read waits.
    engine::RefPtr<engine::Scene> other(engine::Scene::create());
    app.director()->replaceScene(other.get());
    app.advance(1);
    ASSERT_EQ(app.layer<SplashScene>(), nullptr);
    app.faults().release(Operation::DatabaseRead);
    app.advanceSeconds(3);
    app.advanceUntil([] { return false; }, 0.5);
    EXPECT_EQ(app.director()->getRunningScene(), other.get()) << "the old splash moved nobody";
}

}  // namespace
}  // namespace quorb::testing
