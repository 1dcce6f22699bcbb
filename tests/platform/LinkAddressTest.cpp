// A link's addresses from its text and its type's fields: what is opened, what tells a web
// address, what the search box previews.

#include "base/LinkAddress.h"
#include "platform/DeploymentSettings.h"

#include <gtest/gtest.h>

namespace quorb {
namespace {

const char* kDynamicLink = "https://links.example/?efr=1&link=";

// Link types as the seed catalogue has them.
const LinkTypeFields kFacebook = {
    "facebook", "profile", "facebook.com", "https", "com.facebook.katana", "com.facebook.Facebook"};
const LinkTypeFields kSpotify = {
    "spotify", "empty", "open.spotify.com", "https", "com.spotify.music", "com.spotify.client"};
const LinkTypeFields kLink = {"link", "empty", "", "", "", ""};
const LinkTypeFields kMail = {"mail", "mail", "", "mailto", "", ""};
const LinkTypeFields kUnknown = {};
const LinkTypeFields kStrava = {"strava",
                                "profile",
                                "strava.com/athletes",
                                "https",
                                "com.strava",
                                "",
                                R"(^(https?://)?(www\.)?strava\.(com|app\.link)([/?#]|$))"};
// A connection without a domain: its texts cannot be built into an address.
const LinkTypeFields kNoDomain = {"x", "profile", "", "https", "app.android", "app.ios"};

TEST(LinkAddress, AddressesByKindOfLink) {
    struct Case {
        const char* url;
        const LinkTypeFields& type;
        const char* getUrl;
        const char* getLink;  // "~" stands for the dynamic-link address
        const char* preview;
    };
    const Case cases[] = {
        // A profile name on a network with a connection: its domain and scheme.
        {"lunabakery", kFacebook, "https://facebook.com/lunabakery",
         "~https://facebook.com/lunabakery&ibi=com.facebook.Facebook&apn=com.facebook.katana",
         "lunabakery"},
        // Web addresses: with a scheme they go out as they are.
        {"https://www.example.com/menu", kLink, "https://www.example.com/menu",
         "https://www.example.com/menu", "www.example.com/menu"},
        {"http://example.org/a", kLink, "http://example.org/a", "http://example.org/a",
         "example.org/a"},
        {"www.example.com", kLink, "http://www.example.com", "~http://www.example.com",
         "www.example.com"},
        {"https://twitter.com/LunaBakery", kFacebook, "https://twitter.com/LunaBakery",
         "https://twitter.com/LunaBakery", "twitter.com/LunaBakery"},
        // A web address on a type with a connection is still a web address.
        {"facebook.com/luna", kFacebook, "http://facebook.com/luna",
         "~http://facebook.com/luna&ibi=com.facebook.Facebook&apn=com.facebook.katana",
         "facebook.com/luna"},
        // Mail addresses and phone numbers stay as typed.
        {"hello@example.com", kMail, "hello@example.com", "hello@example.com", "hello@example.com"},
        {"+1-555-1234", kUnknown, "+1-555-1234", "+1-555-1234", "+1-555-1234"},
        {"+44 20 7946 0958 ext. 1", kUnknown, "+44 20 7946 0958 ext. 1", "+44 20 7946 0958 ext. 1",
         "+44 20 7946 0958 ext. 1"},
        // A connection of "empty": a web address for getLink, the type's domain for getUrl.
        {"artist/luna", kSpotify, "https://open.spotify.com/artist/luna",
         "~http://artist/luna&ibi=com.spotify.client&apn=com.spotify.music", "artist/luna"},
        {"menu", kLink, "menu", "~http://menu", "menu"},
        // A type the catalogue does not know: no connection, a web address.
        {"luna", kUnknown, "http://luna", "~http://luna", "luna"},
        // A connection without a domain leaves the text as it is, unwrapped.
        {"luna", kNoDomain, "luna", "luna", "luna"},
        // A scheme is a scheme in any letter case, and "http" inside a name is none.
        {"httpster", kFacebook, "https://facebook.com/httpster",
         "~https://facebook.com/httpster&ibi=com.facebook.Facebook&apn=com.facebook.katana",
         "httpster"},
        {"github.com/httpie", kLink, "http://github.com/httpie", "~http://github.com/httpie",
         "github.com/httpie"},
        {"Https://www.facebook.com/x", kFacebook, "Https://www.facebook.com/x",
         "Https://www.facebook.com/x", "www.facebook.com/x"},
        {"mailto:a@b.co?subject=Hi", kMail, "mailto:a@b.co?subject=Hi", "mailto:a@b.co?subject=Hi",
         "mailto:a@b.co?subject=Hi"},
        {"tel:+15551234", kUnknown, "tel:+15551234", "tel:+15551234", "tel:+15551234"},
        {"fb://profile/123", kFacebook, "fb://profile/123", "fb://profile/123", "fb://profile/123"},
        {"htt", kUnknown, "http://htt", "~http://htt", "htt"},
        // A host with a port is no scheme.
        {"example.com:8080/menu", kLink, "http://example.com:8080/menu",
         "~http://example.com:8080/menu", "example.com:8080/menu"},
        // The network's domain in capitals, and its other hosts, are addresses, not names.
        {"FACEBOOK.COM/LunaBakery", kFacebook, "http://FACEBOOK.COM/LunaBakery",
         "~http://FACEBOOK.COM/LunaBakery&ibi=com.facebook.Facebook&apn=com.facebook.katana",
         "FACEBOOK.COM/LunaBakery"},
        {"strava.app.link/AbC", kStrava, "http://strava.app.link/AbC",
         "~http://strava.app.link/AbC&apn=com.strava", "strava.app.link/AbC"},
        {"Luna.Bakery", kStrava, "https://strava.com/athletes/Luna.Bakery",
         "~https://strava.com/athletes/Luna.Bakery&apn=com.strava", "Luna.Bakery"},
    };
    DeploymentSettings settings;
    settings.dynamicLinkAddress = kDynamicLink;
    for (const Case& c : cases) {
        std::string link = c.getLink;
        if (!link.empty() && link[0] == '~') link = kDynamicLink + link.substr(1);
        SCOPED_TRACE(std::string(c.url) + " / " + c.type.network);
        EXPECT_EQ(LinkAddress::getUrl(c.url, c.type), c.getUrl);
        EXPECT_EQ(LinkAddress::getLink(c.url, c.type, settings.dynamicLinkAddress), link);
        EXPECT_EQ(LinkAddress::getPreviewUrl(c.url, c.type), c.preview);
    }
}

TEST(LinkAddress, AppParametersFollowOnlyWhatIsSetAndNothingIsEncoded) {
    DeploymentSettings settings;
    settings.dynamicLinkAddress = kDynamicLink;
    LinkTypeFields type = kLink;
    const std::string wrapped = std::string(kDynamicLink) + "http://example.com/a b?x=1";
    EXPECT_EQ(LinkAddress::getLink("example.com/a b?x=1", type, settings.dynamicLinkAddress),
              wrapped);
    type.apn = "app.android";
    EXPECT_EQ(LinkAddress::getLink("example.com/a b?x=1", type, settings.dynamicLinkAddress),
              wrapped + "&apn=app.android");
    type.ibi = "app.ios";
    EXPECT_EQ(LinkAddress::getLink("example.com/a b?x=1", type, settings.dynamicLinkAddress),
              wrapped + "&ibi=app.ios&apn=app.android");

    // Without a dynamic-link service the address goes out bare, without the service's parameters.
    EXPECT_EQ(LinkAddress::getLink("example.com/a b?x=1", type, ""), "http://example.com/a b?x=1");
    EXPECT_EQ(LinkAddress::getLink("lunabakery", kFacebook, ""), "https://facebook.com/lunabakery");
}

TEST(LinkAddress, PageLinksGiveMailAndPhoneTheirSchemes) {
    const LinkTypeFields phone = {"phone", "phone", "", "tel", "", ""};
    const LinkTypeFields sms = {"sms", "phone", "", "sms", "", ""};
    const LinkTypeFields whatsapp = {"whatsapp", "phone", "wa.me", "https", "", ""};
    const struct {
        const char* url;
        LinkTypeFields type;
        const char* page;
    } cases[] = {
        {"hello@example.com", kMail, "mailto:hello@example.com"},
        {"hello@example.com", kUnknown, "mailto:hello@example.com"},
        {"+33 6 12 34 56 78", phone, "tel:+33612345678"},
        {"+33 6 12 34 56 78", sms, "sms:+33612345678"},
        {"+33612345678", whatsapp, "https://wa.me/+33612345678"},
        {"+44 20 7946 0958", kUnknown, "tel:+442079460958"},
        // The other rules are getLink's, without a dynamic-link service.
        {"lunabakery", kFacebook, "https://facebook.com/lunabakery"},
        {"javascript:alert(1)", kLink, "javascript:alert(1)"},
        {"lunabakery", kNoDomain, "lunabakery"},
    };
    for (const auto& c : cases) EXPECT_EQ(LinkAddress::getPageLink(c.url, c.type), c.page) << c.url;
}

TEST(LinkAddress, NetworkTitles) {
    const std::pair<const char*, const char*> cases[] = {
        {"facebook", "Facebook"},
        {"Twitter", "Twitter"},
        {"", ""},
        {"9gag", "9gag"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
    };
    for (const auto& [network, title] : cases) EXPECT_EQ(LinkAddress::networkTitle(network), title);
}

}  // namespace
}  // namespace quorb
