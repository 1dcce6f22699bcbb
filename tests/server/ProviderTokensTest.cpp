// Sign-in with the providers' own tokens: ID tokens checked against a loopback issuer's
// published keys, access tokens through its user-info address; the uid a person gets kept in
// the database, alike on every server.

#include "server/OidcVerifier.h"
#include "server/helpers/LoopbackIssuer.h"
#include "server/helpers/TestBackend.h"
#include "services/LocalIdentityProvider.h"
#include "services/remote/Http.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <netinet/in.h>

#include <atomic>
#include <fstream>
#include <thread>

using namespace quorb;
using nlohmann::json;
using server::OidcVerifier;
using server::Refusal;
using test::LoopbackIssuer;

namespace {

int64_t wallClock() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A steady clock that a test moves by hand.
struct ManualClock {
    std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now();
    void advance(std::chrono::seconds s) { at += s; }
};

server::ProviderSettings settingsFor(const LoopbackIssuer& issuer) {
    return {"google.com",
            {LoopbackIssuer::kIssuer},
            {"other-app.test", LoopbackIssuer::kAudience},
            issuer.jwksUrl(),
            issuer.userInfoUrl()};
}

OidcVerifier::Options optionsWith(ManualClock& clock, int64_t now) {
    OidcVerifier::Options o;
    o.keys.clock = [&clock] { return clock.at; };
    o.keys.timeout = std::chrono::milliseconds(500);
    o.now = [now] { return now; };
    return o;
}

class ProviderTokens : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        issuer = new LoopbackIssuer();
        issuer->makeKey("rsa-1", "RS256");
        issuer->makeKey("ec-1", "ES256");
        issuer->makeKey("rsa-2", "RS256");
        issuer->makeKey("rsa-unpublished", "RS256");
        issuer->publish({"rsa-1", "ec-1"});
    }
    static void TearDownTestSuite() {
        delete issuer;
        issuer = nullptr;
    }
    void TearDown() override {
        issuer->publish({"rsa-1", "ec-1"});
        issuer->setMaxAge(3600);
    }
    static inline LoopbackIssuer* issuer = nullptr;
};

}  // namespace

