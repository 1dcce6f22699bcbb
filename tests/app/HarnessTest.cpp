// The app harness's own promises that screen tests build on: extra tags and users in the data
// folder before the launch, and a sign-in screen of the host answered by script.

#include "support/AppHarness.h"

#include "backend/FirebaseAuth.h"
#include "backend/FirebaseAuthHelper.h"
#include "model/DataManager.h"

#include <gtest/gtest.h>

namespace quorb::testing {
namespace {

TEST(AppHarness, ExtraTagsAndUsersAndAScriptedSignInScreen) {
    HarnessOptions options;
    Tag tag;
    tag.tag = "harnesstag";
    tag.key = "-HarnessTag";
    Link link;
    link.url = "https://example.org";
    tag.links.push_back(link);
    options.tags.push_back(tag);
    options.users.push_back(HarnessUser::make("google.com", "bob", "Bob"));
    AppHarness app(options);

    EXPECT_EQ(app.get("/tags/-HarnessTag/tag"), backend::Variant("harnesstag"));
    const backend::Variant links = app.get("/tags/-HarnessTag/links");
    ASSERT_TRUE(links.isMap());
    EXPECT_EQ(links.mapValue().size(), 1u);
    EXPECT_NE(app.get("/types"), backend::Variant()) << "seeded";

    // The host's account list shows Bob first; the script picks him.
    std::string token;
    app.scriptChoice(0);
    FirebaseAuthHelper::authWithGoogle(
        [&](const std::string& t, const std::string&) { token = t; });
    ASSERT_TRUE(app.advanceUntil([&] { return !token.empty(); }));
    ASSERT_NE(token, "failed");
    bool signedIn = false;
    FirebaseAuth::getInstance()->authWithGoogle(token, [&](bool ok) { signedIn = ok; });
    ASSERT_TRUE(app.advanceUntil([&] { return signedIn; }));
    EXPECT_EQ(FirebaseAuth::getInstance()->getUserName(), "Bob");

    // A cancelled screen answers "failed".
    token.clear();
    app.scriptChoice(-1);
    FirebaseAuthHelper::authWithGoogle(
        [&](const std::string& t, const std::string&) { token = t; });
    ASSERT_TRUE(app.advanceUntil([&] { return !token.empty(); }));
    EXPECT_EQ(token, "failed");
}

}  // namespace
}  // namespace quorb::testing
