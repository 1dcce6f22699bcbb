// The local store: launch count, switches, the local profile and lists, the signed-in lists and
// the person's tags and links.

#include "support/AppFixture.h"

#include "model/DataManager.h"

#include <gtest/gtest.h>

namespace quorb {
namespace {

using backend::Variant;
using Map = Variant::Map;

class DataManagerTest : public testing::AppFixture {
protected:
    engine::KeyValueStore& kv() { return *engine::KeyValueStore::getInstance(); }

    // A later launch: the store is read back from its file by a new instance.
    DataManager* relaunch() {
        DataManager::resetInstance();
        kv().setFilePath(kv().getFilePath());
        return DataManager::getInstance();
    }

    static History historyItem(const std::string& name, int time = 0) {
        History item;
        item.tagObjectId = "-K" + name;
        item.tagName = name;
        item.savedTime = time;
        return item;
    }
};

TEST_F(DataManagerTest, FirstLaunchStoresADefaultProfileAndLaterLaunchesReadIt) {
    DataManager* data = DataManager::getInstance();
    EXPECT_EQ(data->sessions, 0);
    EXPECT_TRUE(data->sound && data->vibrate && data->notifications);
    EXPECT_FALSE(data->isIntroVisited());

    data->increaseSessionCount();
    bool called = false;
    driver->clock().setSystemSeconds(1800000000);
    data->loadUserData([&] { called = true; });
    EXPECT_TRUE(called);
    // A profile made now carries the app's current time.
    EXPECT_EQ(data->user->lastSavedTime, 1800000000);

    data = relaunch();
    EXPECT_EQ(data->sessions, 1);
    EXPECT_TRUE(kv().getBool("opened"));
    EXPECT_EQ(kv().getString("user"), R"({"points": 0, "shared": 0})");
    // The lists are absent until first read.
    EXPECT_FALSE(kv().has("history"));
    EXPECT_FALSE(kv().has("faved"));
    EXPECT_FALSE(kv().has("rewarded"));

    // A count stored at the top of its range, or beyond it by another build, stays there.
    for (int64_t stored : {int64_t{2147483647}, int64_t{1} << 32}) {
        kv().setInteger64("sessions", stored);
        kv().flush();
        data = relaunch();
        EXPECT_EQ(data->sessions, 2147483647);
        data->increaseSessionCount();
        EXPECT_EQ(data->sessions, 2147483647);
    }

    kv().setString("user", R"({"points": 12, "shared": 3})");
    kv().setString("faved", R"([{"tagObjectId": "-K1", "tagName": "bob", "savedTime": 5}])");
    kv().flush();
    data = relaunch();
    data->loadUserData(nullptr);
    EXPECT_EQ(data->user->points, 12);
    EXPECT_EQ(data->user->shared, 3);
    ASSERT_EQ(data->faved.size(), 1u);
    EXPECT_EQ(data->faved[0].tagName, "bob");
    EXPECT_EQ(data->faved[0].savedTime, 5);
    EXPECT_EQ(kv().getString("history"), "[]");
    EXPECT_EQ(kv().getString("rewarded"), "[]");
}

TEST_F(DataManagerTest, SwitchesAndIntroFlagAreStored) {
    DataManager* data = DataManager::getInstance();
    data->setBool("sound", false);
    data->setBool("somethingElse", false);
    data->setIntroVisited(true);
    EXPECT_FALSE(data->sound);
    EXPECT_TRUE(data->vibrate);

    data = relaunch();
    EXPECT_FALSE(data->sound);
    EXPECT_TRUE(data->vibrate);
    EXPECT_FALSE(kv().getBool("somethingElse", true));
    EXPECT_TRUE(data->isIntroVisited());
}

TEST_F(DataManagerTest, LocalListsAndRewardsWhileNobodyIsSignedIn) {
    DataManager* data = DataManager::getInstance();
    data->loadUserData(nullptr);

    data->addUserHistory(historyItem("a", 1));
    data->addUserHistory(historyItem("b", 2));
    EXPECT_EQ(kv().getString("history"),
              R"([{"tagObjectId": "-Ka", "tagName": "a", "savedTime": 1},)"
              R"({"tagObjectId": "-Kb", "tagName": "b", "savedTime": 2}])");
    EXPECT_TRUE(data->isInHistory(historyItem("a", 99)));  // savedTime does not count

    data->deleteUserHistory(historyItem("a"));
    data->deleteUserHistory(historyItem("absent"));  // removes nothing, still saves
    EXPECT_EQ(kv().getString("history"),
              R"([{"tagObjectId": "-Kb", "tagName": "b", "savedTime": 2}])");

    Faved faved;
    faved.tagObjectId = "-K1";
    faved.tagName = "say \"hi\"";
    faved.savedTime = -1;
    data->addUserFaved(faved);
    EXPECT_TRUE(data->isInFaved(faved));
    data->deleteAllUserFaved();
    EXPECT_FALSE(data->isInFaved(faved));
    EXPECT_EQ(kv().getString("faved"), "[]");

    Reward reward;
    reward.points = 20;
    reward.tagObjectId = "-K1";
    data->addUserReward(reward);
    EXPECT_EQ(data->user->points, 20);
    EXPECT_TRUE(data->isInRewarded(reward));
    EXPECT_EQ(kv().getString("user"), R"({"points": 20, "shared": 0})");
    EXPECT_EQ(kv().getString("rewarded"),
              R"([{"points": 20, "tagObjectId": "-K1", "savedTime": 0}])");

    // The next launch reads back what was saved, the escaped name included.
    data->addUserFaved(faved);
    data = relaunch();
    data->loadUserData(nullptr);
    EXPECT_EQ(data->user->points, 20);
    ASSERT_EQ(data->history.size(), 1u);
    ASSERT_EQ(data->faved.size(), 1u);
    EXPECT_EQ(data->faved[0].tagName, "say \"hi\"");
    EXPECT_EQ(data->faved[0].savedTime, -1);
    ASSERT_EQ(data->rewarded.size(), 1u);
    EXPECT_EQ(data->rewarded[0].points, 20);

    data->resetData();
    EXPECT_EQ(data->user->points, 0);
    EXPECT_EQ(kv().getString("user"), R"({"points": 0, "shared": 0})");

    // Another process on the same folder launched and earned points since this one loaded: this
    // one's launch and reward add to what the file holds, not to its own older copy.
    {
        engine::KeyValueStore other(kv().getFilePath());
        other.raiseInteger("sessions", 3);
        other.setString("user", R"({"points": 50, "shared": 4})");
        ASSERT_TRUE(other.flush());
    }
    data->increaseSessionCount();
    EXPECT_EQ(data->sessions, 4);
    data->addUserReward(reward);
    EXPECT_EQ(data->user->points, 70);
    data->increaseLocalUserValue("shared", 1);
    EXPECT_EQ(data->user->shared, 5);
    EXPECT_EQ(engine::KeyValueStore(kv().getFilePath()).getString("user"),
              R"({"points": 70, "shared": 5})");
}

TEST_F(DataManagerTest, LastHistoryItems) {
    struct Case {
        int stored;
        int n;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {7, 4, {"7", "6", "5", "4"}},
        {3, 4, {"1", "2", "3"}},
        {4, 4, {"1", "2", "3", "4"}},
        {5, 4, {"5", "4", "3", "2"}},
        {2, 0, {}},
        {0, 4, {}},
    };
    DataManager* data = DataManager::getInstance();
    for (const Case& c : cases) {
        data->history.clear();
        for (int i = 1; i <= c.stored; ++i) data->history.push_back(historyItem(std::to_string(i)));
        std::vector<std::string> names;
        for (const History& item : data->getLastHistoryItems(c.n)) names.push_back(item.tagName);
        EXPECT_EQ(names, c.expected) << c.stored << " items, n = " << c.n;
    }
}

TEST_F(DataManagerTest, CorruptStoredTextsAreTreatedAsAbsent) {
    struct Case {
        const char* key;
        const char* text;
    };
    const Case cases[] = {
        {"user", "{\"points\": 1"},         // cut short
        {"user", "[1, 2]"},                 // not an object
        {"history", "not json"},            //
        {"faved", "{\"tagName\": \"a\"}"},  // an object, not a list
        {"rewarded", "[1, 2]"},             // a list of something else
        {"faved", "[{\"tagName\": \"a\"}, 3]"},
    };
    for (const Case& c : cases) {
        kv().clear();
        kv().setBool("opened", true);
        kv().setBool("sound", false);
        kv().setString("user", R"({"points": 7, "shared": 1})");
        kv().setString("history", R"([{"tagObjectId": "-K", "tagName": "kept", "savedTime": 1}])");
        kv().setString(c.key, c.text);
        kv().flush();
        DataManager* data = relaunch();

        ::testing::internal::CaptureStderr();
        data->loadUserData(nullptr);
        const std::string logged = ::testing::internal::GetCapturedStderr();

        const std::string key = c.key;
        EXPECT_NE(logged.find("\"" + key + "\""), std::string::npos) << key << ": " << logged;
        EXPECT_EQ(logged.find('\n'), logged.size() - 1) << "logged once: " << logged;
        if (key == "user") {
            EXPECT_EQ(data->user->points, 0);
            EXPECT_EQ(kv().getString("user"), R"({"points": 0, "shared": 0})");
        } else {
            EXPECT_EQ(data->user->points, 7) << key;
            EXPECT_EQ(kv().getString(c.key), "[]") << key;
        }
        if (key != "history") {
            ASSERT_EQ(data->history.size(), 1u) << key;
            EXPECT_EQ(data->history[0].tagName, "kept");
        }
        EXPECT_FALSE(kv().getBool("sound", true)) << "other keys are left alone";

        // Read again, the stored default gives no further report.
        ::testing::internal::CaptureStderr();
        relaunch()->loadUserData(nullptr);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << key;
    }
}

TEST_F(DataManagerTest, SignedInListsGoToTheDatabaseAndSignOutBringsBackTheLocalOnes) {
    DataManager* data = DataManager::getInstance();
    data->loadUserData(nullptr);
    data->addUserHistory(historyItem("local", 1));

    const std::string uid = signIn("google.com", {"ann", "Ann", "ann@example.org", "", ""});
    data->user->key = uid;
    data->userTags.push_back(std::make_shared<Tag>());

    History visit = historyItem("visited", 5);
    visit.userObjectId = uid;
    data->addUserHistory(visit);
    ASSERT_EQ(data->history.size(), 2u);
    const std::string key = data->history[1].key;
    ASSERT_FALSE(key.empty());
    // Not stored locally while signed in.
    EXPECT_EQ(kv().getString("history"),
              R"([{"tagObjectId": "-Klocal", "tagName": "local", "savedTime": 1}])");
    settle();
    EXPECT_EQ(get("/history/" + key), Variant(Map{{"tagObjectId", "-Kvisited"},
                                                  {"userObjectId", uid},
                                                  {"tagName", "visited"},
                                                  {"savedTime", 5}}));

    data->deleteUserHistory(data->history[1]);
    settle();
    EXPECT_TRUE(get("/history/" + key).isNull());

    Reward reward;
    reward.points = 15;
    reward.userObjectId = uid;
    reward.tagObjectId = "-K1";
    data->addUserReward(reward);
    ASSERT_EQ(data->rewarded.size(), 1u);
    EXPECT_FALSE(data->rewarded[0].key.empty());
    settle();
    EXPECT_EQ(get("/users/" + uid + "/points"), Variant(15));
    EXPECT_TRUE(get("/users/" + uid + "/lastSavedTime").isInt64());
    EXPECT_EQ(get("/rewarded/" + data->rewarded[0].key + "/points"), Variant(15));
    EXPECT_FALSE(kv().has("rewarded"));

    FirebaseAuth::getInstance()->signOut();
    data->signOut();
    EXPECT_TRUE(data->userTags.empty());
    EXPECT_EQ(data->user->points, 0);
    ASSERT_EQ(data->history.size(), 1u);
    EXPECT_EQ(data->history[0].tagName, "local");
    EXPECT_TRUE(data->rewarded.empty());
}

class DataManagerLinksTest : public DataManagerTest {
protected:
    void SetUp() override {
        DataManagerTest::SetUp();
        put("/categories",
            Variant(Map{{"c1", Map{{"id", 1}, {"types", "3,7"}, {"order", 1}, {"enabled", true}}},
                        {"c2", Map{{"id", 2}, {"types", ""}, {"order", 2}, {"enabled", true}}}}));
        FirebaseData::getInstance()->loadRealTimeData();
        ASSERT_TRUE(pumpUntil([] { return FirebaseData::getInstance()->categories.size() == 2; }));

        auto tag = std::make_shared<Tag>();
        tag->key = "T";
        tag->tag = "bob";
        put("/tags/T", Variant(Map{{"tag", "bob"}, {"enabled", false}}));
        DataManager::getInstance()->userTags.push_back(tag);
        this->tag = tag.get();
    }

