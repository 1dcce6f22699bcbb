// The home scene on the real app against the seeded tags, frame by frame: typing and its pause,
// searching, found and not-found states, discover, holding and opening a bubble, the first-run
// screens and the host's search.

#include "HomeSceneFixture.h"

#include "backend/FirebaseAuth.h"
#include "backend/FirebaseData.h"
#include "backend/contract/App.h"
#include "backend/contract/Storage.h"
#include "dialogs/SignupDialog.h"
#include "engine/core/Director.h"
#include "engine/render/Image.h"
#include "engine/ui/Button.h"
#include "engine/ui/PageView.h"
#include "host/desktop/DesktopHost.h"
#include "model/DataManager.h"
#include "platform/ColorsHelper.h"
#include "platform/QuorbHelper.h"
#include "platform/host/HostCallbacks.h"
#include "platform/host/HostChannel.h"
#include "scenes/HomeScene.h"
#include "scenes/IntroScene.h"
#include "scenes/TagCreateScene.h"
#include "services/EmbeddedAnalytics.h"
#include "services/FaultInjector.h"
#include "widgets/Bubble.h"
#include "widgets/BubblesBox.h"
#include "widgets/NavigationBar.h"
#include "widgets/SearchBox.h"
#include "widgets/TagImageView.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quorb::testing {
namespace {

using services::Operation;

TEST_F(HomeSceneTest, TypingStripsBlanksAndSearchesOnceOnTheFirstFramePastThePause) {
    HomeScene* scene = goHome(3);
    app->advanceSeconds(0.3);
    ASSERT_TRUE(engine::Director::getInstance()->isSoftKeyboardVisible())
        << "the field is attached 0.2 s in from the third launch";

    typeKeys(" ab c");
    EXPECT_EQ(fieldText(), "ABC");
    EXPECT_TRUE(scene->typingPending);

    // A keystroke 1 s in restarts the wait.
    app->advanceSeconds(1.0);
    app->backspace();
    app->type("d");
    EXPECT_EQ(fieldText(), "ABD");
    app->advanceSeconds(1.4);
    EXPECT_TRUE(scene->typingPending) << "1.4 s after the last keystroke: still waiting";
    EXPECT_EQ(events("SEARCH", "abd"), 0);
    app->advance(3);
    EXPECT_FALSE(scene->typingPending);
    EXPECT_EQ(scene->searchedName, "abd");
    ASSERT_TRUE(app->advanceUntil([&] { return defaultBubbleType() == E_BUBBLE_TYPE_NOT_FOUND; }));
    app->advanceSeconds(2);
    EXPECT_EQ(events("SEARCH", "abd"), 1) << "one search for one pause";
    EXPECT_EQ(events("SEARCH", "abc"), 0);

    // One slow frame that jumps the whole 1.44-1.54 s window still searches.
    app->type("e");
    app->driver().advance(8, 0.2);
    EXPECT_FALSE(scene->typingPending);
    EXPECT_EQ(scene->searchedName, "abde");
}

TEST_F(HomeSceneTest, AnAnswerForAnOlderTextIsDropped) {
    HomeScene* scene = goHome(3);
    app->advanceSeconds(0.3);
    app->faults().holdNext(Operation::DatabaseRead);
    typeKeys("marcoruns");
    app->advanceSeconds(1.5);
    ASSERT_EQ(scene->searchedName, "marcoruns");
    ASSERT_TRUE(app->advanceUntil([&] { return app->faults().isHeld(Operation::DatabaseRead); }));
    app->backspace();  // "MARCORUN": the found tag must not show for it
    app->faults().release(Operation::DatabaseRead);
    app->advanceUntil([] { return false; }, 0.5, 0.0);
    EXPECT_FALSE(scene->tagShown);
    EXPECT_EQ(scene->currentTag, nullptr);
    EXPECT_EQ(app->find("//demo03-link1"), nullptr) << "no bubble of the stale tag";
}

TEST_F(HomeSceneTest, FoundTagShowsItsEnabledLinksKeepsHistoryAndRaisesItsViews) {
    HarnessOptions options;
    Tag tag;
    tag.key = "mixed";
    tag.tag = "mixedbag";
    tag.enabled = true;
    for (int i = 0; i < 3; ++i) {
        Link link;
        link.key = "mixed-link" + std::to_string(i);
        link.type = 3;
        link.url = "example.org/" + std::to_string(i);
        link.enabled = i != 1;
        tag.links.push_back(link);
    }
    options.tags.push_back(tag);
    HomeScene* scene = goHome(3, options, true);
    const int64_t views = intAt("/tags/mixed/counter");
    const int64_t registered = intAt("/tags/mixed/registeredCounter");

    searchAndWait("mixedbag");
    ASSERT_TRUE(scene->tagShown);
    EXPECT_EQ(fieldText(), "MIXEDBAG");
    EXPECT_EQ(events("FOUND", "mixedbag"), 1);
    EXPECT_NE(app->find("//mixed-link0"), nullptr);
    EXPECT_EQ(app->find("//mixed-link1"), nullptr) << "a disabled link is not on the ring";
    EXPECT_NE(app->find("//mixed-link2"), nullptr);
    EXPECT_FALSE(engine::Director::getInstance()->isSoftKeyboardVisible());
    const auto& history = DataManager::getInstance()->history;
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history.back().tagObjectId, "mixed");
    EXPECT_EQ(history.back().tagName, "MIXEDBAG");
    ASSERT_TRUE(app->advanceUntil([&] { return intAt("/tags/mixed/counter") == views + 1; }));
    ASSERT_TRUE(app->advanceUntil(
        [&] { return intAt("/tags/mixed/registeredCounter") == registered + 1; }));

