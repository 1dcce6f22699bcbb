// The profile and the three per-person lists in the embedded database.

#include "support/AppFixture.h"

#include "backend/FirebaseFaved.h"
#include "backend/FirebaseHistory.h"
#include "backend/FirebaseRewarded.h"
#include "backend/FirebaseUsers.h"
#include "model/DataManager.h"

#include <gtest/gtest.h>

namespace quorb {
namespace {

using backend::Variant;
using Map = Variant::Map;
using services::Operation;

// Drives the profile and list services against the embedded database and compares two sides after
// each step: the stored tree and the local copy in DataManager. Calls return before their database
// work is done, so the tests run frames with settle or pumpUntil before they read. Injected read
// failures and held writes show what stays unchanged when the database does not answer normally.
class UserServicesTest : public testing::AppFixture {
protected:
    // Collects the answers in a vector, so a second answer delivered by the time the wait ends
    // breaks the comparison with a single value.
    std::vector<bool> getUser(const std::string& uid) {
        std::vector<bool> answers;
        FirebaseUsers::getUser(uid, [&](bool ok) { answers.push_back(ok); });
        EXPECT_TRUE(pumpUntil([&] { return !answers.empty(); }));
        return answers;
    }
};

TEST_F(UserServicesTest, GetUserCreatesANewPersonFromTheSignInProfile) {
    const std::string uid = signIn(
        "twitter.com", {"ann", "Ann", "ann@example.org", "https://pics.example/ann.png", ""});
    // A node without "name" counts as a new person and is overwritten.
    put("/users/" + uid, Variant(Map{{"points", 40}}));

    // The stored 40 points do not survive: without a name the person is built from the sign-in,
    // and points start at 0 both locally and in the database.
    EXPECT_EQ(getUser(uid), std::vector<bool>{true});
    const User& user = *DataManager::getInstance()->user;
    EXPECT_EQ(user.key, uid);
    EXPECT_EQ(user.name, "Ann");
    EXPECT_EQ(user.email, "ann@example.org");
    EXPECT_EQ(user.avatarURL, "https://pics.example/ann.png");
    // The network is the provider id without its ending: "twitter.com" becomes "twitter".
    EXPECT_EQ(user.network, "twitter");
    EXPECT_EQ(user.points, 0);
    settle();
    Variant stored = get("/users/" + uid);
    EXPECT_EQ(stored["name"], Variant("Ann"));
    EXPECT_EQ(stored["network"], Variant("twitter"));
    EXPECT_EQ(stored["points"], Variant(0));
    EXPECT_EQ(stored["lastSavedTime"], Variant(user.lastSavedTime));
}

TEST_F(UserServicesTest, GetUserReadsAnExistingPersonAndReportsFailures) {
    put("/users/u1",
        Variant(Map{
            {"name", "Bo"}, {"points", 12}, {"shared", 3}, {"group", 2}, {"lastSavedTime", 99}}));
    EXPECT_EQ(getUser("u1"), std::vector<bool>{true});
    const User& user = *DataManager::getInstance()->user;
    EXPECT_EQ(user.key, "u1");
    EXPECT_EQ(user.name, "Bo");
    EXPECT_EQ(user.points, 12);
    EXPECT_EQ(user.group, 2);
    EXPECT_EQ(user.lastSavedTime, 99);

    // A failed read answers false and leaves the profile loaded before it in place.
    faults().failNext(Operation::DatabaseRead);
    EXPECT_EQ(getUser("u1"), std::vector<bool>{false});
    EXPECT_EQ(DataManager::getInstance()->user->name, "Bo");
}

TEST_F(UserServicesTest, GetUserWithoutADatabaseAnswersFalse) {
    // Without the app there is no database to ask, yet the caller must still be answered.
    app.reset();
    EXPECT_EQ(getUser("u1"), std::vector<bool>{false});
}

TEST_F(UserServicesTest, UpdateUserWritesTheFieldThenTheTime) {
    // updateUser takes the path from this key, so the test needs no sign-in.
    DataManager::getInstance()->user->key = "u1";
    put("/users/u1", Variant(Map{{"name", "Bo"}, {"lastSavedTime", 1}}));

    // Writing the time itself is not followed by a second stamp, or the 5 would be replaced by the
    // clock's value.
    FirebaseUsers::updateUser("lastSavedTime", Variant(5));
    settle();
    EXPECT_EQ(get("/users/u1"), Variant(Map{{"name", "Bo"}, {"lastSavedTime", 5}}));

    FirebaseUsers::updateUser("name", Variant("Bob"));
    settle();
    EXPECT_EQ(get("/users/u1/name"), Variant("Bob"));
    EXPECT_EQ(get("/users/u1/lastSavedTime"), Variant(driver->clock().systemSeconds()));

    // No profile key: nothing is written anywhere.
    DataManager::getInstance()->user->key.clear();
    // The whole tree is compared, so a write to an unexpected path would show as well.
    const Variant before = get("/");
    FirebaseUsers::updateUser("name", Variant("X"));
    FirebaseUsers::createUser(User(0));
    settle();
    EXPECT_EQ(get("/"), before);
}

TEST_F(UserServicesTest, IncreaseUserValueAddsToTheStoredTotal) {
    // Nobody signed in: nothing is written.
    const Variant before = get("/");
    FirebaseUsers::increaseUserValue("shared", 1);
    settle();
    EXPECT_EQ(get("/"), before);

    const std::string uid = signIn("google.com", {"cy", "Cy", "", "", ""});
    User& user = *DataManager::getInstance()->user;
    // The profile here is not this person's yet: the stored totals count, the local one stays.
    user.key.clear();
    // The local 9 and the stored 40 differ on purpose: 40 + 2 gives 42, while counting from the
    // local value would give 11.
    user.shared = 9;
    put("/users/" + uid, Variant(Map{{"name", "Cy"}, {"shared", 40}, {"points", "many"}}));
    FirebaseUsers::increaseUserValue("shared", 2);
    FirebaseUsers::increaseUserValue("points", 5);
    // A missing total counts from 0.
    FirebaseUsers::increaseUserValue("group", 3);
    settle();
    EXPECT_EQ(get("/users/" + uid + "/shared"), Variant(42));
    EXPECT_EQ(get("/users/" + uid + "/points"), Variant("many")) << "not an integer: left";
    EXPECT_EQ(get("/users/" + uid + "/group"), Variant(3));
    EXPECT_EQ(get("/users/" + uid + "/lastSavedTime"), Variant(driver->clock().systemSeconds()));
    // A local update would arrive with later frames, so some are run before checking that the 9 is
    // still there.
    pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(user.shared, 9);

    // The person's own profile takes the committed total.
    user.key = uid;
    // The stored 42 becomes 43. Now that the keys match, the local value jumps from 9 to 43, not
    // to 10.
    FirebaseUsers::increaseUserValue("shared", 1);
    EXPECT_TRUE(pumpUntil([&] { return DataManager::getInstance()->user->shared == 43; }));
}

TEST_F(UserServicesTest, ListsLoadIntoTheLocalStoreAndKeepItWhenTheDatabaseHasNone) {
    // Two of the three items belong to u1, so f2 must be left out of the loaded list.
    put("/faved",
        Variant(
            Map{{"f1", Map{{"userObjectId", "u1"},
                           {"tagObjectId", "-K1"},
                           {"tagName", "bob"},
                           {"savedTime", 3}}},
                {"f2", Map{{"userObjectId", "u2"}, {"tagObjectId", "-K2"}, {"tagName", "ann"}}},
                {"f3", Map{{"userObjectId", "u1"}, {"tagObjectId", "-K3"}, {"tagName", "cyd"}}}}));
    put("/rewarded",
        Variant(Map{{"r1", Map{{"userObjectId", "u1"}, {"tagObjectId", "-K1"}, {"points", 20}}}}));
    DataManager* data = DataManager::getInstance();
    // Local entries are placed first so that replacing and keeping can be told apart: faved loses
    // "local", history keeps "visited".
    Faved local;
    local.tagName = "local";
    data->faved = {local};
    History visited;
    visited.tagName = "visited";
    data->history = {visited};

    FirebaseFaved::getUserData("u1");
    FirebaseHistory::getUserData("u1");  // none in the database: kept
    FirebaseRewarded::getUserData("u1");
    // The local list starts with one entry, so a size of 2 can only come from the database.
    ASSERT_TRUE(pumpUntil([&] { return data->faved.size() == 2 && data->rewarded.size() == 1; }));
    EXPECT_EQ(data->faved[0].key, "f1");
    EXPECT_EQ(data->faved[0].tagName, "bob");
    EXPECT_EQ(data->faved[0].savedTime, 3);
    EXPECT_EQ(data->faved[1].key, "f3");
    EXPECT_EQ(data->rewarded[0].points, 20);
    pumpFor(std::chrono::milliseconds(100));
    ASSERT_EQ(data->history.size(), 1u);
    EXPECT_EQ(data->history[0].tagName, "visited");

    // A successful read for u2 would leave one item, f2. Two items afterwards mean the failed read
    // did not touch the list.
    faults().failNext(Operation::DatabaseRead);
    FirebaseFaved::getUserData("u2");
    pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(data->faved.size(), 2u);
}

TEST_F(UserServicesTest, AddItemAnswersTheKeyBeforeTheWriteArrivesAndDeleteRemoves) {
    // The hold is set before the item is added, so the key cannot depend on a finished write.
    faults().holdNext(Operation::DatabaseWrite);
    History item;
    item.userObjectId = "u1";
    item.tagObjectId = "-K1";
    item.tagName = "bob";
    item.savedTime = 7;
    std::string key;
    FirebaseHistory::addItem(item, [&](const std::string& k) { key = k; });
    // No frames have run since addItem, so the key was handed over during the call itself.
    ASSERT_FALSE(key.empty());
    ASSERT_TRUE(pumpUntil([&] { return faults().isHeld(Operation::DatabaseWrite); }));
    faults().release(Operation::DatabaseWrite);
    settle();
    EXPECT_EQ(get("/history/" + key), Variant(item.toMap()));

    // An empty key must delete nothing: "/history/" with no key after it would name the whole
    // list.
    FirebaseHistory::deleteItem("");
    FirebaseFaved::deleteItem("");
    settle();
    EXPECT_FALSE(get("/history").isNull());
    FirebaseHistory::deleteItem(key);
    settle();
    // Removing the last child makes the list node disappear too, since empty nodes are not kept.
    EXPECT_TRUE(get("/history").isNull());
}

}  // namespace
}  // namespace quorb
