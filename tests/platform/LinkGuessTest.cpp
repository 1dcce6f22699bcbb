// What the edit link dialog stores and guesses for links as people type and paste them.

#include "base/LinkGuess.h"

#include <gtest/gtest.h>

namespace quorb {
namespace {

#define NBSP "\xC2\xA0"

TEST(LinkGuess, TextsAsStoredWithTheirKind) {
    struct Case {
        const char* typed;
        const char* text;
        const char* filter;
        bool detect;
    };
    const Case cases[] = {
        // Web addresses: trimmed, the network asked for.
        {"https://www.instagram.com/lunabakery/", "https://www.instagram.com/lunabakery/", "",
         true},
        {"  instagram.com/lunabakery" NBSP, "instagram.com/lunabakery", "", true},
        {"\t"
         "Https://X.com/Luna\n",
         "Https://X.com/Luna", "", true},
        {"\xE2\x80\xAF"
         "lunabakery.fr.",
         "lunabakery.fr", "", true},
        {"\xEF\xBB\xBF"
         "fb.me/luna\xE2\x80\x8B",
         "fb.me/luna", "", true},
        {"strava.app.link/AbC", "strava.app.link/AbC", "", true},
        {"spotify:artist:0OdUWJ0s", "spotify:artist:0OdUWJ0s", "", true},
        {"luna.bakery", "luna.bakery", "profile", false},
        // Mail: an address whose domain the web-address check knows is asked about like one;
        // the catalogue tells mail from Gmail.
        {"hello@lunabakery.fr.", "hello@lunabakery.fr", "", true},
        {"Luna Bakery <hello@lunabakery.fr>", "hello@lunabakery.fr", "", true},
        {"\"Luna\" < Hello@LunaBakery.fr >", "Hello@LunaBakery.fr", "", true},
        {"luna@bakery.cafe", "luna@bakery.cafe", "mail", false},
        {"mailto:hello@lunabakery.fr", "hello@lunabakery.fr", "mail", true},
        {"MAILTO:luna+orders@lunabakery.fr", "luna+orders@lunabakery.fr", "mail", true},
        {"mailto:hello@lunabakery.fr?subject=Order", "mailto:hello@lunabakery.fr?subject=Order",
         "mail", true},
        {"luna@bakery", "luna@bakery", "profile", false},
        // Phone numbers as written, stored as "+" and digits.
        {"+33 6 12 34 56 78", "+33612345678", "phone", false},
        {"+33" NBSP "6" NBSP "12" NBSP "34" NBSP "56" NBSP "78", "+33612345678", "phone", false},
        {"(555) 123-4567", "5551234567", "phone", false},
        {"06.12.34.56.78", "0612345678", "phone", false},
        {"+49 (0)30 1234567", "+49301234567", "phone", false},
        {"+1-555-123-4567", "+15551234567", "phone", false},
        {"+44 20 7946 0958 ext. 123", "+442079460958 ext. 123", "phone", false},
        {"555 1234 X12", "5551234 ext. 12", "phone", false},
        {"tel:+33 6 12 34 56 78", "+33612345678", "phone", true},
        {"TEL:0612345678", "0612345678", "phone", true},
        {"sms:+33 6 12 34 56 78", "sms:+33612345678", "phone", true},
        {"SMSTO:(555) 123-4567?body=Hi", "sms:5551234567?body=Hi", "phone", true},
        {"sms://+15551234567", "sms:+15551234567", "phone", true},
        // Names and anything else: kept as typed, trimmed.
        {"lunabakery", "lunabakery", "profile", false},
        {" @luna.bakery ", "@luna.bakery", "profile", false},
        {"555-CAKE", "555-CAKE", "profile", false},
        {"123", "123", "profile", false},
        {"1234 5678 9", "123456789", "phone", false},
        {"Luna Bakery", "Luna Bakery", "profile", false},
        {"a < b", "a < b", "profile", false},
        {"<>", "", "profile", false},
        {"   ", "", "profile", false},
        {"...", "", "profile", false},
        {"", "", "profile", false},
    };
    for (const Case& c : cases) {
        LinkGuess guess = LinkGuess::of(c.typed);
        EXPECT_EQ(guess.text, c.text) << c.typed;
        EXPECT_EQ(guess.filter, c.filter) << c.typed;
        EXPECT_EQ(guess.detect, c.detect) << c.typed;
    }
}

TEST(LinkGuess, PhoneNumbersAndTheirExtensions) {
    struct Case {
        const char* text;
        const char* number;
        const char* extension;
    };
    const Case cases[] = {
        {"+1 555 123 4567;ext=89", "+15551234567", "89"},
        {"+1 555 123 4567 #89", "+15551234567", "89"},
        {"+1 555 123 4567,89", "+15551234567", "89"},
        {"555 123 4567 ext 1234567", "", ""},  // no extension is that long
        {"555 123 4567 ext", "", ""},
        {"555 123 4567 and more", "", ""},
        {"0 (0)12 345", "0012345", ""},  // "(0)" is dropped only after a country code
        {"+", "", ""},
        {"12", "", ""},
        {"123", "123", ""},
    };
    for (const Case& c : cases) {
        LinkGuess::Phone phone = LinkGuess::phone(c.text);
        EXPECT_EQ(phone.number, c.number) << c.text;
        EXPECT_EQ(phone.extension, c.extension) << c.text;
    }
}

}  // namespace
}  // namespace quorb