    // The same tag again adds no second history item.
    const size_t items = history.size();
    searchAndWait("mixedbag");
    EXPECT_EQ(DataManager::getInstance()->history.size(), items);
}

TEST_F(HomeSceneTest, TheCreateButtonOnlyUnderAllItsConditions) {
    HarnessOptions options;
    Tag disabled;
    disabled.key = "off";
    disabled.tag = "sleepytag";
    disabled.enabled = false;
    options.tags.push_back(disabled);
    HomeScene* scene = goHome(3, options, true);

    struct Case {
        const char* name;
        int ownedTags;
        bool signedIn;
        bool offered;
    } cases[] = {
        {"freename", 4, true, true},   {"freename", 5, true, false}, {"freename", 0, false, false},
        {"sleepytag", 0, true, false}, {"admin", 0, true, false},    {"music", 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " owning " + std::to_string(c.ownedTags));
        if (!c.signedIn) FirebaseAuth::getInstance()->signOut();
        auto& tags = DataManager::getInstance()->userTags;
        tags.clear();
        for (int i = 0; i < c.ownedTags; ++i) tags.push_back(std::make_shared<Tag>());
        searchAndWait(c.name);
        EXPECT_EQ(defaultBubbleType(), E_BUBBLE_TYPE_NOT_FOUND);
        const engine::Color4B text = scene->getSearchBox()->textField->getTextColor();
        // The red, in the shade of its hue that reads on the white pill.
        const engine::Color3B red = ColorsHelper::shadeAgainstWhite(engine::Color3B(247, 85, 86));
        EXPECT_EQ(std::vector<int>({text.r, text.g, text.b}),
                  std::vector<int>({red.r, red.g, red.b}));
        EXPECT_EQ(scene->getCreateButton()->isVisible(), c.offered);
        EXPECT_EQ(scene->disabledTagFound, std::string(c.name) == "sleepytag");
    }
}

TEST_F(HomeSceneTest, HoldingABubbleShowsItsPreviewAndTheReleaseClosesIt) {
    HomeScene* scene = goHome(3);
    searchAndWait("lunabakery");
    app->advanceSeconds(0.5);
    Bubble* bubble = dynamic_cast<Bubble*>(app->find("//demo02-link2"));
    ASSERT_NE(bubble, nullptr);
    const engine::Vec2 at = app->centreOf(bubble);

    // Whole seconds: the preview shows once the seconds count has moved on by one, at most 1 s
    // after the touch.
    app->driver().touchBegin(at);
    app->advance();
    EXPECT_EQ(scene->getSearchBox()->getHolder(), nullptr);
    app->advanceSeconds(1.0);
    ASSERT_NE(scene->getSearchBox()->getHolder(), nullptr) << "the preview after a 1 s hold";
    // The bubble turns slowly on the ring: the finger lifts where it is now.
    app->driver().touchEnd(app->centreOf(bubble));
    app->advance();
    // The release is itself the click, and that click only closes the preview.
    EXPECT_EQ(scene->getSearchBox()->getHolder(), nullptr);
    EXPECT_TRUE(channel->launches.empty());
    EXPECT_EQ(events("SEARCH", "lunabakery"), 1);
}

