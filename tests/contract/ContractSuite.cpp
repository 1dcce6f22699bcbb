// One suite of what the services' contract promises, run against the embedded services and
// against the remote ones over a quorb-server (started once for this program).
#include "backend/contract/App.h"
#include "backend/contract/Auth.h"
#include "backend/contract/Database.h"
#include "backend/contract/RemoteConfig.h"
#include "backend/contract/Storage.h"
#include "services/helpers/TempDir.h"
#include "server/helpers/TestBackend.h"
#include "services/EmbeddedServices.h"
#include "services/Json.h"
#include "services/LocalIdentityProvider.h"
#include "services/remote/Http.h"
#include "services/remote/RemoteServices.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

using namespace quorb;
using backend::DataSnapshot;
using backend::ErrorCode;
using backend::Variant;
using services::parseJson;

namespace {

// Checks one set of promises against two implementations of the services. Each test runs once per
// Kind: SetUp creates the matching Backend, which supplies client apps, sign-in tokens and the
// config source, and the test then works through the contract's types alone. Operations return
// futures, which pass through done, a wait of up to 30 seconds, before their error or result is
// read. Listener calls arrive on service threads, so Recorder stores them under a lock and the
// test waits on its condition variable. A separate test covers the remote session over a restart.
template <typename T>
const backend::Future<T>& done(const backend::Future<T>& f) {
    EXPECT_TRUE(f.wait(std::chrono::seconds(30)));
    return f;
}

// What the suite needs of an implementation besides the contract itself.
class Backend {
public:
    virtual ~Backend() = default;
    // A new client app instance over this test's data, signed in as an administrator where the
    // implementation has access rules.
    virtual std::unique_ptr<backend::App> client() = 0;
    // A client without a session.
    virtual std::unique_ptr<backend::App> anonymousClient() = 0;
    // The pair returned must be accepted by the clients of the same backend, with the account as
    // the person's id at the provider.
    virtual services::IssuedToken issue(const std::string& provider,
                                        const std::string& account) = 0;
    virtual void setConfigSource(const std::string& json) = 0;
};

// Each instance has its own temporary folder, so tests start empty and share nothing. All clients
// of one instance open the same folder and therefore see the same data. There are no access rules
// here, so a client with a session and one without are made alike.
class EmbeddedBackend : public Backend {
public:
    std::unique_ptr<backend::App> client() override { return anonymousClient(); }
    std::unique_ptr<backend::App> anonymousClient() override {
        return services::createEmbeddedApp(dir_.path());
    }
    services::IssuedToken issue(const std::string& provider, const std::string& account) override {
        // The provider works on the folder the apps use, which is what lets them recognise the
        // tokens it issues.
        services::LocalIdentityProvider idp(dir_.path());
        return idp.issueToken(provider, {account, account, account + "@example.org", "", ""});
    }
    void setConfigSource(const std::string& json) override {
        std::filesystem::create_directories(dir_ / "remote-config");
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the test calls fetch.
        std::ofstream(dir_ / "remote-config/source.json") << json;
    }

private:
    test::TempDir dir_;
};

// All instances talk to the one server of this program, so data would carry over from test to test
// without the clearing in the constructor. Clients sign in as the administrator because the server
// has access rules.
class RemoteBackend : public Backend {
public:
    RemoteBackend() {
        // Every test starts from an empty database.
        auto admin = client();
        // Removing the root empties the database only; the call is waited for so that it cannot
        // wipe what the test writes next.
        done(backend::Database::getInstance(admin.get())->getReference("/").removeValue());
    }
    std::unique_ptr<backend::App> client() override {
        auto app = anonymousClient();
        auto token = issue(test::TestBackend::kAdminProvider, test::TestBackend::kAdminAccount);
        auto f = backend::Auth::getAuth(app.get())->signInWithCredential(
            backend::GoogleAuthProvider::getCredential(token.token, ""));
        // A failed sign-in is recorded but the app is still returned, so later errors in the same
        // test may simply follow from this one.
        EXPECT_EQ(done(f).error(), 0) << f.errorMessage();
        return app;
    }
    std::unique_ptr<backend::App> anonymousClient() override {
        // The second setting is the data folder in which RemoteSession keeps its session; it stays
        // empty for these clients.
        return services::remote::createRemoteApp({test::TestBackend::instance().url(), {}});
    }
    services::IssuedToken issue(const std::string& provider, const std::string& account) override {
        return test::TestBackend::instance().issue(provider, account);
    }
    // The contract has no call that writes the config source, so this speaks HTTP directly: it
    // signs in as the administrator, takes the access token from the reply and puts the new source
    // with it.
    void setConfigSource(const std::string& json) override {
        auto token = issue(test::TestBackend::kAdminProvider, test::TestBackend::kAdminAccount);
        services::remote::HttpRequest r;
        r.method = "POST";
        r.url = test::TestBackend::instance().url() + "/v1/auth/signin";
        r.body = nlohmann::json{{"provider", "google.com"}, {"token", token.token}}.dump();
        auto session = nlohmann::json::parse(services::remote::perform(r).body);
        // The same request object is used again, so each of its four fields is set anew before the
        // second call.
        r.method = "PUT";
        r.url = test::TestBackend::instance().url() + "/v1/config";
        r.headers = {"Authorization: Bearer " + session["accessToken"].get<std::string>()};
        r.body = json;
        ASSERT_EQ(services::remote::perform(r).status, 200);
    }
};

enum class Kind { Embedded, Remote };

class Contract : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override {
        if (GetParam() == Kind::Embedded)
            backend_ = std::make_unique<EmbeddedBackend>();
        else
            backend_ = std::make_unique<RemoteBackend>();
        app = backend_->client();
    }
    void TearDown() override {
        // The app goes before the backend, because the embedded backend's folder is removed with
        // it while an app may still be using its files.
        app.reset();
        backend_.reset();
    }
    bool remote() const { return GetParam() == Kind::Remote; }

