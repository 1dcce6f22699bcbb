// The tag creation scene on the real app: name checks against the embedded database, creation
// with and without a category, renaming, and the scene's frames.

#include "support/AppHarness.h"

#include "backend/FirebaseData.h"
#include "dialogs/SelectCategoryDialog.h"
#include "engine/core/Clock.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/render/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextField.h"
#include "host/desktop/DesktopHost.h"
#include "host/desktop/DesktopOverlay.h"
#include "model/DataManager.h"
#include "platform/StringHelper.h"
#include "scenes/EditLinksScene.h"
#include "scenes/HomeScene.h"
#include "scenes/TagCreateScene.h"
#include "backend/contract/App.h"
#include "services/EmbeddedAnalytics.h"
#include "services/FaultInjector.h"
#include "widgets/Bubble.h"
#include "widgets/BubblesBox.h"
#include "widgets/NavigationBar.h"
#include "widgets/SearchBox.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace quorb {
namespace {

using services::Operation;
using testing::AppHarness;
using testing::HarnessOptions;
using testing::HarnessUser;

const HarnessUser kAlice = HarnessUser::make("google.com", "alice", "Alice");

// Signed in, catalogue loaded, on a freshly built tag creation scene.
struct CreateSceneRun {
    explicit CreateSceneRun(HarnessOptions options = {}) : app(std::move(options)) {
        EXPECT_TRUE(app.waitPastSplash());
        uid = app.signIn(kAlice);
        EXPECT_TRUE(app.waitForCatalogue());
        open();
    }
    void open() {
        app.director()->replaceScene(TagCreateScene::createScene());
        scene = app.waitForLayer<TagCreateScene>();
        // The keyboard attaches 0.2 s after building.
        app.advanceSeconds(0.3);
    }
    SearchBox* box() const { return app.find<SearchBox>("//searchBox"); }
    std::string fieldText() const { return box()->textField->getString(); }
    int bubbleType() const {
        BubblesBox* bubbles = app.find<BubblesBox>("//bubblesBox");
        Bubble* bubble = bubbles ? bubbles->getBubble(BubblesBox::kDefaultBubbleTag) : nullptr;
        return bubble ? bubble->bubbleType : -1;
    }
    engine::ui::Button* button() const { return app.find<engine::ui::Button>("//createButton"); }
    bool buttonShown() const { return button() && button()->isVisible(); }
    // Types the name and lets the pause pass and the lookup answer.
    void check(const std::string& name) {
        clearField();
        app.type(name);
        app.advanceSeconds(1.05);
        app.advanceUntil([&] { return bubbleType() != E_BUBBLE_TYPE_LOADING; });
    }
    // As a person starts over: a touch on the field empties it and brings the keyboard back.
    void clearField() {
        if (!fieldText().empty()) app.tap("//textField");
        for (int i = 0; i < 20 && !fieldText().empty(); ++i) app.backspace();
        ASSERT_EQ(fieldText(), "");
    }
    // The tags in the database whose name is `name`, by key.
    std::vector<std::string> tagKeysNamed(const std::string& name) const {
        std::vector<std::string> keys;
        const backend::Variant tags = app.get("/tags");
        for (const auto& [key, value] : tags.mapValue())
            if (value["tag"].stringValue() == name) keys.push_back(key);
        return keys;
    }
    void pressCreateAndChoose(const std::string& choice) {
        ASSERT_TRUE(app.tap("//createButton"));
        app.advanceSeconds(0.4);
        ASSERT_NE(app.find("//" + choice), nullptr) << choice;
        ASSERT_TRUE(app.tap("//" + choice));
    }

    // The analytics events logged so far with that parameter and value.
    int events(const std::string& parameter, const std::string& value) const {
        auto* analytics =
            dynamic_cast<services::EmbeddedAnalytics*>(app.shell()->backendApp()->analytics());
        if (analytics) analytics->waitIdle();
        std::ifstream in(app.dataDir() / "analytics.jsonl");
        int n = 0;
        for (std::string line; std::getline(in, line);)
            n += line.find("\"" + parameter + "\"") != std::string::npos &&
                 line.find("\"" + value + "\"") != std::string::npos;
        return n;
    }

