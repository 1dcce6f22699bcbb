#include "backend/contract/App.h"
#include "backend/contract/Database.h"
#include "helpers/TempDir.h"
#include "services/EmbeddedDatabase.h"
#include "services/EmbeddedServices.h"
#include "services/FaultInjector.h"
#include "services/Json.h"
#include "services/PushKeyGenerator.h"
#include "services/TreeStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace quorb;
using backend::DataSnapshot;
using backend::ErrorCode;
using backend::Variant;
using services::parseJson;

namespace {

class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override { app = services::createEmbeddedApp(dir.path()); }

    backend::DatabaseReference ref(const std::string& path) {
        return backend::Database::getInstance(app.get())->getReference(path);
    }
    DataSnapshot get(const backend::Query& q) {
        auto f = q.getValue();
        EXPECT_TRUE(f.wait());
        EXPECT_EQ(f.error(), 0) << f.errorMessage();
        return f.result() ? *f.result() : DataSnapshot();
    }
    void set(const std::string& path, const Variant& value) {
        auto f = ref(path).setValue(value);
        ASSERT_TRUE(f.wait());
        ASSERT_EQ(f.error(), 0) << f.errorMessage();
    }
    std::vector<std::string> keysOf(const DataSnapshot& s) {
        std::vector<std::string> keys;
        for (const auto& c : s.children()) keys.push_back(c.key());
        return keys;
    }

    test::TempDir dir;
    std::unique_ptr<backend::App> app;
};

// Records what a listener is told, and on which thread.
class Recorder : public backend::ValueListener {
public:
    void OnValueChanged(const DataSnapshot& s) override {
        std::lock_guard lock(mutex);
        values.push_back(s.value());
        threads.push_back(std::this_thread::get_id());
        changed.notify_all();
    }
    void OnCancelled(int error, const std::string& message) override {
        std::lock_guard lock(mutex);
        cancelled = error;
        changed.notify_all();
    }
    bool waitFor(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return values.size() >= count; });
    }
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

TEST_F(DatabaseTest, WritesReadBackWithTheTreeRules) {
    set("/tags/K", parseJson(R"({"tag":"abc","counter":3,"ratio":0.5,"enabled":true,
                               "links":{"L2":{"url":"b"},"L1":{"url":"a"}},"empty":{}})"));
    auto tag = get(ref("/tags/K"));
    EXPECT_EQ(tag.key(), "K");
    EXPECT_EQ(tag.child("tag").value(), Variant("abc"));
    EXPECT_EQ(tag.child("counter").value(), Variant(3));
    EXPECT_EQ(tag.child("ratio").value(), Variant(0.5));
    EXPECT_EQ(tag.child("enabled").value(), Variant(true));
    EXPECT_FALSE(tag.hasChild("empty"));  // an empty map is no node
    EXPECT_EQ(keysOf(tag.child("links")), (std::vector<std::string>{"L1", "L2"}));

    // A plain value replaced by a subtree, and the other way round.
    set("/tags/K/tag/deeper", "x");
    EXPECT_EQ(get(ref("/tags/K/tag")).child("deeper").value(), Variant("x"));
    set("/tags/K/links", 5);
    EXPECT_EQ(get(ref("/tags/K/links/L1")).exists(), false);
    // Null removes; an empty list is no node; a list reads back as a list.
    set("/tags/K/counter", Variant());
    EXPECT_FALSE(get(ref("/tags/K")).hasChild("counter"));
    set("/tags/K/links", Variant::List{});
    EXPECT_FALSE(get(ref("/tags/K")).hasChild("links"));
    set("/list", Variant::List{"a", "b"});
    EXPECT_EQ(get(ref("/list")).value(), Variant(Variant::List{"a", "b"}));
    ASSERT_EQ(get(ref("/")).childrenCount(), 2u);
}

TEST_F(DatabaseTest, ChildrenComeInKeyOrder) {
    set("/order", parseJson(R"({"b":1,"10":1,"2":1,"a":1,"-1":1,"01":1,"B":1})"));
    EXPECT_EQ(keysOf(get(ref("/order"))),
              (std::vector<std::string>{"-1", "2", "10", "01", "B", "a", "b"}));
}

