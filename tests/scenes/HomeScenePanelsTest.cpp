// The home scene around a shown tag and around the person, on the real app: the save and share
// buttons, the bottom panel's pages, rewards and totals, the description card, creating a tag,
// the plus and drawer buttons, the drawer's tag actions, the dialogs and the loading after a
// sign-in; and their frames.

#include "HomeSceneFixture.h"

#include "backend/FirebaseAuth.h"
#include "backend/FirebaseData.h"
#include "dialogs/AccountDialog.h"
#include "dialogs/BaseDialog.h"
#include "dialogs/FavedDialog.h"
#include "dialogs/HistoryDialog.h"
#include "dialogs/SelectCategoryDialog.h"
#include "dialogs/SettingsDialog.h"
#include "dialogs/SignupDialog.h"
#include "widgets/LinkClicksChart.h"
#include "dialogs/StatsDialog.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Text.h"
#include "host/desktop/DesktopHost.h"
#include "host/desktop/DesktopOverlay.h"
#include "platform/StringHelper.h"
#include "scenes/EditLinksScene.h"
#include "services/FaultInjector.h"
#include "widgets/NavigationBar.h"
#include "widgets/NavigationDrawer.h"
#include "widgets/QuorbTag.h"

#include <filesystem>

namespace quorb::testing {
namespace {

using services::Operation;

// An enabled tag with `links` enabled links of the web type.
Tag makeTag(const std::string& key, const std::string& name, int links = 2) {
    Tag tag;
    tag.key = key;
    tag.tag = name;
    tag.enabled = true;
    for (int i = 0; i < links; ++i) {
        Link link;
        link.key = key + "-link" + std::to_string(i);
        link.type = 3;
        link.url = "example.org/" + name + std::to_string(i);
        link.enabled = true;
        tag.links.push_back(link);
    }
    return tag;
}

class HomeScenePanels : public HomeSceneTest {
protected:
    engine::Node* holderChild(const std::string& name) const {
        engine::Node* holder = home()->getChildByName("tagHolder");
        return holder ? holder->getChildByName(name) : nullptr;
    }
    engine::ui::PageView* panel() const {
        return home()->getChildByName<engine::ui::PageView>("pageViewController");
    }
    std::vector<std::string> pageNames() const {
        std::vector<std::string> names;
        if (engine::ui::PageView* view = panel())
            for (engine::ui::Widget* page : view->getItems()) names.push_back(page->getName());
        return names;
    }
    // Whether the previous and the next arrow show.
    std::pair<bool, bool> arrows() const {
        return {panel()->getProtectedChildByTag(0)->isVisible(),
                panel()->getProtectedChildByTag(1)->isVisible()};
    }
    std::string number(const std::string& page, int column) const {
        engine::Node* node = panel()->getItems().at(pageIndex(page));
        auto* label = dynamic_cast<engine::Label*>(
            node->getChildByName("column" + std::to_string(column))->getChildByName("number"));
        return label ? label->getString() : "?";
    }
    size_t pageIndex(const std::string& name) const {
        const std::vector<std::string> names = pageNames();
        return static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin());
    }
    bool toastShows(const std::string& text) const {
        engine::Node* toast = app->host().overlay().find("hostToast");
        if (!toast) return false;
        for (engine::Node* child : toast->getChildren())
            if (auto* label = dynamic_cast<engine::Label*>(child))
                if (label->getString() == text) return true;
        return false;
    }
    template <class T>
    T* dialogOnScene() const {
        for (engine::Node* child : home()->getChildren())
            if (auto* dialog = dynamic_cast<T*>(child)) return dialog;
        return nullptr;
    }
    // One of Alice's own tags, stored and in the local store as the splash would have put it.
    std::shared_ptr<Tag> ownTag(const std::string& key, const std::string& name) {
        Tag tag = makeTag(key, name, 0);
        tag.ownerKey = FirebaseAuth::getInstance()->getUserUID();
        app->put("/tags/" + key, backend::Variant(tag.toMap()));
        auto shared = std::make_shared<Tag>(tag);
        DataManager::getInstance()->userTags.push_back(shared);
        return shared;
    }
};

TEST_F(HomeScenePanels, TwoToFourPagesAndTheirArrows) {
    HarnessOptions options;
    Tag withStats = makeTag("statson", "statson");
    withStats.counter = 12345;
    withStats.customColorsEnabled = true;
    withStats.color1 = "#102030";
    Tag withoutStats = makeTag("statsoff", "statsoff");
    withoutStats.mobileStatsEnabled = false;
    options.tags = {withStats, withoutStats};
    HomeScene* scene = goHome(3, options);

    searchAndWait("statsoff");
    ASSERT_TRUE(scene->tagShown);
    EXPECT_EQ(pageNames(), (std::vector<std::string>{"historyPage", "infoPage"}));
    EXPECT_TRUE(scene->getDrawer()->bottomGuard);
    EXPECT_EQ(arrows(), std::make_pair(false, true));
    // A swipe to the left turns to the second and last page: the next arrow goes.
    const engine::Vec2 centre = app->centreOf(panel());
    app->drag(centre + engine::Vec2(100, 0), centre - engine::Vec2(100, 0));
    app->advanceSeconds(0.5);
    EXPECT_EQ(panel()->getCurrentPageIndex(), 1);
    EXPECT_EQ(arrows(), std::make_pair(true, false));
    EXPECT_EQ(number("infoPage", 2), "0") << "the totals' third number is always 0";

    searchAndWait("statson");
    // Its counters, then its links by their clicks.
    EXPECT_EQ(pageNames(),
              (std::vector<std::string>{"statsPage", "linksPage", "historyPage", "infoPage"}));
    EXPECT_EQ(number("statsPage", 0), StringHelper::formatNumber(12345));
    auto* chart = dynamic_cast<LinkClicksChart*>(panel()->getItems()[1]->getChildByName("chart"));
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->rows().size(), 2u);
    // The tag's colours tint its counters when it has them; the default tints stand in for none.
    auto bubbleTint = [&](int column) {
        return panel()
            ->getItems()[0]
            ->getChildByName("column" + std::to_string(column))
            ->getChildByName("bubble")
            ->getColor();
    };
    EXPECT_EQ(bubbleTint(0), engine::Color3B(0x10, 0x20, 0x30));
    const struct {
        int page;
        std::pair<bool, bool> shown;
    } turns[] = {{1, {true, true}}, {2, {true, true}}, {3, {true, false}}, {0, {false, true}}};
    for (const auto& turn : turns) {
        SCOPED_TRACE(turn.page);
        panel()->scrollToPage(turn.page);
        app->advanceSeconds(0.5);
        EXPECT_EQ(arrows(), turn.shown);
        if (turn.page == 1) app->frame("home-links-page");
    }

