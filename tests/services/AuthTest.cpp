#include "backend/contract/App.h"
#include "backend/contract/Auth.h"
#include "helpers/TempDir.h"
#include "services/EmbeddedAuth.h"
#include "services/EmbeddedServices.h"
#include "services/LocalIdentityProvider.h"
#include "services/Sqlite.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <condition_variable>
#include <fstream>
#include <sstream>

using namespace quorb;
using backend::ErrorCode;

namespace {

const services::LocalAccount kAlice{"alice", "Alice A", "alice@example.org",
                                    "https://pictures.example.org/alice.png", "+33 1 23"};

backend::Future<backend::User> signIn(backend::App* app, const backend::Credential& c) {
    auto f = backend::Auth::getAuth(app)->signInWithCredential(c);
    EXPECT_TRUE(f.wait());
    return f;
}

struct StateRecorder : backend::AuthStateListener {
    void OnAuthStateChanged(backend::Auth* auth) override {
        std::lock_guard lock(m);
        auto user = auth->currentUser();
        states.push_back(user ? user->uid() : "");
        cv.notify_all();
    }
    bool waitFor(size_t n) {
        std::unique_lock lock(m);
        return cv.wait_for(lock, std::chrono::seconds(5), [&] { return states.size() >= n; });
    }
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::string> states;
};

}  // namespace

TEST(Auth, SignsInWithEachProviderAndKeepsTheSessionAcrossRestarts) {
    test::TempDir dir;
    services::LocalIdentityProvider idp(dir.path());
    std::string uid;
    {
        auto app = services::createEmbeddedApp(dir.path());
        auto token = idp.issueToken("google.com", kAlice);
        ASSERT_FALSE(token.token.empty());
        auto f = signIn(app.get(), backend::GoogleAuthProvider::getCredential(token.token, ""));
        ASSERT_EQ(f.error(), 0) << f.errorMessage();
        auto user = backend::Auth::getAuth(app.get())->currentUser();
        ASSERT_TRUE(user);
        uid = user->uid();
        EXPECT_EQ(uid.size(), 28u);
        EXPECT_EQ(user->displayName(), "Alice A");
        EXPECT_EQ(user->email(), "alice@example.org");
        EXPECT_EQ(user->photoUrl(), kAlice.photoUrl);
        EXPECT_EQ(user->phoneNumber(), "+33 1 23");
        ASSERT_EQ(user->providerData().size(), 1u);
        EXPECT_EQ(user->providerData()[0].providerId, "google.com");

        // The same person signing in again keeps the uid.
        auto again = idp.issueToken("google.com", kAlice);
        signIn(app.get(), backend::GoogleAuthProvider::getCredential(again.token, "access"));
        EXPECT_EQ(backend::Auth::getAuth(app.get())->currentUser()->uid(), uid);
    }
    {
        auto app = services::createEmbeddedApp(dir.path());
        auto* auth = backend::Auth::getAuth(app.get());
        ASSERT_TRUE(auth->currentUser());
        EXPECT_EQ(auth->currentUser()->uid(), uid);
        auth->signOut();
        EXPECT_FALSE(auth->currentUser());
        static_cast<services::EmbeddedAuth*>(auth)->waitIdle();
    }
    {
        auto app = services::createEmbeddedApp(dir.path());
        EXPECT_FALSE(backend::Auth::getAuth(app.get())->currentUser());

        auto fb = idp.issueToken("facebook.com", {"bob", "Bob", "", "", ""});
        EXPECT_EQ(signIn(app.get(), backend::FacebookAuthProvider::getCredential(fb.token)).error(),
                  0);
        EXPECT_EQ(backend::Auth::getAuth(app.get())->currentUser()->providerId(), "facebook.com");
        auto tw = idp.issueToken("twitter.com", {"carol", "Carol", "", "", ""});
        ASSERT_FALSE(tw.secret.empty());
        EXPECT_EQ(
            signIn(app.get(), backend::TwitterAuthProvider::getCredential(tw.token, tw.secret))
                .error(),
            0);
        EXPECT_EQ(backend::Auth::getAuth(app.get())->currentUser()->displayName(), "Carol");
    }
}