TEST_F(ProviderTokens, EachTokenIsAcceptedOrRefusedForItsOwnReason) {
    const int64_t now = 1'800'000'000;
    ManualClock clock;
    OidcVerifier verifier(settingsFor(*issuer), optionsWith(clock, now));
    auto good = LoopbackIssuer::claims("subject-1", now);
    auto with = [&](json changes) {
        json c = good;
        for (auto& [k, v] : changes.items()) {
            if (v.is_null())
                c.erase(k);
            else
                c[k] = v;
        }
        return c;
    };
    std::string tampered = issuer->sign("rsa-1", good);
    tampered[tampered.find('.') + 5] ^= 1;  // a claim changed after signing

    struct Case {
        const char* what;
        std::string token;
        std::string nonce;
        Refusal expected;
    };
    const Case cases[] = {
        {"RS256", issuer->sign("rsa-1", good), "", Refusal::None},
        {"ES256", issuer->sign("ec-1", good), "", Refusal::None},
        {"one of several audiences",
         issuer->sign("rsa-1", with({{"aud", {"x", "other-app.test"}}})), "", Refusal::None},
        {"expired within the skew", issuer->sign("rsa-1", with({{"exp", now - 30}})), "",
         Refusal::None},
        {"the nonce sent", issuer->sign("ec-1", with({{"nonce", "n-1"}})), "n-1", Refusal::None},
        {"alg none", LoopbackIssuer::unsigned_("rsa-1", good), "", Refusal::Algorithm},
        {"HS256 keyed with the public key", issuer->hs256WithPublicKey("rsa-1", good), "",
         Refusal::Algorithm},
        {"RS256 named over an EC key", issuer->sign("ec-1", good, "RS256"), "", Refusal::Algorithm},
        {"a claim changed after signing", tampered, "", Refusal::Signature},
        {"a key the issuer never published", issuer->sign("rsa-unpublished", good), "",
         Refusal::UnknownKey},
        {"another issuer", issuer->sign("rsa-1", with({{"iss", "https://evil.test"}})), "",
         Refusal::Issuer},
        {"another app", issuer->sign("rsa-1", with({{"aud", "someone-else.test"}})), "",
         Refusal::Audience},
        {"no audience", issuer->sign("rsa-1", with({{"aud", nullptr}})), "", Refusal::Audience},
        {"expired", issuer->sign("rsa-1", with({{"exp", now - 120}})), "", Refusal::Expired},
        {"no expiry", issuer->sign("rsa-1", with({{"exp", nullptr}})), "", Refusal::Malformed},
        {"not before a later time", issuer->sign("rsa-1", with({{"nbf", now + 300}})), "",
         Refusal::NotYetValid},
        {"issued in the future", issuer->sign("ec-1", with({{"iat", now + 300}})), "",
         Refusal::NotYetValid},
        {"another nonce", issuer->sign("rsa-1", with({{"nonce", "n-2"}})), "n-1", Refusal::Nonce},
        {"no nonce when one was sent", issuer->sign("rsa-1", good), "n-1", Refusal::Nonce},
        {"no subject", issuer->sign("rsa-1", with({{"sub", nullptr}})), "", Refusal::Malformed},
        {"not a token", "abc.def", "", Refusal::Malformed},
        {"not base64", "a*b.c*d.e*f", "", Refusal::Malformed},
    };
    for (const Case& c : cases) {
        auto v = verifier.verifyIdToken(c.token, c.nonce);
        EXPECT_EQ(v.refusal, c.expected) << c.what << ": " << server::describe(v.refusal);
        EXPECT_EQ(v.identity.has_value(), c.expected == Refusal::None) << c.what;
    }
    // The person as the provider names them.
    auto v = verifier.verifyIdToken(issuer->sign("ec-1", good), "");
    ASSERT_TRUE(v.identity);
    EXPECT_EQ(v.identity->subject, "subject-1");
    EXPECT_EQ(v.identity->email, "subject-1@example.org");
    EXPECT_EQ(v.identity->picture, "https://pictures.test/subject-1.png");
    // An address the provider has not verified is not taken.
    v = verifier.verifyIdToken(issuer->sign("rsa-1", with({{"email_verified", false}})), "");
    ASSERT_TRUE(v.identity);
    EXPECT_EQ(v.identity->email, "");
    // A stream of made-up key ids cost one fetch beyond the first.
    EXPECT_LE(verifier.keys()->fetches(), 2);
}

