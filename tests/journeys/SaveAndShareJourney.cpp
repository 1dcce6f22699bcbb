// A person saves and shares a found tag from under it, finds it in the saved list and in the
// history dialogs, and deletes it from each.

#include "helpers/Journey.h"

#include "dialogs/FavedDialog.h"
#include "dialogs/HistoryDialog.h"
#include "engine/testing/TestDriver.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"

namespace quorb::testing {
namespace {

using SaveAndShare = Journey;

// The badges of a list dialog, first shown first.
std::vector<engine::ui::Button*> badges(const TagListDialog* dialog) {
    std::vector<engine::ui::Button*> found;
    for (engine::Node* child : dialog->listView->getInnerContainer()->getChildren())
        if (auto* badge = dynamic_cast<engine::ui::Button*>(child)) found.push_back(badge);
    std::sort(found.begin(), found.end(),
              [](auto* a, auto* b) { return a->getTag() < b->getTag(); });
    return found;
}

// Holds the badge of that name for two seconds, which shows its small delete button, and presses
// that button.
void deleteByLongPress(AppHarness& app, TagListDialog* dialog, const std::string& name) {
    engine::ui::Button* badge = nullptr;
    for (engine::ui::Button* b : badges(dialog))
        if (b->getName() == name) badge = b;
    ASSERT_NE(badge, nullptr) << name << " is listed";
    const engine::Vec2 at = app.centreOf(badge);
    app.driver().touchBegin(at);
    app.advanceSeconds(2);
    app.driver().touchEnd(at);
    app.advance(1);
    engine::Node* small = badge->getChildByTag(0);
    ASSERT_NE(small, nullptr);
    ASSERT_TRUE(small->isVisible()) << "a long press shows the badge's delete button";
    app.tap(app.centreOf(small));
    app.advance(2);
}

TEST_P(SaveAndShare, SavedSharedListedAndDeletedFromEachList) {
    const std::string uid = returningPerson();
    recordLaunches();
    DataManager* data = DataManager::getInstance();
    typeSearch("lunabakery");
    ASSERT_TRUE(app->advanceUntil([&] { return home()->tagShown; }));
    ASSERT_NE(home()->currentTag, nullptr);
    const std::string key = home()->currentTag->key;
    const int64_t tagged = intAt("/tags/" + key + "/tagged");
    const int64_t shared = intAt("/tags/" + key + "/shared");
    app->advanceSeconds(0.5);
    app->frame(shot("found-with-buttons"));

    // Saved: the button goes, the saved list and the tag's counter gain it.
    ASSERT_TRUE(app->tap("tagHolder/saveButton"));
    EXPECT_EQ(app->find("tagHolder/saveButton"), nullptr);
    ASSERT_EQ(data->faved.size(), 1u);
    EXPECT_EQ(data->faved[0].tagObjectId, key);
    EXPECT_TRUE(
        app->advanceUntil([&] { return itemsWith("/faved", "userObjectId", uid).size() == 1; }));
    EXPECT_EQ(itemsWith("/faved", "userObjectId", uid)[0]["tagObjectId"].stringValue(), key);
    EXPECT_TRUE(app->advanceUntil([&] { return intAt("/tags/" + key + "/tagged") == tagged + 1; }));

    // Shared: the host is asked to share the tag, and the counter rises.
    ASSERT_TRUE(app->tap("tagHolder/shareButton"));
    EXPECT_EQ(channel->shares, std::vector<std::string>{"lunabakery"});
    EXPECT_TRUE(app->advanceUntil([&] { return intAt("/tags/" + key + "/shared") == shared + 1; }));
    EXPECT_EQ(events("SHARE", "lunabakery"), 1);
    app->advanceSeconds(1);

    // The saved list shows it; deleted there, it leaves the list and the database.
    ASSERT_NO_FATAL_FAILURE(pressMenu(*app, 2));
    FavedDialog* faved = openDialog<FavedDialog>(*app);
    ASSERT_NE(faved, nullptr);
    ASSERT_EQ(badges(faved).size(), 1u);
    const std::string listed = badges(faved)[0]->getName();
    app->frame(shot("saved-list"));
    ASSERT_NO_FATAL_FAILURE(deleteByLongPress(*app, faved, listed));
    EXPECT_TRUE(data->faved.empty());
    EXPECT_TRUE(badges(faved).empty());
    EXPECT_TRUE(
        app->advanceUntil([&] { return itemsWith("/faved", "userObjectId", uid).empty(); }));
    app->back();
    app->advanceSeconds(0.5);
    EXPECT_EQ(openDialog<FavedDialog>(*app), nullptr);

    // The history shows the search; deleted there too.
    ASSERT_EQ(itemsWith("/history", "userObjectId", uid).size(), 1u);
    ASSERT_NO_FATAL_FAILURE(pressMenu(*app, 3));
    HistoryDialog* history = openDialog<HistoryDialog>(*app);
    ASSERT_NE(history, nullptr);
    ASSERT_EQ(badges(history).size(), 1u);
    app->frame(shot("history"));
    ASSERT_NO_FATAL_FAILURE(deleteByLongPress(*app, history, badges(history)[0]->getName()));
    EXPECT_TRUE(data->history.empty());
    EXPECT_TRUE(badges(history).empty());
    EXPECT_TRUE(
        app->advanceUntil([&] { return itemsWith("/history", "userObjectId", uid).empty(); }));
    app->back();
    app->advanceSeconds(0.5);

    // Shown again, the tag offers saving once more.
    typeSearch("lunabakery");
    ASSERT_TRUE(app->advanceUntil([&] { return home()->tagShown; }));
    EXPECT_NE(app->find("tagHolder/saveButton"), nullptr);
}

QUORB_JOURNEY_ON_EVERY_DEVICE(SaveAndShare);

}  // namespace
}  // namespace quorb::testing
