// Sign-in, the profile questions, presence records and the host's sign-in answers.

#include "support/AppFixture.h"

#include "backend/FirebaseAuth.h"
#include "backend/FirebaseAuthHelper.h"
#include "platform/host/HostCallbacks.h"
#include "model/DataManager.h"

#include <gtest/gtest.h>

namespace quorb {
namespace {

using backend::Variant;
using services::Operation;

// Gives the sign-in tests two shortcuts. auth() asks for the instance on every call instead of
// keeping a pointer, which matters to the test that drops the instance halfway through.
class AuthTest : public testing::AppFixture {
protected:
    FirebaseAuth* auth() { return FirebaseAuth::getInstance(); }

    // Calls settle() first so that a presence write or removal just started counts in the read.
    // The answer has three values, so a record that holds something other than true fails both the
    // "true" and the "absent" checks.
    std::string presence(const std::string& uid) {
        settle();
        Variant value = get("/onlineMobile/" + uid);
        return value.isNull() ? "absent" : value == Variant(true) ? "true" : "other";
    }
};

TEST_F(AuthTest, SignInReportsThroughTheCallbackAndTheAuthStateListener) {
    ::testing::internal::CaptureStdout();
    // The capture has to begin before this call, because the listener prints its line while the
    // sign-in is under way.
    const std::string uid =
        signIn("facebook.com", {"ann", "Ann", "ann@example.org", "https://pics.example/a.png", ""});
    std::string printed = ::testing::internal::GetCapturedStdout();
    // The uid becomes part of a database path and of the expected line, so the test stops here if
    // it is empty.
    ASSERT_FALSE(uid.empty());
    // Searches instead of comparing the whole text, since other reports may be printed before this
    // one. The newline belongs to the pattern, so a longer uid with the same beginning does not
    // match.
    EXPECT_NE(printed.find("OnAuthStateChanged: signed_in " + uid + "\n"), std::string::npos)
        << printed;
    EXPECT_TRUE(auth()->isUserLoggedIn());
    EXPECT_EQ(DataManager::getInstance()->signedInUid, uid);
    EXPECT_EQ(presence(uid), "true");
    EXPECT_EQ(auth()->getUserName(), "Ann");
    EXPECT_EQ(auth()->getUserEmail(), "ann@example.org");
    // The network is the provider's name without its ending: "facebook.com" is reported as
    // "facebook".
    EXPECT_EQ(auth()->getNetwork(), "facebook");

    // Sign-out removes the presence record; the uid stays for the next transitions.
    ::testing::internal::CaptureStdout();
    auth()->signOut();
    ASSERT_TRUE(pumpUntil([&] { return presence(uid) == "absent"; }));
    // The removed record does not prove that the listener has printed yet, so the main thread runs
    // a little longer before the capture is closed.
    pumpFor(std::chrono::milliseconds(50));
    printed = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("OnAuthStateChanged: signed_out\n"), std::string::npos) << printed;
    EXPECT_FALSE(auth()->isUserLoggedIn());
    EXPECT_EQ(auth()->getUserUID(), "");
    EXPECT_EQ(auth()->getUserName(), "");
    EXPECT_EQ(auth()->getNetwork(), "");
    EXPECT_EQ(DataManager::getInstance()->signedInUid, uid);