    AppHarness app;
    std::string uid;
    TagCreateScene* scene = nullptr;
};

TEST(TagCreateScene, TypingCleansTheNameAndChecksItAfterThePause) {
    CreateSceneRun run;
    EXPECT_EQ(run.bubbleType(), E_BUBBLE_TYPE_PROMPT);
    EXPECT_FALSE(run.buttonShown());

    run.app.type("ab c");
    EXPECT_EQ(run.fieldText(), "ABC");
    // Not due before the pause; due on the first frame past it.
    run.app.advanceSeconds(0.95);
    EXPECT_TRUE(run.scene->searchPending);
    run.app.advanceSeconds(0.06);
    EXPECT_FALSE(run.scene->searchPending);
    EXPECT_EQ(run.scene->candidateName, "abc");
    run.app.advanceUntil([&] { return run.bubbleType() == E_BUBBLE_TYPE_AVAILABLE; });
    EXPECT_EQ(run.bubbleType(), E_BUBBLE_TYPE_AVAILABLE);
    EXPECT_TRUE(run.buttonShown());
    EXPECT_FALSE(run.app.director()->isSoftKeyboardVisible());

    // A slow frame that jumps past the window still runs the check.
    run.clearField();
    run.app.type("slow");
    run.app.advance(1);
    run.app.driver().advance(1, 1.2);
    EXPECT_FALSE(run.scene->searchPending);
    EXPECT_EQ(run.scene->candidateName, "slow");

    // Emptied by deleting the last character: the prompt, no button, nothing due.
    run.app.advanceUntil([&] { return run.bubbleType() != E_BUBBLE_TYPE_LOADING; });
    run.clearField();
    run.app.type("q");
    EXPECT_TRUE(run.scene->searchPending);
    run.app.backspace();
    EXPECT_EQ(run.bubbleType(), E_BUBBLE_TYPE_PROMPT);
    EXPECT_FALSE(run.buttonShown());
    EXPECT_FALSE(run.scene->searchPending);

    // A taken name (the seed's "lunabakery"): not available, red, no button.
    run.check("lunabakery");
    EXPECT_EQ(run.bubbleType(), E_BUBBLE_TYPE_NOT_FOUND);
    EXPECT_FALSE(run.buttonShown());
}

TEST(TagCreateScene, FontSizeFollowsTheLength) {
    CreateSceneRun run;
    // Past ten characters the search box's own size stays (12 characters: not 10).
    const struct {
        int length;
        float size;
    } cases[] = {{1, 14}, {6, 14}, {7, 12}, {8, 11}, {9, 11}, {10, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        run.clearField();
        run.app.type(std::string(c.length, 'k'));
        EXPECT_EQ(run.box()->textField->getFontSize(), c.size);
    }
    run.clearField();
    run.app.type(std::string(12, 'k'));
    EXPECT_LT(run.box()->textField->getFontSize(), 10);
}

TEST(TagCreateScene, BannedAndPremiumNamesAreRefusedWithoutALookup) {
    CreateSceneRun run;
    for (const std::string name : {"admin", "news"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(FirebaseData::getInstance()->isInBanned(name) ||
                    FirebaseData::getInstance()->isInPremium(name));
        // A lookup would be the next database read, and would wait here.
        run.app.faults().holdNext(Operation::DatabaseRead);
        run.clearField();
        run.app.type(name);
        run.app.advanceSeconds(1.05);
        EXPECT_EQ(run.bubbleType(), E_BUBBLE_TYPE_NOT_FOUND);
        EXPECT_FALSE(run.buttonShown());
        run.app.advanceSeconds(0.2);
        EXPECT_FALSE(run.app.faults().isHeld(Operation::DatabaseRead));
        run.app.faults().clear();
    }
}

TEST(TagCreateScene, AnAnswerForANameTypedOnIsDropped) {
    CreateSceneRun run;
    run.app.faults().holdNext(Operation::DatabaseRead);
    run.app.type("zzfree");
    run.app.advanceSeconds(1.05);
    ASSERT_TRUE(run.app.advanceUntil(
        [&] { return run.app.faults().isHeld(Operation::DatabaseRead); }, 10, 0));
    EXPECT_EQ(run.bubbleType(), E_BUBBLE_TYPE_LOADING);
    run.app.type("x");
    run.app.faults().release(Operation::DatabaseRead);
    // The answer for "zzfree" comes and changes nothing.
    run.app.advanceSeconds(0.5);
    EXPECT_EQ(run.bubbleType(), E_BUBBLE_TYPE_LOADING);
    EXPECT_FALSE(run.buttonShown());
    // The check for the new text answers for it.
    run.app.advanceSeconds(0.6);
    run.app.advanceUntil([&] { return run.bubbleType() == E_BUBBLE_TYPE_AVAILABLE; });
    EXPECT_EQ(run.scene->candidateName, "zzfreex");
    EXPECT_TRUE(run.buttonShown());
}

TEST(TagCreateScene, CreatingWithACategoryWritesTheDefaultLinks) {
    CreateSceneRun run;
    run.check("newtagcat");
    ASSERT_TRUE(run.buttonShown());
    run.pressCreateAndChoose("category0");
    ASSERT_NE(run.app.waitForLayer<EditLinksScene>(), nullptr);

    const std::vector<std::string> keys = run.tagKeysNamed("newtagcat");
    ASSERT_EQ(keys.size(), 1u);
    const backend::Variant stored = run.app.get("/tags/" + keys[0]);
    const Category& category = FirebaseData::getInstance()->categories[0];
    EXPECT_EQ(stored["category"].int64Value(), 0);
    EXPECT_EQ(stored["discoverEnabled"].boolValue(), category.discoverEnabled);
    EXPECT_EQ(stored["ownerKey"].stringValue(), run.uid);
    const size_t types = StringHelper::splitInt(category.types, ",").size();
    ASSERT_GT(types, 0u);
    EXPECT_TRUE(run.app.advanceUntil(
        [&] { return run.app.get("/tags/" + keys[0] + "/links").mapValue().size() == types; }));

    DataManager* data = DataManager::getInstance();
    // The edit links scene took the new tag's key as its main tag.
    EXPECT_EQ(run.app.layer<EditLinksScene>()->mainTag()->key, keys[0]);
    ASSERT_NE(data->getCurrentUserTag(keys[0]), nullptr);
    EXPECT_EQ(data->getCurrentUserTag(keys[0])->links.size(), types);
}

TEST(TagCreateScene, SkippingTheCategoryCreatesABareTag) {
    CreateSceneRun run;
    run.check("newtagskip");
    run.pressCreateAndChoose("skipButton");
    ASSERT_NE(run.app.waitForLayer<EditLinksScene>(), nullptr);
    const std::vector<std::string> keys = run.tagKeysNamed("newtagskip");
    ASSERT_EQ(keys.size(), 1u);
    const backend::Variant stored = run.app.get("/tags/" + keys[0]);
    EXPECT_EQ(stored["category"].int64Value(), SelectCategoryDialog::kSkipped);
    EXPECT_FALSE(stored["discoverEnabled"].boolValue());
    EXPECT_TRUE(stored["links"].mapValue().empty());
    EXPECT_EQ(run.app.layer<EditLinksScene>()->mainTag()->key, keys[0]);
}

TEST(TagCreateScene, AFailedCreationShowsAToastAndKeepsTheButton) {
    CreateSceneRun run;
    run.check("newtagfail");
    const size_t before = DataManager::getInstance()->userTags.size();
    run.app.faults().failNext(Operation::DatabaseWrite);
    run.pressCreateAndChoose("skipButton");
    ASSERT_TRUE(run.app.advanceUntil(
        [&] { return run.app.host().overlay().find("hostToast") != nullptr; }));
    bool saysIt = false;
    for (engine::Node* child : run.app.host().overlay().find("hostToast")->getChildren()) {
        auto* label = dynamic_cast<engine::Label*>(child);
        saysIt = saysIt || (label && label->getString() == "Something strange happened!");
    }
    EXPECT_TRUE(saysIt);
    EXPECT_EQ(run.app.layer<TagCreateScene>(), run.scene);
    EXPECT_TRUE(run.buttonShown());
    EXPECT_FALSE(run.scene->isCreating());
    EXPECT_EQ(run.scene->getCreatedTag(), nullptr);
    EXPECT_EQ(DataManager::getInstance()->userTags.size(), before);
    EXPECT_TRUE(run.tagKeysNamed("newtagfail").empty());

    // Pressed again, it works.
    run.pressCreateAndChoose("skipButton");
    ASSERT_NE(run.app.waitForLayer<EditLinksScene>(), nullptr);
    EXPECT_EQ(run.tagKeysNamed("newtagfail").size(), 1u);
}

TEST(TagCreateScene, ADoublePressCreatesOneTag) {
    CreateSceneRun run;
    run.check("newtagonce");
    run.app.faults().holdNext(Operation::DatabaseWrite);
    run.pressCreateAndChoose("skipButton");
    run.app.advanceSeconds(0.4);
    ASSERT_TRUE(run.scene->isCreating());
    // The button is still there but does nothing until the answer: no second dialog.
    ASSERT_TRUE(run.app.tap("//createButton"));
    run.app.advanceSeconds(0.4);
    EXPECT_EQ(run.app.find("//skipButton"), nullptr);
    run.scene->createTagWithCategory(SelectCategoryDialog::kSkipped);
    run.app.faults().release(Operation::DatabaseWrite);
    ASSERT_NE(run.app.waitForLayer<EditLinksScene>(), nullptr);
    run.app.advanceSeconds(0.5);
    EXPECT_EQ(run.tagKeysNamed("newtagonce").size(), 1u);
}

// Local midday on a day of the local calendar.
int64_t localNoon(int year, int month, int day) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&t));
}

