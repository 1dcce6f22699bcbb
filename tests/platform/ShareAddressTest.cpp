#include "base/ShareAddress.h"

#include <gtest/gtest.h>

using namespace quorb;

TEST(ShareAddressTest, TheNameIsOnePercentEncodedPathSegment) {
    struct Case {
        const char* name;
        const char* address;
    };
    const Case cases[] = {
        {"abc", "https://quorb.app/abc"},
        {"Az09-._~", "https://quorb.app/Az09-._~"},
        // Each of these would end the path, start a query or a fragment, or add a segment.
        {"a#b", "https://quorb.app/a%23b"},
        {"a?b=c&d", "https://quorb.app/a%3Fb%3Dc%26d"},
        {"a/b", "https://quorb.app/a%2Fb"},
        {"a b", "https://quorb.app/a%20b"},
        {"100%", "https://quorb.app/100%25"},
        {"+tag", "https://quorb.app/%2Btag"},
        // A letter beyond ASCII: each byte of its UTF-8 form, upper-case hexadecimal.
        {"caf\u00e9#1", "https://quorb.app/caf%C3%A9%231"},
        {"\u6771\u4eac", "https://quorb.app/%E6%9D%B1%E4%BA%AC"},
        {"", "https://quorb.app/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shareAddress("https://quorb.app/", c.name), c.address) << c.name;
    }
    EXPECT_EQ(encodePathSegment(std::string("a\0b\x7f", 4)), "a%00b%7F");
}

TEST(ShareAddressTest, ThePlainFormReplacesOnlyALeadingSecureScheme) {
    EXPECT_EQ(plainHttpForm("https://quorb.app/abc"), "http://quorb.app/abc");
    EXPECT_EQ(plainHttpForm("http://quorb.app/abc"), "http://quorb.app/abc");
    EXPECT_EQ(plainHttpForm("abc"), "abc");
    EXPECT_EQ(plainHttpForm("ftp://x/https://y"), "ftp://x/https://y");
}
