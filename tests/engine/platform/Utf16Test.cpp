#include "engine/platform/Utf16.h"

#include <gtest/gtest.h>

#include <random>

using engine::toUtf16;
using engine::toUtf8;

TEST(Utf16, RoundTripsWellFormedText) {
    const std::string texts[] = {
        "",
        "plain",
        std::string("nul\0inside", 10),
        "caf\xc3\xa9",
        "\xe2\x82\xac 5",
        "\xf0\x9f\x98\x80 smile",
        "\xf4\x8f\xbf\xbf",
    };
    for (const auto& text : texts) EXPECT_EQ(toUtf8(toUtf16(text)), text);
    EXPECT_EQ(toUtf16("\xf0\x9f\x98\x80"), (std::u16string{0xD83D, 0xDE00}));
    EXPECT_EQ(toUtf16("\xc3\xa9"), std::u16string(1, 0xE9));
}

TEST(Utf16, MalformedInputBecomesReplacementCharacters) {
    struct Case {
        std::string utf8;
        std::u16string utf16;
    };
    const std::u16string bad(1, 0xFFFD);
    const std::vector<Case> cases = {
        {"\x80", bad},          // a stray continuation byte
        {"a\xc3", u"a" + bad},  // truncated at the end
        {"\xc3"
         "a",
         bad + u"a"},               // broken by an ASCII byte, which is kept
        {"\xc0\xaf", bad + bad},    // an overlong lead byte, then a stray continuation
        {"\xe0\x80\xaf", bad},      // an overlong three-byte form
        {"\xed\xa0\x80", bad},      // an encoded surrogate
        {"\xf4\x90\x80\x80", bad},  // beyond U+10FFFF
        {"\xff\xfe", bad + bad},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toUtf16(c.utf8), c.utf16) << testing::PrintToString(c.utf8);

    EXPECT_EQ(toUtf8(std::u16string{0xD800}), "\xef\xbf\xbd");
    EXPECT_EQ(toUtf8(std::u16string{0xDC00, u'a'}),
              "\xef\xbf\xbd"
              "a");
    EXPECT_EQ(toUtf8(std::u16string{0xD83D, u'a'}),
              "\xef\xbf\xbd"
              "a");
}

TEST(Utf16, RandomBytesAlwaysGiveWellFormedText) {
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(random() % 64, '\0');
        for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
        // Whatever went in, what comes out is valid UTF-8, and converting it again changes nothing.
        std::string once = toUtf8(toUtf16(bytes));
        EXPECT_EQ(toUtf8(toUtf16(once)), once);
    }
}
