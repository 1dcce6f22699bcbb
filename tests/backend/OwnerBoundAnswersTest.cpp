// Answers bound to the screen that asked: a scene replaced (and freed) while its search, sign-in,
// download or host request is held gets nothing once the answer arrives, and nothing crashes.

#include "support/AppFixture.h"

#include "backend/FirebaseAuth.h"
#include "backend/FirebaseTags.h"
#include "backend/contract/Storage.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "platform/QuorbHelper.h"
#include "platform/host/HostCallbacks.h"

#include <gtest/gtest.h>

#include <atomic>

namespace quorb {
namespace {

using services::Operation;

// A scene that counts the answers it gets; every answer also reads the scene, so an answer that
// reached a freed scene is a use after free under ASan.
class AskingScene : public engine::Scene {
public:
    static AskingScene* create() {
        auto* scene = new AskingScene();
        scene->autorelease();
        return scene;
    }
    void answered() { answers += getChildrenCount() + 1; }
    size_t answers = 0;
};

class OwnerBoundAnswersTest : public testing::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        asking = AskingScene::create();
        driver->runScene(asking);
        watch = engine::WeakRef<AskingScene>(asking);
        put("/tags/k1",
            backend::Variant(backend::Variant::Map{{"tag", backend::Variant("luna")},
                                                   {"enabled", backend::Variant(true)}}));
    }

    // The director replaces the asking scene; it is freed with the frames that follow.
    void leave() {
        driver->runScene(engine::Scene::create());
        ASSERT_TRUE(pumpUntil([&] { return watch.expired(); })) << "the old scene was kept";
        asking = nullptr;
    }

    // Runs frames until every database answer queued so far has been handed to the main thread
    // and that hand-over has run: completions run in order on one service thread.
    void flushDatabase() {
        auto flushed = std::make_shared<std::atomic<bool>>(false);
        database()->getReference("/flush").getValue().onCompletion(
            [flushed](const backend::Future<backend::DataSnapshot>&) { *flushed = true; });
        ASSERT_TRUE(pumpUntil([&] { return flushed->load(); }));
        driver->advance(2);
    }

    AskingScene* asking = nullptr;
    engine::WeakRef<AskingScene> watch;
};

TEST_F(OwnerBoundAnswersTest, AHeldSearchAndCreationForAGoneSceneAreDropped) {
    // The same requests with a live owner are answered.
    bool found = false;
    FirebaseTags::search(
        "luna", [&](bool enabled, std::shared_ptr<Tag>) { found = enabled; }, asking);
    ASSERT_TRUE(pumpUntil([&] { return found; }));

    faults().holdNext(Operation::DatabaseRead);
    FirebaseTags::search(
        "luna", [this](bool, std::shared_ptr<Tag>) { asking->answered(); }, asking);
    FirebaseTags::discover([this](const std::string&) { asking->answered(); }, asking);
    ASSERT_TRUE(pumpUntil([&] { return faults().isHeld(Operation::DatabaseRead); }));
    faults().holdNext(Operation::DatabaseWrite);
    Tag tag;
    tag.tag = "sol";
    FirebaseTags::createTag(
        tag, [this](const std::string&) { asking->answered(); }, asking);
    FirebaseTags::getUserData(
        "owner", [this](bool) { asking->answered(); }, asking);

    leave();
    faults().release(Operation::DatabaseRead);
    ASSERT_TRUE(pumpUntil([&] { return faults().isHeld(Operation::DatabaseWrite); }));
    faults().release(Operation::DatabaseWrite);
    flushDatabase();
    EXPECT_FALSE(FirebaseTags::searchTagCallback.isAnswerable());
    EXPECT_FALSE(FirebaseTags::createCallback.isAnswerable());

    // The slots still answer the newest caller: a new screen's search is answered.
    auto* next = AskingScene::create();
    driver->runScene(next);
    FirebaseTags::search(
        "luna", [next](bool, std::shared_ptr<Tag>) { next->answered(); }, next);
    ASSERT_TRUE(pumpUntil([&] { return next->answers > 0; }));
}

TEST_F(OwnerBoundAnswersTest, AHeldSignInForAGoneSceneIsDropped) {
    services::LocalIdentityProvider idp(dataDir);
    services::IssuedToken token = idp.issueToken("google.com", {"bo", "Bo", "", "", ""});
    faults().holdNext(Operation::SignIn);
    FirebaseAuth::getInstance()->authWithGoogle(
        token.token, [this](bool) { asking->answered(); }, asking);
    ASSERT_TRUE(pumpUntil([&] { return faults().isHeld(Operation::SignIn); }));
    leave();
    faults().release(Operation::SignIn);
    // The sign-in itself goes through: the person is signed in, only the answer is dropped.
    ASSERT_TRUE(pumpUntil([&] { return !DataManager::getInstance()->signedInUid.empty(); }));
    pumpFor(std::chrono::milliseconds(200));
    EXPECT_FALSE(FirebaseAuth::getInstance()->signInCallback.isAnswerable());
}

TEST_F(OwnerBoundAnswersTest, AHeldDownloadHandsOverToTheSceneOnlyWhileItLives) {
    backend::StorageReference ref = app->storage()->getReference("tags/k1.png");
    const uint8_t bytes[3] = {1, 2, 3};
    ASSERT_TRUE(ref.putBytes(bytes, 3).wait());

    // The download's buffer is kept by the operation; its completion, on a service thread, hands
    // over to the scene through a weak reference.
    auto download = [&](std::atomic<int>& completed) {
        auto buffer = std::make_shared<std::vector<uint8_t>>(16);
        engine::WeakRef<AskingScene> owner(asking);
        ref.getBytes(buffer).onCompletion([owner, buffer, &completed](const auto&) {
            engine::Director::getInstance()->getScheduler()->runOnMainThread(
                owner, std::function<void(AskingScene*)>([](AskingScene* s) { s->answered(); }));
            ++completed;
        });
    };
    std::atomic<int> completed{0};
    download(completed);
    ASSERT_TRUE(pumpUntil([&] { return asking->answers == 1; }));

    faults().holdNext(Operation::StorageGet);
    download(completed);
    ASSERT_TRUE(pumpUntil([&] { return faults().isHeld(Operation::StorageGet); }));
    leave();
    faults().release(Operation::StorageGet);
    ASSERT_TRUE(pumpUntil([&] { return completed == 2; }));
    driver->advance(2);  // the hand-over ran, and found nobody
}

TEST_F(OwnerBoundAnswersTest, AHostAnswerForAGoneSceneIsDropped) {
    QuorbHelper::hasInternetConnection([this](bool) { asking->answered(); }, asking);
    QuorbHelper::showNativeAlert(
        "t", "m", "ok", [this](int) { asking->answered(); }, asking);
    QuorbHelper::getCroppedTagImage(
        [this](bool, const unsigned char*, unsigned long) { asking->answered(); }, asking);
    nativeInternetConnection(1);
    EXPECT_EQ(asking->answers, 1u);

    leave();
    nativeInternetConnection(1);
    nativeAlertDialogCallback(1);
    nativeCroppedTagImageCallback(std::nullopt);

    // A screen that asks next is answered again.
    int online = -1;
    QuorbHelper::hasInternetConnection([&](bool on) { online = on; });
    nativeInternetConnection(0);
    EXPECT_EQ(online, 0);
    QuorbHelper::internetCallback.reset();
    QuorbHelper::returnAlertCallback.reset();
    QuorbHelper::tagImageCallback.reset();
}

}  // namespace
}  // namespace quorb