TEST_F(HomeSceneTest, OpeningABubbleHandsTheHostItsAddressesAndRaisesThreeCounters) {
    HomeScene* scene = goHome(3, {}, true);
    searchAndWait("lunabakery");
    app->advanceSeconds(0.5);
    Bubble* bubble = dynamic_cast<Bubble*>(app->find("//demo02-link4"));
    ASSERT_NE(bubble, nullptr);
    const std::string link = bubble->getLink(), native = bubble->nativeUrl;
    const int64_t linkViews = intAt("/tags/demo02/links/demo02-link4/counter");
    const int64_t linkRegistered = intAt("/tags/demo02/links/demo02-link4/registeredCounter");
    const int64_t clicks = intAt("/tags/demo02/clicksCounter");

    app->tap(app->centreOf(bubble));
    app->advanceSeconds(1.0);
    EXPECT_TRUE(channel->launches.empty()) << "the host opens the link once the screen is covered";
    app->advanceSeconds(0.6);
    ASSERT_EQ(channel->launches.size(), 1u);
    EXPECT_EQ(channel->launches[0], (std::vector<std::string>{link, native}));
    EXPECT_TRUE(DataManager::getInstance()->isInRewarded([&] {
        Reward r;
        r.tagObjectId = "demo02";
        r.userObjectId = FirebaseAuth::getInstance()->getUserUID();
        return r;
    }()));
    EXPECT_TRUE(app->advanceUntil([&] {
        return intAt("/tags/demo02/links/demo02-link4/counter") == linkViews + 1 &&
               intAt("/tags/demo02/links/demo02-link4/registeredCounter") == linkRegistered + 1 &&
               intAt("/tags/demo02/clicksCounter") == clicks + 1;
    }));
    (void)scene;
}

TEST_F(HomeSceneTest, FirstLaunchOpensSignUpUnderWhichTheDiscoverTutorialStays) {
    HomeScene* scene = goHome(1);
    app->advanceSeconds(0.5);
    SignupDialog* signup = nullptr;
    for (engine::Node* child : scene->getChildren())
        if (auto* d = dynamic_cast<SignupDialog*>(child)) signup = d;
    ASSERT_NE(signup, nullptr) << "the sign-up dialog on the first launch";
    engine::Node* tutorial = scene->getChildByName("tutContainer");
    ASSERT_NE(tutorial, nullptr);
    EXPECT_LT(tutorial->getLocalZOrder(), signup->getLocalZOrder())
        << "the tutorial never covers the dialog";
    EXPECT_TRUE(scene->dialogOpen);
    EXPECT_FALSE(engine::Director::getInstance()->isSoftKeyboardVisible());
    app->frame("home-first-launch-960x640");

    // The dialog goes; the tutorial's copy of the shuffle button discovers as the real one does.
    app->back();
    app->advanceSeconds(0.5);
    EXPECT_FALSE(scene->dialogOpen);
    ASSERT_TRUE(app->tap("tutContainer/shuffleButton"));
    EXPECT_EQ(scene->getChildByName("tutContainer"), nullptr);
    EXPECT_TRUE(DataManager::getInstance()->discoverUsed);
    EXPECT_TRUE(app->advanceUntil([&] { return !scene->getSearchBox()->getInputText().empty(); }));
}

TEST_F(HomeSceneTest, ADiscoverWithinOneAndAHalfSecondsOfTheLastIsIgnored) {
    HomeScene* scene = goHome(3);
    scene->discoverTag();
    ASSERT_TRUE(app->advanceUntil([&] { return scene->shuffleRestorePending; }));
    const int64_t last = DataManager::getInstance()->lastDiscoverTime;
    EXPECT_FALSE(scene->getNavigationBar()->shuffleButton->isVisible());
    app->advanceSeconds(0.3);
    const std::string shown = fieldText();
    ASSERT_FALSE(shown.empty());

    scene->discoverTag();
    EXPECT_FALSE(scene->discovering) << "ignored inside the guard";
    app->advanceSeconds(1.0);
    EXPECT_EQ(DataManager::getInstance()->lastDiscoverTime, last);
    // Two whole seconds on, the shuffle button is back and a discover runs again.
    app->advanceSeconds(1.2);
    EXPECT_TRUE(scene->getNavigationBar()->shuffleButton->isVisible());
    scene->discoverTag();
    EXPECT_TRUE(scene->discovering);
    EXPECT_TRUE(app->advanceUntil([&] { return !scene->discovering; }));
}