    // Pass another client to reach the same path through it; null means the test's own app.
    backend::DatabaseReference ref(const std::string& path, backend::App* on = nullptr) {
        return backend::Database::getInstance(on ? on : app.get())->getReference(path);
    }
    DataSnapshot get(const backend::Query& q) {
        auto f = q.getValue();
        EXPECT_EQ(done(f).error(), 0) << f.errorMessage();
        // After an error there is no result; an empty snapshot lets the test go on to a failed
        // check instead of a null dereference.
        return f.result() ? *f.result() : DataSnapshot();
    }
    void set(const std::string& path, const Variant& value) {
        auto f = ref(path).setValue(value);
        // ASSERT leaves only this helper, not the test that called it, so the steps after a failed
        // write still run.
        ASSERT_EQ(done(f).error(), 0) << path << ": " << f.errorMessage();
    }
    static std::vector<std::string> keysOf(const DataSnapshot& s) {
        std::vector<std::string> keys;
        for (const auto& c : s.children()) keys.push_back(c.key());
        return keys;
    }

    std::unique_ptr<Backend> backend_;
    std::unique_ptr<backend::App> app;
};

// Records what a listener is told.
class Recorder : public backend::ValueListener {
public:
    // Called on a service thread while the test thread waits, hence the lock around both vectors.
    // The thread id is kept so that a test can check where the call came from.
    void OnValueChanged(const DataSnapshot& s) override {
        std::lock_guard lock(mutex);
        values.push_back(s.value());
        threads.push_back(std::this_thread::get_id());
        changed.notify_all();
    }
    void OnCancelled(int error, const std::string&) override {
        std::lock_guard lock(mutex);
        cancelled = error;
        changed.notify_all();
    }
    // Returns true as soon as at least this many values are there. A test that needs an exact
    // number has to compare the size itself.
    bool waitFor(size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10),
                                [&] { return values.size() >= count; });
    }
    // Listeners may be told once for changes that come close together: they always end on the
    // latest value.
    bool waitForLast(const Variant& value) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10),
                                [&] { return !values.empty() && values.back() == value; });
    }
    // An error of 0 stands for "not cancelled", so this relies on cancellations carrying a nonzero
    // code.
    bool waitCancelled() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return cancelled != 0; });
    }
    // Returns a copy, so the test can look at the values without the lock while more may arrive.
    std::vector<Variant> snapshot() {
        std::lock_guard lock(mutex);
        return values;
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Variant> values;
    std::vector<std::thread::id> threads;
    int cancelled = 0;
};

}  // namespace