TEST(TagCreateScene, TheEndingDateIsOneCalendarMonthLater) {
    CreateSceneRun run;
    const struct { int year, endDay; } cases[] = {{2027, 3}, {2028, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        const std::string name = "month" + std::to_string(c.year);
        run.check(name);
        ASSERT_TRUE(run.buttonShown());
        run.app.driver().clock().setSystemSeconds(localNoon(c.year, 1, 31));
        run.pressCreateAndChoose("skipButton");
        ASSERT_NE(run.app.waitForLayer<EditLinksScene>(), nullptr);
        const std::vector<std::string> keys = run.tagKeysNamed(name);
        ASSERT_EQ(keys.size(), 1u);
        const backend::Variant stored = run.app.get("/tags/" + keys[0]);
        // The frames until the press take a few virtual seconds.
        const int64_t start = stored["startingDate"].int64Value();
        EXPECT_GE(start, localNoon(c.year, 1, 31));
        EXPECT_LT(start, localNoon(c.year, 1, 31) + 60);
        EXPECT_EQ(stored["endingDate"].int64Value() - start,
                  localNoon(c.year, 3, c.endDay) - localNoon(c.year, 1, 31));
        run.open();
    }
}

TEST(TagCreateScene, RenameModeRenamesByKey) {
    CreateSceneRun run;
    // One of Alice's tags, made through this scene.
    run.check("beforename");
    run.pressCreateAndChoose("skipButton");
    ASSERT_NE(run.app.waitForLayer<EditLinksScene>(), nullptr);
    const std::string key = run.tagKeysNamed("beforename").at(0);

    DataManager* data = DataManager::getInstance();
    data->renameMode = true;
    data->renameTagKey = key;
    run.open();
    EXPECT_TRUE(run.scene->isRenameMode());
    EXPECT_EQ(run.app.find<NavigationBar>("//navigationBar")->titleText->getString(), "Rename");
    EXPECT_EQ(run.button()->getTitleText(), "RENAME TAG");

    run.check("aftername");
    ASSERT_TRUE(run.buttonShown());
    ASSERT_TRUE(run.app.tap("//createButton"));
    ASSERT_NE(run.app.waitForLayer<EditLinksScene>(), nullptr);
    EXPECT_TRUE(run.app.advanceUntil(
        [&] { return run.app.get("/tags/" + key + "/tag").stringValue() == "aftername"; }));
    EXPECT_EQ(run.tagKeysNamed("beforename").size(), 0u);
    EXPECT_EQ(data->getCurrentUserTag(key)->tag, "aftername");
    EXPECT_EQ(run.app.layer<EditLinksScene>()->mainTag()->key, key);
    EXPECT_FALSE(data->renameMode);
    EXPECT_TRUE(data->renameTagKey.empty());

    // A tag gone from the local store meanwhile: nothing renamed, rename mode left.
    data->renameMode = true;
    data->renameTagKey = key;
    run.open();
    data->removeCurrentUserTag(key);
    run.check("thirdname");
    ASSERT_TRUE(run.app.tap("//createButton"));
    run.app.advanceSeconds(0.5);
    EXPECT_EQ(run.app.layer<TagCreateScene>(), run.scene);
    EXPECT_EQ(run.app.get("/tags/" + key + "/tag").stringValue(), "aftername");
    EXPECT_FALSE(data->renameMode);
    EXPECT_TRUE(data->renameTagKey.empty());
}

TEST(TagCreateScene, LeavingClearsRenameMode) {
    CreateSceneRun run;
    DataManager* data = DataManager::getInstance();
    // The back key, then the crossed plus button.
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way);
        data->renameMode = true;
        data->renameTagKey = "someKey";
        run.open();
        if (way == 0)
            run.app.back();
        else
            run.app.tap(
                run.app.centreOf(run.app.find<NavigationBar>("//navigationBar")->plusButton));
        ASSERT_NE(run.app.waitForLayer<HomeScene>(), nullptr);
        EXPECT_FALSE(data->renameMode);
        EXPECT_TRUE(data->renameTagKey.empty());
    }
}

