// The tag service against the embedded database: search, discover, create, counters, the
// person's tags, and the static callback slots.

#include "support/AppFixture.h"

#include "backend/BackendAccess.h"
#include "backend/FirebaseData.h"
#include "backend/FirebaseTags.h"
#include "model/DataManager.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace quorb {
namespace {

using backend::Variant;
using Map = Variant::Map;
using services::Operation;

// Seeds three tags and drives the static FirebaseTags calls against them. Answers are delivered
// while the test pumps the main thread, so nearly every call is followed by a wait before its
// result is checked.
class FirebaseTagsTest : public testing::AppFixture {
protected:
    // Holds one call of the search callback. found and tag are separate because a disabled tag is
    // delivered with found = false; tag is null only when nothing was delivered. The thread is
    // kept to check where the answer was given.
    struct SearchAnswer {
        bool found = false;
        std::shared_ptr<Tag> tag;
        std::thread::id thread;
    };

    // The tags differ in what the tests need. T1 and T2 share an owner, and T2 is disabled. T1 has
    // the only link. T3 has several aliases, one counter stored as a number, one stored as text,
    // and no "tagged" value at all.
    void putTags() {
        put("/tags", Variant(Map{
                         {"T1", Map{{"tag", "bob"},
                                    {"enabled", true},
                                    {"aliases", "bobby"},
                                    {"ownerKey", "owner1"},
                                    {"links", Map{{"L1", Map{{"url", "bob.example"},
                                                             {"enabled", true},
                                                             {"counter", 0}}}}}}},
                         {"T2", Map{{"tag", "ann"}, {"enabled", false}, {"ownerKey", "owner1"}}},
                         {"T3", Map{{"tag", "cyd"},
                                    {"enabled", true},
                                    {"aliases", "c,cy"},
                                    {"ownerKey", "owner2"},
                                    {"counter", 2},
                                    {"shared", "5"}}},
                     }));
    }