TEST_P(Contract, WritesReadBackWithTheTreeRules) {
    set("/tags/K", parseJson(R"({"tag":"abc","counter":3,"ratio":0.5,"enabled":true,
                               "links":{"L2":{"url":"b"},"L1":{"url":"a"}},"empty":{}})"));
    auto tag = get(ref("/tags/K"));
    EXPECT_EQ(tag.key(), "K");
    EXPECT_EQ(tag.child("tag").value(), Variant("abc"));
    EXPECT_EQ(tag.child("counter").value(), Variant(3));
    EXPECT_EQ(tag.child("ratio").value(), Variant(0.5));
    EXPECT_EQ(tag.child("enabled").value(), Variant(true));
    // A map without children is the same as nothing, so it leaves no node behind.
    EXPECT_FALSE(tag.hasChild("empty"));
    // Written as L2, L1 but read as L1, L2: children come back by key, not in the order of
    // writing.
    EXPECT_EQ(keysOf(tag.child("links")), (std::vector<std::string>{"L1", "L2"}));

    set("/tags/K/tag/deeper", "x");
    // A write below a text turns that text into a node with children; the old "abc" is gone.
    EXPECT_EQ(get(ref("/tags/K/tag")).child("deeper").value(), Variant("x"));
    set("/tags/K/links", 5);
    // The other way round, a plain value written over a node removes everything below it.
    EXPECT_FALSE(get(ref("/tags/K/links/L1")).exists());
    set("/tags/K/counter", Variant());
    EXPECT_FALSE(get(ref("/tags/K")).hasChild("counter"));
    set("/tags/K/links", Variant::List{});
    EXPECT_FALSE(get(ref("/tags/K")).hasChild("links"));
    set("/list", Variant::List{"a", "b"});
    EXPECT_EQ(get(ref("/list")).value(), Variant(Variant::List{"a", "b"}));
    set("/list/1", "c");
    // List items are children with the keys 0 and 1, so writing to "/list/1" changes the second
    // item and the node still reads as a list.
    EXPECT_EQ(get(ref("/list")).value(), Variant(Variant::List{"a", "c"}));
    EXPECT_EQ(get(ref("/")).childrenCount(), 2u);
    ASSERT_EQ(done(ref("/tags/K").removeValue()).error(), 0);
    EXPECT_FALSE(get(ref("/tags/K")).exists());
}

TEST_P(Contract, ChildrenComeInKeyOrder) {
    set("/order", parseJson(R"({"b":1,"10":1,"2":1,"a":1,"-1":1,"01":1,"B":1})"));
    // Whole numbers come first, by value: -1, 2, 10. The rest follow in byte order, where capitals
    // precede small letters. "01" sorts among the texts because of its leading zero.
    EXPECT_EQ(keysOf(get(ref("/order"))),
              (std::vector<std::string>{"-1", "2", "10", "01", "B", "a", "b"}));
}

TEST_P(Contract, RefusedKeysAndDepthWriteNothing) {
    std::string deep = "/d";
    // Makes a path of 33 keys, "d" and 32 times "k", which is too deep to be accepted.
    for (int i = 0; i < 32; ++i) deep += "/k";
    struct Case {
        std::string path;
        Variant value;
    } cases[] = {
        {"/a.b", 1},
        {"/a#", 1},
        {"/a$", 1},
        {"/a[0]", 1},
        {"/ctl\x01", 1},
        {deep, 1},
        {"/ok", Variant::Map{{"bad/key", 1}}},
        {"/ok", Variant::Map{{"x.y", 1}, {"fine", 2}}},
    };
    for (const auto& c : cases) {
        auto f = ref(c.path).setValue(c.value);
        EXPECT_EQ(done(f).error(), toInt(ErrorCode::InvalidPath)) << c.path << f.errorMessage();
    }
    // One refused key stops the whole write: the valid "fine" next to "x.y" must not have been
    // stored either.
    EXPECT_FALSE(get(ref("/")).exists());
    EXPECT_NE(done(ref("/a.b").getValue()).error(), 0);
}

