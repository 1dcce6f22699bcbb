// A person's first launch: the splash, the intro and its tour, sign-up through the local identity
// provider from the tour's last page, and the home scene with their data.

#include "helpers/Journey.h"

#include "app/SplashScene.h"
#include "dialogs/SignupDialog.h"
#include "engine/core/KeyValueStore.h"
#include "engine/ui/PageView.h"
#include "scenes/IntroScene.h"

namespace quorb::testing {
namespace {

using FirstLaunch = Journey;

TEST_P(FirstLaunch, SplashIntroTourSignUpHome) {
    HarnessOptions options = device();
    options.users.push_back(kAlice);
    app = std::make_unique<AppHarness>(options);
    ASSERT_NE(app->layer<SplashScene>(), nullptr) << "the splash comes first";
    EXPECT_EQ(engine::KeyValueStore::getInstance()->getInteger("sessions"), 1);

    IntroScene* intro = app->waitForLayer<IntroScene>();
    ASSERT_NE(intro, nullptr) << "a first launch goes to the intro";
    app->advanceSeconds(1.5);
    app->frame(shot("intro"));
    ASSERT_TRUE(app->tap("//tourButton"));
    auto* pager = app->find<engine::ui::PageView>("content/pageView");
    ASSERT_NE(pager, nullptr);
    for (int page = 0; page < int(pager->getPageCount()); ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(pager->getCurrentPageIndex(), page);
        app->advanceSeconds(0.5);
        ASSERT_TRUE(app->tap("content/nextButton"));
    }
    EXPECT_FALSE(FirebaseAuth::getInstance()->isUserLoggedIn());

    // The last page, signed out: the sign-up dialog with the providers, then the host's chooser.
    app->advanceSeconds(0.5);
    ASSERT_NE(app->find("//googleButton"), nullptr) << "the sign-up dialog after the last page";
    app->frame(shot("signup"));
    app->scriptChoice(0);
    ASSERT_TRUE(app->tap("//googleButton"));

    HomeScene* scene = app->waitForLayer<HomeScene>();
    ASSERT_NE(scene, nullptr) << "the sign-up leads home";
    FirebaseAuth* auth = FirebaseAuth::getInstance();
    ASSERT_TRUE(auth->isUserLoggedIn());
    const std::string uid = auth->getUserUID();
    EXPECT_TRUE(engine::KeyValueStore::getInstance()->getBool("introVisited", false));
    const auto& user = DataManager::getInstance()->user;
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->name, "Alice");
    EXPECT_TRUE(app->advanceUntil([&] { return app->get("/users/" + uid).isMap(); }))
        << "the person's record is in the database";
    app->advanceSeconds(1);
    app->frame(shot("home"));

    // The next launch keeps the session and skips the intro.
    app->relaunch();
    EXPECT_NE(app->waitForLayer<HomeScene>(), nullptr);
    EXPECT_EQ(FirebaseAuth::getInstance()->getUserUID(), uid);
}

QUORB_JOURNEY_ON_EVERY_DEVICE(FirstLaunch);

}  // namespace
}  // namespace quorb::testing
