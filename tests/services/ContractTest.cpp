#include "backend/contract/DataSnapshot.h"
#include "backend/contract/DatabasePath.h"
#include "backend/contract/Future.h"
#include "backend/contract/Variant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace quorb::backend;

TEST(KeyOrder, IntegersFirstInNumericOrderThenBytes) {
    std::vector<std::string> keys = {"b",  "10", "-N1", "2", "a",
                                     "-3", "07", "A",   "0", "2147483648"};
    std::sort(keys.begin(), keys.end(), path::keyLess);
    std::vector<std::string> expected = {"-3", "0",          "2", "10", "-N1",
                                         "07", "2147483648", "A", "a",  "b"};
    EXPECT_EQ(keys, expected);
}

TEST(Paths, NormalizeAndValidate) {
    EXPECT_EQ(path::normalize("tags//K/"), "/tags/K");
    EXPECT_EQ(path::normalize(""), "/");
    EXPECT_EQ(path::parentPath("/tags/K"), "/tags");
    EXPECT_EQ(path::lastKey("/"), "");
    for (const char* bad : {"/a.b", "/a#", "/$x", "/a[", "/a]", "/a\x01", "/a\x7f"}) {
        EXPECT_FALSE(path::validatePath(bad).empty()) << bad;
    }
    std::string deep;
    for (int i = 0; i < 33; ++i) deep += "/k";
    EXPECT_FALSE(path::validatePath(deep).empty());
    EXPECT_TRUE(path::validatePath(deep.substr(2)).empty());
}

TEST(Variant, TypedReadsAndIntegerConversion) {
    EXPECT_EQ(Variant(int64_t{5}).toInt64(), 5);
    EXPECT_EQ(Variant(7.9).toInt64(), 7);
    EXPECT_EQ(Variant("42").toInt64(), 42);
    EXPECT_EQ(Variant("-42").toInt64(), -42);
    for (const Variant& v : {Variant(), Variant("4 2"), Variant(""), Variant("x"), Variant(true),
                             Variant(Variant::Map{})}) {
        EXPECT_FALSE(v.toInt64().has_value());
    }
    EXPECT_EQ(Variant("text").int64Value(), 0);
    EXPECT_EQ(Variant(3).stringValue(), "");
    EXPECT_TRUE(Variant(Variant::Map{}).isEmptyNode());
}

TEST(DataSnapshot, ChildrenInKeyOrderAndPaths) {
    Variant::Map links{{"b", Variant::Map{{"url", "x"}}}, {"10", 1}, {"2", 2}, {"a", Variant()}};
    DataSnapshot s("K", Variant::Map{{"links", links}, {"tag", "abc"}});
    auto children = s.child("links").children();
    ASSERT_EQ(children.size(), 3u);  // the null child is no node
    EXPECT_EQ(children[0].key(), "2");
    EXPECT_EQ(children[1].key(), "10");
    EXPECT_EQ(children[2].key(), "b");
    EXPECT_EQ(s.child("links/b/url").value().stringValue(), "x");
    EXPECT_TRUE(s.hasChild("tag"));
    EXPECT_FALSE(s.hasChild("links/a"));
    EXPECT_FALSE(s.child("tag/deeper").exists());
    EXPECT_EQ(s.childrenCount(), 2u);
}

namespace {
class ThreadExecutor : public Executor {
public:
    void post(std::function<void()> task) override { threads.emplace_back(std::move(task)); }
    ~ThreadExecutor() override {
        for (auto& t : threads) t.join();
    }
    std::vector<std::thread> threads;
};
}  // namespace

TEST(Future, CompletionRunsOnTheExecutorAlsoWhenAlreadyComplete) {
    auto executor = std::make_shared<ThreadExecutor>();
    Promise<int> promise(executor);
    Future<int> future = promise.future();
    EXPECT_EQ(future.status(), FutureStatus::Pending);
    EXPECT_EQ(future.result(), nullptr);
    promise.complete(3);
    ASSERT_TRUE(future.wait());
    ASSERT_NE(future.result(), nullptr);
    EXPECT_EQ(*future.result(), 3);

    static int ten = 10;
    std::atomic<std::thread::id> ranOn{};
    static std::atomic<int> seen{0};
    future.onCompletion([&](const Future<int>& f) { ranOn = std::this_thread::get_id(); });
    future.onCompletion([](const Future<int>& f,
                           void* userData) { seen = *f.result() + *static_cast<int*>(userData); },
                        &ten);
    executor.reset();  // joins the callback threads
    EXPECT_NE(ranOn.load(), std::this_thread::get_id());
    EXPECT_EQ(seen.load(), 13);

    Promise<void> failing(nullptr);
    failing.fail(ErrorCode::Injected, "no");
    EXPECT_EQ(failing.future().error(), static_cast<int>(ErrorCode::Injected));
    EXPECT_EQ(Future<int>().status(), FutureStatus::Invalid);
}