    Tag* tag = nullptr;
};

TEST_F(DataManagerLinksTest, CreateLinksAndLookThemUp) {
    DataManager* data = DataManager::getInstance();
    std::vector<bool> answers;
    data->createDefaultLinks("T", 0, [&](bool ok) {
        answers.push_back(ok);
        // Sent, not waited for: the writes are still on their way.
    });
    ASSERT_EQ(answers, std::vector<bool>{true});
    ASSERT_EQ(tag->links.size(), 2u);
    EXPECT_EQ(tag->links[0].type, 3);
    EXPECT_EQ(tag->links[1].type, 7);

    data->createDefaultLinks("T", 1, [&](bool ok) { answers.push_back(ok); });  // "types" = ""
    data->createDefaultLinks("T", 9, [&](bool ok) { answers.push_back(ok); });  // no such position
    EXPECT_EQ(answers.size(), 3u);
    EXPECT_EQ(tag->links.size(), 2u);

    data->createLink("T", [&](bool ok) { answers.push_back(ok); });
    ASSERT_EQ(tag->links.size(), 3u);
    EXPECT_EQ(tag->links[2].type, 0);

    settle();
    for (const Link& link : tag->links) {
        EXPECT_EQ(get("/tags/T/links/" + link.key + "/type"), Variant(link.type)) << link.key;
        EXPECT_EQ(data->getLinkForTag("T", link.key), link);
    }
    EXPECT_EQ(data->getLinkForTag("T", "absent"), Link());
    EXPECT_EQ(data->getLinkForTag("absent", tag->links[0].key), Link());
    EXPECT_TRUE(data->doesTagBelongToUser("T"));
    EXPECT_FALSE(data->doesTagBelongToUser("U"));
}

TEST_F(DataManagerLinksTest, UpdateLinkWritesWhatChangedAndKeepsTheTagEnabledFlag) {
    DataManager* data = DataManager::getInstance();
    data->createLink("T", nullptr);
    ASSERT_EQ(tag->links.size(), 1u);
    Link link = tag->links[0];

    link.url = "bob.example";
    link.type = 9;
    link.enabled = true;
    data->updateLink("T", link);
    EXPECT_EQ(tag->links[0], link);
    EXPECT_TRUE(tag->enabled);
    settle();
    EXPECT_EQ(get("/tags/T/links/" + link.key), Variant(Map{{"url", "bob.example"},
                                                            {"type", 9},
                                                            {"enabled", true},
                                                            {"counter", 0},
                                                            {"registeredCounter", 0},
                                                            {"position", 0},
                                                            {"typeText", ""},
                                                            {"description", ""},
                                                            {"longDescription", ""}}));
    EXPECT_EQ(get("/tags/T/enabled"), Variant(true));

    // An emptied url is stored as it is, switched off, in memory and in the database; the tag
    // has no enabled link left and goes off too.
    Link emptied = link;
    emptied.url = "";
    data->updateLink("T", emptied);
    EXPECT_EQ(tag->links[0].url, "");
    EXPECT_FALSE(tag->links[0].enabled);
    EXPECT_FALSE(tag->enabled);
    settle();
    EXPECT_EQ(get("/tags/T/links/" + link.key + "/url"), Variant(""));
    EXPECT_EQ(get("/tags/T/links/" + link.key + "/enabled"), Variant(false));
    EXPECT_EQ(get("/tags/T/enabled"), Variant(false));
    tag->enabled = true;
    put("/tags/T/enabled", Variant(true));

    // Deleting the only link of an enabled tag switches the tag off first. The first write is
    // made to fail, which shows which one it was: the tag keeps "enabled" and the link goes.
    faults().failNext(services::Operation::DatabaseWrite);
    data->deleteLink("T", tag->links[0].key);  // a key that lives in the removed link
    EXPECT_TRUE(tag->links.empty());
    EXPECT_FALSE(tag->enabled);
    settle();
    EXPECT_EQ(get("/tags/T/enabled"), Variant(true));
    EXPECT_TRUE(get("/tags/T/links").isNull());
    put("/tags/T/enabled", Variant(false));

    // checkTagEnabledStatus writes only a change.
    Tag other;
    other.key = "T";
    other.enabled = true;
    Link on;
    on.enabled = true;
    other.addLink(on);
    data->checkTagEnabledStatus(other);
    settle();
    EXPECT_EQ(get("/tags/T/enabled"), Variant(false));  // nothing was written

    auto shown = data->getCurrentUserTag("T");
    data->removeCurrentUserTag("T");
    data->removeCurrentUserTag("T");
    EXPECT_EQ(data->getCurrentUserTag("T"), nullptr);
    EXPECT_EQ(shown->tag, "bob");  // still valid for whoever shows it
}

}  // namespace
}  // namespace quorb
