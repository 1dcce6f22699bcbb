#include "base/Base64.h"
#include "base/Hex.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

TEST(Base64, MatchesTheStandardVectors) {
    const std::pair<std::string, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xff\xfe\x00"s, "//4A"},
    };
    for (const auto& [bytes, coded] : vectors) {
        EXPECT_EQ(base::base64Encode(bytes), coded) << coded;
        EXPECT_EQ(base::base64Decode(coded), bytes) << coded;
    }
    EXPECT_EQ(base::base64Decode("Zm9v\nYmFy\n"), "foobar");  // line breaks are skipped
    for (const char* bad : {"Zg=", "Z===", "Zm9v!A==", "=Zm9", "Zg==Zg==", "Zg"})
        EXPECT_EQ(base::base64Decode(bad), std::nullopt) << bad;
}

TEST(Base64, UrlAlphabetWithoutPadding) {
    const std::pair<std::string, const char*> vectors[] = {
        {"", ""}, {"f", "Zg"}, {"fo", "Zm8"}, {"foo", "Zm9v"}, {"\xfb\xff\xbf"s, "-_-_"},
    };
    for (const auto& [bytes, coded] : vectors) {
        EXPECT_EQ(base::base64UrlEncode(bytes), coded) << coded;
        EXPECT_EQ(base::base64UrlDecode(coded), bytes) << coded;
    }
    EXPECT_EQ(base::base64UrlDecode("Zg=="), "f");  // padding is accepted
    for (const char* bad : {"Z", "Zm9vY", "+/+/", "Zm 9v", "Zg=A"})
        EXPECT_EQ(base::base64UrlDecode(bad), std::nullopt) << bad;
}

TEST(Hex, DigitsBothWays) {
    EXPECT_EQ(base::toHex("\x00\x1f\xa0\xff"s), "001fa0ff");
    EXPECT_EQ(base::toHex("\x00\x1f\xa0\xff"s, base::HexCase::Upper), "001FA0FF");
    const std::pair<char, int> digits[] = {{'0', 0},  {'9', 9},  {'a', 10}, {'F', 15},
                                           {'g', -1}, {'/', -1}, {':', -1}, {'@', -1}};
    for (const auto& [digit, value] : digits) EXPECT_EQ(base::hexDigitValue(digit), value) << digit;
}

}  // namespace
