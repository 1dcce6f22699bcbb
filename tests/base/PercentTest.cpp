#include "base/Percent.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

TEST(Percent, RoundTripsEveryByte) {
    struct Case {
        std::string text;
        std::string kept;
        std::string encoded;
    };
    std::string everyByte;
    for (int b = 0; b < 256; ++b) everyByte += static_cast<char>(b);
    const Case cases[] = {
        {"", "", ""},
        {"AZaz09-._~", "", "AZaz09-._~"},
        {"a b/c?d#e%f", "", "a%20b%2Fc%3Fd%23e%25f"},
        {"tags/K 1.png", "/", "tags/K%201.png"},
        {"caf\xc3\xa9", "", "caf%C3%A9"},
        {"nul\0"s, "", "nul%00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base::percentEncode(c.text, c.kept), c.encoded) << c.text;
        EXPECT_EQ(base::percentDecode(c.encoded), c.text) << c.encoded;
    }
    const std::string encoded = base::percentEncode(everyByte);
    EXPECT_EQ(encoded.find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~%"),
              std::string::npos);
    EXPECT_EQ(base::percentDecode(encoded), everyByte);
    EXPECT_EQ(base::percentDecode("%2f%2F"), "//");  // either case of hexadecimal digits
}

TEST(Percent, BrokenEscapesAreRefusedOrKept) {
    // The strict decoder refuses; the lenient one keeps the "%" and what follows as they are.
    const std::pair<const char*, const char*> cases[] = {
        {"%", "%"}, {"a%2", "a%2"}, {"%G0", "%G0"}, {"%%41", "%A"}, {"100%", "100%"},
    };
    for (const auto& [text, lenient] : cases) {
        EXPECT_EQ(base::percentDecode(text), std::nullopt) << text;
        EXPECT_EQ(base::percentDecodeLenient(text), lenient) << text;
    }
    EXPECT_EQ(base::percentDecodeLenient("attach%6Dent"), "attachment");
}

}  // namespace