TEST(Auth, RefusesWrongExpiredAndMisusedTokens) {
    test::TempDir dir;
    services::LocalIdentityProvider idp(dir.path());
    auto app = services::createEmbeddedApp(dir.path());
    auto fb = idp.issueToken("facebook.com", kAlice);
    auto tw = idp.issueToken("twitter.com", kAlice);
    auto expired = idp.issueToken("facebook.com", kAlice, std::chrono::seconds(0));
    struct Case {
        backend::Credential credential;
        ErrorCode expected;
    } cases[] = {
        {backend::FacebookAuthProvider::getCredential("failed"), ErrorCode::InvalidCredential},
        {backend::FacebookAuthProvider::getCredential(""), ErrorCode::InvalidCredential},
        {backend::GoogleAuthProvider::getCredential(fb.token, ""), ErrorCode::InvalidCredential},
        {backend::TwitterAuthProvider::getCredential(tw.token, "wrong"),
         ErrorCode::InvalidCredential},
        {backend::TwitterAuthProvider::getCredential(tw.token, ""), ErrorCode::InvalidCredential},
        {backend::Credential("example.com", fb.token, ""), ErrorCode::InvalidCredential},
        {backend::FacebookAuthProvider::getCredential(expired.token), ErrorCode::ExpiredCredential},
    };
    for (const auto& c : cases) {
        auto f = signIn(app.get(), c.credential);
        EXPECT_EQ(f.error(), toInt(c.expected)) << c.credential.provider();
        EXPECT_EQ(
            f.errorMessage().find(c.credential.token().empty() ? "\x01" : c.credential.token()),
            std::string::npos);
    }
    EXPECT_FALSE(backend::Auth::getAuth(app.get())->currentUser());
    EXPECT_EQ(idp.issueToken("myspace.com", kAlice).token, "");

    // Tokens are stored only as hashes.
    static_cast<services::EmbeddedAuth*>(backend::Auth::getAuth(app.get()))->waitIdle();
    std::string bytes;
    for (const char* name : {"auth.sqlite", "auth.sqlite-wal"}) {
        std::ifstream in(dir / name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        bytes += s.str();
    }
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find(fb.token), std::string::npos);
    EXPECT_EQ(bytes.find(tw.secret), std::string::npos);
}

TEST(Auth, ListenersAreToldOnRegistrationAndEveryChange) {
    test::TempDir dir;
    services::LocalIdentityProvider idp(dir.path());
    auto app = services::createEmbeddedApp(dir.path());
    auto* auth = backend::Auth::getAuth(app.get());
    StateRecorder recorder;
    auth->addAuthStateListener(&recorder);
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_EQ(recorder.states[0], "");
    auto token = idp.issueToken("google.com", kAlice);
    signIn(app.get(), backend::GoogleAuthProvider::getCredential(token.token, ""));
    ASSERT_TRUE(recorder.waitFor(2));
    EXPECT_FALSE(recorder.states[1].empty());
    auth->signOut();
    ASSERT_TRUE(recorder.waitFor(3));
    EXPECT_EQ(recorder.states[2], "");
    auth->removeAuthStateListener(&recorder);
    signIn(app.get(), backend::GoogleAuthProvider::getCredential(token.token, ""));
    static_cast<services::EmbeddedAuth*>(auth)->waitIdle();
    EXPECT_EQ(recorder.states.size(), 3u);
}

// The data folder and the sign-in store are this user's only, and the kept session is a random
// token verified against its hash: editing the store or the token file signs no one in.
TEST(Auth, SignInFilesArePrivateAndTheSessionCannotBeForged) {
    test::TempDir root;
    const auto dir = root / "data";
    auto modeOf = [](const std::filesystem::path& p) {
        struct stat st {};
        EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
        return st.st_mode & 0777;
    };
    auto edit = [&](const char* sql) {
        services::sqlite::Connection db(dir / "auth.sqlite");
        db.exec(sql);
    };
    auto signedIn = [&]() -> std::string {
        auto app = services::createEmbeddedApp(dir);
        auto user = backend::Auth::getAuth(app.get())->currentUser();
        return user ? user->uid() : "";
    };
    std::string alice, bob;
    {
        auto app = services::createEmbeddedApp(dir);
        services::LocalIdentityProvider idp(dir);
        auto t = idp.issueToken("google.com", kAlice);
        alice = signIn(app.get(), backend::GoogleAuthProvider::getCredential(t.token, ""))
                    .result()
                    ->uid();
        t = idp.issueToken("google.com", {"bob", "Bob", "bob@example.org", "", ""});
        bob = signIn(app.get(), backend::GoogleAuthProvider::getCredential(t.token, ""))
                  .result()
                  ->uid();
    }
    EXPECT_EQ(modeOf(dir), 0700u);
    for (const char* file : {"auth.sqlite", "database.sqlite", "session-token"}) {
        EXPECT_EQ(modeOf(dir / file) & 077, 0u) << file;
    }
    ASSERT_EQ(signedIn(), bob);

    // The session names bob; pointing it at alice's uid breaks it.
    edit(("UPDATE signed_in SET uid = '" + alice + "'").c_str());
    EXPECT_EQ(signedIn(), "");
    // A bare uid in a table of its own signs no one in either.
    edit(("CREATE TABLE IF NOT EXISTS session(slot INTEGER PRIMARY KEY, uid TEXT NOT NULL);"
          "INSERT OR REPLACE INTO session(slot, uid) VALUES(1, '" +
          alice + "')")
             .c_str());
    EXPECT_EQ(signedIn(), "");
    // Nor does another token in the file.
    { std::ofstream(dir / "session-token") << std::string(64, '0'); }
    EXPECT_EQ(signedIn(), "");
}