TEST_P(Contract, PushedChildrenListInCreationOrder) {
    auto list = ref("/history");
    std::vector<std::string> pushed;
    // The writes are not waited for, so the read below also needs one client's requests to take
    // effect in the order they were made.
    for (int i = 0; i < 30; ++i) {
        auto child = list.push();
        pushed.push_back(child.key());
        child.setValue(Variant::Map{{"n", i}, {"userObjectId", "u1"}});
    }
    EXPECT_EQ(keysOf(get(list)), pushed);
    // All 30 children have the same userObjectId; among equal values the key decides, which keeps
    // the order of creation.
    EXPECT_EQ(keysOf(get(list.orderByChild("userObjectId").equalTo("u1"))), pushed);
}

TEST_P(Contract, EqualityQueriesFindTheMatchingChildrenInKeyOrder) {
    set("/tags", parseJson(R"({
    "k3": {"tag": "abe", "ownerKey": "u1", "aliases": "abc"},
    "k1": {"tag": "abc", "ownerKey": "u2", "aliases": "x,y"},
    "k2": {"tag": "abcd", "ownerKey": "u1", "aliases": "abc"},
    "k4": {"tag": 7, "ownerKey": "u3"},
    "k5": {"nested": {"tag": "abc"}}
  })"));
    auto tags = ref("/tags");
    // Only the exact text directly under the child counts: "abcd" is no match, and neither is the
    // "abc" that k5 holds one level deeper.
    EXPECT_EQ(keysOf(get(tags.orderByChild("tag").equalTo("abc"))),
              (std::vector<std::string>{"k1"}));
    EXPECT_EQ(keysOf(get(tags.orderByChild("ownerKey").equalTo("u1"))),
              (std::vector<std::string>{"k2", "k3"}));
    EXPECT_EQ(keysOf(get(tags.orderByChild("aliases").equalTo("abc"))),
              (std::vector<std::string>{"k2", "k3"}));
    // "x,y" is compared as one text and not split at the comma.
    EXPECT_FALSE(get(tags.orderByChild("aliases").equalTo("y")).exists());
    EXPECT_FALSE(get(tags.orderByChild("tag").equalTo("ABC")).exists());
    // Types must match as well: k4 holds the number 7, not the text "7".
    EXPECT_FALSE(get(tags.orderByChild("tag").equalTo("7")).exists());
    auto found = get(tags.orderByChild("tag").equalTo("abcd"));
    // The answer keeps the key of the list that was asked, with the matches as its children, so a
    // caller has to go one level down to reach a tag.
    EXPECT_EQ(found.key(), "tags");
    EXPECT_EQ(found.child("k2/ownerKey").value(), Variant("u1"));
}