TEST_F(ProviderTokens, RotatedKeysAreFetchedAgainAtMostOnceAMinuteAndAfterTheirLifetime) {
    const int64_t now = wallClock();
    ManualClock clock;
    issuer->setMaxAge(600);
    OidcVerifier verifier(settingsFor(*issuer), optionsWith(clock, now));
    auto claims = LoopbackIssuer::claims("rotating", now);
    ASSERT_EQ(verifier.verifyIdToken(issuer->sign("rsa-1", claims), "").refusal, Refusal::None);
    EXPECT_EQ(verifier.keys()->fetches(), 1);

    // The issuer rotates: rsa-2 in, rsa-1 out.
    issuer->publish({"rsa-2", "ec-1"});
    clock.advance(std::chrono::seconds(10));
    // Within the minute after the last fetch a new key id is not fetched for...
    EXPECT_EQ(verifier.verifyIdToken(issuer->sign("rsa-2", claims), "").refusal,
              Refusal::UnknownKey);
    // ...the keys held still verify...
    EXPECT_EQ(verifier.verifyIdToken(issuer->sign("rsa-1", claims), "").refusal, Refusal::None);
    EXPECT_EQ(verifier.keys()->fetches(), 1);
    // ...and a minute on, the new key is fetched once for many tokens.
    clock.advance(std::chrono::seconds(51));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(verifier.verifyIdToken(issuer->sign("rsa-2", claims), "").refusal, Refusal::None);
    }
    EXPECT_EQ(verifier.keys()->fetches(), 2);
    // The key taken out is gone from what was fetched.
    EXPECT_EQ(verifier.verifyIdToken(issuer->sign("rsa-1", claims), "").refusal,
              Refusal::UnknownKey);
    EXPECT_EQ(verifier.keys()->fetches(), 2);

    // The lifetime the answer gave (600 s) is honoured: past it, the set is fetched again even
    // for a key it holds, and so learns that ec-1 was taken out.
    issuer->publish({"rsa-2"});
    clock.advance(std::chrono::seconds(599));
    EXPECT_EQ(verifier.verifyIdToken(issuer->sign("ec-1", claims), "").refusal, Refusal::None);
    clock.advance(std::chrono::seconds(2));
    EXPECT_EQ(verifier.verifyIdToken(issuer->sign("ec-1", claims), "").refusal,
              Refusal::UnknownKey);
    EXPECT_EQ(verifier.keys()->fetches(), 3);
}

TEST_F(ProviderTokens, WithTheKeyAddressDownCachedKeysWorkAndNewOnesAreRefusedWithoutHanging) {
    const int64_t now = wallClock();
    ManualClock clock;
    // An issuer of its own, to take down; and an address that takes connections and never
    // answers, which only the fetch's time limit ends.
    LoopbackIssuer own;
    own.makeKey("k1", "RS256");
    own.makeKey("k2", "ES256");
    own.publish({"k1"});
    int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(silent, 16), 0);
    socklen_t length = sizeof address;
    ::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string silentUrl =
        "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/jwks";

    OidcVerifier verifier(settingsFor(own), optionsWith(clock, now));
    auto claims = LoopbackIssuer::claims("offline", now);
    ASSERT_EQ(verifier.verifyIdToken(own.sign("k1", claims), "").refusal, Refusal::None);
    own.down();
    clock.advance(std::chrono::hours(2));  // past the set's lifetime
    EXPECT_EQ(verifier.verifyIdToken(own.sign("k1", claims), "").refusal, Refusal::None);
    clock.advance(std::chrono::minutes(2));
    EXPECT_EQ(verifier.verifyIdToken(own.sign("k2", claims), "").refusal, Refusal::UnknownKey);
    EXPECT_EQ(verifier.keys()->fetches(), 3);

    auto silentSettings = settingsFor(own);
    silentSettings.jwksUrl = silentUrl;
    OidcVerifier never(silentSettings, optionsWith(clock, now));
    EXPECT_EQ(never.verifyIdToken(own.sign("k1", claims), "").refusal, Refusal::UnknownKey);
    ::close(silent);
}