    // Turns the callback into a plain return value. It returns a list and not a single answer, so
    // a test can also check that the callback ran exactly once.
    std::vector<SearchAnswer> searchFor(const std::string& name) {
        std::vector<SearchAnswer> answers;
        FirebaseTags::search(name, [&](bool found, std::shared_ptr<Tag> tag) {
            answers.push_back({found, std::move(tag), std::this_thread::get_id()});
        });
        // ASSERT cannot be used in a function that returns a value. After a timeout the list comes
        // back empty, so its size should be checked before the first element is read.
        EXPECT_TRUE(pumpUntil([&] { return !answers.empty(); })) << name;
        return answers;
    }
};

TEST_F(FirebaseTagsTest, SearchByNameThenByAliases) {
    putTags();
    struct Case {
        std::string name;
        bool found;
        std::string key;
    };
    const Case cases[] = {
        {"bob", true, "T1"},   {"bobby", true, "T1"},  // the whole aliases text equals the name
        {"ann", false, "T2"},                          // a disabled tag comes with found = false
        {"cy", false, ""},                             // one of several aliases: not found
        {"Bob", false, ""},                            // case-sensitive
        {"nobody", false, ""},
    };
    for (const Case& c : cases) {
        std::vector<SearchAnswer> answers = searchFor(c.name);
        ASSERT_EQ(answers.size(), 1u) << c.name;
        EXPECT_EQ(answers[0].found, c.found) << c.name;
        EXPECT_EQ(answers[0].thread, std::this_thread::get_id()) << "answered on the main thread";
        // An empty key in a case means that no tag may be delivered, not even a disabled one.
        if (c.key.empty()) {
            EXPECT_EQ(answers[0].tag, nullptr) << c.name;
        } else {
            ASSERT_NE(answers[0].tag, nullptr) << c.name;
            EXPECT_EQ(answers[0].tag->key, c.key);
        }
    }
    // Searches again to check that the links are delivered as part of the tag.
    std::vector<SearchAnswer> bob = searchFor("bob");
    ASSERT_EQ(bob[0].tag->links.size(), 1u);
    EXPECT_EQ(bob[0].tag->links[0].url, "bob.example");
}

TEST_F(FirebaseTagsTest, ANewerSearchTakesOverTheOlderOnesCallback) {
    putTags();
    int older = 0;
    std::vector<std::string> newer;
    // Holds the read for "bob", so that search is still open when the one for "cyd" replaces the
    // callback.
    faults().holdNext(Operation::DatabaseRead);
    FirebaseTags::search("bob", [&](bool, std::shared_ptr<Tag>) { ++older; });
    // Without this wait the hold might catch the read of the second search instead of the first.
    ASSERT_TRUE(pumpUntil([&] { return faults().isHeld(Operation::DatabaseRead); }));
    FirebaseTags::search(
        "cyd", [&](bool, std::shared_ptr<Tag> tag) { newer.push_back(tag ? tag->tag : ""); });
    faults().release(Operation::DatabaseRead);
    // Waits for two answers, although the newer callback belongs to a single search.
    ASSERT_TRUE(pumpUntil([&] { return newer.size() == 2; }));
    // Leaves time for a late call of the older callback, or for a third answer, to show up.
    pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(older, 0);
    // The late answer for "bob" and the answer for "cyd" both reach the newer callback.
    std::multiset<std::string> names(newer.begin(), newer.end());
    // Compared as a multiset, because the order in which the two answers arrive is not fixed.
    EXPECT_EQ(names, (std::multiset<std::string>{"bob", "cyd"}));

    // A failed read counts as nothing found, then the aliases are tried.
    faults().failNext(Operation::DatabaseRead);
    // The read that fails is the one by name. "bobby" is found only through the aliases, so
    // getting T1 shows that the search went on after the failure.
    std::vector<SearchAnswer> answers = searchFor("bobby");
    ASSERT_NE(answers[0].tag, nullptr);
    EXPECT_EQ(answers[0].tag->key, "T1");
}

TEST_F(FirebaseTagsTest, CreateTagAnswersTheNewKeyOrError) {
    std::vector<std::string> answers;
    Tag tag;
    tag.tag = "new";
    tag.ownerKey = "owner9";
    tag.startingDate = 1700000000;
    FirebaseTags::createTag(tag, [&](const std::string& key) { answers.push_back(key); });
    ASSERT_TRUE(pumpUntil([&] { return answers.size() == 1; }));
    // Stops here on "error", since the answer is used as a key in the paths below.
    ASSERT_NE(answers[0], "error");
    EXPECT_EQ(get("/tags/" + answers[0] + "/tag"), Variant("new"));
    EXPECT_EQ(get("/tags/" + answers[0] + "/startingDate"), Variant(1700000000));
    // The test does not set this field, yet the stored record has it as true.
    EXPECT_EQ(get("/tags/" + answers[0] + "/mobileStatsEnabled"), Variant(true));

    faults().failNext(Operation::DatabaseWrite);
    FirebaseTags::createTag(tag, [&](const std::string& key) { answers.push_back(key); });
    ASSERT_TRUE(pumpUntil([&] { return answers.size() == 2; }));
    // A failed write is reported through the same text argument as the key, so callers have to
    // compare with "error" before they use it.
    EXPECT_EQ(answers[1], "error");
}

TEST_F(FirebaseTagsTest, WritesCountersAndEmptyKeys) {
    putTags();
    // The stored counter goes from 2 to 3.
    FirebaseTags::increateTagValue("T3", "counter");
    FirebaseTags::increateTagValue("T3", "shared");  // a numeric text counts
    FirebaseTags::increateTagValue("T3", "tagged");  // no value: nothing written
    FirebaseTags::increaseLinkValue("T1", "L1", "counter");
    // Raised twice in a row without waiting: the second call must build on the first, so 0 becomes
    // 2 and not 1.
    FirebaseTags::increaseLinkValue("T1", "L1", "counter");
    FirebaseTags::updateTag("T2", "description", Variant("hello"));
    FirebaseTags::updateLink("T1", "L1", "url", Variant("bob.org"));
    // These calls take no callback, so settling is the only way to know that their writes have
    // arrived.
    settle();
    EXPECT_EQ(get("/tags/T3/counter"), Variant(3));
    // The text "5" is read as a number, and the result is stored as the number 6, no longer as
    // text.
    EXPECT_EQ(get("/tags/T3/shared"), Variant(6));
    EXPECT_TRUE(get("/tags/T3/tagged").isNull());
    EXPECT_EQ(get("/tags/T1/links/L1/counter"), Variant(2));
    EXPECT_EQ(get("/tags/T2/description"), Variant("hello"));
    EXPECT_EQ(get("/tags/T1/links/L1/url"), Variant("bob.org"));

    // A path built from an empty key would land elsewhere ("/tags//x" is "/tags/x"): nothing.
    const Variant before = get("/");
    FirebaseTags::updateTag("", "x", Variant(1));
    // With the empty part dropped, this path would be "/tags/T1/links/links", a made-up link next
    // to L1.
    FirebaseTags::updateLink("T1", "", "links", Variant(1));
    FirebaseTags::updateLink("", "T1", "x", Variant(1));
    // Here the path would end at "/tags/T1/links" and take all links of the tag with it. In the
    // next call it would be "/tags", and every tag would go.
    FirebaseTags::deleteLink("T1", "");
    FirebaseTags::deleteTag("");
    FirebaseTags::increateTagValue("", "T1");
    FirebaseTags::increaseLinkValue("T1", "", "x");
    bool created = false;
    FirebaseTags::createLink("", Link(), [&](const std::string&) { created = true; });
    settle();
    // With an empty tag key the callback is not called at all, not even with "error", so a caller
    // must not wait for it.
    EXPECT_FALSE(created);
    // Compares the whole database with the copy taken before, which catches a write in any place.
    EXPECT_EQ(get("/"), before);

    FirebaseTags::deleteLink("T1", "L1");
    FirebaseTags::deleteTag("T2");
    settle();
    // L1 was the only link, and a node without children does not exist in the database, so "links"
    // itself reads as null.
    EXPECT_TRUE(get("/tags/T1/links").isNull());
    EXPECT_TRUE(get("/tags/T2").isNull());
}

TEST_F(FirebaseTagsTest, CreateLinkAnswersBeforeTheWriteArrives) {
    putTags();
    std::string key;
    // Holding the write proves the order: the key below is there while nothing has reached the
    // database yet.
    faults().holdNext(Operation::DatabaseWrite);
    Link link;
    link.type = 7;
    FirebaseTags::createLink("T1", link, [&](const std::string& k) { key = k; });
    // Checked without pumping, so the callback must have run inside createLink. Unlike createTag,
    // which waits for the write, it hands out the key before the outcome is known; having a key
    // does not mean that the link was stored.
    EXPECT_FALSE(key.empty());
    ASSERT_TRUE(pumpUntil([&] { return faults().isHeld(Operation::DatabaseWrite); }));
    faults().release(Operation::DatabaseWrite);
    settle();
    EXPECT_EQ(get("/tags/T1/links/" + key + "/type"), Variant(7));
}

// Each increment reads a value and writes a new one, so two that overlap could overwrite each
// other. Four threads with 25 calls each add 100 to the stored 2, which makes 102.
TEST_F(FirebaseTagsTest, CountersRaisedFromManyThreadsLoseNothing) {
    putTags();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 25; ++i) FirebaseTags::increateTagValue("T3", "counter");
        });
    for (std::thread& thread : threads) thread.join();
    // join() only shows that all calls were made. Their writes may still be under way, so the
    // value is read until it is complete.
    ASSERT_TRUE(pumpUntil([&] { return get("/tags/T3/counter") == Variant(102); }));
}