// Deleting one of the person's tags from the drawer: the event names the deleted tag (not the
// first of the person's tags), the key the drawer chose is emptied, and the scene stays.
TEST(TagCreateScene, DeletingADrawerTagNamesTheDeletedTag) {
    CreateSceneRun run;
    for (const char* name : {"keepthis", "dropthis"}) {
        run.check(name);
        run.pressCreateAndChoose("skipButton");
        ASSERT_NE(run.app.waitForLayer<EditLinksScene>(), nullptr);
        run.open();
    }
    const std::string key = run.tagKeysNamed("dropthis").at(0);
    DataManager* data = DataManager::getInstance();
    ASSERT_EQ(data->userTags.front()->tag, "keepthis");

    run.app.scriptAlert(true);
    run.scene->drawerTagCallback({key, "dropthis"}, E_DRAWER_TAG_ACTION_DELETE);
    ASSERT_TRUE(run.app.advanceUntil([&] { return data->getCurrentUserTag(key) == nullptr; }));
    EXPECT_TRUE(run.app.advanceUntil([&] { return run.app.get("/tags/" + key).isNull(); }));
    EXPECT_TRUE(run.scene->selectedTagKey.empty());
    EXPECT_EQ(run.app.layer<TagCreateScene>(), run.scene);
    EXPECT_EQ(run.events("DELETE", "dropthis"), 1);
    EXPECT_EQ(run.events("DELETE", "keepthis"), 0);
}