TEST_P(Contract, ListenersAreToldOnAttachAndOnEveryChangeOnAServiceThread) {
    Recorder tag, query, absent;
    set("/tags/K", Variant::Map{{"tag", "abc"}, {"counter", 1}});
    ref("/tags/K").addValueListener(&tag);
    ref("/tags").orderByChild("tag").equalTo("new").addValueListener(&query);
    ref("/nothing").addValueListener(&absent);
    // Waiting for the first call of each listener before any change keeps the numbering clear:
    // entry 0 is the state on attaching.
    ASSERT_TRUE(tag.waitFor(1));
    ASSERT_TRUE(query.waitFor(1));
    ASSERT_TRUE(absent.waitFor(1));
    // A query without matches gives an empty node, while a path that holds nothing gives null.
    EXPECT_TRUE(query.snapshot()[0].isEmptyNode());
    EXPECT_TRUE(absent.snapshot()[0].isNull());

    set("/tags/K/counter", 2);  // inside: told
    ASSERT_TRUE(tag.waitFor(2));
    set("/other", 1);                              // elsewhere: not told
    set("/tags/K/counter", 2);                     // same value: not told
    set("/tags/N", Variant::Map{{"tag", "new"}});  // the query now matches
    ASSERT_TRUE(query.waitFor(2));
    set("/tags/K/marker", 1);  // told after all the above: nothing came between
    ASSERT_TRUE(tag.waitFor(3));
    auto told = tag.snapshot();
    // The marker write serves as a fence. Had the write elsewhere or the repeated 2 been reported,
    // there would be more than three entries, or entry 2 would not hold the marker.
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[1]["counter"], Variant(2));
    EXPECT_FALSE(told[1].mapValue().count("marker"));
    EXPECT_EQ(told[2]["marker"], Variant(1));
    EXPECT_EQ(query.snapshot()[1]["N"]["tag"], Variant("new"));
    set("/nothing", 1);
    ASSERT_TRUE(absent.waitFor(2));
    EXPECT_EQ(absent.snapshot().size(), 2u);
    for (auto id : tag.threads) EXPECT_NE(id, std::this_thread::get_id());

    // After the removal the counter changes to 3. A new listener sees that value at once, while
    // the removed one stays at three entries.
    ref("/tags/K").removeValueListener(&tag);
    set("/tags/K/counter", 3);
    Recorder later;
    ref("/tags/K").addValueListener(&later);
    ASSERT_TRUE(later.waitFor(1));
    EXPECT_EQ(later.snapshot()[0]["counter"], Variant(3));
    EXPECT_EQ(tag.snapshot().size(), 3u);

    Recorder refused;
    ref("/bad.key").addValueListener(&refused);
    // A listener on a refused path gets an error instead of a value.
    ASSERT_TRUE(refused.waitCancelled());
    EXPECT_EQ(refused.cancelled, toInt(ErrorCode::InvalidPath));
    ref("/tags/K").removeValueListener(&later);
    ref("/nothing").removeValueListener(&absent);
    ref("/tags").orderByChild("tag").equalTo("new").removeValueListener(&query);
}

TEST_P(Contract, AListenerMayRemoveItselfWhileItIsTold) {
    struct SelfRemoving : backend::ValueListener {
        backend::DatabaseReference ref;
        std::atomic<int> calls{0};
        void OnValueChanged(const DataSnapshot&) override {
            ++calls;
            // Removing from inside the call must neither block nor lead to another call.
            ref.removeValueListener(this);
        }
        void OnCancelled(int, const std::string&) override {}
    } listener;
    listener.ref = ref("/x");
    listener.ref.addValueListener(&listener);
    Recorder witness;
    ref("/x").addValueListener(&witness);
    ASSERT_TRUE(witness.waitFor(1));
    set("/x", 1);
    set("/x", 2);
    // The witness may be told once for both writes, so the test waits for the final value and not
    // for a number of calls. By then both changes have been through the listeners.
    ASSERT_TRUE(witness.waitForLast(Variant(2)));
    ref("/x").removeValueListener(&witness);
    EXPECT_EQ(listener.calls.load(), 1);
}

TEST_P(Contract, ChangesOfAnotherClientReachListeners) {
    Recorder recorder;
    ref("/shared").addValueListener(&recorder);
    ASSERT_TRUE(recorder.waitFor(1));
    // The second client comes from the same backend and so works on the same data, through an app
    // of its own.
    auto other = backend_->client();
    ASSERT_EQ(done(ref("/shared/v", other.get()).setValue("hi")).error(), 0);
    ASSERT_TRUE(recorder.waitFor(2));
    EXPECT_EQ(recorder.snapshot()[1]["v"], Variant("hi"));
    ref("/shared").removeValueListener(&recorder);
}