TEST_F(FirebaseTagsTest, GetUserDataReplacesThePersonsTagsOnTheMainThread) {
    putTags();
    DataManager* data = DataManager::getInstance();
    // Stands for a tag loaded earlier that some other part of the program still holds.
    auto kept = std::make_shared<Tag>();
    kept->key = "old";
    data->userTags.push_back(kept);

    std::vector<bool> answers;
    faults().failNext(Operation::DatabaseRead);
    FirebaseTags::getUserData("owner1", [&](bool ok) { answers.push_back(ok); });
    ASSERT_TRUE(pumpUntil([&] { return answers.size() == 1; }));
    EXPECT_FALSE(answers[0]);
    // A failed read leaves the previous list alone instead of clearing it.
    ASSERT_EQ(data->userTags.size(), 1u);

    // owner1 owns T1 and the disabled T2. Both are delivered: ownership decides here, not the
    // "enabled" flag.
    FirebaseTags::getUserData("owner1", [&](bool ok) {
        answers.push_back(ok);
        // The list is in place when the callback runs.
        EXPECT_EQ(DataManager::getInstance()->userTags.size(), 2u);
    });
    ASSERT_TRUE(pumpUntil([&] { return answers.size() == 2; }));
    EXPECT_TRUE(answers[1]);
    ASSERT_EQ(data->userTags.size(), 2u);
    EXPECT_EQ(data->userTags[0]->key, "T1");
    EXPECT_EQ(data->userTags[1]->key, "T2");
    EXPECT_EQ(kept->key, "old");  // whoever held the old tag still has it

    FirebaseTags::getUserData("nobody", [&](bool ok) { answers.push_back(ok); });
    ASSERT_TRUE(pumpUntil([&] { return answers.size() == 3; }));
    // Having no tags is a success with an empty list. This differs from the failed read above,
    // which answers false and keeps the old tags.
    EXPECT_TRUE(answers[2]);
    EXPECT_TRUE(data->userTags.empty());
}