    // Typing takes the panel and the guard away.
    app->tap(app->centreOf(scene->getSearchBox()));
    app->type("x");
    EXPECT_EQ(panel(), nullptr);
    EXPECT_EQ(home()->getChildByName("tagHolder"), nullptr);
    EXPECT_FALSE(scene->getDrawer()->bottomGuard);
}

TEST_F(HomeScenePanels, TheHistoryPageShowsTheLastVisits) {
    const struct {
        bool tablet;
        int visits;
        std::vector<std::string> shown;
    } cases[] = {
        {false, 0, {}},
        {false, 3, {"VISIT0", "VISIT1", "VISIT2"}},
        {false, 7, {"VISIT6", "VISIT5", "VISIT4", "VISIT3"}},
        {true, 7, {"VISIT6", "VISIT5", "VISIT4", "VISIT3", "VISIT2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.visits) + (c.tablet ? " on a tablet" : " on a phone"));
        HarnessOptions options;
        options.tablet = c.tablet;
        options.tags = {makeTag("shown", "shown")};
        goHome(3, options);
        DataManager* data = DataManager::getInstance();
        data->history.clear();
        for (int i = 0; i < c.visits; ++i) {
            History item;
            item.tagObjectId = "visit" + std::to_string(i);
            item.tagName = "VISIT" + std::to_string(i);
            data->history.push_back(item);
        }
        searchAndWait("shown");
        engine::Node* page = panel()->getItems().at(pageIndex("historyPage"));
        std::vector<std::string> badges;
        for (size_t k = 0;
             engine::Node* node = page->getChildByName("historyItem" + std::to_string(k)); ++k)
            badges.push_back(static_cast<QuorbTag*>(node)->shownName);
        EXPECT_EQ(badges, c.shown);
        EXPECT_EQ(page->getChildByName("emptyText") != nullptr, c.visits == 0);
    }

    // A badge searches its tag's full name.
    engine::Node* page = panel()->getItems().at(pageIndex("historyPage"));
    panel()->scrollToPage(static_cast<int>(pageIndex("historyPage")));
    app->advanceSeconds(0.5);
    app->tap(app->centreOf(page->getChildByName("historyItem0")));
    EXPECT_EQ(fieldText(), "VISIT6");
    EXPECT_EQ(home()->searchedName, "visit6");
}

TEST_F(HomeScenePanels, SavingTakesTheSaveButtonAwayAndToastsHalfASecondLater) {
    HarnessOptions options;
    options.tags = {makeTag("keeper", "keeper")};
    HomeScene* scene = goHome(3, options);
    const int64_t tagged = intAt("/tags/keeper/tagged");
    searchAndWait("keeper");
    engine::Node* save = holderChild("saveButton");
    engine::Node* share = holderChild("shareButton");
    ASSERT_NE(save, nullptr);
    ASSERT_NE(share, nullptr);
    const float middle = home()->getChildByName("tagHolder")->getContentSize().width / 2;
    EXPECT_LT(save->getPositionX(), middle);
    EXPECT_GT(share->getPositionX(), middle);

    ASSERT_TRUE(app->tap("tagHolder/saveButton"));
    EXPECT_EQ(holderChild("saveButton"), nullptr);
    EXPECT_EQ(holderChild("shareButton")->getPositionX(), middle);
    ASSERT_EQ(DataManager::getInstance()->faved.size(), 1u);
    EXPECT_EQ(DataManager::getInstance()->faved[0].tagName, "KEEPER");
    app->advanceSeconds(0.4);
    EXPECT_FALSE(toastShows("Tag saved to your favourites!"));
    app->advanceSeconds(0.2);
    EXPECT_TRUE(toastShows("Tag saved to your favourites!"));
    EXPECT_TRUE(app->advanceUntil([&] { return intAt("/tags/keeper/tagged") == tagged + 1; }));

    // Saved already: a second press changes and logs nothing.
    scene->saveTagButtonPressed(nullptr);
    EXPECT_EQ(DataManager::getInstance()->faved.size(), 1u);
    EXPECT_EQ(events("FAVE", "keeper"), 1);

    // Shown again: the share button alone, centred.
    searchAndWait("keeper");
    EXPECT_EQ(holderChild("saveButton"), nullptr);
    ASSERT_NE(holderChild("shareButton"), nullptr);
    EXPECT_EQ(holderChild("shareButton")->getPositionX(), middle);
    app->advanceSeconds(1);
    EXPECT_EQ(intAt("/tags/keeper/tagged"), tagged + 1);
}

TEST_F(HomeScenePanels, SharingAndRewardsAddToTheStoredTotals) {
    HarnessOptions options;
    Tag tag = makeTag("giver", "giver");
    tag.points = 7;
    options.tags = {tag};
    HomeScene* scene = goHome(3, options, true);
    const std::string uid = FirebaseAuth::getInstance()->getUserUID();
    const int64_t tagShared = intAt("/tags/giver/shared");
    searchAndWait("giver");
    DataManager* data = DataManager::getInstance();
    const int sharedHere = data->user->shared;
    ASSERT_GE(sharedHere, 0);

    // Another device of the person has shared and collected meanwhile: this profile is stale.
    app->put("/users/" + uid + "/shared", backend::Variant(int64_t(40)));
    app->put("/users/" + uid + "/points", backend::Variant(int64_t(100)));
    ASSERT_TRUE(app->tap("tagHolder/shareButton"));
    EXPECT_EQ(channel->shares, std::vector<std::string>{"giver"});
    EXPECT_EQ(data->user->shared, sharedHere + 1);
    ASSERT_TRUE(app->tap("tagHolder/shareButton"));
    EXPECT_TRUE(app->advanceUntil([&] { return intAt("/users/" + uid + "/shared") == 42; }))
        << "two shares on top of the other device's 40";
    EXPECT_TRUE(app->advanceUntil([&] { return data->user->shared == 42; }))
        << "the committed total comes back to the profile";
    EXPECT_TRUE(app->advanceUntil([&] { return intAt("/tags/giver/shared") == tagShared + 2; }));
    EXPECT_EQ(events("SHARE", "giver"), 2);

    // Two links of the tag: points for the first only.
    for (const char* link : {"giver-link0", "giver-link1"}) {
        SCOPED_TRACE(link);
        app->advanceSeconds(0.5);
        Bubble* bubble = dynamic_cast<Bubble*>(app->find(std::string("//") + link));
        ASSERT_NE(bubble, nullptr);
        app->tap(app->centreOf(bubble));
        app->advanceSeconds(2.5);
        EXPECT_TRUE(app->advanceUntil([&] { return intAt("/users/" + uid + "/points") == 107; }));
    }
    app->advanceSeconds(1);
    EXPECT_EQ(intAt("/users/" + uid + "/points"), 107);
    EXPECT_EQ(data->rewarded.size(), 1u);
}

TEST_F(HomeScenePanels, TheDescriptionCardWhileTheInfoButtonIsHeld) {
    HarnessOptions options;
    Tag tag = makeTag("described", "described");
    tag.description = "Fresh bread every morning";
    tag.color2 = "#2A9D8F";
    options.tags = {tag};
    HomeScene* scene = goHome(3, options);
    // A new tag's stored form leaves the description out.
    app->put("/tags/described/description", backend::Variant(tag.description));
    searchAndWait("described");
    engine::ui::Button* info = scene->getNavigationBar()->infoButton;
    ASSERT_TRUE(info->isVisible());
    app->driver().touchBegin(app->centreOf(info));
    app->advance();
    engine::Node* box = home()->getChildByName("descBox");
    ASSERT_NE(box, nullptr);
    auto* text = dynamic_cast<engine::ui::Text*>(app->find("descBox/card/description"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getString(), "Fresh bread every morning");
    // The card lies over the border.
    const auto& pieces = box->getChildren();
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0]->getName(), "border");
    EXPECT_EQ(pieces[1]->getName(), "card");
    app->driver().touchEnd(app->centreOf(info));
    app->advance();
    EXPECT_EQ(home()->getChildByName("descBox"), nullptr);

    const struct {
        const char* border;
        engine::Color3B tint;
    } cases[] = {
        {"#043D7F", {0x2A, 0x9D, 0x8F}}, {"", {0x2A, 0x9D, 0x8F}}, {"#E76F51", {0xE7, 0x6F, 0x51}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.border);
        scene->currentTag->tagImageBorderColor = c.border;
        scene->showTagDescription();
        EXPECT_EQ(app->find("descBox/border")->getColor(), c.tint);
        scene->hideTagDescription();
    }
    scene->hideTagDescription();
    EXPECT_EQ(home()->getChildByName("descBox"), nullptr);
}

TEST_F(HomeScenePanels, CreatingATagFromAFreeName) {
    HomeScene* scene = goHome(3, {}, true);
    auto createFor = [&](const std::string& name) {
        searchAndWait(name);
        ASSERT_TRUE(scene->getCreateButton()->isVisible());
        ASSERT_TRUE(app->tap("createButton"));
        app->advanceSeconds(0.4);
        ASSERT_NE(dialogOnScene<SelectCategoryDialog>(), nullptr);
        EXPECT_TRUE(scene->getDrawer()->blocked);
    };
    auto keysNamed = [&](const std::string& name) {
        std::vector<std::string> keys;
        const backend::Variant tags = app->get("/tags");
        for (const auto& [key, value] : tags.mapValue())
            if (value["tag"].stringValue() == name) keys.push_back(key);
        return keys;
    };

    // A failed creation: the toast, the button stays, nothing in the person's tags.
    createFor("homefail");
    app->faults().failNext(Operation::DatabaseWrite);
    ASSERT_TRUE(app->tap("//skipButton"));
    ASSERT_TRUE(app->advanceUntil([&] { return toastShows("Something strange happened!"); }));
    EXPECT_FALSE(scene->isCreating());
    EXPECT_TRUE(scene->getCreateButton()->isVisible());
    EXPECT_TRUE(DataManager::getInstance()->userTags.empty());
    EXPECT_FALSE(scene->getDrawer()->blocked);

    // Two category choices in a row, the create button between them: one tag.
    createFor("homeonce");
    app->faults().holdNext(Operation::DatabaseWrite);
    ASSERT_TRUE(app->tap("//skipButton"));
    ASSERT_TRUE(scene->isCreating());
    ASSERT_TRUE(app->tap("createButton"));
    app->advanceSeconds(0.4);
    EXPECT_EQ(dialogOnScene<SelectCategoryDialog>(), nullptr) << "no second choice";
    scene->createTagWithCategory(0);
    app->faults().release(Operation::DatabaseWrite);
    ASSERT_NE(app->waitForLayer<EditLinksScene>(), nullptr);
    const std::vector<std::string> keys = keysNamed("homeonce");
    ASSERT_EQ(keys.size(), 1u);
    const backend::Variant stored = app->get("/tags/" + keys[0]);
    EXPECT_EQ(stored["category"].int64Value(), SelectCategoryDialog::kSkipped);
    EXPECT_FALSE(stored["discoverEnabled"].boolValue());
    EXPECT_TRUE(stored["links"].mapValue().empty());
    DataManager* data = DataManager::getInstance();
    ASSERT_EQ(data->userTags.size(), 1u);
    EXPECT_EQ(data->userTags[0]->key, keys[0]);
    // The edit links scene took the new tag's key as its main tag.
    ASSERT_NE(app->layer<EditLinksScene>()->mainTag(), nullptr);
    EXPECT_EQ(app->layer<EditLinksScene>()->mainTag()->key, keys[0]);
    EXPECT_EQ(events("CREATE", "homeonce"), 1);

    // With a category: its default links, then the edit links scene.
    app->director()->replaceScene(HomeScene::createScene());
    scene = app->waitForLayer<HomeScene>();
    createFor("homecat");
    ASSERT_TRUE(app->tap("//category0"));
    ASSERT_NE(app->waitForLayer<EditLinksScene>(), nullptr);
    const std::vector<std::string> withCategory = keysNamed("homecat");
    ASSERT_EQ(withCategory.size(), 1u);
    const Category& category = FirebaseData::getInstance()->categories[0];
    const backend::Variant made = app->get("/tags/" + withCategory[0]);
    EXPECT_EQ(made["category"].int64Value(), 0);
    EXPECT_EQ(made["discoverEnabled"].boolValue(), category.discoverEnabled);
    EXPECT_EQ(made["links"].mapValue().size(), StringHelper::splitInt(category.types, ",").size());
}

TEST_F(HomeScenePanels, ThePlusAndCreateButtonsLeadOn) {
    // "create_enabled" is on from the second launch: the first launch fetches it.
    app = std::make_unique<AppHarness>(HarnessOptions{.launch = false});
    std::filesystem::create_directories(app->dataDir() / "remote-config");
    std::ofstream(app->dataDir() / "remote-config" / "source.json")
        << R"({"create_enabled": true})";
    app->launch();
    app->signIn(kAlice);
    DataManager::getInstance()->setIntroVisited(true);
    // No discover tutorial over the bar on this first launch.
    DataManager::getInstance()->discoverUsed = true;
    auto freshHome = [&] {
        app->director()->replaceScene(HomeScene::createScene());
        HomeScene* scene = app->waitForLayer<HomeScene>();
        app->waitForCatalogue();
        return scene;
    };

    HomeScene* scene = freshHome();
    scene->drawerButtonsCallback(E_DRAWER_BUTTON_CREATE);
    app->advance(2);
    EXPECT_EQ(app->layer<HomeScene>(), scene) << "the drawer's create button does nothing";
    app->tap(app->centreOf(scene->getNavigationBar()->plusButton));
    EXPECT_NE(app->waitForLayer<TagCreateScene>(), nullptr)
        << "the plus button: tag creation for a person without tags";

    ASSERT_TRUE(app->advanceUntil([&] {
        return std::filesystem::exists(app->dataDir() / "remote-config" / "fetched.json");
    }));
    app->relaunch();
    app->advanceUntil([&] { return app->layer<HomeScene>() || app->layer<TagCreateScene>(); });
    scene = freshHome();
    scene->drawerButtonsCallback(E_DRAWER_BUTTON_CREATE);
    EXPECT_NE(app->waitForLayer<TagCreateScene>(), nullptr);

    scene = freshHome();
    ownTag("mine", "mine");
    app->tap(app->centreOf(scene->getNavigationBar()->plusButton));
    EXPECT_NE(app->waitForLayer<EditLinksScene>(), nullptr)
        << "the plus button: editing for a person with a tag";
}

TEST_F(HomeScenePanels, TheDrawersTagActions) {
    HomeScene* scene = goHome(3, {}, true);
    ownTag("first", "firsttag");
    std::shared_ptr<Tag> doomed = ownTag("doomed", "doomedtag");
    DataManager* data = DataManager::getInstance();

    // A tag the local store no longer holds: nothing opens.
    scene->drawerTagCallback({"gone", "gonetag"}, E_DRAWER_TAG_ACTION_STATS);
    scene->drawerTagCallback({"gone", "gonetag"}, E_DRAWER_TAG_ACTION_DELETE);
    app->advanceSeconds(0.5);
    EXPECT_EQ(dialogOnScene<StatsDialog>(), nullptr);
    EXPECT_EQ(app->host().overlay().find("hostAlert"), nullptr);
    EXPECT_FALSE(scene->dialogOpen);

    // Deleting asks first; "no" changes nothing, "yes" removes it everywhere.
    app->scriptAlert(false);
    scene->drawerTagCallback({"doomed", "doomedtag"}, E_DRAWER_TAG_ACTION_DELETE);
    app->advanceSeconds(0.5);
    EXPECT_NE(data->getCurrentUserTag("doomed"), nullptr);
    EXPECT_FALSE(app->get("/tags/doomed").isNull());
    EXPECT_EQ(scene->drawerTagKey, "doomed");

    app->scriptAlert(true);
    scene->drawerTagCallback({"doomed", "doomedtag"}, E_DRAWER_TAG_ACTION_DELETE);
    ASSERT_TRUE(app->advanceUntil([&] { return data->getCurrentUserTag("doomed") == nullptr; }));
    EXPECT_TRUE(app->advanceUntil([&] { return app->get("/tags/doomed").isNull(); }));
    EXPECT_TRUE(scene->drawerTagKey.empty());
    EXPECT_EQ(events("DELETE", "doomedtag"), 1) << "the event names the deleted tag";
    EXPECT_EQ(events("DELETE", "firsttag"), 0);
    EXPECT_TRUE(app->advanceUntil(
        [&] { return toastShows(QuorbHelper::getLocalizedString("dialog_delete_tag_toast")); }));
    app->advanceSeconds(0.5);
    EXPECT_EQ(scene->getDrawer()->currentTag.tagObjectId, "first") << "the drawer is refreshed";

    // Statistics: the dialog, and its button leads to editing that tag.
    scene->drawerTagCallback({"first", "firsttag"}, E_DRAWER_TAG_ACTION_STATS);
    app->advanceSeconds(0.5);
    StatsDialog* stats = dialogOnScene<StatsDialog>();
    ASSERT_NE(stats, nullptr);
    EXPECT_TRUE(scene->dialogOpen);
    ASSERT_TRUE(stats->actionCallback);
    stats->actionCallback();
    ASSERT_NE(app->waitForLayer<EditLinksScene>(), nullptr);
    ASSERT_NE(app->layer<EditLinksScene>()->mainTag(), nullptr);
    EXPECT_EQ(app->layer<EditLinksScene>()->mainTag()->key, "first");
}

TEST_F(HomeScenePanels, TheDrawersDialogsFollowTheOpeningConvention) {
    HarnessOptions options;
    options.tags = {makeTag("aside", "aside")};
    HomeScene* scene = goHome(3, options, true);
    app->advanceSeconds(0.3);
    struct Case {
        E_DRAWER_BUTTON button;
        std::function<BaseDialog*()> dialog;
    };
    const Case cases[] = {
        {E_DRAWER_BUTTON_ACCOUNT, [&] { return dialogOnScene<AccountDialog>(); }},
        {E_DRAWER_BUTTON_FAVED, [&] { return dialogOnScene<FavedDialog>(); }},
        {E_DRAWER_BUTTON_HISTORY,
         [&] { return home()->getChildByName<HistoryDialog>("historyDialog"); }},
        {E_DRAWER_BUTTON_SETTINGS, [&] { return dialogOnScene<SettingsDialog>(); }},
        {E_DRAWER_BUTTON_SIGNUP, [&] { return dialogOnScene<SignupDialog>(); }},
    };
    auto* director = engine::Director::getInstance();
    for (bool shown : {false, true}) {
        if (shown) searchAndWait("aside");
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.button) + (shown ? " over a tag" : ""));
            director->setSoftKeyboardVisible(!shown);
            scene->drawerButtonsCallback(c.button);
            app->advanceSeconds(0.4);
            BaseDialog* dialog = c.dialog();
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->getLocalZOrder(), 1000);
            EXPECT_TRUE(scene->dialogOpen);
            EXPECT_TRUE(scene->getDrawer()->blocked);
            EXPECT_FALSE(director->isSoftKeyboardVisible());
            scene->navOpenDrawer();
            app->advanceSeconds(0.4);
            EXPECT_FALSE(scene->getDrawer()->isOpen) << "no drawer while a dialog is open";
            app->back();
            app->advance();
            EXPECT_EQ(c.dialog(), nullptr);
            EXPECT_FALSE(scene->dialogOpen);
            EXPECT_FALSE(scene->getDrawer()->blocked);
            EXPECT_EQ(director->isSoftKeyboardVisible(), !shown)
                << "the keyboard comes back unless a tag is shown";
        }
    }

    // A name chosen in the history dialog is searched here.
    scene->drawerButtonsCallback(E_DRAWER_BUTTON_HISTORY);
    app->advanceSeconds(0.4);
    auto* history = home()->getChildByName<HistoryDialog>("historyDialog");
    ASSERT_NE(history, nullptr);
    history->tagSelectedCallback("lunabakery");
    EXPECT_EQ(fieldText(), "LUNABAKERY");
    EXPECT_EQ(scene->searchedName, "lunabakery");
}