// The scene's states, drawn at each frame size (build/test-artifacts/screens/).
TEST(TagCreateScene, Frames) {
    const struct {
        const char* name;
        engine::Size size;
    } frames[] = {
        {"960x640", {960, 640}}, {"1920x1080", {1920, 1080}}, {"2048x1536", {2048, 1536}}};
    for (const auto& f : frames) {
        SCOPED_TRACE(f.name);
        HarnessOptions options;
        options.frameSize = f.size;
        CreateSceneRun run(options);
        const std::string suffix = std::string("-") + f.name;
        run.app.frame(std::string("tagcreate-prompt") + suffix);
        run.app.faults().holdNext(Operation::DatabaseRead);
        run.app.type("freename");
        run.app.advanceSeconds(1.05);
        EXPECT_EQ(run.bubbleType(), E_BUBBLE_TYPE_LOADING);
        run.app.frame(std::string("tagcreate-checking") + suffix);
        run.app.faults().release(Operation::DatabaseRead);
        run.app.advanceUntil([&] { return run.bubbleType() == E_BUBBLE_TYPE_AVAILABLE; });
        run.app.advanceSeconds(0.5);
        run.app.frame(std::string("tagcreate-available") + suffix);
        // The button sits on the visible area.
        const engine::Vec2 centre = run.app.centreOf(run.button());
        const engine::Rect visible = run.app.director()->getVisibleRect();
        EXPECT_TRUE(visible.containsPoint(centre));
        run.check("lunabakery");
        run.app.advanceSeconds(0.5);
        run.app.frame(std::string("tagcreate-taken") + suffix);

        DataManager::getInstance()->renameMode = true;
        DataManager::getInstance()->renameTagKey = "someKey";
        run.open();
        run.check("newname");
        run.app.advanceSeconds(0.5);
        run.app.frame(std::string("tagcreate-rename") + suffix);
    }
}

}  // namespace
}  // namespace quorb