TEST_F(FirebaseTagsTest, WithoutADatabaseEveryReadIsAnsweredAsFailed) {
    // Takes the database away before the first call; each read below must still answer, so that no
    // caller waits forever.
    app.reset();
    std::vector<SearchAnswer> search = searchFor("bob");
    ASSERT_EQ(search.size(), 1u);
    EXPECT_FALSE(search[0].found);
    EXPECT_EQ(search[0].tag, nullptr);

    std::vector<bool> owned;
    FirebaseTags::getUserData("owner1", [&](bool ok) { owned.push_back(ok); });
    ASSERT_TRUE(pumpUntil([&] { return !owned.empty(); }));
    EXPECT_EQ(owned, std::vector<bool>{false});

    std::vector<std::string> drawn;
    // Unlike search and getUserData, discover does not return to the main thread by itself. The
    // name is copied into the inner callable, which runs after this one has ended, and the list is
    // touched on the main thread only.
    FirebaseTags::discover([&](const std::string& name) {
        // Answered on the service thread: hand over as the callers do.
        runOnMainThread([&, name] { drawn.push_back(name); });
    });
    ASSERT_TRUE(pumpUntil([&] { return !drawn.empty(); }));
    EXPECT_EQ(drawn, std::vector<std::string>{""});
}

// Seeds items and countries for the discover draws. The counts are what the countries node claims,
// not what the items add up to: GLOBAL claims 5 and has five enabled items, FR claims 3 but has
// two, and DE claims 3 and has none. The tests use these gaps to reach the different ways a draw
// can end.
class DiscoverTest : public testing::AppFixture {
protected:
    void SetUp() override {
        testing::AppFixture::SetUp();
        Map items;
        for (int i = 1; i <= 5; ++i)
            items["g" + std::to_string(i)] = Map{
                {"name", "global" + std::to_string(i)}, {"country", "GLOBAL"}, {"enabled", true}};
        items["g6"] = Map{{"name", "hidden"}, {"country", "GLOBAL"}, {"enabled", false}};
        items["f1"] = Map{{"name", "french1"}, {"country", "FR"}, {"enabled", true}};
        items["f2"] = Map{{"name", "french2"}, {"country", "FR"}, {"enabled", true}};
        put("/discover/items", Variant(items));
        put("/discover/countries",
            Variant(Map{{"1", Map{{"name", "GLOBAL"}, {"enabled", true}, {"count", 5}}},
                        {"2", Map{{"name", "FR"}, {"enabled", true}, {"count", 3}}},
                        {"3", Map{{"name", "DE"}, {"enabled", true}, {"count", 3}}}}));
        FirebaseData::getInstance()->loadRealTimeData();
        // The filter looks up countries in memory. A draw made before they arrive would treat FR
        // as not listed and turn to GLOBAL.
        ASSERT_TRUE(
            pumpUntil([] { return FirebaseData::getInstance()->discoverCountries.size() == 3; }));
    }

    // Makes one draw and waits for it. The separate flag is needed because an empty name is a
    // valid answer and cannot stand for "not answered yet".
    std::string discoverOnce() {
        std::string name;
        bool answered = false;
        FirebaseTags::discover([&](const std::string& n) {
            // Answered on the service thread: hand over as the callers do.
            runOnMainThread([&, n] {
                // Both values are set on the main thread, the same one that checks the flag while
                // pumping, so no lock is needed.
                name = n;
                answered = true;
            });
        });
        EXPECT_TRUE(pumpUntil([&] { return answered; }));
        return name;
    }
};

TEST_F(DiscoverTest, FiveGlobalDrawsAreAllDifferentThenAFreshDrawStarts) {
    // Nobody reported a country here, so every draw is global.
    FirebaseData* data = FirebaseData::getInstance();
    // A set drops repeats, so five names in it after five draws means that none came twice.
    std::set<std::string> names;
    for (int i = 0; i < 5; ++i) {
        std::string name = discoverOnce();
        // rfind with position 0 looks only at the very start, so this checks that the name begins
        // with "global".
        EXPECT_EQ(name.rfind("global", 0), 0u) << name;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 5u);
    {
        // The lock sits in its own block, because the next draw needs the same mutex and would
        // never finish while the test holds it.
        std::lock_guard lock(data->discoverMutex);
        EXPECT_EQ(data->discoverSeenGlobal.size(), 5u);
        // The cycle counts draws modulo 3: after five draws it has gone 1, 2, 0, 1, 2.
        EXPECT_EQ(data->discoverCycle, 2);
    }
    // Five seen names reach GLOBAL's count of 5, so the list is emptied before this draw and then
    // holds only the new name. The cycle moves on from 2 to 0.
    const std::string sixth = discoverOnce();
    EXPECT_EQ(sixth.rfind("global", 0), 0u) << sixth;
    std::lock_guard lock(data->discoverMutex);
    EXPECT_EQ(data->discoverSeenGlobal, std::vector<std::string>{sixth});
    EXPECT_EQ(data->discoverCycle, 0);
}

