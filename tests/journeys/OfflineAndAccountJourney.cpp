// An offline start and its retry; then a signed-out person's history on the device, a sign-in from
// the drawer, the account and settings dialogs, and a sign-out that brings the device's data back.

#include "helpers/Journey.h"

#include "app/SplashScene.h"
#include "dialogs/AccountDialog.h"
#include "dialogs/SettingsDialog.h"
#include "engine/ui/TextField.h"
#include "scenes/IntroScene.h"
#include "widgets/NavigationDrawer.h"

namespace quorb::testing {
namespace {

using OfflineAndAccount = Journey;

std::vector<std::string> historyNames() {
    std::vector<std::string> names;
    for (const History& item : DataManager::getInstance()->history) names.push_back(item.tagName);
    return names;
}

TEST_P(OfflineAndAccount, OfflineRetrySignInAccountSettingsSignOut) {
    HarnessOptions options = device();
    options.offline = true;
    options.users.push_back(kAlice);
    app = std::make_unique<AppHarness>(options);

    // Offline: the splash says so and offers a retry, which waits while still offline.
    ASSERT_TRUE(app->advanceUntil([&] { return app->find("retryButton") != nullptr; }));
    app->frame(shot("offline"));
    ASSERT_TRUE(app->tap("retryButton"));
    ASSERT_TRUE(app->advanceUntil([&] { return app->find("retryButton") != nullptr; }));
    EXPECT_NE(app->layer<SplashScene>(), nullptr);
    app->setOffline(false);
    ASSERT_TRUE(app->tap("retryButton"));
    ASSERT_NE(app->waitForLayer<IntroScene>(), nullptr) << "online again, the app goes on";

    // Online from the start, at a second launch, signed out: a search is kept in the device's
    // history.
    app.reset();
    options.offline = false;
    app = std::make_unique<AppHarness>(options);
    DataManager::getInstance()->setIntroVisited(true);
    app->relaunch();
    ASSERT_NE(app->waitForLayer<HomeScene>(), nullptr);
    app->waitForCatalogue();
    app->advanceSeconds(0.5);
    if (home()->dialogOpen) app->back();  // the sign-up offer of the first launches
    app->advanceSeconds(0.5);
    typeSearch("marcoruns");
    ASSERT_TRUE(app->advanceUntil([&] { return home()->tagShown; }))
        << home()->getSearchBox()->getInputText() << " searched " << home()->searchedName;
    EXPECT_EQ(historyNames(), std::vector<std::string>{"MARCORUNS"});

    // The drawer's first row, signed out, is the sign-up; the host's chooser signs Alice in.
    ASSERT_NO_FATAL_FAILURE(pressMenu(*app, 0));
    ASSERT_NE(app->find("//googleButton"), nullptr);
    app->advanceSeconds(0.3);
    app->scriptChoice(0);
    ASSERT_TRUE(app->tap("//googleButton"));
    ASSERT_TRUE(app->advanceUntil([&] { return FirebaseAuth::getInstance()->isUserLoggedIn(); }));
    const std::string uid = FirebaseAuth::getInstance()->getUserUID();
    ASSERT_TRUE(app->advanceUntil([&] { return DataManager::getInstance()->signedInUid == uid; }));
    ASSERT_TRUE(app->advanceUntil([&] { return !home()->dialogOpen; }, 5))
        << "the dialog closes after the sign-in";
    typeSearch("lunabakery");
    ASSERT_TRUE(app->advanceUntil([&] { return home()->tagShown; }));
    ASSERT_TRUE(
        app->advanceUntil([&] { return itemsWith("/history", "userObjectId", uid).size() == 1; }));

    // Without a tag of her own the plus button leads to tag creation, whose drawer has the
    // account and settings dialogs.
    home()->navQuorbPressed();
    ASSERT_NE(app->waitForLayer<TagCreateScene>(), nullptr);
    app->advanceSeconds(0.5);
    ASSERT_NO_FATAL_FAILURE(pressMenu(*app, 0));
    AccountDialog* account = openDialog<AccountDialog>(*app);
    ASSERT_NE(account, nullptr);
    auto* name = app->find<engine::ui::TextField>("//nameField");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->getString(), "Alice");
    app->frame(shot("account"));
    app->back();
    app->advanceSeconds(0.5);
    EXPECT_EQ(openDialog<AccountDialog>(*app), nullptr) << "the back key closes it";

    ASSERT_NO_FATAL_FAILURE(pressMenu(*app, 4));
    ASSERT_NE(openDialog<SettingsDialog>(*app), nullptr);
    app->frame(shot("settings"));
    ASSERT_TRUE(tapInView(*app, "//signout"));
    ASSERT_NE(app->waitForLayer<HomeScene>(), nullptr) << "signing out leads home";
    EXPECT_FALSE(FirebaseAuth::getInstance()->isUserLoggedIn());
    EXPECT_EQ(historyNames(), std::vector<std::string>{"MARCORUNS"})
        << "the device's own history is back";
    EXPECT_EQ(itemsWith("/history", "userObjectId", uid).size(), 1u)
        << "the account's history stays with the account";
}

QUORB_JOURNEY_ON_EVERY_DEVICE(OfflineAndAccount);

}  // namespace
}  // namespace quorb::testing