TEST_F(DatabaseTest, RefusedKeysAndDepthWriteNothing) {
    std::string deep = "/d";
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
        {"/latin1-\xe9t\xe9", 1},  // not UTF-8: export would merge it with other such keys
        {"/overlong-\xc0\xaf", 1},
        {"/surrogate-\xed\xa0\x80", 1},
        {"/cut-\xe2\x82", 1},
        {deep, 1},
        {"/ok", Variant::Map{{"bad/key", 1}}},
        {"/ok", Variant::Map{{"x.y", 1}, {"fine", 2}}},
        {"/ok", Variant::Map{{"\xff", 1}}},
    };
    for (const auto& c : cases) {
        auto f = ref(c.path).setValue(c.value);
        ASSERT_TRUE(f.wait());
        EXPECT_EQ(f.error(), toInt(ErrorCode::InvalidPath)) << c.path;
    }
    EXPECT_FALSE(get(ref("/")).exists());
    set("/ok/caf\xc3\xa9-\xf0\x9f\x98\x80", 1);  // UTF-8 of two and four bytes is fine
    EXPECT_EQ(get(ref("/ok")).value().mapValue().size(), 1u);
    auto read = ref("/a.b").getValue();
    ASSERT_TRUE(read.wait());
    EXPECT_NE(read.error(), 0);
}

TEST(PushKeys, SortInCreationOrderAlsoWithinOneMillisecond) {
    services::PushKeyGenerator gen;
    std::vector<std::string> keys;
    for (int i = 0; i < 500; ++i) keys.push_back(gen.next(1766462400000));  // one millisecond
    for (int i = 0; i < 500; ++i) keys.push_back(gen.next(1766462400001 + i / 7));
    keys.push_back(gen.next());
    for (const auto& k : keys) ASSERT_EQ(k.size(), 20u);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
}

TEST_F(DatabaseTest, PushedChildrenListInCreationOrder) {
    auto list = ref("/history");
    std::vector<std::string> pushed;
    for (int i = 0; i < 50; ++i) {
        auto child = list.push();
        pushed.push_back(child.key());
        child.setValue(Variant::Map{{"n", i}});
    }
    EXPECT_EQ(keysOf(get(list)), pushed);
}

TEST_F(DatabaseTest, EqualityQueriesFindTheMatchingChildrenInKeyOrder) {
    set("/tags", parseJson(R"({
    "k3": {"tag": "abc", "ownerKey": "u1", "aliases": "x"},
    "k1": {"tag": "abc", "ownerKey": "u2", "aliases": "x,y"},
    "k2": {"tag": "abcd", "ownerKey": "u1", "aliases": "abc"},
    "k4": {"tag": 7, "ownerKey": "u3"},
    "k5": {"nested": {"tag": "abc"}}
  })"));
    auto tags = ref("/tags");
    EXPECT_EQ(keysOf(get(tags.orderByChild("tag").equalTo("abc"))),
              (std::vector<std::string>{"k1", "k3"}));
    EXPECT_EQ(keysOf(get(tags.orderByChild("ownerKey").equalTo("u1"))),
              (std::vector<std::string>{"k2", "k3"}));
    EXPECT_EQ(keysOf(get(tags.orderByChild("aliases").equalTo("abc"))),
              (std::vector<std::string>{"k2"}));
    // Whole text only, case-sensitive, and a number is not its text.
    EXPECT_FALSE(get(tags.orderByChild("aliases").equalTo("y")).exists());
    EXPECT_FALSE(get(tags.orderByChild("tag").equalTo("ABC")).exists());
    EXPECT_FALSE(get(tags.orderByChild("tag").equalTo("7")).exists());
    auto found = get(tags.orderByChild("tag").equalTo("abcd"));
    EXPECT_EQ(found.key(), "tags");
    EXPECT_EQ(found.child("k2/ownerKey").value(), Variant("u1"));
}

TEST(TreeStoreTest, ChildEqualityLookupUsesTheIndex) {
    test::TempDir dir;
    services::TreeStore store(dir / "db.sqlite");
    std::string plan = store.queryPlan();
    EXPECT_NE(plan.find("record_tags_tag"), std::string::npos) << plan;
    EXPECT_EQ(plan.find("SCAN"), std::string::npos) << plan;
}