TEST_F(HomeScenePanels, SigningOutInTheSettingsLeavesForAFreshHomeScene) {
    HomeScene* scene = goHome(3, {}, true);
    engine::WeakRef<HomeScene> old(scene);
    scene->drawerButtonsCallback(E_DRAWER_BUTTON_SETTINGS);
    app->advanceSeconds(0.4);
    ASSERT_TRUE(app->tap("//signout"));
    app->advance(2);
    ASSERT_NE(home(), nullptr);
    EXPECT_NE(home(), old.get());
    EXPECT_FALSE(FirebaseAuth::getInstance()->isUserLoggedIn());
}

TEST_F(HomeScenePanels, ALanguagePickedInTheSettingsRewritesTheScreenKeepingTheFoundTag) {
    HarnessOptions options;
    Tag tag = makeTag("statson", "statson");
    tag.counter = 12345;
    options.tags = {tag};
    HomeScene* scene = goHome(3, options);
    searchAndWait("statson");
    ASSERT_TRUE(scene->tagShown);
    auto pageTitle = [&](const std::string& page) {
        engine::Node* node = panel()->getItems().at(pageIndex(page));
        auto* label = dynamic_cast<engine::Label*>(node->getChildByName("title"));
        return label ? label->getString() : "?";
    };
    EXPECT_EQ(pageTitle("statsPage"), "Stats of STATSON");
    EXPECT_EQ(number("statsPage", 0), "12.3K");

    engine::WeakRef<HomeScene> same(scene);
    scene->drawerButtonsCallback(E_DRAWER_BUTTON_SETTINGS);
    app->advanceSeconds(0.4);
    ASSERT_TRUE(app->tap("//language-fr"));
    app->advance(2);
    ASSERT_EQ(home(), same.get()) << "the same screen, not a new one";
    EXPECT_TRUE(scene->tagShown);
    EXPECT_EQ(pageTitle("statsPage"), "Stats de STATSON");
    EXPECT_EQ(number("statsPage", 0), "12,3K");
    EXPECT_EQ(pageTitle("historyPage"),
              QuorbHelper::getLocalizedString("home_bottom_history_title"));
    EXPECT_EQ(QuorbHelper::getAppLanguage(), "fr");
    EXPECT_EQ(DataManager::getInstance()->chosenLanguage(), "fr");
}

