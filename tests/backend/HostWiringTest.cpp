// The services' requests that go to the host, answered by the desktop host.

#include "support/AppFixture.h"

#include "backend/FirebaseAuthHelper.h"
#include "backend/FirebaseTags.h"
#include "host/desktop/DesktopHost.h"
#include "model/DataManager.h"
#include "platform/QuorbHelper.h"

#include <gtest/gtest.h>

namespace quorb {
namespace {

using backend::Variant;

// Puts a desktop host with fixed settings behind QuorbHelper and checks that what the services ask
// of the host comes back as that host's answer. SetUp installs the host once the app fixture is
// up, and TearDown takes it out again before the fixture goes down. One test follows the country
// into a stored tag, the other follows two failed sign-ins to the callable registered last.
class HostWiringTest : public testing::AppFixture {
protected:
    void SetUp() override {
        testing::AppFixture::SetUp();
        DesktopHostSettings settings;
        settings.country = "FR";
        settings.language = "en";
        settings.useFilePicker = false;  // and no accounts folder: every sign-in answers "failed"
        host = std::make_shared<DesktopHost>(settings);
        QuorbHelper::setHostChannel(host);
    }

    void TearDown() override {
        QuorbHelper::setHostChannel(nullptr);
        host.reset();
        testing::AppFixture::TearDown();
    }

    std::shared_ptr<DesktopHost> host;
};

TEST_F(HostWiringTest, TheCountryComesFromTheHost) {
    EXPECT_EQ(DataManager::getInstance()->userCountry, "FR");

    Tag tag;
    tag.tag = "new";
    tag.country = {"US", "GB"};
    std::string key;
    FirebaseTags::createTag(tag, [&](const std::string& k) { key = k; });
    // No frame has run yet: createTag replaces the caller's two countries with the host's single
    // one before it returns.
    EXPECT_EQ(tag.country, std::vector<std::string>{"FR"});
    ASSERT_TRUE(pumpUntil([&] { return !key.empty(); }));
    ASSERT_NE(key, "error");
    EXPECT_EQ(get("/tags/" + key + "/country"), Variant("FR"));
}

TEST_F(HostWiringTest, ASignInScreenThatFailsAnswersFailedToTheNewestCallable) {
    std::vector<std::string> first;
    std::vector<std::string> second;
    FirebaseAuthHelper::authWithFacebook([&](const std::string& token, const std::string& secret) {
        first.push_back(token + "|" + secret);
    });
    FirebaseAuthHelper::authWithGoogle([&](const std::string& token, const std::string& secret) {
        second.push_back(token + "|" + secret);
    });
    // The Google request took over the slot, so both failures, Facebook's included, land in the
    // second callable.
    ASSERT_TRUE(pumpUntil([&] { return second.size() == 2; }));
    // Extra frames give a stray answer time to show up.
    pumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(second, (std::vector<std::string>{"failed|", "failed|"}));
    EXPECT_TRUE(first.empty());
}

}  // namespace
}  // namespace quorb