TEST_F(DatabaseTest, ListenersAreToldOnAttachAndOnEveryChangeOnAServiceThread) {
    Recorder tag, query, absent;
    auto tags = ref("/tags");
    set("/tags/K", Variant::Map{{"tag", "abc"}, {"counter", 1}});
    ref("/tags/K").addValueListener(&tag);
    tags.orderByChild("tag").equalTo("new").addValueListener(&query);
    ref("/nothing").addValueListener(&absent);
    ASSERT_TRUE(tag.waitFor(1));
    ASSERT_TRUE(query.waitFor(1));
    ASSERT_TRUE(absent.waitFor(1));
    EXPECT_TRUE(query.snapshot()[0].isEmptyNode());
    EXPECT_TRUE(absent.snapshot()[0].isNull());

    set("/tags/K/counter", 2);                     // inside: told
    set("/other", 1);                              // elsewhere: not told
    set("/tags/K/counter", 2);                     // same value: not told
    set("/tags/N", Variant::Map{{"tag", "new"}});  // the query now matches
    ASSERT_TRUE(tag.waitFor(2));
    ASSERT_TRUE(query.waitFor(2));
    static_cast<services::EmbeddedDatabase*>(app->database())->waitIdle();
    EXPECT_EQ(tag.snapshot().size(), 2u);
    EXPECT_EQ(tag.snapshot()[1]["counter"], Variant(2));
    EXPECT_EQ(query.snapshot()[1]["N"]["tag"], Variant("new"));
    EXPECT_EQ(absent.snapshot().size(), 1u);
    for (auto id : tag.threads) EXPECT_NE(id, std::this_thread::get_id());

    ref("/tags/K").removeValueListener(&tag);
    set("/tags/K/counter", 3);
    static_cast<services::EmbeddedDatabase*>(app->database())->waitIdle();
    EXPECT_EQ(tag.snapshot().size(), 2u);

    Recorder refused;
    ref("/bad.key").addValueListener(&refused);
    static_cast<services::EmbeddedDatabase*>(app->database())->waitIdle();
    EXPECT_EQ(refused.cancelled, toInt(ErrorCode::InvalidPath));
    ref("/nothing").removeValueListener(&absent);
    tags.orderByChild("tag").equalTo("new").removeValueListener(&query);
}

TEST_F(DatabaseTest, ACompletionNeverRunsInsideTheCallersCall) {
    std::atomic<bool> ran{false};
    std::thread::id caller = std::this_thread::get_id(), ranOn;
    std::mutex m;
    auto f = ref("/x").setValue(1);
    f.wait();
    f.onCompletion([&](const backend::Future<void>&) {
        std::lock_guard lock(m);
        ranOn = std::this_thread::get_id();
        ran = true;
    });
    static_cast<services::EmbeddedDatabase*>(app->database())->waitIdle();
    ASSERT_TRUE(ran);
    std::lock_guard lock(m);
    EXPECT_NE(ranOn, caller);
}

TEST_F(DatabaseTest, ChangesOfAnotherConnectionReachListeners) {
    Recorder recorder;
    ref("/shared").addValueListener(&recorder);
    ASSERT_TRUE(recorder.waitFor(1));
    auto other = services::createEmbeddedApp(dir.path());
    auto f = backend::Database::getInstance(other.get())->getReference("/shared/v").setValue("hi");
    ASSERT_TRUE(f.wait());
    ASSERT_TRUE(recorder.waitFor(2, std::chrono::milliseconds(1000)));
    EXPECT_EQ(recorder.snapshot()[1]["v"], Variant("hi"));
    ref("/shared").removeValueListener(&recorder);
}

