// The server's access tokens, checked in process.
#include "server/Tokens.h"

#include <gtest/gtest.h>

#include <thread>

using namespace quorb::server;

// Each thread keeps its signing state between tokens: two deployments' keys used in turns on one
// thread (and on another) still each accept only their own tokens.
TEST(AccessTokens, EachKeyAcceptsOnlyTheTokensItSigned) {
    const Tokens one("the first deployment's key"), two("the second deployment's key");
    Caller caller;
    caller.uid = "u1";
    caller.provider = "google.com";
    caller.account = "a";
    auto check = [&] {
        const std::string first = one.issue(caller, std::chrono::seconds(60));
        const std::string second = two.issue(caller, std::chrono::seconds(60));
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(one.verify(first));
            EXPECT_EQ(one.verify(first)->uid, "u1");
            EXPECT_FALSE(two.verify(first));
            ASSERT_TRUE(two.verify(second));
            EXPECT_FALSE(one.verify(second));
        }
        std::string forged = first;
        forged[forged.find('.') - 1] ^= 1;
        EXPECT_FALSE(one.verify(forged));
        EXPECT_FALSE(one.verify(first.substr(0, first.find('.')) + "." + "AAAA"));
        EXPECT_FALSE(one.verify(one.issue(caller, std::chrono::seconds(-1))));
    };
    check();
    std::thread other(check);
    other.join();
}
