#include "base/Utf8.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// "aé€😀": characters of 1, 2, 3 and 4 bytes, boundaries at bytes 0, 1, 3, 6 and 10.
const std::string kMixed = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80";

TEST(Utf8, CutsByBytesAtEveryBoundary) {
    // For every byte budget, the longest run of whole characters that fits.
    const size_t kept[] = {0, 1, 1, 3, 3, 3, 6, 6, 6, 6, 10, 10};
    for (size_t budget = 0; budget < std::size(kept); ++budget)
        EXPECT_EQ(base::utf8PrefixWithin(kMixed, budget), kMixed.substr(0, kept[budget]))
            << budget << " bytes";
}

TEST(Utf8, CutsByCharactersAtEveryBoundary) {
    const size_t bytes[] = {0, 1, 3, 6, 10, 10};
    for (size_t count = 0; count < std::size(bytes); ++count)
        EXPECT_EQ(base::utf8PrefixBytes(kMixed, count), bytes[count]) << count << " characters";
    EXPECT_EQ(base::utf8Length(kMixed), 4u);

    std::string text = kMixed;
    for (size_t end : {6, 3, 1, 0}) {
        ASSERT_TRUE(base::utf8PopBack(text));
        EXPECT_EQ(text, kMixed.substr(0, end));
    }
    EXPECT_FALSE(base::utf8PopBack(text));
}

TEST(Utf8, InvalidBytesAreCharactersOfTheirOwn) {
    struct Case {
        std::string text;
        size_t characters;
        bool valid;
    };
    const Case cases[] = {
        {"", 0, true},
        {"plain", 5, true},
        {"nul\0in"s, 6, true},
        {"\xf4\x8f\xbf\xbf", 1, true},  // U+10FFFF, the last code point
        {"\x80\x80", 2, false},         // stray continuation bytes
        {"a\x80", 2, false},            // one after ASCII
        {"\xc3", 1, false},             // cut off at the end
        {"\xe2\x82", 1, false},         // cut off after two of three bytes
        {"\xc3"
         "a",
         2, false},                          // broken by an ASCII byte
        {"\xc0\xaf", 1, false},              // an overlong "/"
        {"\xe0\x80\xaf", 1, false},          // an overlong three-byte form
        {"\xed\xa0\x80", 1, false},          // an encoded surrogate
        {"\xf4\x90\x80\x80", 1, false},      // beyond U+10FFFF
        {"\xff\xfe", 2, false},              // bytes that no UTF-8 text holds
        {"\xf0\x9f\x98\x80\x80", 2, false},  // a continuation byte too many
    };
    for (const Case& c : cases) {
        const std::string shown = testing::PrintToString(c.text);
        EXPECT_EQ(base::utf8Length(c.text), c.characters) << shown;
        EXPECT_EQ(base::isValidUtf8(c.text), c.valid) << shown;
        // A cut never lands inside a character, whatever the bytes.
        for (size_t budget = 0; budget <= c.text.size(); ++budget) {
            const std::string_view cut = base::utf8PrefixWithin(c.text, budget);
            EXPECT_LE(cut.size(), budget);
            EXPECT_EQ(base::utf8Length(cut) + base::utf8Length(c.text.substr(cut.size())),
                      c.characters)
                << shown << " cut at " << budget;
        }
    }
}

TEST(Utf8, UpperCasesAsciiOnly) {
    EXPECT_EQ(base::asciiUpper("caf\xc3\xa9 zone-9"), "CAF\xc3\xa9 ZONE-9");
    EXPECT_EQ(base::asciiLower("CAF\xc3\x89 ZONE"), "caf\xc3\x89 zone");
}

TEST(Utf8, RoundTripsThroughUtf16) {
    const std::string texts[] = {
        "",
        "plain",
        "nul\0inside"s,
        "caf\xc3\xa9",
        "\xe2\x82\xac 5",
        "\xf0\x9f\x98\x80 smile",
        "\xf4\x8f\xbf\xbf",
    };
    for (const auto& text : texts) EXPECT_EQ(base::utf16ToUtf8(base::utf8ToUtf16(text)), text);
    EXPECT_EQ(base::utf8ToUtf16("\xf0\x9f\x98\x80"), (std::u16string{0xD83D, 0xDE00}));
    EXPECT_EQ(base::utf8ToUtf16("\xc3\xa9"), std::u16string(1, 0xE9));
}

TEST(Utf8, MalformedInputBecomesReplacementCharacters) {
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
        EXPECT_EQ(base::utf8ToUtf16(c.utf8), c.utf16) << testing::PrintToString(c.utf8);

    EXPECT_EQ(base::utf16ToUtf8(std::u16string{0xD800}), "\xef\xbf\xbd");
    EXPECT_EQ(base::utf16ToUtf8(std::u16string{0xDC00, u'a'}),
              "\xef\xbf\xbd"
              "a");
    EXPECT_EQ(base::utf16ToUtf8(std::u16string{0xD83D, u'a'}),
              "\xef\xbf\xbd"
              "a");
}

TEST(Utf8, RandomBytesAlwaysGiveWellFormedText) {
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(random() % 64, '\0');
        for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
        // Whatever went in, what comes out is valid UTF-8, and converting it again changes nothing.
        const std::string once = base::utf16ToUtf8(base::utf8ToUtf16(bytes));
        EXPECT_TRUE(base::isValidUtf8(once));
        EXPECT_EQ(base::utf16ToUtf8(base::utf8ToUtf16(once)), once);
    }
}

}  // namespace