TEST_P(Contract, CounterRaisedFromEightThreadsEndsExact) {
    set("/tags/K", Variant::Map{{"tag", "counted"}, {"counter", 5}});
    // May run again when another writer gets in between, so it works only from the value it is
    // handed and touches nothing outside.
    auto increment = [](backend::MutableData& data) {
        auto n = data.value().toInt64();
        if (!n) return backend::TransactionResult::Abort;
        data.setValue(*n + 1);
        return backend::TransactionResult::Commit;
    };
    constexpr int kThreads = 8, kEach = 50;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    std::vector<std::unique_ptr<backend::App>> clients;
    for (int t = 0; t < kThreads; ++t) clients.push_back(backend_->client());
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::vector<backend::Future<DataSnapshot>> futures;
            // All 50 transactions of a thread are started before the first is waited for, so they
            // overlap within a client as well as between the eight clients.
            for (int i = 0; i < kEach; ++i)
                futures.push_back(
                    ref("/tags/K/counter", clients[t].get()).runTransaction(increment));
            for (auto& f : futures) {
                if (!f.wait(std::chrono::seconds(60)) || f.error() != 0) ++failures;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    // 5 + 8 * 50 gives 405; a single lost update would leave less.
    EXPECT_EQ(get(ref("/tags/K/counter")).value(), Variant(5 + kThreads * kEach));
}

TEST_P(Contract, AbortedTransactionWritesNothingAndNumericTextsCount) {
    set("/tags/K/shared", "not a number");
    // toInt64 gives nothing for a missing value or for text that is no number, and the transaction
    // then aborts. The text "41" does convert, so it is raised and stored as the number 42.
    auto abort = [](backend::MutableData& d) {
        if (!d.value().toInt64()) return backend::TransactionResult::Abort;
        d.setValue(*d.value().toInt64() + 1);
        return backend::TransactionResult::Commit;
    };
    EXPECT_EQ(done(ref("/tags/K/missing").runTransaction(abort)).error(),
              toInt(ErrorCode::TransactionAborted));
    EXPECT_EQ(done(ref("/tags/K/shared").runTransaction(abort)).error(),
              toInt(ErrorCode::TransactionAborted));
    EXPECT_FALSE(get(ref("/tags/K")).hasChild("missing"));
    set("/tags/K/shared", "41");
    auto g = ref("/tags/K/shared").runTransaction(abort);
    ASSERT_EQ(done(g).error(), 0) << g.errorMessage();
    EXPECT_EQ(g.result()->value(), Variant(42));
    EXPECT_EQ(get(ref("/tags/K/shared")).value(), Variant(42));
}

TEST_P(Contract, TransactionRunsAgainWhenTheValueChangedMeanwhile) {
    set("/c", 10);
    auto other = backend_->client();
    auto otherRef = ref("/c", other.get());
    std::vector<int64_t> seen;
    auto f = ref("/c").runTransaction([&](backend::MutableData& d) {
        seen.push_back(d.value().int64Value());
        // Waiting here makes sure the 100 is stored before this run tries to commit its 20. The
        // size check keeps the second run from interfering again, or the transaction would go on
        // repeating.
        if (seen.size() == 1) otherRef.setValue(100).wait();  // another writer gets in first
        d.setValue(d.value().int64Value() * 2);
        return backend::TransactionResult::Commit;
    });
    ASSERT_EQ(done(f).error(), 0) << f.errorMessage();
    EXPECT_EQ(seen, (std::vector<int64_t>{10, 100}));
    // The second run starts from the new value: 100 * 2 gives 200, and the 20 from the first run
    // is dropped.
    EXPECT_EQ(f.result()->value(), Variant(200));
    EXPECT_EQ(get(ref("/c")).value(), Variant(200));
}

TEST_P(Contract, SignInChecksTheTokenAndTellsListeners) {
    auto client = backend_->anonymousClient();
    auto* auth = backend::Auth::getAuth(client.get());
    struct States : backend::AuthStateListener {
        void OnAuthStateChanged(backend::Auth* a) override {
            std::lock_guard lock(m);
            auto u = a->currentUser();
            // An empty text records the signed-out state.
            seen.push_back(u ? u->uid() : "");
            cv.notify_all();
        }
        bool waitFor(size_t n) {
            std::unique_lock lock(m);
            return cv.wait_for(lock, std::chrono::seconds(10), [&] { return seen.size() >= n; });
        }
        std::mutex m;
        std::condition_variable cv;
        std::vector<std::string> seen;
    } states;
    auth->addAuthStateListener(&states);
    // Attaching alone produces the first call, here with nobody signed in.
    ASSERT_TRUE(states.waitFor(1));
    EXPECT_FALSE(auth->currentUser());

    auto bad = auth->signInWithCredential(backend::GoogleAuthProvider::getCredential("guess", ""));
    EXPECT_EQ(done(bad).error(), toInt(ErrorCode::InvalidCredential));
    auto token = backend_->issue("twitter.com", "dana");
    // A Twitter credential has two parts, and a valid token with the wrong secret must be refused
    // like an unknown token.
    auto wrongSecret = auth->signInWithCredential(
        backend::TwitterAuthProvider::getCredential(token.token, "not the secret"));
    EXPECT_EQ(done(wrongSecret).error(), toInt(ErrorCode::InvalidCredential));
    EXPECT_FALSE(auth->currentUser());

    auto f = auth->signInWithCredential(
        backend::TwitterAuthProvider::getCredential(token.token, token.secret));
    ASSERT_EQ(done(f).error(), 0) << f.errorMessage();
    auto user = auth->currentUser();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->displayName(), "dana");
    EXPECT_EQ(user->providerId(), "twitter.com");
    ASSERT_EQ(user->providerData().size(), 1u);
    EXPECT_EQ(user->providerData()[0].uid, "dana");
    ASSERT_TRUE(states.waitFor(2));
    auth->signOut();
    EXPECT_FALSE(auth->currentUser());
    // The sign-out call has to arrive before the listener is removed, or the third entry might be
    // missing.
    ASSERT_TRUE(states.waitFor(3));
    auth->removeAuthStateListener(&states);
    std::lock_guard lock(states.m);
    // Exactly three entries: attaching, signing in, signing out. The two refused attempts must not
    // have told the listener anything.
    EXPECT_EQ(states.seen, (std::vector<std::string>{"", user->uid(), ""}));
}