TEST_F(DiscoverTest, ACountryIsDrawnFromWhileItHasUnseenItemsAndEveryThirdDrawIsGlobal) {
    // FR claims 3 items but offers 2: once both are seen, a country draw reports nothing and
    // starts both lists over.
    DataManager::getInstance()->userCountry = "FR";
    std::vector<std::string> names;
    // The cycle before each draw is 0, 1, 2, 0, 1. The third draw is therefore global, and the
    // others ask for FR as long as fewer than 3 of its names were seen.
    for (int i = 0; i < 5; ++i) names.push_back(discoverOnce());
    EXPECT_EQ(names[0].rfind("french", 0), 0u) << names[0];
    EXPECT_EQ(names[1].rfind("french", 0), 0u) << names[1];
    EXPECT_NE(names[0], names[1]);
    EXPECT_EQ(names[2].rfind("global", 0), 0u) << names[2];  // the third draw
    // Two names seen is still below FR's count of 3, so FR is chosen once more, but no unseen item
    // is left.
    EXPECT_EQ(names[3], "");
    EXPECT_EQ(names[4].rfind("french", 0), 0u) << names[4];
    FirebaseData* data = FirebaseData::getInstance();
    std::lock_guard lock(data->discoverMutex);
    EXPECT_EQ(data->discoverSeenCountry, std::vector<std::string>{names[4]});
    // The third draw had put a global name here; the empty fourth draw cleared it together with
    // the country's list.
    EXPECT_TRUE(data->discoverSeenGlobal.empty());
}

TEST_F(DiscoverTest, FilterByCountryCycleAndSeenLists) {
    FirebaseData* data = FirebaseData::getInstance();
    // FR is listed, the cycle is at 0 and nothing was seen yet, so the person's own country is
    // used.
    EXPECT_EQ(FirebaseTags::discoverFilter("FR"), "FR");
    EXPECT_EQ(FirebaseTags::discoverFilter("IT"), "GLOBAL");  // not listed
    EXPECT_EQ(FirebaseTags::discoverFilter(""), "GLOBAL");
    {
        // Each change gets its own block, so the lock is free again before discoverFilter looks at
        // the same state.
        std::lock_guard lock(data->discoverMutex);
        data->discoverCycle = 2;  // every third draw is global
    }
    EXPECT_EQ(FirebaseTags::discoverFilter("FR"), "GLOBAL");
    {
        std::lock_guard lock(data->discoverMutex);
        data->discoverCycle = 0;
        // Only the number of names matters: "french3" is not among the items, yet three names
        // reach FR's count of 3.
        data->discoverSeenCountry = {"french1", "french2", "french3"};  // FR's items were seen
    }
    EXPECT_EQ(FirebaseTags::discoverFilter("FR"), "GLOBAL");
    {
        std::lock_guard lock(data->discoverMutex);
        data->discoverSeenGlobal = {"1", "2", "3", "4", "5"};  // and every global one too
    }
    // Both lists are full now, 3 of 3 and 5 of 5. The filter itself clears them, so calling it can
    // change state as well as read it.
    EXPECT_EQ(FirebaseTags::discoverFilter("FR"), "FR");  // both lists start over
    std::lock_guard lock(data->discoverMutex);
    EXPECT_TRUE(data->discoverSeenGlobal.empty());
    EXPECT_TRUE(data->discoverSeenCountry.empty());
}

TEST_F(DiscoverTest, NothingToOfferOrAFailedReadGivesEmpty) {
    // Replaces the whole items node, so the ones from SetUp are gone and only a disabled item is
    // left.
    put("/discover/items",
        Variant(Map{{"g6", Map{{"name", "hidden"}, {"country", "GLOBAL"}, {"enabled", false}}}}));
    EXPECT_EQ(discoverOnce(), "");
    faults().failNext(Operation::DatabaseRead);
    // The caller gets the same empty name for a failed read as for having nothing to offer.
    EXPECT_EQ(discoverOnce(), "");
    std::lock_guard lock(FirebaseData::getInstance()->discoverMutex);
    // Draws without a name move the cycle on as well, from 0 to 2 here, so they also bring the
    // next global draw closer.
    EXPECT_EQ(FirebaseData::getInstance()->discoverCycle, 2);  // both results counted
}

}  // namespace
}  // namespace quorb