TEST_F(HomeScenePanels, AFailedLoadAfterASignInOnlyHidesTheLoadingIndicator) {
    HomeScene* scene = goHome(3, {}, true);
    DataManager* data = DataManager::getInstance();
    History visit;
    visit.tagObjectId = "kept";
    visit.tagName = "KEPT";
    data->history = {visit};
    const auto tagsBefore = data->userTags;

    app->faults().failNext(Operation::DatabaseRead);
    scene->postSignIn();
    EXPECT_TRUE(scene->getNavigationBar()->spinner->isVisible());
    ASSERT_TRUE(app->advanceUntil([&] { return !scene->getNavigationBar()->spinner->isVisible(); }))
        << "the indicator goes with a failed profile read";
    app->advanceSeconds(0.5);
    ASSERT_EQ(data->history.size(), 1u);
    EXPECT_EQ(data->history[0].tagObjectId, "kept");
    EXPECT_EQ(data->userTags, tagsBefore);

    // A load that succeeds: the indicator goes too, and the field is attached.
    engine::Director::getInstance()->setSoftKeyboardVisible(false);
    scene->postSignIn();
    ASSERT_TRUE(
        app->advanceUntil([&] { return !scene->getNavigationBar()->spinner->isVisible(); }));
    EXPECT_TRUE(engine::Director::getInstance()->isSoftKeyboardVisible());
}