TEST_F(HomeSceneTest, TheHostsSearchRebuildsARunningHomeScene) {
    HomeScene* first = goHome(3);
    engine::WeakRef<HomeScene> old(first);
    nativePerformSearch(std::string("marcoruns"));
    app->advance();
    HomeScene* next = home();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, old.get());
    EXPECT_EQ(next->getSearchBox()->getInputText(), "MARCORUNS");
    ASSERT_TRUE(app->advanceUntil([&] { return home()->tagShown; }));
    EXPECT_TRUE(DataManager::getInstance()->pendingSearch.empty());
}

TEST_F(HomeSceneTest, TheHostsSearchWaitsOnAnotherScreen) {
    app = std::make_unique<AppHarness>();
    ASSERT_NE(app->waitForLayer<IntroScene>(), nullptr);
    nativePerformSearch(std::string("marcoruns"));
    app->advance();
    EXPECT_NE(app->layer<IntroScene>(), nullptr);
    EXPECT_EQ(DataManager::getInstance()->pendingSearch, "marcoruns");
}

// Where each named node of the running scene lies, in design points: the first visible node of
// each name at any depth.
std::map<std::string, engine::Rect> placesOf(const AppHarness& app,
                                             const std::vector<std::string>& names) {
    std::map<std::string, engine::Rect> places;
    for (const std::string& name : names) {
        engine::Node* node = app.find("//" + name);
        if (!node) continue;
        const engine::Size size = node->getContentSize();
        const engine::Vec2 a = node->convertToWorldSpace(engine::Vec2(0, 0));
        const engine::Vec2 b = node->convertToWorldSpace(engine::Vec2(size.width, size.height));
        places[name] = engine::Rect(a.x, a.y, b.x - a.x, b.y - a.y);
    }
    return places;
}

TEST_F(HomeSceneTest, ARelayoutAfterAResizeMatchesABuildAtTheNewSizeAndKeepsTheTag) {
    const std::vector<std::string> names = {
        "navigationBar", "quorbLogo",   "linkPath",           "tagHolder",
        "saveButton",    "shareButton", "pageViewController", "title",
        "column0",       "column3",     "navigationDrawer",   "buttonsHolder"};
    const engine::Size wide(2340, 1080);

    goHome(3, sizedOptions(wide));
    searchAndWait("lunabakery");
    ASSERT_TRUE(home()->tagShown);
    app->find<engine::ui::PageView>("//pageViewController")->setCurrentPageIndex(1);
    const auto built = placesOf(*app, names);
    ASSERT_EQ(built.size(), names.size());

    goHome(3);
    searchAndWait("lunabakery");
    ASSERT_TRUE(home()->tagShown);
    auto* pages = app->find<engine::ui::PageView>("//pageViewController");
    ASSERT_NE(pages, nullptr);
    pages->setCurrentPageIndex(1);
    engine::WeakRef<engine::Node> panel(pages);

    app->director()->setFrameSize(wide);
    home()->relayout();
    app->advance();
    const auto moved = placesOf(*app, names);
    for (const std::string& name : names) {
        ASSERT_EQ(moved.count(name), 1u) << name;
        const engine::Rect& want = built.at(name);
        const engine::Rect& got = moved.at(name);
        EXPECT_NEAR(got.origin.x, want.origin.x, 0.5) << name;
        EXPECT_NEAR(got.origin.y, want.origin.y, 0.5) << name;
        EXPECT_NEAR(got.size.width, want.size.width, 0.5) << name;
        EXPECT_NEAR(got.size.height, want.size.height, 0.5) << name;
    }
    // Moved, not rebuilt: the same panel on the same page, the same tag and text.
    EXPECT_EQ(panel.get(), app->find("//pageViewController"));
    EXPECT_EQ(pages->getCurrentPageIndex(), 1);
    EXPECT_TRUE(home()->tagShown);
    EXPECT_EQ(fieldText(), "LUNABAKERY");
}

