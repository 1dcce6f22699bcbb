#include "base/ValidationHelper.h"

#include <gtest/gtest.h>

using quorb::ValidationHelper;

namespace {

struct Case {
    std::string text;
    bool valid;
};

}  // namespace

TEST(ValidationHelper, IsMail) {
    const std::vector<Case> cases = {
        {"bob@example.com", true},
        {"first.last+tag@mail.example.co.uk", true},
        {"\"bob smith\"@example.org", true},
        {"bob@[192.168.0.1", true},  // the address form of the domain has no closing bracket
        {"bob smith@example.com", false},
        {"bob@example.com\n", false},
        {"bob@example.c", false},
        {"bob@example", false},
        {"bob..x@example.com", false},
        {".bob@example.com", false},
        {"bob@", false},
        {"@example.com", false},
        {"write to bob@example.com", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValidationHelper::isMail(c.text), c.valid) << '"' << c.text << '"';
}

TEST(ValidationHelper, IsPhone) {
    const std::vector<Case> cases = {
        {"+1-555-1234", true},
        {"1234", true},
        {"+441234567890", true},
        {"1---", true},
        {"12345678901234567890", true},
        {"555 1234", false},
        {"123", false},
        {"12-", false},
        {"(555)1234", false},
        {"-1234", false},
        {"1234\n", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValidationHelper::isPhone(c.text), c.valid) << '"' << c.text << '"';
}

TEST(ValidationHelper, IsURL) {
    const std::vector<Case> cases = {
        {"https://www.example.com/path?q=1", true},
        {"ftp://files.example.org", true},
        {"example.com", true},
        {"see example.com for details", true},
        {"shop.example.fr/item/12", true},
        {"a.b.info:8080", true},
        {"http://localhost", false},
        {"localhost", false},
        {"EXAMPLE.COM", false},
        {"hello world", false},
        {"examplecom", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValidationHelper::isURL(c.text), c.valid) << '"' << c.text << '"';
}