TEST_F(DatabaseTest, CounterRaisedFromEightThreadsEndsExact) {
    set("/tags/K/counter", 5);
    std::atomic<int> calls{0};
    auto increment = [&](backend::MutableData& data) {
        ++calls;
        auto n = data.value().toInt64();
        if (!n) return backend::TransactionResult::Abort;
        data.setValue(*n + 1);
        return backend::TransactionResult::Commit;
    };
    constexpr int kThreads = 8, kEach = 1000;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            std::vector<backend::Future<DataSnapshot>> futures;
            for (int i = 0; i < kEach; ++i)
                futures.push_back(ref("/tags/K/counter").runTransaction(increment));
            for (auto& f : futures) {
                if (!f.wait(std::chrono::seconds(60)) || f.error() != 0) ++failures;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(get(ref("/tags/K/counter")).value(), Variant(5 + kThreads * kEach));
    EXPECT_GE(calls.load(), kThreads * kEach);
}

TEST_F(DatabaseTest, AbortedTransactionWritesNothing) {
    set("/tags/K/shared", "not a number");
    auto f = ref("/tags/K/missing").runTransaction([](backend::MutableData& d) {
        if (!d.value().toInt64()) return backend::TransactionResult::Abort;
        d.setValue(1);
        return backend::TransactionResult::Commit;
    });
    ASSERT_TRUE(f.wait());
    EXPECT_EQ(f.error(), toInt(ErrorCode::TransactionAborted));
    EXPECT_FALSE(get(ref("/tags/K")).hasChild("missing"));
    // Numeric texts convert.
    set("/tags/K/shared", "41");
    auto g = ref("/tags/K/shared").runTransaction([](backend::MutableData& d) {
        d.setValue(*d.value().toInt64() + 1);
        return backend::TransactionResult::Commit;
    });
    ASSERT_TRUE(g.wait());
    ASSERT_NE(g.result(), nullptr);
    EXPECT_EQ(g.result()->value(), Variant(42));
}

TEST_F(DatabaseTest, TransactionRunsAgainWhenTheValueChangedMeanwhile) {
    set("/c", 10);
    auto other = services::createEmbeddedApp(dir.path());
    auto otherRef = backend::Database::getInstance(other.get())->getReference("/c");
    std::vector<int64_t> seen;
    auto f = ref("/c").runTransaction([&](backend::MutableData& d) {
        seen.push_back(d.value().int64Value());
        if (seen.size() == 1) otherRef.setValue(100).wait();  // another writer gets in first
        d.setValue(d.value().int64Value() + 1);
        return backend::TransactionResult::Commit;
    });
    ASSERT_TRUE(f.wait());
    ASSERT_EQ(f.error(), 0) << f.errorMessage();
    EXPECT_EQ(seen, (std::vector<int64_t>{10, 100}));
    EXPECT_EQ(get(ref("/c")).value(), Variant(101));
}

TEST_F(DatabaseTest, InjectedFaultsFailOrHoldTheNextOperationOfTheirKind) {
    auto* faults = services::faultInjector(app.get());
    ASSERT_NE(faults, nullptr);
    faults->failNext(services::Operation::DatabaseWrite);
    auto w = ref("/x").setValue(1);
    ASSERT_TRUE(w.wait());
    EXPECT_EQ(w.error(), toInt(ErrorCode::Injected));
    EXPECT_FALSE(get(ref("/x")).exists());

    faults->failNext(services::Operation::DatabaseRead, ErrorCode::Unavailable, "down");
    auto r = ref("/x").getValue();
    ASSERT_TRUE(r.wait());
    EXPECT_EQ(r.error(), toInt(ErrorCode::Unavailable));
    EXPECT_EQ(r.errorMessage(), "down");

    faults->holdNext(services::Operation::DatabaseRead);
    auto held = ref("/x").getValue();
    EXPECT_FALSE(held.wait(std::chrono::milliseconds(100)));
    EXPECT_TRUE(held.isPending());
    EXPECT_TRUE(faults->isHeld(services::Operation::DatabaseRead));
    faults->release(services::Operation::DatabaseRead);
    ASSERT_TRUE(held.wait());
    EXPECT_EQ(held.error(), 0);
}

TEST_F(DatabaseTest, AListenerMayRemoveItselfWhileItIsTold) {
    struct SelfRemoving : backend::ValueListener {
        backend::DatabaseReference ref;
        std::atomic<int> calls{0};
        void OnValueChanged(const DataSnapshot&) override {
            ++calls;
            ref.removeValueListener(this);
        }
        void OnCancelled(int, const std::string&) override {}
    } listener;
    listener.ref = ref("/x");
    listener.ref.addValueListener(&listener);
    set("/x", 1);
    set("/x", 2);
    static_cast<services::EmbeddedDatabase*>(app->database())->waitIdle();
    EXPECT_EQ(listener.calls.load(), 1);
}