TEST_P(HomeSceneFrames, PromptLoadingFoundNotFoundAndPreview) {
    HarnessOptions options = sized();
    Tag tag;
    tag.key = "pictured";
    tag.tag = "pictured";
    tag.enabled = true;
    tag.customColorsEnabled = true;
    tag.color1 = "#E76F51", tag.color2 = "#2A9D8F", tag.color3 = "#E9C46A", tag.color4 = "#264653";
    tag.tagImageMobile = true;
    for (int i = 0; i < 5; ++i) {
        Link link;
        link.key = "pictured-link" + std::to_string(i);
        link.type = i + 1;
        link.url = "pictured" + std::to_string(i);
        link.enabled = true;
        tag.links.push_back(link);
    }
    options.tags.push_back(tag);
    HomeScene* scene = goHome(3, options, true);
    auto put = app->shell()->backendApp()->storage()->getReference("tags/pictured.png");
    const std::vector<uint8_t> bytes = picture();
    auto stored = put.putBytes(bytes.data(), bytes.size());
    ASSERT_TRUE(stored.wait());
    ASSERT_NE(stored.result(), nullptr);
    app->put("/tags/pictured/tagImage", backend::Variant(stored.result()->downloadUrl));

    app->advanceSeconds(0.5);
    app->frame("home-prompt" + suffix());

    app->faults().holdNext(Operation::DatabaseRead);
    scene->performTagSearchForCallback("pictured");
    ASSERT_TRUE(app->advanceUntil([&] { return app->faults().isHeld(Operation::DatabaseRead); }));
    app->advanceSeconds(0.3);
    app->frame("home-loading" + suffix());
    app->faults().release(Operation::DatabaseRead);

    ASSERT_TRUE(app->advanceUntil([&] { return scene->tagShown; }));
    ASSERT_TRUE(
        app->advanceUntil([&] { return scene->customLogoShown && scene->tagImage->isShown(); }));
    app->advanceSeconds(1.5);
    app->frame("home-found" + suffix());

    Bubble* bubble = dynamic_cast<Bubble*>(app->find("//pictured-link0"));
    ASSERT_NE(bubble, nullptr);
    app->driver().touchBegin(app->centreOf(bubble));
    app->advanceSeconds(1.1);
    ASSERT_NE(scene->getSearchBox()->getHolder(), nullptr);
    app->frame("home-preview" + suffix());
    app->driver().touchEnd(app->centreOf(bubble));
    app->advance();

    searchAndWait("freshname");
    ASSERT_TRUE(scene->getCreateButton()->isVisible());
    app->frame("home-not-found" + suffix());
}

TEST_P(HomeSceneFrames, Tutorials) {
    HomeScene* scene = goHome(1, sized());
    app->advanceSeconds(0.5);
    app->frame("home-first-launch-signup" + suffix());
    app->back();
    app->advanceSeconds(0.5);
    ASSERT_NE(scene->getChildByName("tutContainer"), nullptr);
    app->frame("home-tutorial-discover" + suffix());

    // The second launch of a signed-in person without tags: the create tutorial.
    app->signIn(kAlice);
    DataManager::getInstance()->setIntroVisited(true);
    app->relaunch();
    scene = app->waitForLayer<HomeScene>();
    ASSERT_NE(scene, nullptr);
    app->advanceSeconds(0.5);
    ASSERT_NE(scene->getChildByName("tutContainer2"), nullptr);
    app->frame("home-tutorial-create" + suffix());
    ASSERT_TRUE(app->tap("tutContainer2/plusButton"));
    EXPECT_TRUE(DataManager::getInstance()->createVisited);
    EXPECT_NE(app->waitForLayer<TagCreateScene>(), nullptr)
        << "the copy of the plus button leads where the real one does";
}

INSTANTIATE_TEST_SUITE_P(Sizes, HomeSceneFrames,
                         ::testing::Values(engine::Size(960, 640), engine::Size(1920, 1080),
                                           engine::Size(2048, 1536)),
                         [](const auto& info) {
                             return std::to_string(int(info.param.width)) + "x" +
                                    std::to_string(int(info.param.height));
                         });

}  // namespace
}  // namespace quorb::testing