// Threads sharing one verifier: the first ones wait for the one fetch, tokens with made-up key
// ids fetch at most once more, and every good token is taken.
TEST_F(ProviderTokens, ManyThreadsShareOneKeySet) {
    const int64_t now = wallClock();
    OidcVerifier verifier(settingsFor(*issuer), {});
    std::string rsa = issuer->sign("rsa-1", LoopbackIssuer::claims("t", now));
    std::string ec = issuer->sign("ec-1", LoopbackIssuer::claims("t", now));
    std::string unknown = issuer->sign("rsa-unpublished", LoopbackIssuer::claims("t", now));
    std::atomic<int> accepted{0}, refused{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                const std::string& token = i % 5 == 4 ? unknown : (t + i) % 2 ? rsa : ec;
                (verifier.verifyIdToken(token, "").identity ? accepted : refused)++;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(accepted, 8 * 16);
    EXPECT_EQ(refused, 8 * 4);
    EXPECT_LE(verifier.keys()->fetches(), 2);
}

TEST_F(ProviderTokens, AccessTokensAreCheckedByTheUserInfoAddress) {
    ManualClock clock;
    OidcVerifier verifier(settingsFor(*issuer), optionsWith(clock, wallClock()));
    auto v = verifier.verifyAccessToken("good-424242");
    ASSERT_TRUE(v.identity);
    EXPECT_EQ(v.identity->subject, "424242");
    EXPECT_EQ(v.identity->name, "Name 424242");
    EXPECT_EQ(verifier.verifyAccessToken("bad-1").refusal, Refusal::Rejected);
    // A token cannot add lines to the request it rides in.
    EXPECT_EQ(verifier.verifyAccessToken("good-1\r\nX-Other: 1").refusal, Refusal::Malformed);
    auto down = settingsFor(*issuer);
    down.userInfoUrl = "http://127.0.0.1:1/userinfo";
    EXPECT_EQ(
        OidcVerifier(down, optionsWith(clock, wallClock())).verifyAccessToken("good-1").refusal,
        Refusal::Unavailable);
}

TEST(ProviderSettingsFile, RefusesSettingsThatWouldAcceptAnyonesTokens) {
    auto parsed = server::parseProviders(R"({"providers": [
        {"provider": "google.com", "issuer": ["https://accounts.google.com", "accounts.google.com"],
         "audiences": ["app.apps.googleusercontent.com"],
         "jwks": "https://www.googleapis.com/oauth2/v3/certs"},
        {"provider": "twitter.com", "userInfo": "https://api.twitter.com/2/users/me"}]})");
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed[0].issuers.size(), 2u);
    EXPECT_EQ(parsed[1].userInfoUrl, "https://api.twitter.com/2/users/me");
    for (const char* bad : {
             R"({"providers": [{"provider": "g", "jwks": "https://k.test/jwks"}]})",
             R"({"providers": [{"provider": "g", "issuer": "i", "jwks": "https://k"}]})",
             R"({"providers": [{"provider": "g", "issuer": "i", "audiences": ["a"],
                 "jwks": "file:///etc/keys"}]})",
             R"({"providers": [{"provider": "g"}]})",
             R"({"providers": [{"provider": "g", "userInfo": "https://u"},
                               {"provider": "g", "userInfo": "https://u"}]})",
             R"([1])",
         }) {
        EXPECT_THROW(server::parseProviders(bad), std::invalid_argument) << bad;
    }
}

namespace {

json signInAt(const std::string& url, const std::string& provider, const std::string& token,
              long* status = nullptr) {
    services::remote::HttpRequest r;
    r.method = "POST";
    r.url = url + "/v1/auth/signin";
    r.headers = {"Content-Type: application/json"};
    r.body = json{{"provider", provider}, {"token", token}, {"secret", ""}}.dump();
    auto answer = services::remote::perform(r);
    if (status) *status = answer.status;
    return json::parse(answer.body);
}

}  // namespace