TEST_P(Contract, StoragePutGetAndDeleteThroughTheDownloadAddress) {
    auto* storage = backend::Storage::getInstance(app.get());
    std::vector<uint8_t> picture(5000);
    // The factor makes the bytes differ from their neighbours, and the cast wraps them at 256:
    // index 37 gives 259, stored as 3.
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i * 7);
    auto put =
        storage->getReference().child("tags/K1.png").putBytes(picture.data(), picture.size());
    ASSERT_EQ(done(put).error(), 0) << put.errorMessage();
    EXPECT_EQ(put.result()->sizeBytes, 5000);
    EXPECT_EQ(put.result()->name, "K1.png");
    EXPECT_NE(put.result()->downloadUrl.find(storage->bucketHost()), std::string::npos);

    // The address from the upload leads back to the same object, so an app can store just the
    // address and still read or delete the picture.
    auto ref = storage->getReferenceFromUrl(put.result()->downloadUrl);
    ASSERT_TRUE(ref.isValid());
    EXPECT_EQ(ref.fullPath(), "tags/K1.png");
    std::vector<uint8_t> buffer(1 << 16, 0);
    auto got = ref.getBytes(buffer.data(), buffer.size());
    ASSERT_EQ(done(got).error(), 0) << got.errorMessage();
    // The buffer is larger than the picture; the result tells how many of its bytes were filled.
    ASSERT_EQ(*got.result(), 5000u);
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), buffer.begin()));
    // One byte too short for the 5000. The read has to fail as a whole and not deliver a part, so
    // the first byte must still be the filler.
    std::vector<uint8_t> small(4999, 0xAA);
    EXPECT_EQ(done(ref.getBytes(small.data(), small.size())).error(),
              toInt(ErrorCode::BufferTooSmall));
    EXPECT_EQ(small[0], 0xAA);
    auto meta = ref.getMetadata();
    ASSERT_EQ(done(meta).error(), 0);
    EXPECT_EQ(meta.result()->sizeBytes, 5000);

    ASSERT_EQ(done(ref.deleteObject()).error(), 0);
    EXPECT_EQ(done(ref.getBytes(buffer.data(), buffer.size())).error(), toInt(ErrorCode::NotFound));
    // An address on a host that is not this storage's gives an invalid reference instead of one
    // that fails later.
    EXPECT_FALSE(storage->getReferenceFromUrl("https://elsewhere.example.org/o/x").isValid());
    EXPECT_EQ(done(storage->getReference("tags/../escape").putBytes("x", 1)).error(),
              toInt(ErrorCode::InvalidPath));
}

