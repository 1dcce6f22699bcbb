// The load that follows every sign-in: profile, lists and tags into the local store, its outcome
// reported to a live owner only.

#include "support/AppFixture.h"

#include "backend/UserDataLoader.h"
#include "model/DataManager.h"

#include "engine/core/Node.h"

#include <gtest/gtest.h>

#include <optional>

namespace quorb {
namespace {

using backend::Variant;
using Map = Variant::Map;
using Result = UserDataLoader::Result;

// Runs the load that follows a sign-in against prepared database contents and checks both its
// reported outcome and what it leaves in DataManager. Tests sign in first, put records under that
// uid, then load and compare. The last test calls the loader with an owner of its own to see who
// is answered.
class UserDataLoaderTest : public testing::AppFixture {
protected:
    std::optional<Result> load() {
        std::optional<Result> result;
        // With a null owner the answer is still delivered. If none comes in time the optional
        // stays empty, which equals no Result, so the caller's comparison fails too.
        UserDataLoader::loadSignedInUser(nullptr, [&](Result r) { result = r; });
        EXPECT_TRUE(pumpUntil([&] { return result.has_value(); }));
        return result;
    }
};

TEST_F(UserDataLoaderTest, LoadsTheProfileTheListsAndTheTags) {
    const std::string uid = signIn("google.com", {"cy", "Cy", "cy@example.org", "", ""});
    put("/faved/f1",
        Variant(Map{{"userObjectId", uid}, {"tagObjectId", "-K1"}, {"tagName", "ann"}}));
    // The tag counts as this person's through ownerKey, which holds the uid.
    put("/tags/-K9", Variant(Map{{"tag", "cyd"}, {"ownerKey", uid}}));

    EXPECT_EQ(load(), Result::Loaded);
    DataManager* data = DataManager::getInstance();
    ASSERT_NE(data->user, nullptr);
    EXPECT_EQ(data->user->key, uid);
    EXPECT_EQ(data->user->name, "Cy");
    ASSERT_EQ(data->userTags.size(), 1u);
    EXPECT_EQ(data->userTags[0]->tag, "cyd");
    // The saved list is not awaited, but it arrives.
    EXPECT_TRUE(pumpUntil([&] { return data->faved.size() == 1; }));
    settle();
    EXPECT_EQ(get("/users/" + uid)["name"], Variant("Cy"));
}

TEST_F(UserDataLoaderTest, NobodySignedInOrAFailedProfileRead) {
    EXPECT_EQ(load(), Result::ProfileFailed);
    const std::string uid = signIn("twitter.com", {"di", "Di", "", "", ""});
    // Only the next read fails, and that is enough to make the load answer ProfileFailed.
    faults().failNext(services::Operation::DatabaseRead);
    EXPECT_EQ(load(), Result::ProfileFailed);
    // The user may be null or somebody else's, but must not carry the uid whose profile could not
    // be read.
    const auto& user = DataManager::getInstance()->user;
    EXPECT_TRUE(!user || user->key != uid);
}

TEST_F(UserDataLoaderTest, AGoneOwnerHearsNothingButTheDataLoads) {
    const std::string uid = signIn("facebook.com", {"ed", "Ed", "", "", ""});
    bool answered = false;
    {
        // The owner is alive when the load starts and loses its last named reference at the end of
        // this block.
        engine::RefPtr<engine::Node> owner(engine::Node::create());
        UserDataLoader::loadSignedInUser(owner.get(), [&](Result) { answered = true; });
    }
    driver->advance(1);  // the autorelease pool lets go of the owner
    // The load itself must not stop with its owner: the profile still reaches DataManager.
    EXPECT_TRUE(pumpUntil([&] {
        const auto& user = DataManager::getInstance()->user;
        return user && user->key == uid;
    }));
    // Silence can't be waited for, so time is allowed for a wrong answer to arrive.
    pumpFor(std::chrono::milliseconds(200));
    EXPECT_FALSE(answered);

    // A live owner is answered.
    engine::RefPtr<engine::Node> owner(engine::Node::create());
    std::optional<Result> result;
    UserDataLoader::loadSignedInUser(owner.get(), [&](Result r) { result = r; });
    EXPECT_TRUE(pumpUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result, Result::Loaded);
}

}  // namespace
}  // namespace quorb
