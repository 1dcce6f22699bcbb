#include "platform/StringHelper.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>

using quorb::StringHelper;
using Strings = std::vector<std::string>;
using Ints = std::vector<int32_t>;

TEST(StringHelper, Combine) {
    EXPECT_EQ(StringHelper::combine({}), "");
    EXPECT_EQ(StringHelper::combine({"a", "", "bc", ","}), "abc,");
}

TEST(StringHelper, SplitDropsEmptyPieces) {
    struct Case {
        std::string text, delimiter;
        Strings pieces;
    };
    const std::vector<Case> cases = {
        {"a,,b", ",", {"a", "b"}},
        {",a,", ",", {"a"}},
        {"", ",", {}},
        {",", ",", {}},
        {",,,", ",", {}},
        {"abc", ",", {"abc"}},
        {"1,2,3", ",", {"1", "2", "3"}},
        {"a, b", ",", {"a", " b"}},
        {"a::b::::c::", "::", {"a", "b", "c"}},
        {"a:b", "::", {"a:b"}},
        {"ab", "abc", {"ab"}},
        {"x", "", {"x"}},
        {"", "", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringHelper::split(c.text, c.delimiter), c.pieces)
            << '"' << c.text << "\" by \"" << c.delimiter << '"';
}

TEST(StringHelper, SplitIntReadsUntilTheFirstNonNumber) {
    struct Case {
        std::string text;
        Ints numbers;
    };
    const std::vector<Case> cases = {
        {"3,7,12", {3, 7, 12}},
        {"1,2,3", {1, 2, 3}},
        {"3, 7", {3, 7}},
        {"  -4,+5,", {-4, 5}},
        {"1,,2", {1}},
        {"3;7", {3}},
        {"3 ,7", {3}},
        {"12abc,4", {12}},
        {"", {}},
        {"a", {}},
        {"-", {}},
        {",1", {}},
        {"2147483647,-2147483648", {2147483647, -2147483648}},
        {"1,2147483648,3", {1}},
        {"99999999999999999999999", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringHelper::splitInt(c.text, ","), c.numbers) << '"' << c.text << '"';
        // The comma is the separator whatever delimiter is passed.
        EXPECT_EQ(StringHelper::splitInt(c.text, ";"), c.numbers) << '"' << c.text << '"';
    }
}

TEST(StringHelper, FormatNumber) {
    struct Case {
        int32_t n;
        const char* text;
    };
    const std::vector<Case> cases = {
        {0, "0"},
        {-5, "-5"},
        {std::numeric_limits<int32_t>::min(), "-2147483648"},
        {999, "999"},
        {1000, "1K"},
        {1234, "1.23K"},
        {1500, "1.5K"},
        {12345, "12.3K"},
        {100000, "100K"},
        {999499, "999K"},
        {999500, "1M"},
        {999999, "1M"},
        {1000000, "1M"},
        {1234567, "1.23M"},
        {1500000, "1.5M"},
        {999499999, "999M"},
        {999500000, "1B"},
        {999999999, "1B"},
        {1000000000, "1B"},
        {1500000000, "1.5B"},
        {std::numeric_limits<int32_t>::max(), "2.15B"},
    };
    for (const auto& c : cases) EXPECT_EQ(StringHelper::formatNumber(c.n), c.text) << c.n;
}

TEST(StringHelper, FormatNumberIgnoresTheLocale) {
    // A decimal comma locale must not turn 1.5K into 1,5K.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no decimal comma locale installed";
    EXPECT_EQ(StringHelper::formatNumber(1500), "1.5K");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(StringHelper, PrefixBytesNeverSplitsACharacter) {
    struct Case {
        std::string text;
        size_t max;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"ABCDEFGHIJ", 7, "ABCDEFG"},
        {"ABC", 7, "ABC"},
        {"", 3, ""},
        {"CAF\xC3\x89\xC3\x89\xC3\x89\xC3\x89", 7,
         "CAF\xC3\x89\xC3\x89"},                              // CAFÉÉÉÉ: 3 + 2 + 2 bytes
        {"CAFE\xC3\x89\xC3\x89\xC3\x89", 7, "CAFE\xC3\x89"},  // the second É would need bytes 7-8
        {"\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", 7,
         "\xE2\x82\xAC\xE2\x82\xAC"},        // three euro signs
        {"ab\xF0\x9F\x98\x80xyz", 5, "ab"},  // a 4-byte emoji at bytes 2-5
        {"ab\xF0\x9F\x98\x80xyz", 6, "ab\xF0\x9F\x98\x80"},
        {"abcdef\x80\x80\x80\x80", 8, "abcdef\x80\x80"},  // stray continuation bytes count alone
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quorb::StringHelper::prefixBytes(c.text, c.max), c.expected)
            << c.text << " / " << c.max;
    }
}
