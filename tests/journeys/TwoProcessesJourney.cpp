// Two app processes on one data folder: while one runs, the other changes the catalogue and a tag
// through its own services, and the first sees both without a restart.

#include "helpers/Journey.h"

#include "support/ChildProcess.h"

#include "backend/FirebaseData.h"
#include "backend/FirebaseTags.h"
#include "widgets/BubblesBox.h"

#include <cstdlib>

namespace quorb::testing {
namespace {

constexpr const char* kPeerFolder = "QUORB_JOURNEY_PEER_DATA";
constexpr const char* kNewBannedName = "forbiddenword";
constexpr const char* kNewLinkUrl = "luna.bakery/winter-menu";

using TwoProcesses = Journey;

// The bubbles on the running home scene's ring.
int ringSize(HomeScene* home) {
    int n = 0;
    for (int i = 0; i < 64; ++i) n += home->getBubblesBox()->getBubble(i) != nullptr;
    return n;
}

TEST_P(TwoProcesses, ACatalogueAndATagChangeReachTheRunningOne) {
    returningPerson();
    typeSearch("lunabakery");
    ASSERT_TRUE(app->advanceUntil([&] { return home()->tagShown; }));
    const int links = ringSize(home());
    ASSERT_EQ(links, 4);
    ASSERT_FALSE(FirebaseData::getInstance()->isInBanned(kNewBannedName));

    // The other process: this test program again, running only the peer below on this folder.
    ChildProcess peer({"/proc/self/exe", "--gtest_filter=TwoProcessesPeer.*"},
                      {{kPeerFolder, app->dataDir().string()}});
    ASSERT_TRUE(peer.started());
    // This one keeps drawing frames meanwhile.
    EXPECT_TRUE(app->advanceUntil(
        [&] { return FirebaseData::getInstance()->isInBanned(kNewBannedName); }, 60))
        << "the catalogue change reached the running app\n"
        << peer.output() << peer.errors();
    ASSERT_EQ(peer.wait(60), 0) << peer.output() << peer.errors();

    // The same tag searched again shows the link the other process added.
    typeSearch("lunabakery");
    ASSERT_TRUE(app->advanceUntil([&] { return home()->tagShown; }));
    EXPECT_EQ(ringSize(home()), links + 1);
    app->frame(shot("two-processes"));
}

QUORB_JOURNEY_ON_EVERY_DEVICE(TwoProcesses);

// The second process of the journey above; skipped unless that journey starts it.
TEST(TwoProcessesPeer, ChangesTheCatalogueAndATag) {
    const char* folder = std::getenv(kPeerFolder);
    if (!folder) GTEST_SKIP() << "run by TwoProcesses only";
    AppHarness app(HarnessOptions{.dataDir = folder});
    ASSERT_NE(app.waitForLayer<HomeScene>(), nullptr) << "the same person, signed in";
    ASSERT_TRUE(app.waitForCatalogue());

    const std::string banned = app.get("/settings/banned/value").stringValue();
    app.put("/settings/banned/value", backend::Variant(banned + "," + kNewBannedName));

    Link link;
    link.type = 3;
    link.url = kNewLinkUrl;
    link.enabled = true;
    link.position = 4;
    std::string key;
    FirebaseTags::createLink("demo02", link, [&](const std::string& k) { key = k; });
    ASSERT_TRUE(app.advanceUntil([&] { return !key.empty(); }));
    ASSERT_TRUE(app.advanceUntil([&] {
        return app.get("/tags/demo02/links/" + key + "/url").stringValue() == kNewLinkUrl;
    }));
}

}  // namespace
}  // namespace quorb::testing
