// Discover: the shuffle button draws a tag of the person's country; a second draw within the
// guard (here from the drawer's menu) does nothing; past it the button is back and draws another.

#include "helpers/Journey.h"

#include "engine/ui/Button.h"
#include "widgets/NavigationBar.h"
#include "widgets/NavigationDrawer.h"

#include <set>

namespace quorb::testing {
namespace {

using Discover = Journey;

TEST_P(Discover, ByCountryTwiceWithinAndBeyondTheGuard) {
    returningPerson(kAlice, HarnessOptions{.country = "GB"});
    HomeScene* scene = home();
    ASSERT_NE(scene, nullptr);
    DataManager* data = DataManager::getInstance();
    const std::set<std::string> british = {"LUNABAKERY", "GREENHANDS"};
    auto field = [&] { return scene->getSearchBox()->getInputText(); };

    engine::ui::Button* shuffle = scene->getNavigationBar()->shuffleButton;
    app->tap(app->centreOf(shuffle));
    ASSERT_TRUE(app->advanceUntil([&] { return scene->shuffleRestorePending; }));
    const int64_t drawnAt = data->lastDiscoverTime;
    EXPECT_FALSE(shuffle->isVisible()) << "the button rests while the guard lasts";

    // Within the guard, from the drawer: the menu closes and nothing is drawn.
    scene->navOpenDrawer();
    app->advanceSeconds(0.3);
    engine::Node* menu = app->find("//buttonsHolder");
    ASSERT_NE(menu, nullptr);
    ASSERT_GT(menu->getChildren().size(), 1u);
    app->tap(app->centreOf(menu->getChildren()[1]));
    app->advanceSeconds(0.4);
    EXPECT_FALSE(scene->discovering);
    EXPECT_EQ(data->lastDiscoverTime, drawnAt);

    ASSERT_TRUE(app->advanceUntil([&] { return scene->tagShown; }));
    const std::string first = field();
    EXPECT_EQ(british.count(first), 1u) << first << " is not a British tag";
    app->frame(shot("discover"));

    // Past the guard the button is back, and the next draw is the country's other tag.
    app->advanceSeconds(1.5);
    ASSERT_TRUE(shuffle->isVisible());
    app->tap(app->centreOf(shuffle));
    ASSERT_TRUE(app->advanceUntil([&] { return scene->tagShown && field() != first; }));
    EXPECT_EQ(british.count(field()), 1u) << field();
    EXPECT_GT(data->lastDiscoverTime, drawnAt);
}

QUORB_JOURNEY_ON_EVERY_DEVICE(Discover);

}  // namespace
}  // namespace quorb::testing