TEST_F(ProviderTokens, TwoServersOverOneDatabaseSignAPersonInWithOneUid) {
    auto& backend = test::TestBackend::instance();
    std::string file = (backend.identityDir().parent_path() / "providers.json").string();
    std::ofstream(file) << json{{"providers",
                                 {{{"provider", "google.com"},
                                   {"issuer", LoopbackIssuer::kIssuer},
                                   {"audiences", {LoopbackIssuer::kAudience}},
                                   {"jwks", issuer->jwksUrl()}},
                                  {{"provider", "facebook.com"},
                                   {"issuer", LoopbackIssuer::kIssuer},
                                   {"audiences", {LoopbackIssuer::kAudience}},
                                   {"jwks", issuer->jwksUrl()},
                                   {"userInfo", issuer->userInfoUrl()}}}}};
    std::string a = backend.startServer({"--providers", file});
    std::string b = backend.startServer({"--providers", file});
    const int64_t now = wallClock();

    // A first sign-in of one person at both servers at once.
    json first, second;
    std::thread other([&] {
        second = signInAt(b, "google.com",
                          issuer->sign("ec-1", LoopbackIssuer::claims("person-7", now)));
    });
    first =
        signInAt(a, "google.com", issuer->sign("rsa-1", LoopbackIssuer::claims("person-7", now)));
    other.join();
    ASSERT_TRUE(first.contains("user")) << first.dump();
    ASSERT_TRUE(second.contains("user")) << second.dump();
    EXPECT_EQ(first["user"]["uid"], second["user"]["uid"]);
    EXPECT_EQ(first["user"]["displayName"], "Name person-7");
    EXPECT_EQ(first["user"]["email"], "person-7@example.org");
    EXPECT_EQ(first["user"]["providerId"], "google.com");
    // Another provider's subject of the same text is another person.
    json facebook = signInAt(a, "facebook.com", "good-person-7");
    ASSERT_TRUE(facebook.contains("user")) << facebook.dump();
    EXPECT_NE(facebook["user"]["uid"], first["user"]["uid"]);
    EXPECT_EQ(signInAt(b, "facebook.com", "good-person-7")["user"]["uid"], facebook["user"]["uid"]);
    // The server's own access token works on the other server.
    services::remote::HttpRequest read;
    read.url = b + "/v1/db/users/" + first["user"]["uid"].get<std::string>();
    read.headers = {"Authorization: Bearer " + first["accessToken"].get<std::string>()};
    EXPECT_EQ(services::remote::perform(read).status, 200);

    // Refusals tell why, as 401s.
    long status = 0;
    json refused =
        signInAt(a, "google.com",
                 issuer->hs256WithPublicKey("rsa-1", LoopbackIssuer::claims("x", now)), &status);
    EXPECT_EQ(status, 401);
    EXPECT_EQ(refused["error"], "the sign-in token's algorithm is not accepted");
    json expired = LoopbackIssuer::claims("x", now);
    expired["exp"] = now - 600;
    signInAt(a, "google.com", issuer->sign("rsa-1", expired), &status);
    EXPECT_EQ(status, 401);
    // A provider that is not configured, and the local provider's tokens on a server whose
    // local provider is on but for a provider it does not know.
    signInAt(a, "twitter.com", issuer->sign("rsa-1", LoopbackIssuer::claims("x", now)), &status);
    EXPECT_EQ(status, 401);
}

// A folder where a local identity provider kept its accounts (the server's before its
// identities moved to the database): its people keep their uids, brought in once.
TEST(LocalAccountsImport, AnOlderFoldersAccountsKeepTheirUidsOnce) {
    auto& backend = test::TestBackend::instance();
    const auto folder = backend.identityDir().parent_path() / "older-identity";
    std::string oldUid;
    {
        services::LocalIdentityProvider older(folder);
        auto token =
            older.issueToken("google.com", {"veteran", "Veteran", "veteran@example.org", "", ""});
        oldUid = older.verify(backend::Credential("google.com", token.token, ""), nullptr)->uid;
    }
    auto signIn = [&](const std::string& url) {
        auto issued = test::issueLocalToken({url}, "google.com", "veteran");
        return signInAt(url, "google.com", issued.token)["user"]["uid"].get<std::string>();
    };
    std::string a = backend.startServer({"--identity-dir", folder.string()});
    EXPECT_EQ(signIn(a), oldUid);
    // Started again over the same folder: nothing is brought in twice, nobody changes uid.
    std::string b = backend.startServer({"--identity-dir", folder.string()});
    EXPECT_EQ(signIn(b), oldUid);
    PGconn* c = PQconnectdb(backend.conninfo().c_str());
    PGresult* r = PQexec(c, "SELECT count(*) FROM quorb_identity_import");
    EXPECT_STREQ(PQgetvalue(r, 0, 0), "1");
    PQclear(r);
    PQfinish(c);
}
