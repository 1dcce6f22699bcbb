// A person creates a tag with a category from the tag creation scene the splash leads them to,
// renames it, and a second person signed in on the same device finds it by its new name.

#include "helpers/Journey.h"

#include "backend/FirebaseData.h"
#include "engine/ui/Button.h"
#include "platform/StringHelper.h"
#include "scenes/EditLinksScene.h"
#include "widgets/BubblesBox.h"

namespace quorb::testing {
namespace {

using CreateTag = Journey;

// The tags in the database named `name`, by key.
std::vector<std::string> keysNamed(AppHarness& app, const std::string& name) {
    std::vector<std::string> keys;
    const backend::Variant tags = app.get("/tags");
    for (const auto& [key, value] : tags.mapValue())
        if (value["tag"].stringValue() == name) keys.push_back(key);
    return keys;
}

// Types a free name into the creation scene's field and waits for its check: the button shows.
void typeFreeName(AppHarness& app, const std::string& name) {
    auto* scene = app.layer<TagCreateScene>();
    ASSERT_NE(scene, nullptr);
    engine::Director* director = engine::Director::getInstance();
    if (!director->getTextInput() || !director->isSoftKeyboardVisible()) app.tap("//textField");
    ASSERT_TRUE(director->isSoftKeyboardVisible());
    for (char c : name) {
        app.type(std::string(1, c));
        app.advance(2);
    }
    auto* button = dynamic_cast<engine::ui::Button*>(scene->getChildByName("createButton"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(app.advanceUntil([&] { return button->isVisible(); })) << name << " is free";
    app.advanceSeconds(0.3);
    app.tap(app.centreOf(button));
}

TEST_P(CreateTag, WithACategoryRenamedAndFoundByASecondPerson) {
    HarnessOptions options = device();
    options.users = {kAlice, kBruno};
    app = std::make_unique<AppHarness>(options);
    const std::string alice = app->signIn(kAlice);
    DataManager::getInstance()->setIntroVisited(true);
    app->relaunch();
    app->relaunch();
    ASSERT_NE(app->waitForLayer<TagCreateScene>(), nullptr)
        << "signed in without a tag, the third launch creates one";
    ASSERT_TRUE(app->waitForCatalogue());
    app->advanceSeconds(0.3);
    // The local store of this run (a relaunch makes a new one).
    DataManager* data = DataManager::getInstance();

    // The name, the create button, the category: the new tag with the category's first links.
    ASSERT_NO_FATAL_FAILURE(typeFreeName(*app, "alicebakes"));
    app->advanceSeconds(0.4);
    ASSERT_NE(app->find("//category0"), nullptr) << "the category choice";
    app->frame(shot("category"));
    ASSERT_TRUE(app->tap("//category0"));
    ASSERT_NE(app->waitForLayer<EditLinksScene>(), nullptr);
    const std::vector<std::string> keys = keysNamed(*app, "alicebakes");
    ASSERT_EQ(keys.size(), 1u);
    const std::string key = keys[0];
    EXPECT_EQ(app->get("/tags/" + key + "/ownerKey").stringValue(), alice);
    EXPECT_EQ(app->get("/tags/" + key + "/category").toInt64(), 0);
    const size_t types =
        StringHelper::splitInt(FirebaseData::getInstance()->categories[0].types, ",").size();
    ASSERT_GT(types, 0u);
    EXPECT_TRUE(app->advanceUntil(
        [&] { return app->get("/tags/" + key + "/links").mapValue().size() == types; }));

    // Renamed, as the edit links scene asks for it: the same key under the new name.
    data->renameMode = true;
    data->renameTagKey = key;
    app->director()->replaceScene(TagCreateScene::createScene());
    ASSERT_NE(app->waitForLayer<TagCreateScene>(), nullptr);
    app->advanceSeconds(0.3);
    ASSERT_NE(app->layer<TagCreateScene>(), nullptr);
    ASSERT_TRUE(app->layer<TagCreateScene>()->isRenameMode());
    ASSERT_NO_FATAL_FAILURE(typeFreeName(*app, "alicebakery"));
    ASSERT_NE(app->waitForLayer<EditLinksScene>(), nullptr)
        << data->userTags.size() << " own tags; renaming " << data->renameTagKey;
    EXPECT_TRUE(app->advanceUntil(
        [&] { return app->get("/tags/" + key + "/tag").stringValue() == "alicebakery"; }));
    EXPECT_TRUE(keysNamed(*app, "alicebakes").empty());
    EXPECT_FALSE(data->renameMode);

    // Alice signs out; Bruno signs in on the same device and finds the tag from the home scene.
    FirebaseAuth::getInstance()->signOut();
    data->signOut();
    app->signIn(kBruno);
    app->relaunch();
    ASSERT_NE(app->waitForLayer<TagCreateScene>(), nullptr) << "Bruno has no tag either";
    app->waitForCatalogue();
    app->back();
    ASSERT_NE(app->waitForLayer<HomeScene>(), nullptr);
    app->advanceSeconds(0.5);
    // Not yet switched on by its owner: found, and shown as such.
    typeSearch("alicebakery");
    ASSERT_TRUE(app->advanceUntil([&] { return home()->disabledTagFound; }));
    EXPECT_FALSE(home()->tagShown);
    EXPECT_FALSE(home()->getCreateButton()->isVisible()) << "the name is taken";

    // Switched on (as the owner does in the edit links scene's tag options), it shows.
    app->put("/tags/" + key + "/enabled", backend::Variant(true));
    typeSearch("alicebakery");
    ASSERT_TRUE(app->advanceUntil([&] { return home()->tagShown; }));
    ASSERT_NE(home()->currentTag, nullptr);
    EXPECT_EQ(home()->currentTag->key, key);
    EXPECT_EQ(home()->currentTag->ownerKey, alice);
    app->advanceSeconds(1.5);
    int bubbles = 0;
    for (int i = 0; i < 64; ++i) bubbles += home()->getBubblesBox()->getBubble(i) != nullptr;
    EXPECT_EQ(bubbles, 0) << "the category's links are on the ring once filled in and switched on";
    app->frame(shot("found-by-bruno"));
}

QUORB_JOURNEY_ON_EVERY_DEVICE(CreateTag);

}  // namespace
}  // namespace quorb::testing
