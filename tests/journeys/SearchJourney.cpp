// A seeded tag typed into the search field, found, a bubble held for its preview, a link opened:
// the host gets the link's addresses, the counters rise in the database, the history gains the
// tag and the person's reward for the tag comes once.

#include "helpers/Journey.h"

#include "widgets/Bubble.h"
#include "widgets/BubblesBox.h"

namespace quorb::testing {
namespace {

using Search = Journey;

TEST_P(Search, FindPreviewOpenCountKeepAndReward) {
    const std::string uid = returningPerson();
    recordLaunches();
    const int points = DataManager::getInstance()->user->points;
    const int64_t views = intAt("/tags/demo02/counter");
    const int64_t registered = intAt("/tags/demo02/registeredCounter");

    typeSearch("luna bakery");
    ASSERT_TRUE(app->advanceUntil([&] { return home()->tagShown; })) << "the seeded tag is found";
    EXPECT_EQ(home()->getSearchBox()->getInputText(), "LUNABAKERY");
    EXPECT_EQ(events("SEARCH", "lunabakery"), 1);
    EXPECT_EQ(events("FOUND", "lunabakery"), 1);
    for (int i = 1; i <= 4; ++i)
        EXPECT_NE(app->find("//demo02-link" + std::to_string(i)), nullptr) << "link " << i;

    // The history gains the tag, in the database for a signed-in person.
    ASSERT_TRUE(
        app->advanceUntil([&] { return !itemsWith("/history", "userObjectId", uid).empty(); }));
    const auto history = itemsWith("/history", "userObjectId", uid);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0]["tagObjectId"].stringValue(), "demo02");
    EXPECT_TRUE(app->advanceUntil([&] {
        return intAt("/tags/demo02/counter") == views + 1 &&
               intAt("/tags/demo02/registeredCounter") == registered + 1;
    })) << "the views rise once";

    // A hold of a second shows the link's preview; the release closes it without opening.
    app->advanceSeconds(0.5);
    auto* facebook = dynamic_cast<Bubble*>(app->find("//demo02-link4"));
    ASSERT_NE(facebook, nullptr);
    app->driver().touchBegin(app->centreOf(facebook));
    app->advanceSeconds(1.1);
    ASSERT_NE(home()->getSearchBox()->getHolder(), nullptr) << "the preview";
    app->frame(shot("preview"));
    app->driver().touchEnd(app->centreOf(facebook));
    app->advance();
    EXPECT_EQ(home()->getSearchBox()->getHolder(), nullptr);
    EXPECT_TRUE(channel->launches.empty());

    // A tap opens it once the opening animation covers the screen.
    const int64_t linkViews = intAt("/tags/demo02/links/demo02-link4/counter");
    const int64_t clicks = intAt("/tags/demo02/clicksCounter");
    app->tap(app->centreOf(facebook));
    ASSERT_TRUE(app->advanceUntil([&] { return !channel->launches.empty(); }, 5));
    ASSERT_EQ(channel->launches.size(), 1u);
    ASSERT_EQ(channel->launches[0].size(), 2u);
    EXPECT_EQ(channel->launches[0][0], "https://facebook.com/lunabakery");
    EXPECT_EQ(channel->launches[0][1], "") << "the web address serves the app too";
    EXPECT_TRUE(app->advanceUntil([&] {
        return intAt("/tags/demo02/links/demo02-link4/counter") == linkViews + 1 &&
               intAt("/tags/demo02/clicksCounter") == clicks + 1;
    })) << "the link's and the tag's clicks rise";

    // The reward: once for the tag, however many of its links are opened.
    ASSERT_TRUE(
        app->advanceUntil([&] { return itemsWith("/rewarded", "userObjectId", uid).size() == 1; }));
    const int rewarded = DataManager::getInstance()->user->points;
    EXPECT_GT(rewarded, points);
    app->advanceSeconds(2);
    typeSearch("lunabakery");
    ASSERT_TRUE(app->advanceUntil([&] { return home()->tagShown; }));
    app->advanceSeconds(0.5);
    auto* phone = dynamic_cast<Bubble*>(app->find("//demo02-link3"));
    ASSERT_NE(phone, nullptr);
    app->tap(app->centreOf(phone));
    ASSERT_TRUE(app->advanceUntil([&] { return channel->launches.size() == 2; }, 5));
    EXPECT_EQ(channel->launches[1],
              (std::vector<std::string>{"+44-20-7946-0321", "tel:+442079460321"}));
    app->advanceSeconds(1);
    EXPECT_EQ(itemsWith("/rewarded", "userObjectId", uid).size(), 1u);
    EXPECT_EQ(DataManager::getInstance()->user->points, rewarded);
    EXPECT_EQ(itemsWith("/history", "userObjectId", uid).size(), 1u)
        << "a tag found again is not added twice";
}

QUORB_JOURNEY_ON_EVERY_DEVICE(Search);

}  // namespace
}  // namespace quorb::testing