TEST_P(Contract, ConfigValuesTakeEffectWhenActivated) {
    auto* rc = backend::RemoteConfig::initialize(app.get());
    // Before anything is fetched and activated, a flag reads as false.
    EXPECT_FALSE(rc->getBoolean("create_enabled"));
    backend_->setConfigSource(R"({"create_enabled": true, "flag_text": "YES", "zero": 0})");
    ASSERT_EQ(done(rc->fetch()).error(), 0);
    EXPECT_FALSE(rc->getBoolean("create_enabled"));  // fetched, not yet active
    EXPECT_TRUE(rc->activateFetched());
    EXPECT_TRUE(rc->getBoolean("create_enabled"));
    // The text "YES" counts as true and the number 0 as false; a key that is not there reads as
    // false too.
    EXPECT_TRUE(rc->getBoolean("flag_text"));
    EXPECT_FALSE(rc->getBoolean("zero"));
    EXPECT_FALSE(rc->getBoolean("missing"));
    // Nothing was fetched since the last activation, so there is nothing new to activate and the
    // answer is false.
    EXPECT_FALSE(rc->activateFetched());
}

INSTANTIATE_TEST_SUITE_P(Services, Contract, ::testing::Values(Kind::Embedded, Kind::Remote),
                         [](const auto& info) {
                             // Gives the tests readable endings, such as
                             // ChildrenComeInKeyOrder/Remote, in place of the index 0 or 1.
                             return info.param == Kind::Embedded ? "Embedded" : "Remote";
                         });

// The remote sign-in keeps its session across restarts as the embedded one does: the refresh
// token in the data folder gives the next instance a new access token.
TEST(RemoteSession, SurvivesARestartThroughTheRefreshToken) {
    test::TempDir dir;
    auto& server = test::TestBackend::instance();
    std::string uid;
    {
        // This app lives only until the end of the block; destroying it and creating another over
        // the same folder stands for a restart.
        auto app = services::remote::createRemoteApp({server.url(), dir.path()});
        auto token = server.issue("google.com", "erin");
        auto f = backend::Auth::getAuth(app.get())->signInWithCredential(
            backend::GoogleAuthProvider::getCredential(token.token, ""));
        ASSERT_EQ(done(f).error(), 0) << f.errorMessage();
        uid = f.result()->uid();
    }
    // The file holds what is needed to renew the session, so other accounts on the machine must
    // not be able to read it.
    EXPECT_EQ(std::filesystem::status(dir / "remote-session.json").permissions() &
                  std::filesystem::perms::others_read,
              std::filesystem::perms::none);
    auto app = services::remote::createRemoteApp({server.url(), dir.path()});
    // The user has to be there as soon as the app exists, without a new sign-in.
    auto user = backend::Auth::getAuth(app.get())->currentUser();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->uid(), uid);
    // Goes beyond the remembered user: the server must also accept a write from the restored
    // session.
    auto write = backend::Database::getInstance(app.get())
                     ->getReference("/users/" + uid + "/name")
                     .setValue("Erin");
    EXPECT_EQ(done(write).error(), 0) << write.errorMessage();
    backend::Auth::getAuth(app.get())->signOut();
    // Signing out removes the file, so the next start has no session to pick up.
    EXPECT_FALSE(std::filesystem::exists(dir / "remote-session.json"));
}