    // Background and foreground after the sign-out still remove and write that uid's record.
    auth()->setOnline();
    EXPECT_EQ(presence(uid), "true");
    auth()->removeOnline();
    EXPECT_EQ(presence(uid), "absent");
}

TEST_F(AuthTest, NoUserYetWritesNoPresence) {
    ::testing::internal::CaptureStdout();
    // The report on registration comes before the answer to a later (refused) sign-in.
    bool answered = false;
    // The refused sign-in serves as a marker: once its answer is here, the report made on
    // registration has been printed too.
    auth()->authWithGoogle("not-a-token", [&](bool) { answered = true; });
    ASSERT_TRUE(pumpUntil([&] { return answered; }));
    const std::string printed = ::testing::internal::GetCapturedStdout();
    // Compares the whole text, which also shows that a refused sign-in causes no second report.
    EXPECT_EQ(printed, "OnAuthStateChanged: signed_out\n");
    auth()->setOnline();
    auth()->removeOnline();
    settle();
    // Reads from the root, so a record written under any path, such as one built from an empty
    // uid, would show up.
    EXPECT_TRUE(get("/").isNull());
}

TEST_F(AuthTest, RefusedTokensAndTwoSignInsInARow) {
    std::vector<std::string> answers;
    auth()->authWithGoogle("not-a-token",
                           [&](bool ok) { answers.push_back(ok ? "first ok" : "first refused"); });
    ASSERT_TRUE(pumpUntil([&] { return answers.size() == 1; }));
    EXPECT_EQ(answers[0], "first refused");
    EXPECT_FALSE(auth()->isUserLoggedIn());

    services::LocalIdentityProvider idp(dataDir);
    services::IssuedToken google = idp.issueToken("google.com", {"bo", "Bo", "", "", ""});
    services::IssuedToken twitter = idp.issueToken("twitter.com", {"cy", "Cy", "", "", ""});
    answers.clear();
    // Keeps the first sign-in unanswered, so the second one starts while the first is still in
    // flight.
    faults().holdNext(Operation::SignIn);
    // Adds a distinct word if it is ever called; the comparison below shows that it is not.
    auth()->authWithGoogle(google.token, [&](bool ok) { answers.push_back("first"); });
    auth()->authWithTwitter(twitter.token, twitter.secret, [&](bool ok) {
        answers.push_back(ok ? "second ok" : "second refused");
    });
    // Waits until the sign-in is really held, so that release() has something to let go.
    ASSERT_TRUE(pumpUntil([&] { return faults().isHeld(Operation::SignIn); }));
    faults().release(Operation::SignIn);
    ASSERT_TRUE(pumpUntil([&] { return answers.size() == 2; }));
    // Both sign-ins succeed, and both answers go to the callback passed last. A caller can
    // therefore be called once for a sign-in it did not start.
    EXPECT_EQ(answers, (std::vector<std::string>{"second ok", "second ok"}));

    // A Twitter credential needs its secret.
    services::IssuedToken again = idp.issueToken("twitter.com", {"cy", "Cy", "", "", ""});
    answers.clear();
    // The token is freshly issued and only the secret is wrong, so the refusal comes from the
    // secret.
    auth()->authWithTwitter(again.token, "wrong secret",
                            [&](bool ok) { answers.push_back(ok ? "ok" : "refused"); });
    ASSERT_TRUE(pumpUntil([&] { return answers.size() == 1; }));
    EXPECT_EQ(answers[0], "refused");
}

TEST_F(AuthTest, WithoutASignInServiceASignInIsRefused) {
    // The old instance goes before the app does, so auth() below works with one obtained when
    // there is no app.
    FirebaseAuth::resetInstance();
    app.reset();
    std::vector<bool> answers;
    auth()->authWithFacebook("token", [&](bool ok) { answers.push_back(ok); });
    ASSERT_TRUE(pumpUntil([&] { return !answers.empty(); }, std::chrono::milliseconds(500)));
    // The refusal still arrives through the callback, exactly once by now, so a caller waiting for
    // an answer is not left hanging.
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_FALSE(auth()->isUserLoggedIn());
}

TEST_F(AuthTest, AvatarAndNetwork) {
    struct Case {
        std::string photo;
        std::string expected;
    };
    // These cases fit a test for "http" anywhere in the text, not only at its start: the ftp
    // address passes because of its path, "http" alone passes, and "htt" gives an empty avatar.
    const Case cases[] = {
        {"https://pics.example/a.png", "https://pics.example/a.png"},
        {"content://media/1", ""},
        {"htt", ""},
        {"http", "http"},
        {"ftp://files.example/http/a.png", "ftp://files.example/http/a.png"},
        {"", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each round signs in as a new person, "p0" to "p5", so no photo from an earlier case can
        // be mistaken for the current one. There is no sign-out in between.
        signIn("google.com", {"p" + std::to_string(n++), "P", "", c.photo, ""});
        EXPECT_EQ(auth()->getUserAvatar(), c.expected) << c.photo;
        EXPECT_EQ(auth()->getNetwork(), "google");
    }
    signIn("twitter.com", {"t", "T", "", "", ""});
    EXPECT_EQ(auth()->getNetwork(), "twitter");
}

TEST_F(AuthTest, HostAnswersReachTheNewestCallableOnTheMainThread) {
    std::vector<std::string> first;
    std::vector<std::string> second;
    // This callable is replaced by the Twitter one below before any answer arrives, so its list
    // has to stay empty.
    FirebaseAuthHelper::authWithFacebook([&](const std::string& token, const std::string& secret) {
        first.push_back(token + "|" + secret);
    });
    FirebaseAuthHelper::authWithTwitter([&](const std::string& token, const std::string& secret) {
        second.push_back(token + "|" + secret);
    });

    authTwitterCallback(std::string("tok"), std::string("sec"));
    EXPECT_TRUE(second.empty()) << "handed over, not called in place";
    // A Facebook answer lands in the callable registered for Twitter: there is one slot for all
    // networks, not one for each.
    authFacebookCallback(std::string("failed"));  // passed through unchanged
    authGoogleCallback(std::nullopt);             // a null token does nothing
    authTwitterCallback(std::nullopt, std::string("sec"));
    ASSERT_TRUE(pumpUntil([&] { return second.size() == 2; }));
    // Leaves time for a third entry to appear if one of the null tokens had been handed over after
    // all.
    pumpFor(std::chrono::milliseconds(50));
    // An answer without a secret arrives with an empty one, hence nothing after the bar in
    // "failed|".
    EXPECT_EQ(second, (std::vector<std::string>{"tok|sec", "failed|"}));
    EXPECT_TRUE(first.empty());
}

}  // namespace
}  // namespace quorb