// The panels, the card and each dialog opened from the home scene, at each frame size.
class HomeScenePanelFrames : public HomeScenePanels,
                             public ::testing::WithParamInterface<engine::Size> {};

TEST_P(HomeScenePanelFrames, PanelsCardAndDialogs) {
    const std::string suffix = frameSuffix(GetParam());
    HarnessOptions options = sizedOptions(GetParam());
    Tag tag = makeTag("framed", "framed", 5);
    tag.customColorsEnabled = true;
    tag.color1 = "#E76F51", tag.color2 = "#2A9D8F", tag.color3 = "#E9C46A", tag.color4 = "#264653";
    tag.counter = 1520;
    tag.tagged = 37;
    tag.clicksCounter = 402;
    tag.shared = 12;
    tag.description = "Bread, pastries and coffee on the corner of Elm Street, open every day.";
    options.tags = {tag};
    HomeScene* scene = goHome(3, options, true);
    app->put("/tags/framed/description", backend::Variant(tag.description));
    ownTag("own", "owntag");
    for (const char* visit : {"lunabakery", "marcoruns"}) searchAndWait(visit);
    searchAndWait("framed");
    app->advanceSeconds(1.5);
    for (int page = 0; page < 3; ++page) {
        panel()->scrollToPage(page);
        app->advanceSeconds(0.5);
        app->frame("home-panels-page" + std::to_string(page) + suffix);
    }
    scene->showTagDescription();
    app->frame("home-description" + suffix);
    scene->hideTagDescription();

    const struct {
        const char* name;
        std::function<void()> open;
    } dialogs[] = {
        {"account", [&] { scene->drawerButtonsCallback(E_DRAWER_BUTTON_ACCOUNT); }},
        {"faved", [&] { scene->drawerButtonsCallback(E_DRAWER_BUTTON_FAVED); }},
        {"history", [&] { scene->drawerButtonsCallback(E_DRAWER_BUTTON_HISTORY); }},
        {"settings", [&] { scene->drawerButtonsCallback(E_DRAWER_BUTTON_SETTINGS); }},
        {"signup", [&] { scene->showSignupDialog(); }},
        {"stats",
         [&] {
             scene->drawerTagCallback({"own", "owntag"}, E_DRAWER_TAG_ACTION_STATS);
         }},
        // The category choice follows a search for a free name.
        {"category",
         [&] {
             searchAndWait("freshname");
             ASSERT_TRUE(app->tap("createButton"));
         }},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.name);
        d.open();
        app->advanceSeconds(0.5);
        app->frame(std::string("home-dialog-") + d.name + suffix);
        app->back();
        app->advanceSeconds(0.2);
        EXPECT_FALSE(scene->dialogOpen);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, HomeScenePanelFrames,
                         ::testing::Values(engine::Size(960, 640), engine::Size(1920, 1080),
                                           engine::Size(2048, 1536)),
                         [](const auto& info) {
                             return std::to_string(int(info.param.width)) + "x" +
                                    std::to_string(int(info.param.height));
                         });

}  // namespace
}  // namespace quorb::testing
