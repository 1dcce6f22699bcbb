// The app's services over the seed database the desktop app starts with.

#include "support/AppFixture.h"

#include "backend/BackendAccess.h"
#include "backend/FirebaseData.h"
#include "backend/FirebaseTags.h"

#include <gtest/gtest.h>

#include <set>

namespace quorb {
namespace {

// Loads the seed database through the app's own services and checks the catalogue, the link
// detection, the search and the discover draws against known contents. The fixture points the app
// at the seed folder, starts the load and holds each test back until the collections it waits for
// are filled.
class SeedCatalogueTest : public testing::AppFixture {
protected:
    std::filesystem::path seedDir() const override { return services::defaultSeedDir(); }

    void SetUp() override {
        testing::AppFixture::SetUp();
        FirebaseData::getInstance()->loadRealTimeData();
        // The load answers later, so frames must run until each of these six collections has
        // something in it.
        ASSERT_TRUE(pumpUntil([] {
            FirebaseData* data = FirebaseData::getInstance();
            return !data->types.empty() && !data->categories.empty() && !data->groups.empty() &&
                   !data->bannedList.empty() && !data->premiumList.empty() &&
                   !data->discoverCountries.empty();
        }));
    }
};

TEST_F(SeedCatalogueTest, TheCatalogueLoadsAndRecognisesLinks) {
    FirebaseData* data = FirebaseData::getInstance();
    ASSERT_EQ(data->types.size(), 34u);
    // Ids start at 1 and have no gaps: index 0 holds id 1, index 33 holds id 34.
    for (size_t i = 0; i < data->types.size(); ++i)
        EXPECT_EQ(data->types[i].id, static_cast<int>(i + 1));
    EXPECT_EQ(data->getTypeColor(33), "#001122");
    ASSERT_EQ(data->categories.size(), 14u);
    // Strictly rising, so the list is sorted and no two categories share an order.
    for (size_t i = 1; i < data->categories.size(); ++i)
        EXPECT_LT(data->categories[i - 1].order, data->categories[i].order);
    EXPECT_EQ(data->categories[0].types, "3,1,6,9,25");
    EXPECT_TRUE(data->isInBanned("admin"));
    EXPECT_TRUE(data->isInPremium("pizza"));
    EXPECT_EQ(data->discoverCounts["GLOBAL"], 6);

    struct Case {
        const char* link;
        int type;
    };
    // A gmail address gives 26 while an address elsewhere gives 25, so the narrower match has to
    // win. Text that matches nothing gives 0.
    const Case cases[] = {
        {"https://www.instagram.com/bob", 3},
        {"facebook.com/bob", 1},
        {"youtu.be/abc", 4},
        {"bob@gmail.com", 26},
        {"bob@example.org", 25},
        {"+33 6 12 34 56 78", 27},
        {"just some words", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(data->detectType(c.link), c.type) << c.link;
}

TEST_F(SeedCatalogueTest, DemoTagsAreFoundAndDiscovered) {
    std::shared_ptr<Tag> found;
    bool enabled = false;
    FirebaseTags::search("luna", [&](bool on, std::shared_ptr<Tag> tag) {
        enabled = on;
        found = std::move(tag);
    });
    ASSERT_TRUE(pumpUntil([&] { return found != nullptr; }));
    EXPECT_TRUE(enabled);
    EXPECT_EQ(found->tag, "lunabakery");  // found by its alias
    EXPECT_EQ(found->links.size(), 4u);

    // Nobody reported a country: six draws give the six global items.
    std::set<std::string> names;
    for (int i = 0; i < 6; ++i) {
        std::string name;
        bool answered = false;
        FirebaseTags::discover([&](const std::string& n) {
            // The text is copied because the hand-over may run after the reference has ended.
            runOnMainThread([&, n] {
                name = n;
                answered = true;
            });
        });
        ASSERT_TRUE(pumpUntil([&] { return answered; }));
        // A set drops repeats, so six names after six draws mean that no draw came twice.
        names.insert(name);
    }
    EXPECT_EQ(names, (std::set<std::string>{"quorb", "theflatfives", "pixelpaula", "devjonas",
                                            "lenastreams", "nomadnina"}));
}

}  // namespace
}  // namespace quorb
