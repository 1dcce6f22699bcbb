#include "platform/NativeLaunchersHelper.h"

#include <gtest/gtest.h>

using quorb::NativeLaunchersHelper;

namespace {

std::string launcher(const std::string& network, const std::string& url)
{
    int calls = 0;
    std::string result = "(not called)";
    NativeLaunchersHelper::getNativeLauncher(network, url, [&](const std::string& address) {
        ++calls;
        result = address;
    });
    EXPECT_EQ(calls, 1) << network << " " << url;
    return result;
}

} // namespace

TEST(NativeLaunchersHelper, NativeAddresses)
{
    struct Case {
        const char* network;
        std::string url;
        std::string address;
    };
    const std::string tw = "twitter://user?screen_name=";
    const std::string ig = "instagram://user?username=";
    const std::vector<Case> cases = {
        {"twitter", "https://www.twitter.com/SomeName", tw + "somename"},
        {"twitter", "http://twitter.com/SomeName", tw + "somename"},
        {"twitter", "twitter.com/name/status/12", tw + "name"},
        {"twitter", "SomeName", tw + "SomeName"},
        {"twitter", "twitter.com/", tw},
        {"twitter", "see twitter.com/who:else=1", tw + "who:else=1"},
        {"twitter", "twitterXcom/name", tw + "twitterXcom/name"},
        {"twitter", "instagram.com/name", tw + "instagram.com/name"},
        {"instagram", "instagram.com/name?hl=en", ig + "name?hl=en"},
        {"instagram", "https://www.Instagram.com/Some.Name/", ig + "some.name"},
        {"instagram", "@name", ig + "@name"},
        {"Twitter", "https://twitter.com/SomeName", "https://twitter.com/SomeName"},
        {"whatsapp", "123", "whatsapp://send?text=Hello From Quorb!&phone=123&abid=123"},
        {"mail", "a@b.com", "mailto:a@b.com"},
        {"gmail", "a@b.com", "mailto:a@b.com"},
        {"phone", "+44 20 1234", "tel:+44 20 1234"},
        {"facebook", "https://facebook.com/x", "https://facebook.com/x"},
        {"", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(launcher(c.network, c.url), c.address) << c.network << " " << c.url;
}

TEST(NativeLaunchersHelper, WebDomainsAreSettings)
{
    NativeLaunchersHelper::setWebDomains("tw.example", "ig.example");
    EXPECT_EQ(launcher("twitter", "https://tw.example/Name"), "twitter://user?screen_name=name");
    // The dot is a dot, not any character.
    EXPECT_EQ(launcher("twitter", "twXexample/Name"), "twitter://user?screen_name=twXexample/Name");
    EXPECT_EQ(launcher("instagram", "ig.example/pic"), "instagram://user?username=pic");
    EXPECT_EQ(launcher("twitter", "https://twitter.com/Name"), "twitter://user?screen_name=https://twitter.com/Name");
    NativeLaunchersHelper::setWebDomains("twitter.com", "instagram.com");
    EXPECT_EQ(NativeLaunchersHelper::twitterDomain(), "twitter.com");
}
